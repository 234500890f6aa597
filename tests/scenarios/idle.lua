-- Two players and nothing to do: the match itself steps alike in every build.
Steps = 50
Players = { { race = 1 }, { race = 2 } }
Pinned = { digest = "17f1a7afecf3f0045d7eb6fb5670ca98", last = "50 64657360" }
