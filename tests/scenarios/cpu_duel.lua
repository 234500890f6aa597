-- Two computer players from the bundled start fleets on the bundled level, the Tarn at level of
-- difficulty 1 and the Velic at level 2: each gathers, builds, researches and attacks until one
-- of them owns no ship. The Tarn, whose carrier carries its sensor and production modules, hold
-- out and win.
Level = "TwinRocks"
StartLocation = "fixed"
Steps = 10000
AISeed = 2
End = "lastplayer"
Players = { { race = 1, cpu = 1 }, { race = 2, cpu = 2 } }
Expect = { { winner = 0 } }
Pinned = { digest = "7c1a40c7b3332deb638283b2e50d2396", last = "end 8257 winner 0" }
PinnedResumed = { digest = "8b2c3bcdfcbd66bfc73c9dee524c2d0b", last = "end 7962 winner 0" }
