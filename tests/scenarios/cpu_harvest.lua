-- A computer player's two collectors beside its carrier and a field of asteroids, with no
-- order given: the computer player sends both to the field, where they harvest. Run with
-- -cpu <seed>.
Steps = 300
Players = { { race = 1 }, { race = 2, resources = 0 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { -20000, 0, 0 } },
  { player = 1, type = "Velic_Carrier", count = 1, position = { 0, 0, 0 } },
  { player = 1, type = "Velic_Collector", position = { -600, 0, 800 } },
  { player = 1, type = "Velic_Collector", position = { 600, 0, 800 } },
}
Resources = { { type = "Asteroid_Grey", count = 3, position = { 0, 0, 3500 }, spread = 600 } }
Expect = {
  { fleet = 3, command = "Resource" },
  { fleet = 4, command = "Resource" },
}
Pinned = { digest = "9c3d690b8f04ec55c21f3a12a53fc282", last = "300 dffb670e" }
