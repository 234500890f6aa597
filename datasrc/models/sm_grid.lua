-- The sensors view's world plane: a grid of nine lines each way over the square from -1 to 1 in
-- (x, z), as line pairs, scaled to the size of the world.
local vertices = {}
local n = 0
for i = 0, 8 do
  local t = -1 + i / 4
  n = n + 1
  vertices[n] = { position = { t, 0, -1 }, normal = { 0, 1, 0 }, uv = { 0, 0 } }
  n = n + 1
  vertices[n] = { position = { t, 0, 1 }, normal = { 0, 1, 0 }, uv = { 0, 0 } }
  n = n + 1
  vertices[n] = { position = { -1, 0, t }, normal = { 0, 1, 0 }, uv = { 0, 0 } }
  n = n + 1
  vertices[n] = { position = { 1, 0, t }, normal = { 0, 1, 0 }, uv = { 0, 0 } }
end
model = { simple = { name = "Grid", vertices = vertices } }
