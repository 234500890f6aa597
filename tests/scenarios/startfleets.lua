-- A new game on the bundled level "TwinRocks" with both races' starting fleets, as the game
-- places them: each carrier at its start point, its collectors and frigate beside it, its
-- fighters docked inside or waiting beside it. The start locations are shuffled by a fixed
-- seed that puts the first player at the second start point.
Level = "TwinRocks"
StartLocation = "random"
Seed = 1
Steps = 300
Pinned = { digest = "e2eee4222a03e9895543ab78f18795e2", last = "300 6c01fbe5" }
