-- A sensors blob's sphere: three unit great circles about the origin (the equator and two
-- meridians), as line pairs, scaled to the blob's radius.
local vertices = {}
local n = 0
local segments = 32
function spherePoint(plane, a)
  local c, s = cos(a), sin(a)
  if plane == 1 then return { c, 0, s } elseif plane == 2 then return { c, s, 0 } else return { 0, c, s } end
end
for plane = 1, 3 do
  for i = 0, segments - 1 do
    n = n + 1
    vertices[n] = { position = spherePoint(plane, 360 * i / segments), normal = { 0, 1, 0 }, uv = { 0, 0 } }
    n = n + 1
    vertices[n] = { position = spherePoint(plane, 360 * (i + 1) / segments), normal = { 0, 1, 0 }, uv = { 0, 0 } }
  end
end
model = { simple = { name = "Sphere", vertices = vertices } }
