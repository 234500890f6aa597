-- The Tarn mine: a squat drum with six contact spikes.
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
        { kind = "cylinder", centre = { 0, 0, 0 }, radius = 1.6, length = 2, sides = 10, material = 0 },
        { kind = "box", centre = { 0, 0, 1.6 }, size = { 0.3, 0.3, 1.2 }, material = 0 },
        { kind = "box", centre = { 0, 0, -1.6 }, size = { 0.3, 0.3, 1.2 }, material = 0 },
        { kind = "box", centre = { 2, 0, 0 }, size = { 0.8, 0.3, 0.3 }, material = 0 },
        { kind = "box", centre = { -2, 0, 0 }, size = { 0.8, 0.3, 0.3 }, material = 0 },
        { kind = "box", centre = { 0, 2, 0 }, size = { 0.3, 0.8, 0.3 }, material = 0 },
        { kind = "box", centre = { 0, -2, 0 }, size = { 0.3, 0.8, 0.3 }, material = 0 },
      } },
      { parts = {
        { kind = "box", centre = { 0, 0, 0 }, size = { 3, 3, 2 }, material = 0 },
      } },
    } },
  },
  joints = { { name = "Root" } },
}
