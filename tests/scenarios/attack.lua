-- Two Tarn frigate squadrons attack a Velic frigate: the target dies and the attackers go back
-- to idling. A second Velic frigate then flies in among them: idle, they retaliate and destroy it.
-- The order waits for the attackers' first look round (every 8 steps), as a player can only
-- pick targets it sees.
Steps = 1600
Players = { { race = 1 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Frigate", count = 0, position = { 0, 0, 0 } },
  { player = 0, type = "Tarn_Frigate", count = 0, position = { 400, 0, 0 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { 0, 0, 3000 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { 3500, 0, 3000 } },
}
Orders = {
  { frame = 10, kind = "attack", player = 0, fleets = { 1, 2 }, targets = { 3 } },
  { frame = 900, kind = "attack", player = 1, fleets = { 4 }, targets = { 2 } },
}
Expect = {
  { fleet = 3, gone = 1 }, { fleet = 4, gone = 1 },
  { fleet = 1, command = "Idle" }, { fleet = 2, command = "Idle" },
}
Pinned = { digest = "7ff81489b7cbe79a9f9c145192af8807", last = "1600 3b0e6748" }
