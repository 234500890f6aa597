-- The default player profile: every new profile starts as a copy of this file, and every
-- profile is read over it, so it holds the default of every value. A profile whose version
-- differs from this one is replaced by these defaults.
version = 1

PlayerSetup =
{
  emblem = "default",
  teamcolour = { 56, 102, 160 },
  stripecolour = { 220, 220, 220 },
  record = 0,
  taskbar = 0,
  colorswatches =
  {
    { 56, 102, 160 },
    { 160, 40, 40 },
    { 60, 140, 60 },
    { 200, 160, 40 },
    { 120, 60, 150 },
    { 40, 150, 150 },
  },
}

CPUSettings =
{
  [1] = { emblem = "cpu1", teamcolour = { 160, 40, 40 }, stripecolour = { 30, 30, 30 } },
  [2] = { emblem = "cpu2", teamcolour = { 60, 140, 60 }, stripecolour = { 30, 30, 30 } },
  [3] = { emblem = "cpu3", teamcolour = { 200, 160, 40 }, stripecolour = { 30, 30, 30 } },
  [4] = { emblem = "cpu4", teamcolour = { 120, 60, 150 }, stripecolour = { 30, 30, 30 } },
  [5] = { emblem = "cpu5", teamcolour = { 40, 150, 150 }, stripecolour = { 30, 30, 30 } },
}

Options =
{
  AudioOptions =
  {
    sfxVolume = 0.8,
    speechVolume = 0.8,
    musicVolume = 0.6,
    uiVolume = 0.8,
    sfxChannels = 32,
    soundQuality = 1,
    enableBattleChatter = 1,
    enableSelectionSpeech = 1,
    voiceFrequency = 1,
  },
  VideoOptions =
  {
    screenResolutionW = 800,
    screenResolutionH = 600,
    textureQuality = 2,
    anisotropicFiltering = 0,
    minLOD = 0,
    maxLOD = 3,
    enableVsync = 1,
  },
  GameplayOptions =
  {
    enableNLIPS = 1,
    enablePan = 1,
    enableMilitary = 0,
    enableRightClickMenu = 1,
    orderFeedbackDelay = 0.5,
    mouseSensitivity = 1,
  },
  ControlsOptions =
  {
  },
  FXOptions =
  {
    shadows = 4,
    distanceFog = 1,
    damageFX = 1,
    weaponFX = 2,
    hyperspaceQuality = 1,
    lightLOD = 2,
    goblins = 1,
    autoLOD = 1,
  },
}
