-- Two computer players from the bundled start fleets on the bundled level, the Tarn at level of
-- difficulty 1 and the Velic at level 2: each gathers, builds, researches and attacks until one
-- of them owns no ship. The Velic, quicker to attack, wins.
Level = "TwinRocks"
StartLocation = "fixed"
Steps = 9000
AISeed = 3
End = "lastplayer"
Players = { { race = 1, cpu = 1 }, { race = 2, cpu = 2 } }
Expect = { { winner = 1 } }
Pinned = { digest = "576f56ddeab20e4b6a46a52b9d824503", last = "end 6504 winner 1" }
PinnedResumed = { digest = "a33a9dd8e870cd8179cdb80744567c19", last = "end 7604 winner 1" }
