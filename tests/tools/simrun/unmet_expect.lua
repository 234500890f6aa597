-- A squadron left where it starts does not meet an expectation 5000 away: the run fails.
Steps = 3
Players = { { race = 1 }, { race = 2 } }
Fleets = { { player = 0, type = "Tarn_Fighter", count = 1, position = { 0, 0, 0 } } }
Expect = { { fleet = 1, near = { 0, 0, 5000 }, within = 100 } }
