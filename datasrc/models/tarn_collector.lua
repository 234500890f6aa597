-- The Tarn resource collector: a stubby body behind a scoop.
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
    { name = "Hull", joint = "Root", levels = {
      { parts = {
        { kind = "box", centre = { 0, 0, 0 }, size = { 8, 6, 14 }, material = 0 },
        { kind = "wedge", centre = { 0, -2, 16 }, size = { 9, 4, 5 }, material = 1 },
        { kind = "cylinder", centre = { 0, 0, -16 }, radius = 3, length = 6, sides = 8, material = 0 },
      } },
      { parts = {
        { kind = "box", centre = { 0, 0, 0 }, size = { 9, 6, 22 }, material = 0 },
      } },
    } },
  },
  -- The engine nozzles' cross-sections, one per "EngineNozzle<n>" joint.
  trails = {
    { name = "Trail1", points = { { 1.5, 0 }, { 0.75, 1.299 }, { -0.75, 1.299 }, { -1.5, 0 }, { -0.75, -1.299 }, { 0.75, -1.299 } } },
  },
  -- The engine burns: sparks run back along three paths from each nozzle, the flare on the first.
  burns = {
    { name = "Burn1", joint = "EngineNozzle1", paths = {
      { points = { { 0, 0, 0 }, { 0, 0, -1.5 }, { 0, 0, -3.75 } } },
      { points = { { 0.75, 0, 0 }, { 0.52, 0, -1.5 }, { 0.15, 0, -3 } } },
      { points = { { -0.75, 0, 0 }, { -0.52, 0, -1.5 }, { -0.15, 0, -3 } } },
    } },
  },
  -- The engine glows: a short cylinder in each nozzle, at the two nearest levels of detail.
  glows = {
    { joint = "EngineNozzle1", lod = 0, parts = { { kind = "cylinder", centre = { 0, 0, -0.75 }, radius = 1.2, length = 1.5, sides = 12 } } },
    { joint = "EngineNozzle1", lod = 1, parts = { { kind = "cylinder", centre = { 0, 0, -0.75 }, radius = 1.2, length = 1.5, sides = 6 } } },
  },
  -- Navigation lights: red to port, green to starboard, a white beacon on top.
  navlights = { version = 3, lights = {
    { joint = "NavLightPort", style = "pulse", size = 2.25, phase = 0, frequency = 0.5, colour = { 1, 0.15, 0.1, 1 } },
    { joint = "NavLightStarboard", style = "pulse", size = 2.25, phase = 0, frequency = 0.5, colour = { 0.1, 1, 0.25, 1 } },
    { joint = "NavLightBeacon", style = "steady", size = 2.93, phase = 0.25, frequency = 1, colour = { 1, 1, 0.9, 1 } },
  } },
  joints = {
    { name = "Root" },
    { name = "EngineNozzle1", parent = "Root", position = { 0, 0, -19.5 } },
    { name = "LatchOrientation", parent = "Root", position = { 0, -6, 18 } },
    { name = "LatchOrientationHeading", parent = "Root", position = { 0, -6, 28 } },
    { name = "LatchOrientationLeft", parent = "Root", position = { 10, -6, 18 } },
    { name = "NavLightPort", parent = "Root", position = { -4.5, 0, -0.25 } },
    { name = "NavLightStarboard", parent = "Root", position = { 4.5, 0, -0.25 } },
    { name = "NavLightBeacon", parent = "Root", position = { 0, 3, -19 } },
  },
  -- what shots and rams hit: a box round the hull
  -- Where damage smokes from; carriers also turn a beacon on their back.
  markers = {
    { name = "Smoke0", parent = "Root", position = { 0, 2, -10 } },
  },
  collision = { { joint = "Root", box = { a = { -4.5, -4, -19 }, b = { 4.5, 3, 18.5 } } } },
}
