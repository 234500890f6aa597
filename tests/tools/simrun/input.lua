-- Two fighters of the first player and an enemy frigate, for the command interface to play
-- over with the mouse (input.txt): a few frames to draw.
Steps = 14
Players = { { race = 1 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Fighter", count = 2, position = { 0, 0, 0 } },
  { player = 1, type = "Velic_Frigate", count = 1, position = { 3000, 0, 1000 } },
}
