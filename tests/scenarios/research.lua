-- The Tarn player researches: it queues faster drives and plated hulls, moves the hulls to the
-- top, pauses and resumes, cancels the hulls with their refund, and once the drives are done
-- (unlocking deeper holds) queues the holds; its fighters and dredger get each upgrade as it
-- completes. The Velic player only queues and later cancels its lens focusing.
Steps = 750
Players = { { race = 1, resources = 2000 }, { race = 2, resources = 500 } }
Fleets = {
  { player = 0, type = "Tarn_Fighter", count = 3, position = { 0, 0, 0 } },
  { player = 0, type = "Tarn_Collector", count = 1, position = { 600, 0, 0 } },
  { player = 1, type = "Velic_Carrier", count = 1, position = { 8000, 0, 0 } },
}
Orders = {
  { frame = 2, kind = "research", player = 0, type = "Tarn_TunedDrives" },
  { frame = 2, kind = "research", player = 0, type = "Tarn_PlatedHulls" },
  { frame = 2, kind = "research", player = 1, type = "Velic_LensFocusing" },
  { frame = 40, kind = "researchtop", player = 0, type = "Tarn_PlatedHulls" },
  { frame = 60, kind = "pauseresearch", player = 0 },
  { frame = 80, kind = "pauseresearch", player = 0 },
  { frame = 120, kind = "cancelresearch", player = 0, type = "Tarn_PlatedHulls" },
  { frame = 200, kind = "cancelresearch", player = 1, type = "Velic_LensFocusing" },
  { frame = 450, kind = "research", player = 0, type = "Tarn_DeepHolds" },
  { frame = 460, kind = "move", player = 0, fleets = { 1 }, to = { 0, 0, 3000 } },
}
Pinned = { digest = "2cf9d5761732f51c8e4a938ac81a963f", last = "750 acff0522" }
