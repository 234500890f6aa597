-- A mine layer lays a field of eight mines over a box of half extents 150 x 0 x 50 ahead of it,
-- walking the grid row by row and dropping a mine 2.5 s after reaching each point. A wing of
-- Velic fighters then flies through the field: the mines chase them and hit.
Steps = 1400
Players = { { race = 1 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Minelayer", count = 1, position = { 0, 0, 0 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { -3000, 0, 1000 } },
}
Orders = {
  { frame = 5, kind = "laymines", player = 0, fleets = { 1 },
    points = { { 0, 0, 1000 }, { 0, 0, 2000 }, { 150, 0, 1050 } } },
  { frame = 800, kind = "move", player = 1, fleets = { 2 }, to = { 3000, 0, 1000 } },
}
Pinned = { digest = "9d81db7b88e85e438f32ccbdc5ae340b", last = "1400 311230f5" }
