-- A match on the bundled level "Veils": fighters and frigates of both races cross the rows of
-- dust clouds (hidden from sensors) into the nebulae (irradiated, damaged, slowed) and fight it
-- out inside the veil.
Level = "Veils"
StartFleets = 0
Steps = 600
Fleets = {
  { player = 0, type = "Tarn_Fighter", count = 0, position = { -3000, 0, -8000 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { 0, 0, -8000 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { 3000, 0, -8000 } },
  { player = 0, type = "Tarn_Frigate", count = 0, position = { -1500, 0, -8500 } },
  { player = 0, type = "Tarn_Frigate", count = 0, position = { 1500, 0, -8500 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { -3000, 0, 8000 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { 0, 0, 8000 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { 3000, 0, 8000 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { -1500, 0, 8500 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { 1500, 0, 8500 } },
}
Orders = {
  { frame = 5, kind = "move", player = 0, fleets = { 1, 2, 3, 4, 5 }, to = { 0, 0, 1000 } },
  { frame = 5, kind = "move", player = 1, fleets = { 6, 7, 8, 9, 10 }, to = { 0, 0, -1000 } },
  { frame = 300, kind = "attack", player = 0, fleets = { 1, 2, 3, 4, 5 }, targets = { 6, 7, 8, 9, 10 } },
  { frame = 300, kind = "attack", player = 1, fleets = { 6, 7, 8, 9, 10 }, targets = { 1, 2, 3, 4, 5 } },
}
Pinned = { digest = "8263ae8c90fe29f78bb8b1fc2728f1f0", last = "600 684c2f06" }
