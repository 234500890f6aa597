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
Pinned = { digest = "dc2d293093b321b03cd74358361952f8", last = "900 b0b0988a" }
