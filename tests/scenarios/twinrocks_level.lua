-- A match on the bundled level "TwinRocks", built as a new game builds it (its bounds, start
-- points and belt of asteroids): frigates and fighters of both races fly from the start
-- points into the belt, then fight among its rock.
Level = "TwinRocks"
-- Only the scenario's own fleets: the starting fleets have a scenario of their own.
StartFleets = 0
Steps = 600
Fleets = {
  { player = 0, type = "Tarn_Frigate", count = 0, position = { -400, 0, -8000 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { 400, 0, -8000 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { -400, 0, 8000 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { 400, 0, 8000 } },
}
Orders = {
  { frame = 5, kind = "move", player = 0, fleets = { 1, 2 }, to = { -3000, 0, 0 } },
  { frame = 5, kind = "move", player = 1, fleets = { 3, 4 }, to = { -3000, 0, 0 } },
  { frame = 300, kind = "attack", player = 0, fleets = { 1, 2 }, targets = { 3, 4 } },
  { frame = 300, kind = "attack", player = 1, fleets = { 3, 4 }, targets = { 1, 2 } },
}
Pinned = { digest = "d4f6dfa963ce3645311497cb90ac348c", last = "600 c07359e0" }
