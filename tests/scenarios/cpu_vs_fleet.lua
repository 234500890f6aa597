-- A computer player of level 2 (the Velic, from its start fleet) against a Tarn fleet that gets
-- no order: the Tarn start fleet with two more frigates and two more fighter squadrons guarding
-- the carrier. The computer player builds up, attacks and destroys every Tarn ship.
Level = "TwinRocks"
StartLocation = "fixed"
Steps = 9000
AISeed = 5
End = "lastplayer"
Players = { { race = 1 }, { race = 2, cpu = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Frigate", count = 0, position = { -700, 0, -7800 } },
  { player = 0, type = "Tarn_Frigate", count = 0, position = { 700, 0, -7800 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { 0, 300, -7600 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { 0, -300, -7600 } },
}
Expect = { { winner = 1 } }
Pinned = { digest = "50c2b4b6d8f35cffc10e606a2b06a697", last = "end 6283 winner 1" }
PinnedResumed = { digest = "cc931ecd90fe8c4348bbd2c08d4aa14b", last = "end 5917 winner 1" }
