-- A Tarn carrier builds two fighter squadrons, one after the other, and puts them out beside
-- itself; the Velic carrier stands apart with nothing to build.
Steps = 230
Players = { { race = 1, resources = 1000 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
  { player = 1, type = "Velic_Carrier", count = 1, position = { 8000, 0, 0 } },
}
Orders = { { frame = 2, kind = "build", player = 0, fleet = 1, type = "Tarn_Fighter", count = 2 } }
Pinned = { digest = "a3f7fd9b93bcbb20a3f78aa5b874ae13", last = "230 54dc23a0" }
