-- Three Tarn fighter squadrons and a collector are ordered into one carrier together: they fly
-- up to it, share its three paths that admit fighters (one of them the lift, which the carrier
-- lowers for them and raises with them; the collector clamps on beside the carrier, the only
-- path open to one that does not park), wait their turn in the path queues behind and to the
-- side of the carrier, peel off into their path formation by formation and end inside, their
-- dock commands in the state Docked. The hold launches each again as soon as it is in: by the last step all of them
-- parade in their slots beside the carrier, the fighters one beside the other in the order they
-- came out. The Velic carrier stands apart.
Steps = 900
Players = { { race = 1, resources = 1000 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
  { player = 0, type = "Tarn_Fighter", position = { -900, 0, -1400 } },
  { player = 0, type = "Tarn_Fighter", position = { 900, 0, -1500 } },
  { player = 0, type = "Tarn_Fighter", position = { 2500, 0, -2500 } },
  { player = 0, type = "Tarn_Collector", position = { -1800, 0, -900 } },
  { player = 1, type = "Velic_Carrier", count = 1, position = { 9000, 0, 0 } },
}
Orders = { { frame = 2, kind = "dock", player = 0, fleets = { 2, 3, 4, 5 }, targets = { 1 } } }
Expect = {
  { fleet = 2, near = { -900, 100, 200 }, within = 300, command = "Parade" },
  { fleet = 3, near = { -600, 100, 200 }, within = 300, command = "Parade" },
  { fleet = 4, near = { -1200, 100, 200 }, within = 300, command = "Parade" },
  { fleet = 5, near = { 0, -250, -700 }, within = 300, command = "Parade" },
  { fleet = 6, near = { 9000, 0, 0 }, within = 100, command = "Idle" },
}
Pinned = { digest = "577ebb28283febc2f84a97e280ee8080", last = "900 90879820" }
