-- The Velic player is expected to win a match the Tarn frigates win.
Steps = 1600
End = "lastplayer"
Players = { { race = 1 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Frigate", count = 0, position = { 0, 0, 0 } },
  { player = 0, type = "Tarn_Frigate", count = 0, position = { 400, 0, 0 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { 0, 0, 3000 } },
}
Orders = {
  { frame = 10, kind = "attack", player = 0, fleets = { 1, 2 }, targets = { 3 } },
}
Expect = { { winner = 1 } }
