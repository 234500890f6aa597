-- A carrier alone, for subsystem_pixels_check.py to give a hardpoint carrying a module and draw.
Steps = 6
Players = { { race = 1 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
}
