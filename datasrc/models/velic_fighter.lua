-- The Velic fighter: a needle between two swept vanes.
model = {
  textures = { { name = "velic_hull", file = "../textures/velic_hull.tga" },
               { name = "velic_marking", file = "../textures/velic_marking.tga" } },
  materials = {
    { name = "velic_hull", shader = "ship", parameters = { { name = "$diffuse", texture = 0 } } },
    { name = "velic_marking", shader = "matteAlpha", parameters = { { name = "$diffuse", texture = 1 } } },
  },
  meshes = { { name = "Spine", joint = "Root", levels = {
    { parts = { { kind = "cylinder", centre = { 0, 0, 0 }, radius = 1.2, length = 16, sides = 6, material = 0 },
                { kind = "wedge", centre = { -4, 0, -3 }, size = { 3, 0.4, 4 }, material = 1 },
                { kind = "wedge", centre = { 4, 0, -3 }, size = { 3, 0.4, 4 }, material = 1 } } },
    { parts = { { kind = "cylinder", centre = { 0, 0, 0 }, radius = 1.5, length = 16, sides = 4, material = 0 } } },
  } } },
  -- The engine nozzles' cross-sections, one per "EngineNozzle<n>" joint.
  trails = {
    { name = "Trail1", points = { { 0.6, 0 }, { 0.3, 0.52 }, { -0.3, 0.52 }, { -0.6, 0 }, { -0.3, -0.52 }, { 0.3, -0.52 } } },
  },
  -- The engine burns: sparks run back along three paths from each nozzle, the flare on the first.
  burns = {
    { name = "Burn1", joint = "EngineNozzle1", paths = {
      { points = { { 0, 0, 0 }, { 0, 0, -0.6 }, { 0, 0, -1.5 } } },
      { points = { { 0.3, 0, 0 }, { 0.21, 0, -0.6 }, { 0.06, 0, -1.2 } } },
      { points = { { -0.3, 0, 0 }, { -0.21, 0, -0.6 }, { -0.06, 0, -1.2 } } },
    } },
  },
  -- The engine glows: a short cylinder in each nozzle, at the two nearest levels of detail.
  glows = {
    { joint = "EngineNozzle1", lod = 0, parts = { { kind = "cylinder", centre = { 0, 0, -0.3 }, radius = 0.48, length = 0.6, sides = 12 } } },
    { joint = "EngineNozzle1", lod = 1, parts = { { kind = "cylinder", centre = { 0, 0, -0.3 }, radius = 0.48, length = 0.6, sides = 6 } } },
  },
  -- Navigation lights: red to port, green to starboard, a white beacon on top.
  navlights = { version = 3, lights = {
    { joint = "NavLightPort", style = "pulse", size = 0.96, phase = 0.5, frequency = 0.5, colour = { 1, 0.15, 0.1, 1 } },
    { joint = "NavLightStarboard", style = "pulse", size = 0.96, phase = 0.5, frequency = 0.5, colour = { 0.1, 1, 0.25, 1 } },
    { joint = "NavLightBeacon", style = "steady", size = 1.25, phase = 0.75, frequency = 1, colour = { 1, 1, 0.9, 1 } },
  } },
  joints = { { name = "Root" },
    { name = "EngineNozzle1", parent = "Root", position = { 0, 0, -8.5 } },
    { name = "Weapon_Gun0_Position", parent = "Root", position = { 0, 0, 8 } },
    { name = "Weapon_Gun0_Direction", parent = "Root", position = { 0, 10, 8 } },
    { name = "Weapon_Gun0_Rest", parent = "Root", position = { 0, 0, 18 } },
    { name = "Weapon_Gun0_Latitude", parent = "Weapon_Gun0_Position", position = { 0, 0.5, 0 } },
    { name = "Weapon_Gun0_Muzzle", parent = "Weapon_Gun0_Position", position = { 0, 0.5, 2 } },
    { name = "LatchOrientation", parent = "Root", position = { 0, -1.5, 0 } },
    { name = "LatchOrientationHeading", parent = "Root", position = { 0, -1.5, 10 } },
    { name = "LatchOrientationLeft", parent = "Root", position = { 10, -1.5, 0 } },
    { name = "NavLightPort", parent = "Root", position = { -5.5, 0, 0 } },
    { name = "NavLightStarboard", parent = "Root", position = { 5.5, 0, 0 } },
    { name = "NavLightBeacon", parent = "Root", position = { 0, 1.2, -8 } },
  },
  -- what shots and rams hit: a box round the hull
  -- Where damage smokes from; carriers also turn a beacon on their back.
  markers = {
    { name = "Smoke0", parent = "Root", position = { 0, 1, -5 } },
  },
  collision = { { joint = "Root", box = { a = { -5.5, -1.2, -8 }, b = { 5.5, 1.2, 8 } } } },
}
