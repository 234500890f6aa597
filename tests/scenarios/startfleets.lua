-- A new game on the bundled level "TwinRocks" with both races' starting fleets, as the game
-- places them: each carrier at its start point, its collectors and frigate beside it, its
-- fighters docked inside or waiting beside it. The start locations are shuffled by a fixed
-- seed that puts the first player at the second start point.
Level = "TwinRocks"
StartLocation = "random"
Seed = 1
Steps = 300
Pinned = { digest = "64f6fd9ef8e2acb5adcc78c53ca9e430", last = "300 a0a2f6b5" }
