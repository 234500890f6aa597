-- The unit circle about the origin in the world plane (x, z), as line pairs: the sensors view's
-- horizon, scaled to its radius.
local vertices = {}
local n = 0
local segments = 48
for i = 0, segments - 1 do
  local a = 360 * i / segments
  local b = 360 * (i + 1) / segments
  n = n + 1
  vertices[n] = { position = { cos(a), 0, sin(a) }, normal = { 0, 1, 0 }, uv = { 0, 0 } }
  n = n + 1
  vertices[n] = { position = { cos(b), 0, sin(b) }, normal = { 0, 1, 0 }, uv = { 0, 0 } }
end
model = { simple = { name = "Ring", vertices = vertices } }
