-- Beams charge the ash: on the bundled level "Veils", Velic fighters and frigates attack a Tarn
-- frigate squadron across the south-west ash cloud, so their beams run through it and charge
-- it, and the ships inside a charged cloud take its damage.
Level = "Veils"
StartFleets = 0
Steps = 300
Fleets = {
  { player = 0, type = "Tarn_Frigate", count = 0, position = { -3500, -250, -5800 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { -3500, -250, -4000 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { -3500, -250, -3800 } },
}
Orders = {
  { frame = 5, kind = "attack", player = 1, fleets = { 2, 3 }, targets = { 1 } },
}
Pinned = { digest = "da9769a152e9d8653c721b64b59930e3", last = "300 afca4d13" }
