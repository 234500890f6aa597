-- Squadrons ordered to points inside the edge of a field of grey asteroids: frigates, which go
-- round whole fields, with the field between them and the goal and from outside next to it; and
-- fighters, which weave between the rocks, to a goal among them. Each move ends as near to its
-- goal as its path goes (the longest, round the field, after about 40 s), and every squadron
-- idles there before the last frame.
Steps = 500
Players = { { race = 1 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Frigate", count = 0, position = { -3000, 0, 0 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { -3000, 0, 1500 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { 0, 0, -3000 } },
}
Resources = { { type = "Asteroid_Grey", count = 70, position = { 0, 0, 0 }, spread = 1200 } }
Orders = {
  { frame = 5, kind = "move", player = 0, fleets = { 1 }, to = { 1100, 0, 0 } },
  { frame = 5, kind = "move", player = 0, fleets = { 2 }, to = { 1000, 0, 300 } },
  { frame = 5, kind = "move", player = 1, fleets = { 3 }, to = { 0, 0, -1100 } },
}
-- The frigates end outside the field's box, a few hundred short of the goal or past it.
Expect = {
  { fleet = 1, near = { 1100, 0, 0 }, within = 400, command = "Idle" },
  { fleet = 2, near = { 1000, 0, 300 }, within = 50, command = "Idle" },
  { fleet = 3, near = { 0, 0, -1100 }, within = 400, command = "Idle" },
}
Pinned = { digest = "ef940d33973a2374bd0c46c4e5ed0718", last = "500 dfd73659" }
