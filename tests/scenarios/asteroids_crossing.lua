-- Ten squadrons of both races cross a field of seventy grey asteroids from either side, passing
-- through the field and each other.
Steps = 500
Players = { { race = 1 }, { race = 2 } }
local types = { "Tarn_Fighter", "Velic_Fighter", "Tarn_Frigate" }
Fleets = {}
Orders = {}
local i = 0
local t = 0
for y = -1200, 1200, 600 do
  for player = 0, 1 do
    i = i + 1
    t = t + 1
    if t > 3 then t = 1 end
    local x = 3000 - 6000 * player
    Fleets[i] = { player = player, type = types[t], count = 0, position = { -x, y, 0 } }
    Orders[i] = { frame = 4 + t, kind = "move", player = player, fleets = { i }, to = { x, y, 0 } }
  end
end
Resources = { { type = "Asteroid_Grey", count = 70, position = { 0, 0, 0 }, spread = 1200 } }
-- Every squadron ends idle at its destination beyond the field.
Expect = {}
for k = 1, i do Expect[k] = { fleet = k, near = Orders[k].to, within = 400, command = "Idle" } end
Pinned = { digest = "d96fae42040dff74798e89480cb5640c", last = "500 d4d85805" }
