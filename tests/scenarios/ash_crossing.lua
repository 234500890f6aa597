-- Sixty fighters across the level "Veils": six Velic squadrons attack six Tarn squadrons
-- waiting south of the veil, so their beams charge the south ash row on the way and the
-- fighters fly through charged and inert dust; then both sides cross the veil's nebulae and the
-- north ash row together. The trace holds the charge, the lightning's timers and the clouds'
-- damage, which draw only on the deterministic streams.
Level = "Veils"
StartFleets = 0
Steps = 600
Fleets = {
  { player = 1, type = "Velic_Fighter", count = 0, position = { -3500, 0, -8000 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { -2100, 0, -8000 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { -700, 0, -8000 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { 700, 0, -8000 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { 2100, 0, -8000 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { 3500, 0, -8000 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { -3500, 0, -3300 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { -2100, 0, -3300 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { -700, 0, -3300 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { 700, 0, -3300 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { 2100, 0, -3300 } },
  { player = 0, type = "Tarn_Fighter", count = 0, position = { 3500, 0, -3300 } },
}
Orders = {
  { frame = 5, kind = "attack", player = 1, fleets = { 1, 2, 3, 4, 5, 6 }, targets = { 7, 8, 9, 10, 11, 12 } },
  { frame = 350, kind = "move", player = 1, fleets = { 1, 2, 3, 4, 5, 6 }, to = { 0, 0, 6500 } },
  { frame = 350, kind = "move", player = 0, fleets = { 7, 8, 9, 10, 11, 12 }, to = { 0, 0, 6500 } },
}
Pinned = { digest = "570777ff428aae3d6870a48648c1176a", last = "600 7f5e38ef" }
