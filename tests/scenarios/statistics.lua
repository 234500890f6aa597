-- Four players for 3,000 steps, for the game statistics: each builds in its carrier and
-- harvests a field of asteroids; the Tarn research, two players give RUs and a squadron to
-- their allies, and fighters of each pair attack the other pair's, so that ships are lost and
-- killed. (Ships are never captured: there is no capture command to order.)
Steps = 3000
Players = { { race = 1, resources = 1500 }, { race = 2, resources = 1500 }, { race = 1, resources = 1000 },
            { race = 2, resources = 1000 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
  { player = 0, type = "Tarn_Collector", position = { -600, 0, 800 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { 600, 0, 1200 } },
  { player = 1, type = "Velic_Carrier", count = 1, position = { 6000, 0, 0 } },
  { player = 1, type = "Velic_Collector", position = { 6600, 0, 800 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { 5400, 0, 1200 } },
  { player = 2, type = "Tarn_Carrier", count = 1, position = { 0, 0, 9000 } },
  { player = 2, type = "Tarn_Fighter", count = 0, position = { 600, 0, 8000 } },
  { player = 2, type = "Tarn_Frigate", count = 0, position = { -600, 0, 8000 } },
  { player = 3, type = "Velic_Carrier", count = 1, position = { 6000, 0, 9000 } },
  { player = 3, type = "Velic_Fighter", count = 0, position = { 5400, 0, 8000 } },
  { player = 3, type = "Velic_Frigate", count = 0, position = { 6600, 0, 8000 } },
}
Resources = {
  { type = "Asteroid_Grey", count = 3, position = { -600, 0, 2500 }, spread = 600 },
  { type = "Asteroid_Grey", count = 3, position = { 6600, 0, 2500 }, spread = 600 },
}
Orders = {
  { frame = 2, kind = "build", player = 0, fleet = 1, type = "Tarn_Fighter", count = 2 },
  { frame = 2, kind = "build", player = 1, fleet = 4, type = "Velic_Fighter", count = 2 },
  { frame = 2, kind = "build", player = 2, fleet = 7, type = "Tarn_Frigate", count = 1 },
  { frame = 2, kind = "harvest", player = 0, fleets = { 2 } },
  { frame = 2, kind = "harvest", player = 1, fleets = { 5 } },
  { frame = 2, kind = "research", player = 0, type = "Tarn_TunedDrives" },
  { frame = 3, kind = "research", player = 2, type = "Tarn_PlatedHulls" },
  { frame = 5, kind = "ally", player = 0, other = 1 },
  { frame = 6, kind = "ally", player = 1, other = 0 },
  { frame = 7, kind = "ally", player = 2, other = 3 },
  { frame = 8, kind = "ally", player = 3, other = 2 },
  { frame = 30, kind = "give", player = 0, other = 1, count = 300 },
  { frame = 40, kind = "give", player = 3, other = 2, count = 200 },
  { frame = 50, kind = "give", player = 2, other = 3, fleets = { 9 } },
  { frame = 60, kind = "attack", player = 0, fleets = { 3 }, targets = { 8, 11 } },
  { frame = 60, kind = "attack", player = 1, fleets = { 6 }, targets = { 8, 11 } },
  { frame = 60, kind = "attack", player = 2, fleets = { 8 }, targets = { 3, 6 } },
  { frame = 60, kind = "attack", player = 3, fleets = { 11, 12 }, targets = { 3, 6 } },
  { frame = 900, kind = "build", player = 3, fleet = 10, type = "Velic_Fighter", count = 1 },
  { frame = 1200, kind = "attack", player = 3, fleets = { 9 }, targets = { 1 } },
}
Pinned = { digest = "ed4990454507beb957b3de7f86d2021a", last = "3000 c4d5cc30" }
