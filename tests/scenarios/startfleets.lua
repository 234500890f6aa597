-- A new game on the bundled level "TwinRocks" with both races' starting fleets, as the game
-- places them: each carrier at its start point, its collectors and frigate beside it, its
-- fighters docked inside or waiting beside it. The start locations are shuffled by a fixed
-- seed that puts the first player at the second start point.
Level = "TwinRocks"
StartLocation = "random"
Seed = 1
Steps = 300
Pinned = { digest = "a1ef7100f87f878befd2d096af0b5269", last = "300 f42c17eb" }
