-- Six players in a ring, each with a ship of one ability among fighters and a frigate: the Tarn
-- shroud cloaks itself and its neighbours, the Velic veil only itself; the Velic aegis keeps its
-- field up from the start and the Tarn bulwark raises one by order; the Tarn lantern and the
-- Velic beacon ping. Every side attacks the next one, so the cloaks, fields and pings work under
-- fire: fields stop shots, cloaks run out and recover, pings end and are sent again, and the
-- ability ships are switched off by order or die with their abilities on.
Steps = 800
Players = {
  { race = 1, resources = 1000 }, { race = 2, resources = 1000 }, { race = 1, resources = 1000 },
  { race = 2, resources = 1000 }, { race = 1, resources = 1000 }, { race = 2, resources = 1000 },
}
Fleets = {
  -- 1 to 6: the ability ships
  { player = 0, type = "Tarn_Shroud", count = 0, position = { 0, 0, -3000 } },
  { player = 1, type = "Velic_Aegis", count = 0, position = { 2600, 0, -1500 } },
  { player = 2, type = "Tarn_Lantern", count = 0, position = { 2600, 0, 1500 } },
  { player = 3, type = "Velic_Veil", count = 0, position = { 0, 0, 3000 } },
  { player = 4, type = "Tarn_Bulwark", count = 0, position = { -2600, 0, 1500 } },
  { player = 5, type = "Velic_Beacon", count = 0, position = { -2600, 0, -1500 } },
  -- 7 to 12: a fighter squadron beside each
  { player = 0, type = "Tarn_Fighter", count = 0, position = { 300, 200, -3000 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { 2900, 200, -1500 } },
  { player = 2, type = "Tarn_Fighter", count = 0, position = { 2900, 200, 1500 } },
  { player = 3, type = "Velic_Fighter", count = 0, position = { 300, 200, 3000 } },
  { player = 4, type = "Tarn_Fighter", count = 0, position = { -2300, 200, 1500 } },
  { player = 5, type = "Velic_Fighter", count = 0, position = { -2300, 200, -1500 } },
  -- 13 to 18: a frigate beside each
  { player = 0, type = "Tarn_Frigate", count = 0, position = { -400, 0, -3200 } },
  { player = 1, type = "Velic_Frigate", count = 0, position = { 2200, 0, -1700 } },
  { player = 2, type = "Tarn_Frigate", count = 0, position = { 2200, 0, 1700 } },
  { player = 3, type = "Velic_Frigate", count = 0, position = { -400, 0, 3200 } },
  { player = 4, type = "Tarn_Frigate", count = 0, position = { -3000, 0, 1700 } },
  { player = 5, type = "Velic_Frigate", count = 0, position = { -3000, 0, -1700 } },
}
Orders = {
  { frame = 3, kind = "cloak", player = 0, fleets = { 1 } },
  { frame = 3, kind = "ping", player = 2, fleets = { 3 } },
  { frame = 4, kind = "cloak", player = 3, fleets = { 4 } },
  { frame = 4, kind = "field", player = 4, fleets = { 5 } },
  { frame = 5, kind = "ping", player = 5, fleets = { 6 } },
  -- each side's fighters and frigate go for the next side's ability ship and fighters
  { frame = 10, kind = "attack", player = 0, fleets = { 7, 13 }, targets = { 2, 8 } },
  { frame = 10, kind = "attack", player = 1, fleets = { 8, 14 }, targets = { 3, 9 } },
  { frame = 10, kind = "attack", player = 2, fleets = { 9, 15 }, targets = { 4, 10 } },
  { frame = 10, kind = "attack", player = 3, fleets = { 10, 16 }, targets = { 5, 11 } },
  { frame = 10, kind = "attack", player = 4, fleets = { 11, 17 }, targets = { 6, 12 } },
  { frame = 10, kind = "attack", player = 5, fleets = { 12, 18 }, targets = { 1, 7 } },
  -- the ability ships close in behind their escorts
  { frame = 20, kind = "move", player = 0, fleets = { 1 }, to = { 1300, 0, -2200 } },
  { frame = 20, kind = "move", player = 3, fleets = { 4 }, to = { -1300, 0, 2200 } },
  { frame = 20, kind = "move", player = 2, fleets = { 3 }, to = { 1300, 0, 2200 } },
  -- pings again once the first have ended; the bulwark's field and the veil's cloak are
  -- switched off by order, and on again later
  { frame = 150, kind = "ping", player = 2, fleets = { 3 } },
  { frame = 160, kind = "ping", player = 5, fleets = { 6 } },
  { frame = 250, kind = "unfield", player = 4, fleets = { 5 } },
  { frame = 260, kind = "decloak", player = 3, fleets = { 4 } },
  { frame = 400, kind = "field", player = 4, fleets = { 5 } },
  { frame = 420, kind = "cloak", player = 3, fleets = { 4 } },
  { frame = 450, kind = "unfield", player = 1, fleets = { 2 } },
  { frame = 500, kind = "cloak", player = 0, fleets = { 1 } },
  { frame = 520, kind = "field", player = 1, fleets = { 2 } },
  { frame = 600, kind = "ping", player = 2, fleets = { 3 } },
  { frame = 600, kind = "ping", player = 5, fleets = { 6 } },
}
Pinned = { digest = "c17f4b11e6512d3e9f1f0d3d25d94e1a", last = "800 03e58a94 14ada5fb" }
