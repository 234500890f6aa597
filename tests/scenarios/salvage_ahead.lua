-- The salvage of salvage.lua from ahead of the carrier: the hauler starts north of it and the
-- crippled lancer lies to the north-east, so the hauler comes in with the lancer in tow between
-- it and the last point of the dock path. The towed lancer moves with the hauler and is no
-- obstacle to its path: the hauler docks, the lancer passes to player 0 and the hauler parades.
Steps = 2500
Players = { { race = 1, resources = 0 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
  { player = 0, type = "Tarn_Hauler", position = { 600, 0, 800 } },
  { player = 1, type = "Velic_Lancer", count = 1, position = { 1500, 0, 2500 }, health = 0.2 },
}
Orders = { { frame = 2, kind = "salvage", player = 0, fleets = { 2 }, targets = { 3 } } }
Expect = {
  { fleet = 2, command = "Parade" },
  { fleet = 3, owner = 0 },
}
Pinned = { digest = "8b929157ff1e2ddd3d1cb615f36b5df8", last = "2500 50a5b5e1" }
