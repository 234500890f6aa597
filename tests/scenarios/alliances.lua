-- Four players ally in pairs by orders, give each other RUs and a squadron, and break one
-- alliance again while their fighters close on the other pair.
Steps = 300
Players = { { race = 1 }, { race = 2 }, { race = 1 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Fighter", count = 0, position = { -600, 0, 0 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { 600, 0, 0 } },
  { player = 2, type = "Tarn_Fighter", count = 0, position = { -600, 0, 2500 } },
  { player = 3, type = "Velic_Fighter", count = 0, position = { 600, 0, 2500 } },
  { player = 0, type = "Tarn_Frigate", count = 0, position = { 0, 0, -400 } },
}
Orders = {
  { frame = 5, kind = "ally", player = 0, other = 1 },
  { frame = 8, kind = "ally", player = 1, other = 0 },
  { frame = 8, kind = "ally", player = 2, other = 3 },
  { frame = 9, kind = "ally", player = 3, other = 2 },
  { frame = 12, kind = "give", player = 0, other = 1, count = 500 },
  { frame = 14, kind = "give", player = 0, other = 1, fleets = { 5 } },
  { frame = 15, kind = "give", player = 2, other = 0, count = 100 },
  { frame = 20, kind = "attack", player = 0, fleets = { 1 }, targets = { 3, 4 } },
  { frame = 20, kind = "attack", player = 3, fleets = { 4 }, targets = { 1, 2 } },
  { frame = 120, kind = "unally", player = 2, other = 3 },
  { frame = 125, kind = "attack", player = 2, fleets = { 3 }, targets = { 4 } },
  { frame = 200, kind = "ally", player = 2, other = 3 },
}
Pinned = { digest = "9f3f69d62537e4c8b7749341d306a787", last = "300 f4cb501b" }
