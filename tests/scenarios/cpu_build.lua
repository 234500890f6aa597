-- A computer player's carrier with 1000 RU and nothing ordered: its script wants fighters most
-- and builds them one job at a time while the carrier's queue is free; from its RU it also
-- researches, one item at a time, the item of its race it wants most. Run with -cpu <seed>.
Steps = 900
Players = { { race = 1 }, { race = 2, resources = 1000 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
  { player = 1, type = "Velic_Carrier", count = 1, position = { 8000, 0, 0 } },
}
Pinned = { digest = "5ef17e2e1398db91370f9f2ac7611539", last = "900 0522a79f" }
