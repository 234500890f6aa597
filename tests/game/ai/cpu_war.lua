-- Two computer players at war for ten minutes of game time: each has a carrier with money to
-- build, five frigates, a fighter squadron and a collector beside a field of asteroids, and
-- nothing is ordered. The local player's carrier waits far off. Played twice with one seed, the
-- computer players must send the same orders at the same frames
-- (cmake/run_simrun_same_orders.cmake).
Steps = 6000
Players = { { race = 1 }, { race = 1, resources = 2000 }, { race = 2, resources = 2000 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { -40000, 0, 0 } },
  { player = 1, type = "Tarn_Carrier", count = 1, position = { 0, 0, -6000 } },
  { player = 1, type = "Tarn_Frigate", count = 0, position = { -800, 0, -5000 } },
  { player = 1, type = "Tarn_Frigate", count = 0, position = { 0, 0, -5000 } },
  { player = 1, type = "Tarn_Frigate", count = 0, position = { 800, 0, -5000 } },
  { player = 1, type = "Tarn_Frigate", count = 0, position = { -400, 0, -4400 } },
  { player = 1, type = "Tarn_Frigate", count = 0, position = { 400, 0, -4400 } },
  { player = 1, type = "Tarn_Fighter", count = 0, position = { 0, 0, -3800 } },
  { player = 1, type = "Tarn_Collector", position = { -800, 0, -6600 } },
  { player = 2, type = "Velic_Carrier", count = 1, position = { 0, 0, 6000 } },
  { player = 2, type = "Velic_Frigate", count = 0, position = { -800, 0, 5000 } },
  { player = 2, type = "Velic_Frigate", count = 0, position = { 0, 0, 5000 } },
  { player = 2, type = "Velic_Frigate", count = 0, position = { 800, 0, 5000 } },
  { player = 2, type = "Velic_Frigate", count = 0, position = { -400, 0, 4400 } },
  { player = 2, type = "Velic_Frigate", count = 0, position = { 400, 0, 4400 } },
  { player = 2, type = "Velic_Fighter", count = 0, position = { 0, 0, 3800 } },
  { player = 2, type = "Velic_Collector", position = { 800, 0, 6600 } },
}
Resources = {
  { type = "Asteroid_Grey", count = 3, position = { -3000, 0, -7000 }, spread = 600 },
  { type = "Asteroid_Grey", count = 3, position = { 3000, 0, 7000 }, spread = 600 },
}
