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
Pinned = { digest = "160d6458119f8ecfa09cd38b1eda96f0", last = "15000 bb85d829" }
PinnedResumed = { digest = "077bc72fbfecbc2607919971dc9e08ee", last = "end 6226 winner 1" }
