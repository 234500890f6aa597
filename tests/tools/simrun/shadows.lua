-- A carrier of the local player alone, seen close from above: simrun's key light comes from
-- above and the picture's right (+x), and its bridge tower shades the deck on its left.
Steps = 2
Players = { { race = 1 }, { race = 1 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
}
Camera = { fleet = 1, distance = 120 }
