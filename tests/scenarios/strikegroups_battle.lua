-- Six strike groups of four squadrons, three a side, fly at each other for 1,000 steps. Each
-- side forms one wedge and two walls; the groups move out, one Tarn wall and one Velic wedge
-- clash and lose members, two groups lose a member by an order given to it alone (the rest
-- form a new group), one member leaves its group outright, and the groups still whole turn
-- back home at the end.
Steps = 1000
Players = { { race = 1 }, { race = 2 } }
Fleets = {
  -- Tarn: a wedge (1-4) and two walls (5-8, 9-12).
  { player = 0, type = "Tarn_Frigate", count = 0, position = { 0, 0, 0 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { -500, 0, 0 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { 500, 0, 0 } },
  { player = 0, type = "Tarn_Frigate", count = 0, position = { 0, 0, -500 } },
  { player = 0, type = "Tarn_Frigate", count = 0, position = { -3000, 0, 0 } },
  { player = 0, type = "Tarn_Frigate", count = 0, position = { -3500, 0, 0 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { -3000, 0, -500 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { -3500, 0, -500 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { 3000, 0, 0 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { 3500, 0, 0 } },
  { player = 0, type = "Tarn_Frigate", count = 0, position = { 3000, 0, -500 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { 3500, 200, -500 } },
  -- Velic: a wedge (13-16) and two walls (17-20, 21-24).
  { player = 1, type = "Velic_Frigate", count = 0, position = { 3000, 0, 3000 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { 2500, 0, 3000 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { 3500, 0, 3000 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { 3000, 0, 3500 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { 0, 0, 3000 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { -500, 0, 3000 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { 0, 0, 3500 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { -500, 0, 3500 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { -3000, 0, 3000 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { -3500, 0, 3000 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { -3000, 0, 3500 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { -3500, 200, 3500 } },
}
Orders = {
  { frame = 5, kind = "strikegroup", player = 0, fleets = { 1, 2, 3, 4 }, formation = 0 },
  { frame = 5, kind = "strikegroup", player = 0, fleets = { 5, 6, 7, 8 }, formation = 1 },
  { frame = 5, kind = "strikegroup", player = 0, fleets = { 9, 10, 11, 12 }, formation = 1 },
  { frame = 5, kind = "strikegroup", player = 1, fleets = { 13, 14, 15, 16 }, formation = 0 },
  { frame = 5, kind = "strikegroup", player = 1, fleets = { 17, 18, 19, 20 }, formation = 1 },
  { frame = 5, kind = "strikegroup", player = 1, fleets = { 21, 22, 23, 24 }, formation = 1 },
  -- Out: the Tarn wall on the right and the Velic wedge close on each other; the others fly past.
  { frame = 20, kind = "move", player = 0, fleets = { 1, 2, 3, 4 }, to = { 0, 0, 2500 } },
  { frame = 20, kind = "move", player = 0, fleets = { 5, 6, 7, 8 }, to = { -3000, 0, 2500 } },
  { frame = 20, kind = "attack", player = 0, fleets = { 9, 10, 11, 12 }, targets = { 13, 14, 15, 16 } },
  { frame = 20, kind = "attack", player = 1, fleets = { 13, 14, 15, 16 }, targets = { 9, 10, 11, 12 } },
  { frame = 20, kind = "move", player = 1, fleets = { 17, 18, 19, 20 }, to = { 0, 0, 1000 } },
  { frame = 20, kind = "move", player = 1, fleets = { 21, 22, 23, 24 }, to = { -3000, 0, 1000 } },
  -- Splits: one member of a moving group is halted on its own, one of another sent elsewhere,
  -- and one leaves its group.
  { frame = 250, kind = "halt", player = 0, fleets = { 6 } },
  { frame = 300, kind = "move", player = 1, fleets = { 18 }, to = { 2000, 0, 3000 } },
  { frame = 350, kind = "leavestrikegroup", player = 0, fleets = { 2 } },
  -- The Tarn wedge turns on the Velic wall that came its way.
  { frame = 400, kind = "attack", player = 0, fleets = { 1, 3, 4 }, targets = { 17, 19, 20 } },
  -- Ordering part of the fighting groups leaves them whole.
  { frame = 450, kind = "halt", player = 0, fleets = { 10 } },
  -- Home: the groups still whole turn back.
  { frame = 700, kind = "move", player = 0, fleets = { 5, 7, 8 }, to = { -3000, 0, -1000 } },
  { frame = 700, kind = "move", player = 1, fleets = { 21, 22, 23, 24 }, to = { -3000, 0, 6000 } },
}
Pinned = { digest = "a28003264323517f4cd1498520207894", last = "1000 75f7df0c" }
