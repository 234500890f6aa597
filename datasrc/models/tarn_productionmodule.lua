-- The Tarn production module: a slab of fabrication bays hung on the hull's side.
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
    { name = "Bays", joint = "Root", levels = {
      { parts = {
        { kind = "box", centre = { 0, 3, 0 }, size = { 14, 6, 30 }, material = 0 },
        { kind = "box", centre = { 0, 6.5, -8 }, size = { 10, 1, 8 }, material = 1 },
        { kind = "box", centre = { 0, 6.5, 8 }, size = { 10, 1, 8 }, material = 1 },
      } },
      { parts = {
        { kind = "box", centre = { 0, 3.5, 0 }, size = { 14, 7, 30 }, material = 0 },
      } },
    } },
  },
  joints = { { name = "Root" } },
  collision = { { joint = "Root", box = { a = { -7, 0, -15 }, b = { 7, 7, 15 } } } },
}
