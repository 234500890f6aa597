-- A new game on the bundled level "TwinRocks", played by the starting fleets alone, as the
-- game places them: the first player at the first start point, each carrier arriving out of
-- hyperspace and holding still at its point through its exit effect. The Tarn fighters, which start
-- in their carrier's hold, are launched from it by an order at once; the collector the carrier
-- builds at the start comes out of its bay after them. Once the start fleet has
-- come out, the two Tarn collectors harvest the rock near their start, unloading at the
-- carrier, until their harvest command ends and they parade at it, while the fighters dock
-- back into the carrier (waiting their turn behind the collectors on its paths) and come out
-- again to their parade slot. The Velic frigate and fighters fly into the belt; the Tarn frigate follows to its near
-- side, and with the fighters it attacks them; with the collision damage of ships that touch
-- in the fight, it is a near thing: the Velic frigate and fighters are lost, and the Tarn
-- frigate outlasts them with little of its hull left.
Level = "TwinRocks"
StartLocation = "fixed"
Steps = 4000
Fleets = {
  StartSquadron { player = 0, squadron = "TarnCarrier" },
  StartSquadron { player = 0, squadron = "TarnCollector" },
  StartSquadron { player = 0, squadron = "TarnCollector", nth = 2 },
  StartSquadron { player = 0, squadron = "TarnFrigate" },
  StartSquadron { player = 0, squadron = "TarnFighter" },
  StartSquadron { player = 1, squadron = "VelicCarrier" },
  StartSquadron { player = 1, squadron = "VelicFrigate" },
  StartSquadron { player = 1, squadron = "VelicFighter" },
}
Orders = {
  { frame = 1, kind = "launch", player = 0, fleets = { 5 }, targets = { 1 } },
  { frame = 2, kind = "move", player = 1, fleets = { 7 }, to = { 0, 0, 2000 } },
  { frame = 300, kind = "harvest", player = 0, fleets = { 2, 3 } },
  { frame = 300, kind = "dock", player = 0, fleets = { 5 }, targets = { 1 } },
  { frame = 400, kind = "move", player = 1, fleets = { 8 }, to = { 0, 0, 2000 } },
  { frame = 2000, kind = "move", player = 0, fleets = { 4 }, to = { 0, 0, -2000 } },
  { frame = 3000, kind = "attack", player = 0, fleets = { 4, 5 }, targets = { 7, 8 } },
}
Expect = {
  { fleet = 1, near = { 0, 0, -9000 }, within = 50, command = "Idle" },
  { fleet = 2, near = { 0, -250, -9800 }, within = 300, command = "Parade" },
  { fleet = 3, near = { 0, -250, -10200 }, within = 300, command = "Parade" },
  { fleet = 4 },
  { fleet = 5 },
  { fleet = 6, near = { 0, 0, 9000 }, within = 50, command = "Idle" },
  { fleet = 7, gone = 1 },
  { fleet = 8, gone = 1 },
}
Pinned = { digest = "c7784d262f118f19622c678437248798", last = "4000 cb6c0d77" }
