-- Two collectors harvest a field of two grey asteroids beside their carrier: each flies to an
-- asteroid, takes a resourcing point, fills up, moves clear, docks at the carrier, is unloaded,
-- launched and resumes until the field is empty; then, empty-handed, both parade at the carrier.
Steps = 3000
Players = { { race = 1, resources = 0 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
  { player = 0, type = "Tarn_Collector", position = { -600, 0, 800 } },
  { player = 0, type = "Tarn_Collector", position = { 600, 0, 800 } },
}
Resources = { { type = "Asteroid_Grey", count = 2, position = { 0, 0, 2500 }, spread = 600 } }
Orders = { { frame = 2, kind = "harvest", player = 0, fleets = { 2, 3 } } }
Expect = {
  { fleet = 2, near = { 0, 0, 0 }, within = 1200, command = "Parade" },
  { fleet = 3, near = { 0, 0, 0 }, within = 1200, command = "Parade" },
}
Pinned = { digest = "3c48f9376c30962ec37f26ad122c0f8a", last = "3000 b30a7bd9" }
