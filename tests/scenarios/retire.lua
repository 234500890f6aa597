-- An escort squadron is sent home to be retired: it docks inside the nearest carrier by a path
-- that leads into the hold, and the hold retires it on entry, so its ships are gone.
Steps = 900
Players = { { race = 1, resources = 0 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
  { player = 0, type = "Tarn_Escort", position = { 900, 0, -1500 } },
}
Orders = { { frame = 2, kind = "retire", player = 0, fleets = { 2 } } }
Expect = { { fleet = 2, gone = 1 } }
Pinned = { digest = "00b0463d638f73f2e8a51f18ad1e1d0b", last = "900 9c0dedfb" }
