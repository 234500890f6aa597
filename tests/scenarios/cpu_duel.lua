-- Two computer players from the bundled start fleets on the bundled level, the Tarn at level of
-- difficulty 1 and the Velic at level 2: each gathers, builds, researches and attacks until one
-- of them owns no ship. The Tarn, whose carrier carries its sensor and production modules, hold
-- out and win.
Level = "TwinRocks"
StartLocation = "fixed"
Steps = 10000
AISeed = 1
End = "lastplayer"
Players = { { race = 1, cpu = 1 }, { race = 2, cpu = 2 } }
Expect = { { winner = 0 } }
Pinned = { digest = "9b3ea662b509478038d8e2145fa2b38c", last = "end 7329 winner 0" }
PinnedResumed = { digest = "90bed3bf8e03c9a841457bb5070c2f02", last = "end 6979 winner 0" }
