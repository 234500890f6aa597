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
Pinned = { digest = "714b42dfc905d5acb5d24335160d46ab", last = "end 8816 winner 0" }
PinnedResumed = { digest = "f81be51223d3d2363834c45c7ef38aa6", last = "end 8029 winner 0" }
