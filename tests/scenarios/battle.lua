-- A battle of ten squadrons: fighters and frigates of both races close on each other and fight
-- it out, each side ordered to attack the other's squadrons.
Steps = 1500
Players = { { race = 1 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Fighter", count = 0, position = { -600, 0, 0 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { 600, 0, 0 } },
  { player = 0, type = "Tarn_Frigate", count = 0, position = { -300, 0, -400 } },
  { player = 0, type = "Tarn_Frigate", count = 0, position = { 300, 0, -400 } },
  { player = 0, type = "Tarn_Frigate", count = 0, position = { 0, 200, -600 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { -600, 0, 3000 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { 600, 0, 3000 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { -300, 0, 3400 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { 300, 0, 3400 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { 0, 200, 3600 } },
}
Orders = {
  { frame = 10, kind = "attack", player = 0, fleets = { 1, 2 }, targets = { 6, 7 } },
  { frame = 10, kind = "attack", player = 0, fleets = { 3, 4, 5 }, targets = { 8, 9, 10 } },
  { frame = 10, kind = "attack", player = 1, fleets = { 6, 7 }, targets = { 1, 2 } },
  { frame = 10, kind = "attack", player = 1, fleets = { 8, 9, 10 }, targets = { 3, 4, 5 } },
}
Pinned = { digest = "92bfdcaedf25ba2c759c9e8893cdb6d3", last = "1500 cc1f57e9" }
