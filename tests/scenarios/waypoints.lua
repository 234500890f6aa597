-- Squadrons fly along paths of points: one forward from its first point, one backward around
-- a looped path from its middle point, and two that keep their arrangement along a temporary
-- path; the last points of the unlooped paths are where they end.
Steps = 600
Players = { { race = 1 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Fighter", count = 0, position = { -2000, 0, 0 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { -2000, 0, 3000 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { 2000, 0, -3000 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { 2400, 0, -3000 } },
}
Orders = {
  { frame = 5, kind = "waypoints", player = 0, fleets = { 1 },
    points = { { -1000, 0, 500 }, { 0, 300, 1000 }, { 1000, 0, 500 } } },
  { frame = 5, kind = "waypoints", player = 0, fleets = { 2 }, start = 1, backward = 1, looped = 1,
    points = { { -1500, 0, 2500 }, { -500, 0, 3500 }, { 500, 0, 2500 } } },
  { frame = 8, kind = "tempwaypoints", player = 1, fleets = { 3, 4 },
    points = { { 2000, 0, -1500 }, { 1000, 0, -500 } } },
}
Expect = {
  { fleet = 1, near = { 1000, 0, 500 }, within = 500 },
  { fleet = 2, command = "WaypointMove" },
}
Pinned = { digest = "5eb0948911d4228d093db616e3b9cc0e", last = "600 1b7ecc4d" }
