-- The Tarn frigate: a plated hull carrying one turret.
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
        { kind = "box", centre = { 0, 0, 0 }, size = { 10, 6, 30 }, material = 0 },
        { kind = "cylinder", centre = { 0, 8, 6 }, radius = 4, length = 3, sides = 10, material = 1 },
        { kind = "box", centre = { 0, 8, 10 }, size = { 1, 1, 8 }, material = 1 },
      } },
      { parts = {
        { kind = "box", centre = { 0, 0, 0 }, size = { 10, 8, 30 }, material = 0 },
      } },
    } },
  },
  -- The engine nozzles' cross-sections, one per "EngineNozzle<n>" joint.
  trails = {
    { name = "Trail1", points = { { 1.5, 0 }, { 0.75, 1.299 }, { -0.75, 1.299 }, { -1.5, 0 }, { -0.75, -1.299 }, { 0.75, -1.299 } } },
    { name = "Trail2", points = { { 1.5, 0 }, { 0.75, 1.299 }, { -0.75, 1.299 }, { -1.5, 0 }, { -0.75, -1.299 }, { 0.75, -1.299 } } },
  },
  -- The engine burns: sparks run back along three paths from each nozzle, the flare on the first.
  burns = {
    { name = "Burn1", joint = "EngineNozzle1", paths = {
      { points = { { 0, 0, 0 }, { 0, 0, -1.5 }, { 0, 0, -3.75 } } },
      { points = { { 0.75, 0, 0 }, { 0.52, 0, -1.5 }, { 0.15, 0, -3 } } },
      { points = { { -0.75, 0, 0 }, { -0.52, 0, -1.5 }, { -0.15, 0, -3 } } },
    } },
    { name = "Burn2", joint = "EngineNozzle2", paths = {
      { points = { { 0, 0, 0 }, { 0, 0, -1.5 }, { 0, 0, -3.75 } } },
      { points = { { 0.75, 0, 0 }, { 0.52, 0, -1.5 }, { 0.15, 0, -3 } } },
      { points = { { -0.75, 0, 0 }, { -0.52, 0, -1.5 }, { -0.15, 0, -3 } } },
    } },
  },
  -- The engine glows: a short cylinder in each nozzle, at the two nearest levels of detail.
  glows = {
    { joint = "EngineNozzle1", lod = 0, parts = { { kind = "cylinder", centre = { 0, 0, -0.75 }, radius = 1.2, length = 1.5, sides = 12 } } },
    { joint = "EngineNozzle1", lod = 1, parts = { { kind = "cylinder", centre = { 0, 0, -0.75 }, radius = 1.2, length = 1.5, sides = 6 } } },
    { joint = "EngineNozzle2", lod = 0, parts = { { kind = "cylinder", centre = { 0, 0, -0.75 }, radius = 1.2, length = 1.5, sides = 12 } } },
    { joint = "EngineNozzle2", lod = 1, parts = { { kind = "cylinder", centre = { 0, 0, -0.75 }, radius = 1.2, length = 1.5, sides = 6 } } },
  },
  -- Navigation lights: red to port, green to starboard, a white beacon on top.
  navlights = { version = 3, lights = {
    { joint = "NavLightPort", style = "pulse", size = 1.8, phase = 0, frequency = 0.5, colour = { 1, 0.15, 0.1, 1 } },
    { joint = "NavLightStarboard", style = "pulse", size = 1.8, phase = 0, frequency = 0.5, colour = { 0.1, 1, 0.25, 1 } },
    { joint = "NavLightBeacon", style = "flash", size = 2.34, phase = 0.25, frequency = 1, colour = { 1, 1, 0.9, 1 } },
  } },
  joints = {
    { name = "Root" },
    { name = "EngineNozzle1", parent = "Root", position = { -3, 0, -15.5 } },
    { name = "EngineNozzle2", parent = "Root", position = { 3, 0, -15.5 } },
    { name = "Weapon_Turret0_Position", parent = "Root", position = { 0, 8, 6 } },
    { name = "Weapon_Turret0_Direction", parent = "Root", position = { 0, 18, 6 } },
    { name = "Weapon_Turret0_Rest", parent = "Root", position = { 0, 8, 16 } },
    { name = "Weapon_Turret0_Latitude", parent = "Weapon_Turret0_Position", position = { 0, 0.5, 0 } },
    { name = "Weapon_Turret0_Muzzle", parent = "Weapon_Turret0_Position", position = { 0, 0.5, 2 } },
    { name = "LatchOrientation", parent = "Root", position = { 0, -6, 0 } },
    { name = "LatchOrientationHeading", parent = "Root", position = { 0, -6, 10 } },
    { name = "LatchOrientationLeft", parent = "Root", position = { 10, -6, 0 } },
    { name = "NavLightPort", parent = "Root", position = { -5, 0, 0 } },
    { name = "NavLightStarboard", parent = "Root", position = { 5, 0, 0 } },
    { name = "NavLightBeacon", parent = "Root", position = { 0, 12, -15 } },
    -- Where boarding craft, repair tenders and salvage haulers latch on: each point heads
    -- forward with its left to port, as the hull does.
    { name = "CapturePoint0", parent = "Root", position = { -9, 0, 8 } },
    { name = "CapturePoint0Heading", parent = "Root", position = { -9, 0, 18 } },
    { name = "CapturePoint0Left", parent = "Root", position = { -19, 0, 8 } },
    { name = "CapturePoint1", parent = "Root", position = { 9, 0, 8 } },
    { name = "CapturePoint1Heading", parent = "Root", position = { 9, 0, 18 } },
    { name = "CapturePoint1Left", parent = "Root", position = { -1, 0, 8 } },
    { name = "CapturePoint2", parent = "Root", position = { -9, 0, -8 } },
    { name = "CapturePoint2Heading", parent = "Root", position = { -9, 0, 2 } },
    { name = "CapturePoint2Left", parent = "Root", position = { -19, 0, -8 } },
    { name = "CapturePoint3", parent = "Root", position = { 9, 0, -8 } },
    { name = "CapturePoint3Heading", parent = "Root", position = { 9, 0, 2 } },
    { name = "CapturePoint3Left", parent = "Root", position = { -1, 0, -8 } },
    { name = "RepairPoint0", parent = "Root", position = { 0, -7, 6 } },
    { name = "RepairPoint0Heading", parent = "Root", position = { 0, -7, 16 } },
    { name = "RepairPoint0Left", parent = "Root", position = { -10, -7, 6 } },
    { name = "RepairPoint1", parent = "Root", position = { 0, -7, -8 } },
    { name = "RepairPoint1Heading", parent = "Root", position = { 0, -7, 2 } },
    { name = "RepairPoint1Left", parent = "Root", position = { -10, -7, -8 } },
    { name = "SalvagePoint0", parent = "Root", position = { 0, -7, 0 } },
    { name = "SalvagePoint0Heading", parent = "Root", position = { 0, -7, 10 } },
    { name = "SalvagePoint0Left", parent = "Root", position = { -10, -7, 0 } },
    { name = "SalvagePoint1", parent = "Root", position = { 0, 14, -10 } },
    { name = "SalvagePoint1Heading", parent = "Root", position = { 0, 14, 0 } },
    { name = "SalvagePoint1Left", parent = "Root", position = { -10, 14, -10 } },
  },
  -- what shots and rams hit: a box round the hull
  -- Where damage smokes from; carriers also turn a beacon on their back.
  markers = {
    { name = "Smoke0", parent = "Root", position = { 0, 8, -8 } },
  },
  collision = { { joint = "Root", box = { a = { -5, -3, -15 }, b = { 5, 12, 15 } } } },
  -- What battle scars are cut from: the hull and the turret, close over the drawn mesh.
  decals = {
    { name = "hull", joint = "Root", grid = { 2, 2, 4 }, parts = {
      { kind = "box", centre = { 0, 0, 0 }, size = { 10.1, 6.1, 30.1 } },
      { kind = "cylinder", centre = { 0, 8, 6 }, radius = 4.05, length = 3.05, sides = 10 },
    } },
  },
}
