-- Ten squadrons dock with two Tarn carriers at once. Six fighter squadrons crowd the first,
-- standing carrier: they share its three fighter paths and wait their turn in the paths'
-- queues. Two fighter squadrons and two collectors follow the second carrier while it moves
-- off: the fighters go in through its hangar and ramp, the collectors clamp on beside it one
-- after the other and cast off from there. The holds launch every squadron again as soon as
-- it is in, and each then parades beside its carrier.
Steps = 600
Players = { { race = 1, resources = 1000 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 5000, 0, 0 } },
  { player = 0, type = "Tarn_Fighter", position = { -900, 0, -1400 } },
  { player = 0, type = "Tarn_Fighter", position = { 900, 0, -1500 } },
  { player = 0, type = "Tarn_Fighter", position = { -2000, 0, -1800 } },
  { player = 0, type = "Tarn_Fighter", position = { 1800, 0, -2200 } },
  { player = 0, type = "Tarn_Fighter", position = { -300, 0, -2600 } },
  { player = 0, type = "Tarn_Fighter", position = { 600, 0, 1800 } },
  { player = 0, type = "Tarn_Fighter", position = { 4200, 0, -1500 } },
  { player = 0, type = "Tarn_Fighter", position = { 5900, 0, -1700 } },
  { player = 0, type = "Tarn_Collector", position = { 6500, 0, -900 } },
  { player = 0, type = "Tarn_Collector", position = { 7000, 0, -1600 } },
}
Orders = {
  { frame = 2, kind = "move", player = 0, fleets = { 2 }, to = { 5000, 0, 3000 } },
  { frame = 3, kind = "dock", player = 0, fleets = { 3, 4, 5, 6, 7, 8 }, targets = { 1 } },
  { frame = 3, kind = "dock", player = 0, fleets = { 9, 10, 11, 12 }, targets = { 2 } },
}
-- By the last step the second carrier has nearly arrived; around the first, the earliest
-- fighters parade while the others still leave or enter; both collectors and one fighter
-- squadron of the second carrier parade beside it, the other fighters are still inside.
Expect = {
  { fleet = 2, near = { 5000, 0, 3000 }, within = 400 },
  { fleet = 3, near = { -600, 100, 200 }, within = 300, command = "Parade" },
  { fleet = 4, near = { 0, 0, 0 }, within = 2500, command = "Parade" },
  { fleet = 5, near = { 0, 0, 0 }, within = 300, command = "Launch" },
  { fleet = 6, near = { 0, 0, 0 }, within = 300, command = "Launch" },
  { fleet = 7, near = { 0, 0, 0 }, within = 300, command = "Launch" },
  { fleet = 8, near = { 0, 0, 0 }, within = 300, command = "Dock" },
  { fleet = 9, near = { 5000, 0, 2500 }, within = 1000, command = "Parade" },
  { fleet = 10, near = { 5000, 0, 2500 }, within = 1000, command = "Dock" },
  { fleet = 11, near = { 5000, 0, 2500 }, within = 1000, command = "Parade" },
  { fleet = 12, near = { 5000, 0, 2500 }, within = 1000, command = "Parade" },
}
Pinned = { digest = "2d13b5988170c16d4cddaf1093165800", last = "600 b070543a" }
