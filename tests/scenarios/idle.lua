-- Two players and nothing to do: the match itself steps alike in every build.
Steps = 50
Players = { { race = 1 }, { race = 2 } }
Pinned = { digest = "3af96a0c4b6a1c507727797de7c5b4be", last = "50 5379ffd4" }
