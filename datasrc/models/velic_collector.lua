-- The Velic collector: a round hopper behind a wide scoop.
model = {
  textures = { { name = "velic_hull", file = "../textures/velic_hull.tga" },
               { name = "velic_marking", file = "../textures/velic_marking.tga" } },
  materials = {
    { name = "velic_hull", shader = "ship", parameters = { { name = "$diffuse", texture = 0 } } },
    { name = "velic_marking", shader = "matteAlpha", parameters = { { name = "$diffuse", texture = 1 } } },
  },
  meshes = { { name = "Spine", joint = "Root", levels = {
    { parts = { { kind = "cylinder", centre = { 0, 0, -2 }, radius = 9, length = 20, sides = 10, material = 0 },
                { kind = "wedge", centre = { 0, -3, 12 }, size = { 14, 3, 6 }, material = 1 },
                { kind = "cylinder", centre = { 0, 0, -14 }, radius = 4, length = 6, sides = 8, material = 1 } } },
    { parts = { { kind = "cylinder", centre = { 0, 0, 0 }, radius = 10, length = 28, sides = 6, material = 0 } } },
  } } },
  -- The engine nozzles' cross-sections, one per "EngineNozzle<n>" joint.
  trails = {
    { name = "Trail1", points = { { 2, 0 }, { 1, 1.732 }, { -1, 1.732 }, { -2, 0 }, { -1, -1.732 }, { 1, -1.732 } } },
  },
  -- The engine burns: sparks run back along three paths from each nozzle, the flare on the first.
  burns = {
    { name = "Burn1", joint = "EngineNozzle1", paths = {
      { points = { { 0, 0, 0 }, { 0, 0, -2 }, { 0, 0, -5 } } },
      { points = { { 1, 0, 0 }, { 0.7, 0, -2 }, { 0.2, 0, -4 } } },
      { points = { { -1, 0, 0 }, { -0.7, 0, -2 }, { -0.2, 0, -4 } } },
    } },
  },
  -- The engine glows: a short cylinder in each nozzle, at the two nearest levels of detail.
  glows = {
    { joint = "EngineNozzle1", lod = 0, parts = { { kind = "cylinder", centre = { 0, 0, -1 }, radius = 1.6, length = 2, sides = 12 } } },
    { joint = "EngineNozzle1", lod = 1, parts = { { kind = "cylinder", centre = { 0, 0, -1 }, radius = 1.6, length = 2, sides = 6 } } },
  },
  -- Navigation lights: red to port, green to starboard, a white beacon on top.
  navlights = { version = 3, lights = {
    { joint = "NavLightPort", style = "pulse", size = 1.92, phase = 0.5, frequency = 0.5, colour = { 1, 0.15, 0.1, 1 } },
    { joint = "NavLightStarboard", style = "pulse", size = 1.92, phase = 0.5, frequency = 0.5, colour = { 0.1, 1, 0.25, 1 } },
    { joint = "NavLightBeacon", style = "steady", size = 2.5, phase = 0.75, frequency = 1, colour = { 1, 1, 0.9, 1 } },
  } },
  joints = { { name = "Root" },
    { name = "EngineNozzle1", parent = "Root", position = { 0, 0, -17.5 } },
    { name = "LatchOrientation", parent = "Root", position = { 0, -9, 16 } },
    { name = "LatchOrientationHeading", parent = "Root", position = { 0, -9, 26 } },
    { name = "LatchOrientationLeft", parent = "Root", position = { 10, -9, 16 } },
    { name = "NavLightPort", parent = "Root", position = { -9, 0, -1 } },
    { name = "NavLightStarboard", parent = "Root", position = { 9, 0, -1 } },
    { name = "NavLightBeacon", parent = "Root", position = { 0, 9, -17 } },
  },
  -- what shots and rams hit: a box round the hull
  -- Where damage smokes from; carriers also turn a beacon on their back.
  markers = {
    { name = "Smoke0", parent = "Root", position = { 0, 7, -8 } },
  },
  collision = { { joint = "Root", box = { a = { -9, -9, -17 }, b = { 9, 9, 15 } } } },
}
