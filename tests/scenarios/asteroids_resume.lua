-- Two fighter squadrons, one of each race, meet head on in the middle of a row of fifteen grey
-- asteroids strung across their way, steering round the rocks and each other.
Steps = 600
Players = { { race = 1 }, { race = 2 } }
-- The rocks lie 1400 apart along x, scattered in y and z by steps of 370 and 611 wrapped into
-- ranges of 900 and 1800 about the middle.
Resources = {}
local y = 0
local z = 0
for i = 0, 14 do
  Resources[i + 1] = { type = "Asteroid_Grey", position = { (i - 7) * 1400, y - 450, z - 900 } }
  y = y + 370
  if y >= 900 then y = y - 900 end
  z = z + 611
  if z >= 1800 then z = z - 1800 end
end
Fleets = {
  { player = 0, type = "Tarn_Fighter", count = 0, position = { 400, 0, -8000 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { 400, 0, 8000 } },
}
Orders = {
  { frame = 5, kind = "move", player = 0, fleets = { 1 }, to = { 0, 0, 0 } },
  { frame = 5, kind = "move", player = 1, fleets = { 2 }, to = { 0, 0, 0 } },
}
Pinned = { digest = "dbda0f1508b368079f73dc5ab342f447", last = "600 bc4c21d2" }
