-- A ping's ring on the screen: the circle inscribed in the unit square of (x, z), as line
-- pairs, scaled into the ring's rectangle.
local vertices = {}
local n = 0
local segments = 40
for i = 0, segments - 1 do
  local a = 360 * i / segments
  local b = 360 * (i + 1) / segments
  n = n + 1
  vertices[n] = { position = { 0.5 + 0.5 * cos(a), 0, 0.5 + 0.5 * sin(a) }, normal = { 0, 1, 0 }, uv = { 0, 0 } }
  n = n + 1
  vertices[n] = { position = { 0.5 + 0.5 * cos(b), 0, 0.5 + 0.5 * sin(b) }, normal = { 0, 1, 0 }, uv = { 0, 0 } }
end
model = { simple = { name = "PingRing", vertices = vertices } }
