-- A large fight of the missile and mine weapons: four mine layers each mine a box in front of
-- the Tarn line while twenty missile frigates (five squadrons of four) fire on thirty Velic
-- ships (four fighter wings and two frigate squadrons of five) that close through the fields.
Steps = 1000
Players = { { race = 1 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Minelayer", count = 1, position = { -1500, 0, 0 } },
  { player = 0, type = "Tarn_Minelayer", count = 1, position = { -500, 0, 0 } },
  { player = 0, type = "Tarn_Minelayer", count = 1, position = { 500, 0, 0 } },
  { player = 0, type = "Tarn_Minelayer", count = 1, position = { 1500, 0, 0 } },
  { player = 0, type = "Tarn_MissileFrigate", count = 4, position = { -1600, 0, -800 } },
  { player = 0, type = "Tarn_MissileFrigate", count = 4, position = { -800, 0, -800 } },
  { player = 0, type = "Tarn_MissileFrigate", count = 4, position = { 0, 0, -800 } },
  { player = 0, type = "Tarn_MissileFrigate", count = 4, position = { 800, 0, -800 } },
  { player = 0, type = "Tarn_MissileFrigate", count = 4, position = { 1600, 0, -800 } },
  { player = 1, type = "Velic_Fighter", count = 5, position = { -1500, 0, 6000 } },
  { player = 1, type = "Velic_Fighter", count = 5, position = { -500, 0, 6000 } },
  { player = 1, type = "Velic_Fighter", count = 5, position = { 500, 0, 6000 } },
  { player = 1, type = "Velic_Fighter", count = 5, position = { 1500, 0, 6000 } },
  { player = 1, type = "Velic_Frigate", count = 5, position = { -800, 0, 6800 } },
  { player = 1, type = "Velic_Frigate", count = 5, position = { 800, 0, 6800 } },
}
Orders = {
  { frame = 5, kind = "laymines", player = 0, fleets = { 1 },
    points = { { -1500, 0, 1200 }, { -1500, 0, 2000 }, { -1250, 100, 1300 } } },
  { frame = 5, kind = "laymines", player = 0, fleets = { 2 },
    points = { { -500, 0, 1200 }, { -500, 0, 2000 }, { -250, 100, 1300 } } },
  { frame = 5, kind = "laymines", player = 0, fleets = { 3 },
    points = { { 500, 0, 1200 }, { 500, 0, 2000 }, { 750, 100, 1300 } } },
  { frame = 5, kind = "laymines", player = 0, fleets = { 4 },
    points = { { 1500, 0, 1200 }, { 1500, 0, 2000 }, { 1750, 100, 1300 } } },
  { frame = 300, kind = "attack", player = 1, fleets = { 10, 11, 12, 13, 14, 15 }, targets = { 5, 6, 7, 8, 9 } },
  { frame = 300, kind = "attack", player = 0, fleets = { 5, 6, 7, 8, 9 }, targets = { 10, 11, 12, 13, 14, 15 } },
}
Pinned = { digest = "8d559ca7c770c3198376ee94866ea2b2", last = "1000 44d5af67" }
