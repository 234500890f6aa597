-- The Velic frigate: a keel of two drums under a beam turret.
model = {
  textures = { { name = "velic_hull", file = "../textures/velic_hull.tga" },
               { name = "velic_marking", file = "../textures/velic_marking.tga" } },
  materials = {
    { name = "velic_hull", shader = "ship", parameters = { { name = "$diffuse", texture = 0 } } },
    { name = "velic_marking", shader = "matteAlpha", parameters = { { name = "$diffuse", texture = 1 } } },
  },
  meshes = { { name = "Spine", joint = "Root", levels = {
    { parts = { { kind = "cylinder", centre = { -5, 0, 0 }, radius = 5, length = 50, sides = 10, material = 0 },
                { kind = "cylinder", centre = { 5, 0, 0 }, radius = 5, length = 50, sides = 10, material = 0 },
                { kind = "box", centre = { 0, 5, 0 }, size = { 3, 3, 18 }, material = 1 },
                { kind = "cylinder", centre = { 0, 9, 10 }, radius = 3, length = 4, sides = 8, material = 1 } } },
    { parts = { { kind = "box", centre = { 0, 0, 0 }, size = { 10, 6, 25 }, material = 0 } } },
  } } },
  -- The engine nozzles' cross-sections, one per "EngineNozzle<n>" joint.
  trails = {
    { name = "Trail1", points = { { 2, 0 }, { 1, 1.732 }, { -1, 1.732 }, { -2, 0 }, { -1, -1.732 }, { 1, -1.732 } } },
    { name = "Trail2", points = { { 2, 0 }, { 1, 1.732 }, { -1, 1.732 }, { -2, 0 }, { -1, -1.732 }, { 1, -1.732 } } },
  },
  -- The engine burns: sparks run back along three paths from each nozzle, the flare on the first.
  burns = {
    { name = "Burn1", joint = "EngineNozzle1", paths = {
      { points = { { 0, 0, 0 }, { 0, 0, -2 }, { 0, 0, -5 } } },
      { points = { { 1, 0, 0 }, { 0.7, 0, -2 }, { 0.2, 0, -4 } } },
      { points = { { -1, 0, 0 }, { -0.7, 0, -2 }, { -0.2, 0, -4 } } },
    } },
    { name = "Burn2", joint = "EngineNozzle2", paths = {
      { points = { { 0, 0, 0 }, { 0, 0, -2 }, { 0, 0, -5 } } },
      { points = { { 1, 0, 0 }, { 0.7, 0, -2 }, { 0.2, 0, -4 } } },
      { points = { { -1, 0, 0 }, { -0.7, 0, -2 }, { -0.2, 0, -4 } } },
    } },
  },
  -- The engine glows: a short cylinder in each nozzle, at the two nearest levels of detail.
  glows = {
    { joint = "EngineNozzle1", lod = 0, parts = { { kind = "cylinder", centre = { 0, 0, -1 }, radius = 1.6, length = 2, sides = 12 } } },
    { joint = "EngineNozzle1", lod = 1, parts = { { kind = "cylinder", centre = { 0, 0, -1 }, radius = 1.6, length = 2, sides = 6 } } },
    { joint = "EngineNozzle2", lod = 0, parts = { { kind = "cylinder", centre = { 0, 0, -1 }, radius = 1.6, length = 2, sides = 12 } } },
    { joint = "EngineNozzle2", lod = 1, parts = { { kind = "cylinder", centre = { 0, 0, -1 }, radius = 1.6, length = 2, sides = 6 } } },
  },
  -- Navigation lights: red to port, green to starboard, a white beacon on top.
  navlights = { version = 3, lights = {
    { joint = "NavLightPort", style = "pulse", size = 3, phase = 0.5, frequency = 0.5, colour = { 1, 0.15, 0.1, 1 } },
    { joint = "NavLightStarboard", style = "pulse", size = 3, phase = 0.5, frequency = 0.5, colour = { 0.1, 1, 0.25, 1 } },
    { joint = "NavLightBeacon", style = "flash", size = 3.9, phase = 0.75, frequency = 1, colour = { 1, 1, 0.9, 1 } },
  } },
  joints = { { name = "Root" },
    { name = "EngineNozzle1", parent = "Root", position = { -5, 0, -25.5 } },
    { name = "EngineNozzle2", parent = "Root", position = { 5, 0, -25.5 } },
    { name = "Weapon_Turret0_Position", parent = "Root", position = { 0, 10, 10 } },
    { name = "Weapon_Turret0_Direction", parent = "Root", position = { 0, 20, 10 } },
    { name = "Weapon_Turret0_Rest", parent = "Root", position = { 0, 10, 20 } },
    { name = "Weapon_Turret0_Latitude", parent = "Weapon_Turret0_Position", position = { 0, 0.5, 0 } },
    { name = "Weapon_Turret0_Muzzle", parent = "Weapon_Turret0_Position", position = { 0, 0.5, 2 } },
    { name = "LatchOrientation", parent = "Root", position = { 0, -5, 0 } },
    { name = "LatchOrientationHeading", parent = "Root", position = { 0, -5, 10 } },
    { name = "LatchOrientationLeft", parent = "Root", position = { 10, -5, 0 } },
    { name = "NavLightPort", parent = "Root", position = { -10, 0, 0 } },
    { name = "NavLightStarboard", parent = "Root", position = { 10, 0, 0 } },
    { name = "NavLightBeacon", parent = "Root", position = { 0, 12, -25 } },
    -- Where boarding craft, repair tenders and salvage haulers latch on: each point heads
    -- forward with its left to port, as the hull does.
    { name = "CapturePoint0", parent = "Root", position = { -14, 0, 12 } },
    { name = "CapturePoint0Heading", parent = "Root", position = { -14, 0, 22 } },
    { name = "CapturePoint0Left", parent = "Root", position = { -24, 0, 12 } },
    { name = "CapturePoint1", parent = "Root", position = { 14, 0, 12 } },
    { name = "CapturePoint1Heading", parent = "Root", position = { 14, 0, 22 } },
    { name = "CapturePoint1Left", parent = "Root", position = { 4, 0, 12 } },
    { name = "CapturePoint2", parent = "Root", position = { -14, 0, -12 } },
    { name = "CapturePoint2Heading", parent = "Root", position = { -14, 0, -2 } },
    { name = "CapturePoint2Left", parent = "Root", position = { -24, 0, -12 } },
    { name = "CapturePoint3", parent = "Root", position = { 14, 0, -12 } },
    { name = "CapturePoint3Heading", parent = "Root", position = { 14, 0, -2 } },
    { name = "CapturePoint3Left", parent = "Root", position = { 4, 0, -12 } },
    { name = "RepairPoint0", parent = "Root", position = { 0, -9, 10 } },
    { name = "RepairPoint0Heading", parent = "Root", position = { 0, -9, 20 } },
    { name = "RepairPoint0Left", parent = "Root", position = { -10, -9, 10 } },
    { name = "RepairPoint1", parent = "Root", position = { 0, -9, -12 } },
    { name = "RepairPoint1Heading", parent = "Root", position = { 0, -9, -2 } },
    { name = "RepairPoint1Left", parent = "Root", position = { -10, -9, -12 } },
    { name = "SalvagePoint0", parent = "Root", position = { 0, -9, 0 } },
    { name = "SalvagePoint0Heading", parent = "Root", position = { 0, -9, 10 } },
    { name = "SalvagePoint0Left", parent = "Root", position = { -10, -9, 0 } },
    { name = "SalvagePoint1", parent = "Root", position = { 0, 16, -14 } },
    { name = "SalvagePoint1Heading", parent = "Root", position = { 0, 16, -4 } },
    { name = "SalvagePoint1Left", parent = "Root", position = { -10, 16, -14 } },
  },
  -- what shots and rams hit: a box round the hull
  -- Where damage smokes from; carriers also turn a beacon on their back.
  markers = {
    { name = "Smoke0", parent = "Root", position = { 0, 9, -12 } },
  },
  collision = { { joint = "Root", box = { a = { -10, -5, -25 }, b = { 10, 12, 25 } } } },
}
