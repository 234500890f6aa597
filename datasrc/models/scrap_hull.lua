-- Hull scrap: a bent slab of plating with two girders sticking out, and latch points at both
-- ends for the collectors that strip it.
model = {
  textures = {
    { name = "scrap_metal", file = "../textures/scrap_metal.tga" },
  },
  materials = {
    { name = "scrap_metal", shader = "matte", parameters = { { name = "$diffuse", texture = 0 } } },
  },
  meshes = {
    { name = "Hull", joint = "Root", levels = {
      { parts = {
        { kind = "box", centre = { 0, 0, 0 }, size = { 36, 6, 48 }, material = 0 },
        { kind = "wedge", centre = { 0, 6, -18 }, size = { 30, 8, 14 }, material = 0 },
        { kind = "cylinder", centre = { -10, -4, 30 }, radius = 2, length = 24, sides = 6, material = 0 },
        { kind = "cylinder", centre = { 12, -4, 26 }, radius = 2, length = 18, sides = 6, material = 0 },
      } },
      { parts = {
        { kind = "box", centre = { 0, 0, 4 }, size = { 36, 10, 56 }, material = 0 },
      } },
    } },
  },
  joints = {
    { name = "Root" },
    { name = "Latch0", parent = "Root", position = { 0, 0, 44 } },
    { name = "Latch0Heading", parent = "Root", position = { 0, 0, 54 } },
    { name = "Latch0Left", parent = "Root", position = { -10, 0, 44 } },
    { name = "Latch1", parent = "Root", position = { 0, 0, -36 } },
    { name = "Latch1Heading", parent = "Root", position = { 0, 0, -26 } },
    { name = "Latch1Left", parent = "Root", position = { -10, 0, -36 } },
  },
  -- what shots and rams hit: a box round the slab
  collision = { { joint = "Root", box = { a = { -18, -6, -24 }, b = { 18, 10, 42 } } } },
}
