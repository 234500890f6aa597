-- Both carriers build at once: the Tarn carrier two fighter squadrons, the Velic carrier a
-- fighter squadron and then a second one ordered later, so that the two build queues hand out
-- job ids and put out new squadrons in the same frames.
Steps = 260
Players = { { race = 1, resources = 1000 }, { race = 2, resources = 1000 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
  { player = 1, type = "Velic_Carrier", count = 1, position = { 6000, 0, 0 } },
}
Orders = {
  { frame = 2, kind = "build", player = 0, fleet = 1, type = "Tarn_Fighter", count = 2 },
  { frame = 2, kind = "build", player = 1, fleet = 2, type = "Velic_Fighter" },
  { frame = 40, kind = "build", player = 1, fleet = 2, type = "Velic_Fighter" },
}
Pinned = { digest = "a5c7e5c1d53d9c9b466c9113d0ba0584", last = "260 f0606f0f" }
