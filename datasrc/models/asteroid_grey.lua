-- A grey asteroid: lumps of rock around a core, with points where collectors latch.
model = {
  textures = {
    { name = "rock_grey", file = "../textures/rock_grey.tga" },
  },
  materials = {
    { name = "rock_grey", shader = "matte", parameters = { { name = "$diffuse", texture = 0 } } },
  },
  meshes = {
    { name = "Hull", joint = "Root", levels = {
      { parts = {
        { kind = "box", centre = { 0, 0, 0 }, size = { 30, 26, 34 }, material = 0 },
        { kind = "box", centre = { 18, 8, -6 }, size = { 16, 14, 18 }, material = 0 },
        { kind = "box", centre = { -14, -10, 12 }, size = { 18, 16, 14 }, material = 0 },
        { kind = "wedge", centre = { 0, 20, 0 }, size = { 20, 10, 22 }, material = 0 },
      } },
      { parts = {
        { kind = "box", centre = { 0, 0, 0 }, size = { 36, 30, 38 }, material = 0 },
      } },
    } },
  },
  joints = {
    { name = "Root" },
    { name = "Latch0", parent = "Root", position = { 0, 0, 40 } },
    { name = "Latch0Heading", parent = "Root", position = { 0, 0, 50 } },
    { name = "Latch0Left", parent = "Root", position = { -10, 0, 40 } },
    { name = "Latch1", parent = "Root", position = { 0, 0, -40 } },
    { name = "Latch1Heading", parent = "Root", position = { 0, 0, -30 } },
    { name = "Latch1Left", parent = "Root", position = { -10, 0, -40 } },
    { name = "Latch2", parent = "Root", position = { 40, 0, 0 } },
    { name = "Latch2Heading", parent = "Root", position = { 40, 0, 10 } },
    { name = "Latch2Left", parent = "Root", position = { 30, 0, 0 } },
  },
  -- what shots and rams hit: a box round the hull
  collision = { { joint = "Root", box = { a = { -23, -18, -17 }, b = { 26, 25, 19 } } } },
}
