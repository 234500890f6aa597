-- A Tarn carrier builds two fighter squadrons, one after the other, and puts them out beside
-- itself; the Velic carrier stands apart with nothing to build.
Steps = 230
Players = { { race = 1, resources = 1000 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
  { player = 1, type = "Velic_Carrier", count = 1, position = { 8000, 0, 0 } },
}
Orders = { { frame = 2, kind = "build", player = 0, fleet = 1, type = "Tarn_Fighter", count = 2 } }
Pinned = { digest = "6abfe92d00e1ae9dc2bca08585dd8336", last = "230 697ec8b1" }
