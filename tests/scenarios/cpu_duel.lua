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
Pinned = { digest = "552217fa64adb8e711c605b321873f0e", last = "end 5799 winner 1" }
PinnedResumed = { digest = "e45744690b1c76015b99569042b37398", last = "end 5885 winner 1" }
