-- A computer player's five frigates, 12000 away from a carrier of the other side and the
-- frigate guarding it, are given no order: the computer player groups them, sends the group at
-- the carrier in hops, forms it up and attacks. Run with -cpu <seed>.
Steps = 3000
Players = { { race = 1 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 0, position = { 0, 0, -800 } },
  { player = 0, type = "Tarn_Frigate", count = 0, position = { 400, 0, 0 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { -600, 0, 12000 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { 600, 0, 12000 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { 0, 0, 12600 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { -600, 0, 13200 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { 600, 0, 13200 } },
}
Expect = { { fleet = 2, gone = 1 } }
Pinned = { digest = "537f195fa287d0a27e303ea23cff8d22", last = "3000 52708083" }
