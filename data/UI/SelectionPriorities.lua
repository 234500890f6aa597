-- What the command interface prefers under the mouse and in a band box, per command mode, and
-- the order in which the mouse-over tries the command modes. byType, byOwner and byAbility are
-- flat lists of index, multiplier pairs. depthLogMax is the natural logarithm of the farthest
-- distance from the camera at which anything is picked: 14 reaches past the far clip plane
-- (900000, data:ui/camera.lua), so whatever is drawn can be picked from the camera's whole range.
MouseOverMix = {
  dist2DModifier = 1,
  depthModifier = 1,
  depthLogMax = 14,
  priorityMin = 0.9,
}

BandBoxMix = {
  dist2DModifier = 1,
  depthModifier = 1,
  depthLogMax = 14,
  priorityMin = 0.9,
}

MouseOverPriorities = {
  {
    mode = MUI_CM_Normal,
    byOwner = {SOS_Friendly, 2, SOS_Allied, 1.5},
  },
  {
    mode = MUI_CM_Attack,
    byOwner = {SOS_Enemy, 3, SOS_Neutral, 1.5},
    byType = {SobType_Ship, 2, SobType_SubSystem, 1.5},
  },
  {
    mode = MUI_CM_Harvest,
    byType = {SobType_Asteroid, 3, SobType_DustCloud, 3},
  },
  {
    mode = MUI_CM_Dock,
    byOwner = {SOS_Friendly, 3},
    byAbility = {AB_AcceptDocking, 3},
  },
  {
    mode = MUI_CM_Salvage,
    byType = {SobType_Salvage, 3},
  },
}

BandBoxPriorities = {
  {
    mode = MUI_CM_Normal,
    byType = {SobType_Ship, 2},
    byOwner = {SOS_Friendly, 3},
  },
}

ModeOrder = {
  MUI_CM_Attack,
  MUI_CM_Harvest,
  MUI_CM_Salvage,
  MUI_CM_Dock,
  MUI_CM_Repair,
  MUI_CM_Capture,
  MUI_CM_Guard,
  MUI_CM_Normal,
}
