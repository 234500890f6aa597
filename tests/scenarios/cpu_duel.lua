-- Two computer players from the bundled start fleets on the bundled level, the Tarn at level of
-- difficulty 1 and the Velic at level 2: each gathers, builds, researches and attacks until one
-- of them owns no ship. The Velic, quicker to attack, wins.
Level = "TwinRocks"
StartLocation = "fixed"
Steps = 9000
AISeed = 1
End = "lastplayer"
Players = { { race = 1, cpu = 1 }, { race = 2, cpu = 2 } }
Expect = { { winner = 1 } }
Pinned = { digest = "49b322ea8e6af4d46c0d80d7d416012b", last = "end 7199 winner 1" }
PinnedResumed = { digest = "e8502aab8413915d34688976d3c72dfb", last = "end 7829 winner 1" }
