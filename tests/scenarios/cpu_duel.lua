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
Pinned = { digest = "3da316170abd4a769e78f156dbd0e32f", last = "end 6699 winner 1" }
PinnedResumed = { digest = "97ffad11447bc5b7430efa498190f1b1", last = "end 6905 winner 1" }
