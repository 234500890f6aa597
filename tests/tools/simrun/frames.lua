-- Two small squadrons apart, one ordered towards the other: a few frames to draw.
Steps = 3
Players = { { race = 1 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Fighter", count = 2, position = { 0, 0, 0 } },
  { player = 1, type = "Velic_Frigate", count = 1, position = { 3000, 0, 1000 } },
}
Orders = { { frame = 1, kind = "move", player = 0, fleets = { 1 }, to = { 2500, 0, 1000 } } }
