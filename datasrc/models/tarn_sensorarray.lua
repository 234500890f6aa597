-- The Tarn sensor array: a mast with a dish and two crossed aerials.
model = {
  textures = {
    { name = "tarn_hull", file = "../textures/tarn_hull.tga" },
    { name = "tarn_marking", file = "../textures/tarn_marking.tga" },
  },
  materials = {
    { name = "tarn_hull", shader = "ship", parameters = { { name = "$diffuse", texture = 0 } } },
    { name = "tarn_marking", shader = "matteAlpha", parameters = { { name = "$diffuse", texture = 1 } } },
  },
  meshes = {
    { name = "Mast", joint = "Root", levels = {
      { parts = {
        { kind = "cylinder", centre = { 0, 5, 0 }, radius = 1, length = 10, sides = 8, material = 0 },
        { kind = "cylinder", centre = { 0, 10, 0 }, radius = 5, length = 1, sides = 12, material = 1 },
        { kind = "box", centre = { 0, 12, 0 }, size = { 12, 0.4, 0.4 }, material = 0 },
        { kind = "box", centre = { 0, 12, 0 }, size = { 0.4, 0.4, 12 }, material = 0 },
      } },
      { parts = {
        { kind = "box", centre = { 0, 6, 0 }, size = { 10, 12, 10 }, material = 0 },
      } },
    } },
  },
  joints = { { name = "Root" } },
  collision = { { joint = "Root", box = { a = { -6, 0, -6 }, b = { 6, 12.5, 6 } } } },
}
