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
Pinned = { digest = "27ab2550594709e36014927fb34c9414", last = "end 9259 winner 0" }
PinnedResumed = { digest = "8d033e9d81b340db64090d22d9c75252", last = "end 8661 winner 0" }
