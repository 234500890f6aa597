-- The in-world overlays. Each template is a table of items; an item with "placement2D" is drawn
-- in the object's screen rectangle, one with "placement3D" in the world. Parameters the game
-- fills: 0 hot-key group, 2 health, 4 command icon, 5 player name, 7 type name, 9 tactics icon,
-- 16 and 17 the tactical-overlay icon's colour and graphic, 1 the health's colour, 18 its
-- background colour, 6 the owner's team colour; 3 a collector's load, 10 the capture's progress,
-- 22 and 23 the power left to a defense field or cloak (or the EMP state) and its colour, 21 the
-- cost of forming a gate; resources: 8 their units, 13 the selection's total, 15 and 20 the
-- order's colour.

-- A thin bar under the ship, offset below the health bar, cut at parameter floatParam.
function underBar(floatParam, colourParam, offset, colour, visibility, visibility1)
  return
  {
    floatParam = floatParam,
    colourParam = colourParam,
    placement2D = { factorY = -1, plusY = offset, factorWidth = 1, plusWidth = 0.02, plusHeight = 0.006,
                    visibility = visibility, visibility1 = visibility1 },
    mesh = { LODs = { 0, "UI/ATI/bar.vod" }, renderFlags = { "scaleX", "scaleY", "clipRight" }, colour = colour },
  }
end

function sobTemplate(nameColour)
  return
  {
    tacticalIconColour = { 0.8, 0.9, 1, 0.8 },
    tacticalIconColourFar = { 0.8, 0.9, 1, 0.4 },
    healthColourOK = { 0.2, 0.9, 0.2, 1 },
    healthColourHurt = { 0.9, 0.8, 0.2, 1 },
    healthColourDying = { 0.9, 0.2, 0.2, 1 },
    healthColourBGOK = { 0.1, 0.3, 0.1, 0.6 },
    healthColourBGHurt = { 0.3, 0.3, 0.1, 0.6 },
    healthColourBGDying = { 0.3, 0.1, 0.1, 0.6 },
    clampATIWidth = 0.3,
    clampATIHeight = 0.3,
    commandColourScalar = 0.5,
    cloakColour = { 0.8, 0.5, 1, 1 },
    defenseFieldColour = { 1, 1, 0.6, 1 },
    EMPColour = { 1, 1, 0.3, 1 },
    gateCostFormatString = "%1% RU",
    typeName =
    {
      stringParam = 7,
      placement2D = { factorY = 1, plusY = 0.02, visibility = { "AVF_Selected", "AVF_SquadLeader" } },
      text = { LODs = { 0, "default" }, colour = nameColour, renderFlags = { "justifyHorizCentre" } },
    },
    groupNumber =
    {
      stringParam = 0,
      placement2D = { factorX = -1, factorY = 1, plusX = -0.01, visibility = { "AVF_SquadLeader" } },
      text = { LODs = { 0, "default" }, colour = { 1, 1, 1, 1 } },
    },
    -- Beside the ship on its right, clear of it: at its own pixel size the icon is larger than a
    -- distant ship's rectangle, and centred on the rectangle's corner it hid the ship.
    commandIcon =
    {
      graphicParam = 4,
      placement2D = { factorX = 1, plusX = 0.04,
                      placementFlags = { "scaleToGraphic" },
                      visibility = { "AVF_Selected", "AVF_SquadLeader", "AVF_CommandIcon" } },
      texture = { LODs = { 0, "UI/CommandIcons/idle.tga" } },
    },
    -- A selected ship's health under it: a bar cut at the health fraction, in the health's colour.
    healthBar =
    {
      floatParam = 2,
      colourParam = 1,
      placement2D = { factorY = -1, plusY = -0.012, factorWidth = 1, plusWidth = 0.02, plusHeight = 0.008,
                      visibility = { "AVF_Selected" } },
      mesh = { LODs = { 0, "UI/ATI/bar.vod" }, renderFlags = { "scaleX", "scaleY", "clipRight" },
               colour = { 0.2, 0.9, 0.2, 1 } },
    },
    -- A selected collector's load, and the power left to a selected ship's field or cloak (or
    -- its EMP state), in amber and in the power's own colour.
    resourceLoad = underBar(3, -1, -0.024, { 1, 0.75, 0.2, 1 }, { "AVF_Selected", "AVF_Resources" }),
    auxiliaryPower = underBar(22, 23, -0.036, { 1, 1, 1, 1 }, { "AVF_Selected", "AVF_AuxiliaryPower" },
                              { "AVF_Selected", "AVF_EMPShield" }),
    -- A ship being captured, selected or not: the progress over its name.
    captureProgress =
    {
      floatParam = 10,
      placement2D = { factorY = 1, plusY = 0.045, factorWidth = 1, plusWidth = 0.02, plusHeight = 0.006,
                      visibility = { "AVF_Capture" } },
      mesh = { LODs = { 0, "UI/ATI/bar.vod" }, renderFlags = { "scaleX", "scaleY", "clipRight" },
               colour = { 1, 0.45, 0.1, 1 } },
    },
    -- What forming a gate with this ship costs, while the gate cursor offers it.
    gateCost =
    {
      stringParam = 21,
      placement2D = { factorY = -1, plusY = -0.05, visibility = { "AVF_GateCost" } },
      text = { LODs = { 0, "default" }, colour = { 1, 0.85, 0.4, 1 }, renderFlags = { "justifyHorizCentre" } },
    },
    tacticalIcon =
    {
      graphicParam = 17,
      colourParam = 16,
      placement2D = { factorWidth = 0, factorHeight = 0, plusWidth = 0.02, plusHeight = 0.02,
                      placementFlags = { "orthogonal" },
                      visibility = { "AVF_TacticalOverlay", "AVF_SquadLeader" } },
    },
  }
end

friendly = sobTemplate({ 0.6, 0.8, 1, 1 })
allied = sobTemplate({ 0.6, 1, 0.6, 1 })
enemy = sobTemplate({ 1, 0.5, 0.4, 1 })
resource = sobTemplate({ 0.7, 0.9, 0.9, 1 })

-- Missiles: a small ring where the missile flies, in its owner's side's colour.
function missileTemplate(colour)
  return
  {
    marker =
    {
      placement2D = { factorWidth = 1, factorHeight = 1, minWidth = 0.006, minHeight = 0.008, visibility = {} },
      mesh = { LODs = { 0, "UI/Pings/ring.vod" }, renderFlags = { "scaleX", "scaleY" }, colour = colour },
    },
  }
end

missilefriendly = missileTemplate({ 0.6, 0.8, 1, 0.7 })
missileallied = missileTemplate({ 0.6, 1, 0.6, 0.7 })
missileenemy = missileTemplate({ 1, 0.5, 0.4, 0.7 })

-- Subsystems: the subsystem's name (parameter 7) over it while the mouse is on it, its health
-- (parameter 2 in the colour of parameter 1) under it while it or its ship is selected or under
-- the mouse, and a frame of four thin bars round it while the band box takes it in.
function subsystemFrameSide(factorX, factorY, colour)
  local across = factorX == 0
  return
  {
    placement2D = { factorX = factorX, factorY = factorY,
                    factorWidth = across and 1 or 0, factorHeight = across and 0 or 1,
                    plusWidth = across and 0 or 0.003, plusHeight = across and 0.004 or 0,
                    visibility = { "AVF_Selecting" } },
    mesh = { LODs = { 0, "UI/ATI/bar.vod" }, renderFlags = { "scaleX", "scaleY" }, colour = colour },
  }
end

function subsystemTemplate(nameColour)
  return
  {
    healthBar =
    {
      floatParam = 2,
      colourParam = 1,
      placement2D = { factorY = -1, plusY = -0.01, factorWidth = 1, minWidth = 0.03, plusHeight = 0.006,
                      visibility0 = { "AVF_Selected", "AVF_Visible" }, visibility1 = { "AVF_MouseOver", "AVF_Visible" } },
      mesh = { LODs = { 0, "UI/ATI/bar.vod" }, renderFlags = { "scaleX", "scaleY", "clipRight" },
               colour = { 0.2, 0.9, 0.2, 1 } },
    },
    selectingTop = subsystemFrameSide(0, 1, nameColour),
    selectingBottom = subsystemFrameSide(0, -1, nameColour),
    selectingLeft = subsystemFrameSide(-1, 0, nameColour),
    selectingRight = subsystemFrameSide(1, 0, nameColour),
    healthColourOK = { 0.2, 0.9, 0.2, 1 },
    healthColourHurt = { 0.9, 0.8, 0.2, 1 },
    healthColourDying = { 0.9, 0.2, 0.2, 1 },
    healthColourBGOK = { 0.1, 0.3, 0.1, 0.6 },
    healthColourBGHurt = { 0.3, 0.3, 0.1, 0.6 },
    healthColourBGDying = { 0.3, 0.1, 0.1, 0.6 },
    subsystemName =
    {
      stringParam = 7,
      placement2D = { factorY = 1, plusY = 0.01, visibility = { "AVF_MouseOver", "AVF_Visible" } },
      text = { LODs = { 0, "default" }, colour = nameColour, renderFlags = { "justifyHorizCentre" } },
    },
  }
end

subsystemFriendly = subsystemTemplate({ 0.6, 0.8, 1, 1 })
subsystemAllied = subsystemTemplate({ 0.6, 1, 0.6, 1 })
subsystemEnemy = subsystemTemplate({ 1, 0.5, 0.4, 1 })

-- Range spheres of modifiers: a wire sphere of the range's radius in the caller's colour
-- (parameter 20, the colour scaled by "commandColourScalar").
sphereRangeModifierAllied =
{
  commandColourScalar = 0.6,
  sphere =
  {
    colourParam = 20,
    placement3D = { visibility = {} },
    mesh = { LODs = { 0, "UI/SensorsManager/sphere.vod" }, colour = { 0.5, 0.8, 1, 0.4 } },
  },
}

-- A resource under the mouse or in the band box shows its resource units (parameter 8) above it.
resource.RUFormatString = "%1% RU"
resource.unknownRUFormatString = "? RU"
resource.resourceUnits =
{
  stringParam = 8,
  placement2D = { factorY = 1, plusY = 0.02,
                  visibility0 = { "AVF_Resources", "AVF_MouseOver" }, visibility1 = { "AVF_Resources", "AVF_Selecting" } },
  text = { LODs = { 0, "default" }, colour = { 0.7, 0.9, 0.9, 1 }, renderFlags = { "justifyHorizCentre" } },
}
rallyPoint = {}
healthBars = {}
healthBarOutlines = {}
