-- Two Tarn gate frigates hold a gate across the map. The carrier's rally point is the near end:
-- fighters that dock into it come out again and, their rally ship holding an open gate, fly
-- onto it and come out beside the far end. Another fighter squadron is ordered through the far
-- end and comes out beside the near one. The player pays the pair's set-up once and each use.
Steps = 600
Players = { { race = 1, resources = 1000 }, { race = 2, resources = 100 } }
Fleets = {
  { player = 0, type = "Tarn_Gate", count = 1, position = { -4000, 0, 0 } },
  { player = 0, type = "Tarn_Gate", count = 1, position = { 7000, 0, 3000 } },
  { player = 0, type = "Tarn_Carrier", count = 1, position = { -5500, 0, -1500 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { -5500, 0, -2500 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { 8000, 0, 4500 } },
  { player = 1, type = "Velic_Frigate", count = 1, position = { 0, 0, 9000 } },
}
Orders = {
  { frame = 1, kind = "gate", player = 0, fleets = { 1 }, targets = { 2 } },
  { frame = 1, kind = "rally", player = 0, fleets = { 3 }, targets = { 1 } },
  { frame = 2, kind = "dock", player = 0, fleets = { 4 }, targets = { 3 } },
  { frame = 20, kind = "viagate", player = 0, fleets = { 5 }, targets = { 2 } },
}
Expect = {
  { fleet = 1, command = "FormHyperspaceGate" },
  { fleet = 2, command = "FormHyperspaceGate" },
  { fleet = 4, near = { 7000, 0, 3000 }, within = 1500 },
  { fleet = 5, near = { -4000, 0, 0 }, within = 1500 },
}
Pinned = { digest = "1eb3566673f529c686fcb87c46b33252", last = "600 6f173e58" }
