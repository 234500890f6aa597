-- The Tarn carrier: a long hull over an open hangar, with two engine pods.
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
        { kind = "box", centre = { 0, 0, 0 }, size = { 40, 18, 140 }, material = 0 },
        { kind = "box", centre = { 0, -16, -10 }, size = { 30, 14, 90 }, material = 1 },
        { kind = "cylinder", centre = { -28, 0, -60 }, radius = 9, length = 50, sides = 12, material = 0 },
        { kind = "cylinder", centre = { 28, 0, -60 }, radius = 9, length = 50, sides = 12, material = 0 },
        { kind = "wedge", centre = { 0, 14, 50 }, size = { 24, 10, 40 }, material = 0 },
      } },
      { parts = {
        { kind = "box", centre = { 0, -4, 0 }, size = { 44, 30, 150 }, material = 0 },
      } },
    } },
  },
  goblins = {
    { name = "Detail", joint = "Root", parts = {
      { kind = "box", centre = { 0, 22, -30 }, size = { 6, 4, 20 }, material = 1 },
    } },
  },
  -- The engine nozzles' cross-sections, one per "EngineNozzle<n>" joint.
  trails = {
    { name = "Trail1", points = { { 4, 0 }, { 2, 3.464 }, { -2, 3.464 }, { -4, 0 }, { -2, -3.464 }, { 2, -3.464 } } },
    { name = "Trail2", points = { { 4, 0 }, { 2, 3.464 }, { -2, 3.464 }, { -4, 0 }, { -2, -3.464 }, { 2, -3.464 } } },
    { name = "Trail3", points = { { 4, 0 }, { 2, 3.464 }, { -2, 3.464 }, { -4, 0 }, { -2, -3.464 }, { 2, -3.464 } } },
  },
  -- The engine burns: sparks run back along three paths from each nozzle, the flare on the first.
  burns = {
    { name = "Burn1", joint = "EngineNozzle1", paths = {
      { points = { { 0, 0, 0 }, { 0, 0, -4 }, { 0, 0, -10 } } },
      { points = { { 2, 0, 0 }, { 1.4, 0, -4 }, { 0.4, 0, -8 } } },
      { points = { { -2, 0, 0 }, { -1.4, 0, -4 }, { -0.4, 0, -8 } } },
    } },
    { name = "Burn2", joint = "EngineNozzle2", paths = {
      { points = { { 0, 0, 0 }, { 0, 0, -4 }, { 0, 0, -10 } } },
      { points = { { 2, 0, 0 }, { 1.4, 0, -4 }, { 0.4, 0, -8 } } },
      { points = { { -2, 0, 0 }, { -1.4, 0, -4 }, { -0.4, 0, -8 } } },
    } },
    { name = "Burn3", joint = "EngineNozzle3", paths = {
      { points = { { 0, 0, 0 }, { 0, 0, -4 }, { 0, 0, -10 } } },
      { points = { { 2, 0, 0 }, { 1.4, 0, -4 }, { 0.4, 0, -8 } } },
      { points = { { -2, 0, 0 }, { -1.4, 0, -4 }, { -0.4, 0, -8 } } },
    } },
  },
  -- The engine glows: a short cylinder in each nozzle, at the two nearest levels of detail.
  glows = {
    { joint = "EngineNozzle1", lod = 0, parts = { { kind = "cylinder", centre = { 0, 0, -2 }, radius = 3.2, length = 4, sides = 12 } } },
    { joint = "EngineNozzle1", lod = 1, parts = { { kind = "cylinder", centre = { 0, 0, -2 }, radius = 3.2, length = 4, sides = 6 } } },
    { joint = "EngineNozzle2", lod = 0, parts = { { kind = "cylinder", centre = { 0, 0, -2 }, radius = 3.2, length = 4, sides = 12 } } },
    { joint = "EngineNozzle2", lod = 1, parts = { { kind = "cylinder", centre = { 0, 0, -2 }, radius = 3.2, length = 4, sides = 6 } } },
    { joint = "EngineNozzle3", lod = 0, parts = { { kind = "cylinder", centre = { 0, 0, -2 }, radius = 3.2, length = 4, sides = 12 } } },
    { joint = "EngineNozzle3", lod = 1, parts = { { kind = "cylinder", centre = { 0, 0, -2 }, radius = 3.2, length = 4, sides = 6 } } },
  },
  -- Navigation lights: red to port, green to starboard, a white beacon on top.
  navlights = { version = 3, lights = {
    { joint = "NavLightPort", style = "pulse", size = 9.3, phase = 0, frequency = 0.5, colour = { 1, 0.15, 0.1, 1 } },
    { joint = "NavLightStarboard", style = "pulse", size = 9.3, phase = 0, frequency = 0.5, colour = { 0.1, 1, 0.25, 1 } },
    { joint = "NavLightBeacon", style = "flash", size = 12.09, phase = 0.25, frequency = 1, colour = { 1, 1, 0.9, 1 } },
  } },
  joints = {
    { name = "Root" },
    { name = "EngineNozzle1", parent = "Root", position = { -28, 0, -85.5 } },
    { name = "EngineNozzle2", parent = "Root", position = { 28, 0, -85.5 } },
    { name = "EngineNozzle3", parent = "Root", position = { 0, 0, -70.5 } },
    { name = "Weapon_Gun0_Position", parent = "Root", position = { 0, 20, 40 } },
    { name = "Weapon_Gun0_Direction", parent = "Root", position = { 0, 30, 40 } },
    { name = "Weapon_Gun0_Rest", parent = "Root", position = { 0, 20, 50 } },
    { name = "Weapon_Gun0_Latitude", parent = "Weapon_Gun0_Position", position = { 0, 0.5, 0 } },
    { name = "Weapon_Gun0_Muzzle", parent = "Weapon_Gun0_Position", position = { 0, 0.5, 2 } },
    { name = "Weapon_Gun1_Position", parent = "Root", position = { 0, -24, -40 } },
    { name = "Weapon_Gun1_Direction", parent = "Root", position = { 0, -34, -40 } },
    { name = "Weapon_Gun1_Rest", parent = "Root", position = { 0, -24, -30 } },
    { name = "Weapon_Gun1_Latitude", parent = "Weapon_Gun1_Position", position = { 0, 0.5, 0 } },
    { name = "Weapon_Gun1_Muzzle", parent = "Weapon_Gun1_Position", position = { 0, 0.5, 2 } },
    { name = "Dock0", parent = "Root", position = { 0, -30, -70 } },
    { name = "Dock0Heading", parent = "Root", position = { 0, -30, -60 } },
    { name = "Dock0Left", parent = "Root", position = { -10, -30, -70 } },
    { name = "LatchOrientation", parent = "Root", position = { 0, -30, 0 } },
    { name = "LatchOrientationHeading", parent = "Root", position = { 0, -30, 10 } },
    { name = "LatchOrientationLeft", parent = "Root", position = { 10, -30, 0 } },
    -- The lift under the hangar's middle; its animation lowers it 18 units to take ships in.
    { name = "DockingAnimationRootForShips", parent = "Root", position = { 0, -22, -20 } },
    { name = "NavLightPort", parent = "Root", position = { -37, 0, -7.5 } },
    { name = "NavLightStarboard", parent = "Root", position = { 37, 0, -7.5 } },
    { name = "NavLightBeacon", parent = "Root", position = { 0, 24, -85 } },
    -- The hardpoints: a turret ring on the back ahead of the beacon, the sensor mast behind it
    -- and the fabrication bay on the port flank. Each points its "Direction" joint out of the
    -- hull and its "Rest" joint forward.
    { name = "HP_Turret_Position", parent = "Root", position = { 0, 9, 15 } },
    { name = "HP_Turret_Direction", parent = "Root", position = { 0, 19, 15 } },
    { name = "HP_Turret_Rest", parent = "Root", position = { 0, 9, 25 } },
    { name = "HP_Sensors_Position", parent = "Root", position = { 0, 9, -55 } },
    { name = "HP_Sensors_Direction", parent = "Root", position = { 0, 19, -55 } },
    { name = "HP_Sensors_Rest", parent = "Root", position = { 0, 9, -45 } },
    { name = "HP_Production_Position", parent = "Root", position = { -20, 0, 20 } },
    { name = "HP_Production_Direction", parent = "Root", position = { -30, 0, 20 } },
    { name = "HP_Production_Rest", parent = "Root", position = { -20, 0, 30 } },
  },
  -- what shots and rams hit: a box round the hull
  -- Fighters and collectors dock from behind through the hangar (the ramp takes fighters
  -- only) and leave through the bay ahead; waiting squadrons line up behind and to the left.
  -- Fighters may also come in and go out on the lift, which the carrier lowers for them, and
  -- collectors that unload clamp on beside the right engine pod and cast off from there.
  -- Each path other than the clamps marks where ships pass into or out of the hull (the last
  -- point of a way in, the first of a way out): the drawing clips them there.
  dock = {
    { name = "Hangar", families = "Fighter, Collector",
      points = { { position = { 0, -30, -300 }, tolerance = 40 },
                 { position = { -250, 60, -450 }, queueOrigin = 1 },
                 { position = { 0, -25, -120 }, tolerance = 25, release = 1 },
                 { position = { 0, -18, -40 }, tolerance = 25, marked = 1 } } },
    { name = "Ramp", families = "Fighter",
      points = { { position = { 120, -40, -300 }, tolerance = 40 },
                 { position = { -130, 60, -450 }, queueOrigin = 1 },
                 { position = { 110, -35, -160 }, tolerance = 25, release = 1 },
                 { position = { 100, -30, -60 }, tolerance = 25, marked = 1 } } },
    { name = "Lift", families = "Fighter", animated = 1,
      points = { { position = { 0, -220, -20 }, tolerance = 40 },
                 { position = { -200, -300, -250 }, queueOrigin = 1 },
                 { position = { 0, -90, -20 }, tolerance = 25, release = 1 },
                 { position = { 0, -40, -20 }, tolerance = 20, marked = 1 } } },
    { name = "LiftOut", type = 1, families = "Fighter", animated = 1,
      points = { { position = { 0, -22, -20 }, tolerance = 40, marked = 1 },
                 { position = { 0, -120, -20 }, tolerance = 25 },
                 { position = { 0, -260, 80 }, tolerance = 25 } } },
    { name = "Bay", type = 1, families = "Fighter, Collector",
      points = { { position = { 0, -18, 20 }, tolerance = 40, marked = 1 },
                 { position = { 0, -25, 140 }, tolerance = 25 },
                 { position = { 0, -30, 320 }, tolerance = 25 } } },
    { name = "Clamp", latch = 1, families = "Collector",
      points = { { position = { 140, 0, -300 }, tolerance = 40 },
                 { position = { 260, 60, -450 }, queueOrigin = 1 },
                 { position = { 60, 0, -80 }, tolerance = 25, release = 1 },
                 { position = { 50, 0, -20 }, tolerance = 15 } } },
    { name = "ClampOut", type = 1, latch = 1, families = "Collector",
      points = { { position = { 50, 0, -20 }, tolerance = 20 },
                 { position = { 120, 0, 40 }, tolerance = 25 },
                 { position = { 260, 0, 160 }, tolerance = 25 } } },
  },
  -- Where damage smokes from; carriers also turn a beacon on their back.
  markers = {
    { name = "Smoke0", parent = "Root", position = { 0, 20, -30 } },
    { name = "Beacon", parent = "Root", position = { 0, 24, -10 },
      curves = { { channel = "Beacon_rotateY", pre = 2, post = 2,
                   keys = { { 0, 0, 1, 1.5708, 1, 1.5708 }, { 4, 6.2832, 1, 1.5708, 1, 1.5708 } } } } },
  },
  collision = { { joint = "Root", box = { a = { -37, -23, -85 }, b = { 37, 24, 70 } } } },
}
