-- Two Tarn missile frigates attack a Velic frigate and a wing of Velic fighters: their pods
-- throw out homing missiles that spiral in, pick new targets as theirs die and burst beside
-- fighters they are about to pass.
Steps = 1200
Players = { { race = 1 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_MissileFrigate", count = 0, position = { -300, 0, 0 } },
  { player = 0, type = "Tarn_MissileFrigate", count = 0, position = { 300, 0, 0 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { 0, 0, 3500 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { 600, 0, 3000 } },
}
Orders = {
  { frame = 10, kind = "attack", player = 0, fleets = { 1, 2 }, targets = { 3, 4 } },
  { frame = 10, kind = "attack", player = 1, fleets = { 3, 4 }, targets = { 1, 2 } },
}
Pinned = { digest = "f132ac246cc2295bccd50376b1d96300", last = "1200 cafd502a" }
