-- A Tarn fighter squadron is ordered into its carrier: it flies up to the carrier, takes the
-- cheaper of the paths that admit fighters, peels off into the path formation by formation and
-- ends inside, its dock command in the state Docked; the Velic carrier stands apart.
Steps = 600
Players = { { race = 1, resources = 1000 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
  { player = 0, type = "Tarn_Fighter", position = { -900, 0, -1400 } },
  { player = 1, type = "Velic_Carrier", count = 1, position = { 9000, 0, 0 } },
}
Orders = { { frame = 2, kind = "dock", player = 0, fleets = { 2 }, targets = { 1 } } }
Expect = { { fleet = 2, near = { 0, 0, 0 }, within = 200, command = "Dock" } }
Pinned = { digest = "197da1d189aa8af79da1a85658c49468", last = "600 d4780ff6" }
