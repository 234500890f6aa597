-- Three Tarn fighter squadrons dock at their carrier; the carrier's hold launches them again at
-- once, formation by formation along its launch path, and each takes its parade slot beside the
-- carrier. The carrier then moves off and its three squadrons keep their slots around it.
Steps = 2000
Players = { { race = 1 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
  { player = 0, type = "Tarn_Fighter", position = { -900, 0, -1400 } },
  { player = 0, type = "Tarn_Fighter", position = { 900, 0, -1500 } },
  { player = 0, type = "Tarn_Fighter", position = { 2500, 0, -2500 } },
}
Orders = {
  { frame = 2, kind = "dock", player = 0, fleets = { 2, 3, 4 }, targets = { 1 } },
  { frame = 1100, kind = "move", player = 0, fleets = { 1 }, to = { 4000, 0, 2000 } },
}
Expect = {
  { fleet = 1, near = { 4000, 0, 2000 }, within = 300 },
  { fleet = 2, near = { 4000, 0, 2000 }, within = 1500, command = "Parade" },
  { fleet = 3, near = { 4000, 0, 2000 }, within = 1500, command = "Parade" },
  { fleet = 4, near = { 4000, 0, 2000 }, within = 1500, command = "Parade" },
}
Pinned = { digest = "b09f4a13b4390c184fd6e1bc88d24887", last = "2000 5de2419e" }
