-- The Velic carrier: a tall spire of stacked drums, its hangar ring at the waist.
model = {
  textures = { { name = "velic_hull", file = "../textures/velic_hull.tga" },
               { name = "velic_marking", file = "../textures/velic_marking.tga" } },
  materials = {
    { name = "velic_hull", shader = "ship", parameters = { { name = "$diffuse", texture = 0 } } },
    { name = "velic_marking", shader = "matteAlpha", parameters = { { name = "$diffuse", texture = 1 } } },
  },
  meshes = { { name = "Spine", joint = "Root", levels = {
    { parts = { { kind = "cylinder", centre = { 0, 0, 0 }, radius = 22, length = 180, sides = 10, material = 0 },
                { kind = "cylinder", centre = { 0, 0, -40 }, radius = 48, length = 24, sides = 16, material = 1 },
                { kind = "cylinder", centre = { 0, 0, 70 }, radius = 14, length = 60, sides = 10, material = 0 },
                { kind = "box", centre = { 0, 30, -40 }, size = { 6, 30, 6 }, material = 1 },
                { kind = "box", centre = { 0, -30, -40 }, size = { 6, 30, 6 }, material = 1 } } },
    { parts = { { kind = "cylinder", centre = { 0, 0, 0 }, radius = 30, length = 200, sides = 8, material = 0 } } },
  } } },
  goblins = { { name = "Vanes", joint = "Root", parts = { { kind = "wedge", centre = { 0, 40, -70 }, size = { 3, 12, 10 }, material = 1 } } } },
  -- The engine nozzles' cross-sections, one per "EngineNozzle<n>" joint.
  trails = {
    { name = "Trail1", points = { { 6, 0 }, { 3, 5.196 }, { -3, 5.196 }, { -6, 0 }, { -3, -5.196 }, { 3, -5.196 } } },
  },
  -- The engine burns: sparks run back along three paths from each nozzle, the flare on the first.
  burns = {
    { name = "Burn1", joint = "EngineNozzle1", paths = {
      { points = { { 0, 0, 0 }, { 0, 0, -6 }, { 0, 0, -15 } } },
      { points = { { 3, 0, 0 }, { 2.1, 0, -6 }, { 0.6, 0, -12 } } },
      { points = { { -3, 0, 0 }, { -2.1, 0, -6 }, { -0.6, 0, -12 } } },
    } },
  },
  -- The engine glows: a short cylinder in each nozzle, at the two nearest levels of detail.
  glows = {
    { joint = "EngineNozzle1", lod = 0, parts = { { kind = "cylinder", centre = { 0, 0, -3 }, radius = 4.8, length = 6, sides = 12 } } },
    { joint = "EngineNozzle1", lod = 1, parts = { { kind = "cylinder", centre = { 0, 0, -3 }, radius = 4.8, length = 6, sides = 6 } } },
  },
  -- Navigation lights: red to port, green to starboard, a white beacon on top.
  navlights = { version = 3, lights = {
    { joint = "NavLightPort", style = "pulse", size = 11.4, phase = 0.5, frequency = 0.5, colour = { 1, 0.15, 0.1, 1 } },
    { joint = "NavLightStarboard", style = "pulse", size = 11.4, phase = 0.5, frequency = 0.5, colour = { 0.1, 1, 0.25, 1 } },
    { joint = "NavLightBeacon", style = "flash", size = 14.82, phase = 0.75, frequency = 1, colour = { 1, 1, 0.9, 1 } },
  } },
  joints = { { name = "Root" },
    { name = "EngineNozzle1", parent = "Root", position = { 0, 0, -90.5 } },
    { name = "Weapon_Gun0_Position", parent = "Root", position = { 0, 26, 60 } },
    { name = "Weapon_Gun0_Direction", parent = "Root", position = { 0, 36, 60 } },
    { name = "Weapon_Gun0_Rest", parent = "Root", position = { 0, 26, 70 } },
    { name = "Weapon_Gun0_Latitude", parent = "Weapon_Gun0_Position", position = { 0, 0.5, 0 } },
    { name = "Weapon_Gun0_Muzzle", parent = "Weapon_Gun0_Position", position = { 0, 0.5, 2 } },
    { name = "Weapon_Gun1_Position", parent = "Root", position = { 0, -26, 60 } },
    { name = "Weapon_Gun1_Direction", parent = "Root", position = { 0, -36, 60 } },
    { name = "Weapon_Gun1_Rest", parent = "Root", position = { 0, -26, 70 } },
    { name = "Weapon_Gun1_Latitude", parent = "Weapon_Gun1_Position", position = { 0, 0.5, 0 } },
    { name = "Weapon_Gun1_Muzzle", parent = "Weapon_Gun1_Position", position = { 0, 0.5, 2 } },
    { name = "Dock0", parent = "Root", position = { 50, 0, -40 } },
    { name = "Dock0Heading", parent = "Root", position = { 60, 0, -40 } },
    { name = "Dock0Left", parent = "Root", position = { 50, 10, -40 } },
    { name = "LatchOrientation", parent = "Root", position = { 0, -24, 0 } },
    { name = "LatchOrientationHeading", parent = "Root", position = { 0, -24, 10 } },
    { name = "LatchOrientationLeft", parent = "Root", position = { -10, -24, 0 } },
    -- The lift in the keel; its animation lowers it 24 units to take ships in.
    { name = "DockingAnimationRootForShips", parent = "Root", position = { 0, -30, 0 } },
    { name = "NavLightPort", parent = "Root", position = { -48, 0, 5 } },
    { name = "NavLightStarboard", parent = "Root", position = { 48, 0, 5 } },
    { name = "NavLightBeacon", parent = "Root", position = { 0, 48, -90 } },
  },
  -- what shots and rams hit: a box round the hull
  -- Fighters and collectors dock from behind through the hangar (the ramp takes fighters
  -- only) and leave through the bay ahead; waiting squadrons line up behind and to the left.
  -- Fighters may also come in and go out on the lift, which the carrier lowers for them, and
  -- collectors that unload clamp on to the right flank and cast off from there.
  -- Each path other than the clamps marks where ships pass into or out of the hull (the last
  -- point of a way in, the first of a way out): the drawing clips them there.
  dock = {
    { name = "Hangar", families = "Fighter, Collector",
      points = { { position = { 0, -60, -300 }, tolerance = 40 },
                 { position = { -260, 70, -460 }, queueOrigin = 1 },
                 { position = { 0, -50, -120 }, tolerance = 25, release = 1 },
                 { position = { 0, -30, -40 }, tolerance = 25, marked = 1 } } },
    { name = "Ramp", families = "Fighter",
      points = { { position = { 70, 0, -300 }, tolerance = 40 },
                 { position = { -140, 70, -460 }, queueOrigin = 1 },
                 { position = { 60, 0, -120 }, tolerance = 25, release = 1 },
                 { position = { 50, 0, -40 }, tolerance = 25, marked = 1 } } },
    { name = "Lift", families = "Fighter", animated = 1,
      points = { { position = { 0, -240, 0 }, tolerance = 40 },
                 { position = { -220, -320, -240 }, queueOrigin = 1 },
                 { position = { 0, -110, 0 }, tolerance = 25, release = 1 },
                 { position = { 0, -54, 0 }, tolerance = 20, marked = 1 } } },
    { name = "LiftOut", type = 1, families = "Fighter", animated = 1,
      points = { { position = { 0, -30, 0 }, tolerance = 40, marked = 1 },
                 { position = { 0, -140, 0 }, tolerance = 25 },
                 { position = { 0, -280, 100 }, tolerance = 25 } } },
    { name = "Bay", type = 1, families = "Fighter, Collector",
      points = { { position = { 0, -30, 40 }, tolerance = 40, marked = 1 },
                 { position = { 0, -50, 160 }, tolerance = 25 },
                 { position = { 0, -60, 320 }, tolerance = 25 } } },
    { name = "Clamp", latch = 1, families = "Collector",
      points = { { position = { 160, 0, -300 }, tolerance = 40 },
                 { position = { 280, 60, -460 }, queueOrigin = 1 },
                 { position = { 75, 0, -80 }, tolerance = 25, release = 1 },
                 { position = { 62, 0, -10 }, tolerance = 15 } } },
    { name = "ClampOut", type = 1, latch = 1, families = "Collector",
      points = { { position = { 62, 0, -10 }, tolerance = 20 },
                 { position = { 140, 0, 50 }, tolerance = 25 },
                 { position = { 280, 0, 170 }, tolerance = 25 } } },
  },
  -- Where damage smokes from; carriers also turn a beacon on their back.
  markers = {
    { name = "Smoke0", parent = "Root", position = { 0, 36, -40 } },
    { name = "Beacon", parent = "Root", position = { 0, 40, -20 },
      curves = { { channel = "Beacon_rotateY", pre = 2, post = 2,
                   keys = { { 0, 0, 1, 1.5708, 1, 1.5708 }, { 4, 6.2832, 1, 1.5708, 1, 1.5708 } } } } },
  },
  collision = { { joint = "Root", box = { a = { -48, -48, -90 }, b = { 48, 48, 100 } } } },
}
