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
Pinned = { digest = "cdebae85c28bb95f39abc406b977be11", last = "end 6824 winner 1" }
PinnedResumed = { digest = "077bc72fbfecbc2607919971dc9e08ee", last = "end 6226 winner 1" }
