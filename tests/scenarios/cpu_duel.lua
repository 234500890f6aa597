-- Two computer players from the bundled start fleets on the bundled level, the Tarn at level of
-- difficulty 1 and the Velic at level 2: each gathers, builds, researches and attacks until one
-- of them owns no ship. The Velic, quicker to attack, wins.
Level = "TwinRocks"
StartLocation = "fixed"
Steps = 15000
AISeed = 5
End = "lastplayer"
Players = { { race = 1, cpu = 1 }, { race = 2, cpu = 2 } }
Expect = { { winner = 1 } }
Pinned = { digest = "d517d60ab93bfda2e0e9759a675c6771", last = "end 12380 winner 1" }
PinnedResumed = { digest = "f8ae08c5defdddc889367ffaa6c46bac", last = "end 6047 winner 1" }
