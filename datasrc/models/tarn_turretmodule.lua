-- The Tarn turret module: a low drum on the hull carrying one turret of two cannons.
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
    { name = "Drum", joint = "Root", levels = {
      { parts = {
        { kind = "cylinder", centre = { 0, 1, 0 }, radius = 6, length = 2, sides = 12, material = 0 },
        { kind = "box", centre = { 0, 3, 0 }, size = { 6, 2, 6 }, material = 1 },
        { kind = "box", centre = { -1, 3.5, 5 }, size = { 0.8, 0.8, 6 }, material = 0 },
        { kind = "box", centre = { 1, 3.5, 5 }, size = { 0.8, 0.8, 6 }, material = 0 },
      } },
      { parts = {
        { kind = "box", centre = { 0, 2, 0 }, size = { 12, 4, 12 }, material = 0 },
      } },
    } },
  },
  joints = {
    { name = "Root" },
    { name = "Weapon_Turret0_Position", parent = "Root", position = { 0, 3, 0 } },
    { name = "Weapon_Turret0_Direction", parent = "Root", position = { 0, 13, 0 } },
    { name = "Weapon_Turret0_Rest", parent = "Root", position = { 0, 3, 10 } },
    { name = "Weapon_Turret0_Latitude", parent = "Weapon_Turret0_Position", position = { 0, 0.5, 0 } },
    { name = "Weapon_Turret0_Muzzle", parent = "Weapon_Turret0_Position", position = { 0, 0.5, 8 } },
  },
  collision = { { joint = "Root", box = { a = { -6, 0, -6 }, b = { 6, 4, 8 } } } },
}
