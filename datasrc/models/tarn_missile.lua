-- The Tarn missile: a slim body with a pointed nose and four tail fins.
model = {
  textures = {
    { name = "tarn_hull", file = "../textures/tarn_hull.tga" },
  },
  materials = {
    { name = "tarn_hull", shader = "ship", parameters = { { name = "$diffuse", texture = 0 } } },
  },
  meshes = {
    { name = "Body", joint = "Root", levels = {
      { parts = {
        { kind = "cylinder", centre = { 0, 0, 0 }, radius = 0.5, length = 5, sides = 8, material = 0 },
        { kind = "wedge", centre = { 0, 0, 3.2 }, size = { 0.9, 0.9, 1.4 }, material = 0 },
        { kind = "box", centre = { 0, 0.9, -2.1 }, size = { 0.1, 0.9, 0.8 }, material = 0 },
        { kind = "box", centre = { 0, -0.9, -2.1 }, size = { 0.1, 0.9, 0.8 }, material = 0 },
        { kind = "box", centre = { 0.9, 0, -2.1 }, size = { 0.9, 0.1, 0.8 }, material = 0 },
        { kind = "box", centre = { -0.9, 0, -2.1 }, size = { 0.9, 0.1, 0.8 }, material = 0 },
      } },
      { parts = {
        { kind = "box", centre = { 0, 0, 0.4 }, size = { 0.8, 0.8, 6 }, material = 0 },
      } },
    } },
  },
  joints = { { name = "Root" } },
}
