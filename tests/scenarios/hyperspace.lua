-- Capital ships jump: two Tarn frigates and a carrier cross the map together through
-- hyperspace, pay for the distance, come out beside the point, recover and idle; a Velic frigate
-- leaves the map and stays away. The save in the middle of the run falls while both are in transit.
Steps = 320
Players = { { race = 1, resources = 3000 }, { race = 2, resources = 100 } }
Fleets = {
  { player = 0, type = "Tarn_Frigate", count = 2, position = { -8000, 0, 0 } },
  { player = 0, type = "Tarn_Carrier", count = 1, position = { -8000, 0, 1500 } },
  { player = 1, type = "Velic_Frigate", count = 1, position = { 6000, 0, 0 } },
}
Orders = {
  { frame = 5, kind = "hyperspace", player = 0, fleets = { 1, 2 }, to = { 8000, 0, 4000 } },
  { frame = 5, kind = "offmap", player = 1, fleets = { 3 } },
}
Expect = {
  { fleet = 1, near = { 8000, 0, 4000 }, within = 1500, command = "Idle" },
  { fleet = 2, near = { 8000, 0, 4000 }, within = 1500, command = "Idle" },
  { fleet = 3, command = "Hyperspace" },
}
Pinned = { digest = "c3c90b736c407ac5a7c502fca3df0598", last = "320 7fbaf51f" }
