-- Two Tarn frigate squadrons attack the only Velic ship: the match ends with its death, the
-- Tarn player the last who owns a ship.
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
Expect = { { winner = 0 } }
