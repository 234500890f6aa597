-- A hauler is sent to a crippled Velic lancer: it flies to the lancer, takes a salvage point and
-- latches on, then turns the latch round so that it carries the lancer, and tows it home: the
-- salvage gives way to a dock with its carrier, the lancer hanging on the hauler all the way.
Steps = 900
Players = { { race = 1, resources = 0 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
  { player = 0, type = "Tarn_Hauler", position = { 600, 0, 800 } },
  { player = 1, type = "Velic_Lancer", count = 1, position = { 1500, 0, 2500 }, health = 0.2 },
}
Orders = { { frame = 2, kind = "salvage", player = 0, fleets = { 2 }, targets = { 3 } } }
Expect = {
  { fleet = 2, near = { 0, 0, 0 }, within = 400, command = "Dock" },
  { fleet = 3, near = { 0, 0, 0 }, within = 400 },
}
Pinned = { digest = "758a333653ee602e3cd1c5ddb7233cc5", last = "900 e1582ac1" }
