-- Three Tarn fighter squadrons and a collector are ordered into one carrier together: they fly
-- up to it, share its two paths that admit fighters (the collector takes the hangar, the only
-- one open to it), wait their turn in the path queues behind and to the left of the carrier,
-- peel off into their path formation by formation and end inside, their dock commands in the
-- state Docked; they stay docked to the last step. The Velic carrier stands apart.
Steps = 900
Players = { { race = 1, resources = 1000 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
  { player = 0, type = "Tarn_Fighter", position = { -900, 0, -1400 } },
  { player = 0, type = "Tarn_Fighter", position = { 900, 0, -1500 } },
  { player = 0, type = "Tarn_Fighter", position = { 2500, 0, -2500 } },
  { player = 0, type = "Tarn_Collector", position = { -1800, 0, -900 } },
  { player = 1, type = "Velic_Carrier", count = 1, position = { 9000, 0, 0 } },
}
Orders = { { frame = 2, kind = "dock", player = 0, fleets = { 2, 3, 4, 5 }, targets = { 1 } } }
Expect = {
  { fleet = 2, near = { 0, 0, 0 }, within = 200, command = "Dock" },
  { fleet = 3, near = { 0, 0, 0 }, within = 200, command = "Dock" },
  { fleet = 4, near = { 0, 0, 0 }, within = 200, command = "Dock" },
  { fleet = 5, near = { 0, 0, 0 }, within = 200, command = "Dock" },
  { fleet = 6, near = { 9000, 0, 0 }, within = 100, command = "Idle" },
}
Pinned = { digest = "90765f6ddcfca025bd743074b48e4e0b", last = "900 6bb6f1a0" }
