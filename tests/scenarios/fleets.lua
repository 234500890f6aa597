-- A fighter squadron of each race and a frigate squadron placed apart; the first fighters are
-- ordered across to the frigates.
Steps = 100
Players = { { race = 1 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Fighter", count = 5, position = { 0, 0, 0 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { 6000, 0, 0 } },
  { player = 1, type = "Velic_Frigate", count = 2, position = { 6000, 500, 2000 } },
}
Orders = { { frame = 5, kind = "move", player = 0, fleets = { 1 }, to = { 5000, 0, 1500 } } }
Pinned = { digest = "dc624d72f43f006b47ba183a6652580c", last = "100 c0efba9c" }
