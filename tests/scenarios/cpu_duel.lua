-- Two computer players from the bundled start fleets on the bundled level, the Tarn at level of
-- difficulty 1 and the Velic at level 2: each gathers, builds, researches and attacks until one
-- of them owns no ship. The Velic, quicker to attack, wins.
Level = "TwinRocks"
StartLocation = "fixed"
Steps = 9000
AISeed = 5
End = "lastplayer"
Players = { { race = 1, cpu = 1 }, { race = 2, cpu = 2 } }
Expect = { { winner = 1 } }
Pinned = { digest = "f2d838090d659bb72ea17fbafeb698c0", last = "end 5001 winner 1" }
PinnedResumed = { digest = "d446a2c77922d539487ed8b9d0ce2d53", last = "end 4895 winner 1" }
