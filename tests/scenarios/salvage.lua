-- A hauler is sent to a crippled Velic lancer: it flies to the lancer, takes a salvage point and
-- latches on, then turns the latch round so that it carries the lancer, and tows it home. Once
-- the hauler is docked with its carrier the lancer passes to player 0 and sleeps, and the
-- hauler, its salvage done, parades beside the carrier.
Steps = 1500
Players = { { race = 1, resources = 0 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
  { player = 0, type = "Tarn_Hauler", position = { 1200, 0, -1500 } },
  { player = 1, type = "Velic_Lancer", count = 1, position = { 3000, 0, -4000 }, health = 0.2 },
}
Orders = { { frame = 2, kind = "salvage", player = 0, fleets = { 2 }, targets = { 3 } } }
Expect = {
  { fleet = 2, command = "Parade" },
  { fleet = 3, owner = 0 },
}
Pinned = { digest = "e03114a7c67aa0d19bb2a280f5c201eb", last = "1500 c8907a23" }
