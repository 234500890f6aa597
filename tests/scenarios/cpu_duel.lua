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
Pinned = { digest = "2aeb4655d0ddd1f9711627c815104559", last = "end 5424 winner 1" }
PinnedResumed = { digest = "46ed6eaf5b44597694f36dd1ccd95556", last = "end 5801 winner 1" }
