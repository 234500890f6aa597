-- Three players' fighters and frigates start beyond one another's sensors and are moved across
-- a field of asteroids, through one another's sight and sensors; its lines also carry what
-- every player sees of every object (simrun -fog, see tests/CMakeLists.txt).
Steps = 300
Players = { { race = 1 }, { race = 2 }, { race = 1 } }
Fleets = {
  { player = 0, type = "Tarn_Fighter", count = 5, position = { 0, 0, 0 } },
  { player = 1, type = "Velic_Fighter", count = 5, position = { 14000, 0, 0 } },
  { player = 1, type = "Velic_Frigate", count = 2, position = { 14000, 500, 2000 } },
  { player = 2, type = "Tarn_Frigate", count = 2, position = { 7000, 0, -9000 } },
}
Resources = { { type = "Asteroid_Grey", count = 30, position = { 7000, 0, 0 }, spread = 1500 } }
Orders = {
  { frame = 5, kind = "move", player = 0, fleets = { 1 }, to = { 14000, 0, 0 } },
  { frame = 5, kind = "move", player = 1, fleets = { 2 }, to = { 0, 0, 0 } },
  { frame = 5, kind = "move", player = 2, fleets = { 4 }, to = { 7000, 0, 3000 } },
}
Pinned = { digest = "e727a777bc2fd9600f66359a050b08de", last = "300 6d85016e b0ff3e25" }
