-- A collector harvests beside its carrier under the guard of an escort squadron; two Velic
-- fighter pairs raid it. On its scan steps the escort gathers the collector's attackers,
-- peels off into pairs and beats them off, then trails the collector again: the raiders die,
-- the collector lives and the escort is still guarding it at the end.
Steps = 1500
Players = { { race = 1, resources = 0 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
  { player = 0, type = "Tarn_Collector", position = { 0, 0, 800 } },
  { player = 0, type = "Tarn_Escort", position = { -500, 0, 600 } },
  { player = 1, type = "Velic_Fighter", count = 2, position = { -600, 0, 6000 } },
  { player = 1, type = "Velic_Fighter", count = 2, position = { 600, 0, 6000 } },
}
Resources = { { type = "Asteroid_Grey", count = 2, position = { 0, 0, 2500 }, spread = 600 } }
Orders = {
  { frame = 2, kind = "harvest", player = 0, fleets = { 2 } },
  { frame = 2, kind = "guard", player = 0, fleets = { 3 }, targets = { 2 } },
  { frame = 100, kind = "attack", player = 1, fleets = { 4, 5 }, targets = { 2 } },
}
Expect = {
  { fleet = 4, gone = 1 },
  { fleet = 5, gone = 1 },
  { fleet = 2 },
  { fleet = 3, command = "Guard" },
}
Pinned = { digest = "ba02e352f11e6c1990beb021ee6b3d6a", last = "1500 f2bfca85" }
