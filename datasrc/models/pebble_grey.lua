-- A grey pebble: a small lump of rock, drawn near the camera (a dot further away).
model = {
  textures = {
    { name = "rock_grey", file = "../textures/rock_grey.tga" },
  },
  materials = {
    { name = "rock_grey", shader = "matte", parameters = { { name = "$diffuse", texture = 0 } } },
  },
  meshes = {
    { name = "Rock", joint = "Root", levels = {
      { parts = {
        { kind = "box", centre = { 0, 0, 0 }, size = { 6, 5, 7 }, material = 0 },
        { kind = "wedge", centre = { 0, 4, 0 }, size = { 4, 3, 5 }, material = 0 },
      } },
    } },
  },
  joints = { { name = "Root" } },
}
