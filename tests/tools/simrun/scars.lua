-- A frigate of the local player under fire from an enemy frigate above and ahead of it. The
-- close camera looks down on it from 30 units; by the last frame it has turned its stern up
-- towards the attacker, the face the shells land on.
Steps = 100
Players = { { race = 1 }, { race = 1 } }
Fleets = {
  { player = 0, type = "Tarn_Frigate", count = 1, position = { 0, 0, 0 } },
  { player = 1, type = "Tarn_Frigate", count = 1, position = { 0, 800, 800 } },
}
Orders = {
  { frame = 10, kind = "attack", player = 1, fleets = { 2 }, targets = { 1 } },
}
Camera = { fleet = 1, distance = 30 }
