-- Strike groups: four Tarn squadrons form a wedge behind the slowest frigate and fly out as one
-- body, the leader slowed while the others take their stations. One fighter squadron is then
-- halted on its own: it leaves, and the other three form a new group in the same wedge, which
-- turns straight back (mirroring its slots) and flies home. Two Velic wings form a wall and
-- fly the other way.
Steps = 900
Players = { { race = 1 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Frigate", count = 0, position = { 0, 0, 0 } },
  { player = 0, type = "Tarn_Frigate", count = 0, position = { 600, 0, 0 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { -600, 0, 0 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { 1200, 0, 0 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { 20000, 0, 0 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { 20600, 0, 0 } },
}
Orders = {
  { frame = 5, kind = "strikegroup", player = 0, fleets = { 1, 2, 3, 4 }, formation = 0 },
  { frame = 5, kind = "strikegroup", player = 1, fleets = { 5, 6 }, formation = 1 },
  { frame = 20, kind = "move", player = 0, fleets = { 1, 2, 3, 4 }, to = { 0, 0, 8000 } },
  { frame = 20, kind = "move", player = 1, fleets = { 5, 6 }, to = { 20000, 0, -6000 } },
  { frame = 400, kind = "halt", player = 0, fleets = { 3 } },
  { frame = 420, kind = "move", player = 0, fleets = { 1, 2, 4 }, to = { 0, 0, -2000 } },
}
Pinned = { digest = "c5f6180e088e41503901020bf07bd4ee", last = "900 bfe4af28" }
