-- A Tarn carrier builds two fighter squadrons, one after the other: each starts inside its hold
-- and is launched out of its bay to parade beside it; the Velic carrier stands apart with
-- nothing to build.
Steps = 230
Players = { { race = 1, resources = 1000 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
  { player = 1, type = "Velic_Carrier", count = 1, position = { 8000, 0, 0 } },
}
Orders = { { frame = 2, kind = "build", player = 0, fleet = 1, type = "Tarn_Fighter", count = 2 } }
Pinned = { digest = "d1a892c2adbc05aa690531045c210794", last = "230 7b4f06da" }
