-- A new game on the bundled level "TwinRocks" with both races' starting fleets, as the game
-- places them: each carrier at its start point, its collectors and frigate beside it, its
-- fighters docked inside or waiting beside it. The start locations are shuffled by a fixed
-- seed that puts the first player at the second start point.
Level = "TwinRocks"
StartLocation = "random"
Seed = 1
Steps = 300
Pinned = { digest = "6e8bc193d1de7983acaeb293ffd2e1e0", last = "300 c56e330d" }
