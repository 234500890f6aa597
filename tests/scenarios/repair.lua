-- A tender is sent to a badly damaged lancer: it flies to one of the frigate's repair points,
-- latches on and mends it a frigate's rate each step until it is whole, then stays latched for
-- the wait after the last damage.
Steps = 700
Players = { { race = 1, resources = 0 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Lancer", count = 1, position = { 0, 0, 1500 }, health = 0.3 },
  { player = 0, type = "Tarn_Tender", position = { -800, 0, 0 } },
}
Orders = { { frame = 2, kind = "repair", player = 0, fleets = { 2 }, targets = { 1 } } }
Expect = {
  { fleet = 1, health = 1 },
  { fleet = 2, near = { 0, 0, 1500 }, within = 200 },
}
Pinned = { digest = "fde3506dffa6d3bacba68382d572124e", last = "700 bcaad8d5" }
