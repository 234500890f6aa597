-- Two players and nothing to do: the match itself steps alike in every build.
Steps = 50
Players = { { race = 1 }, { race = 2 } }
Pinned = { digest = "bfee99614d1e543f064c8ca0da4bbe5a", last = "50 fef2f7c8" }
