-- Two players and nothing to do: the match itself steps alike in every build.
Steps = 50
Players = { { race = 1 }, { race = 2 } }
