-- Pings: rings that pulse over objects or places. Sizes are in world units and times in seconds;
-- a lifespan of 0 keeps the ping until its objects are gone. Parameters: 0 the pulse's size
-- (s, 0, s), 1 the label, 2 the foot's scale (1, height, 1), 3 the foot's colour, 4 to 7 the
-- description lines.

-- How often a second expired pings are removed.
PingManagerUpdateRate = 0.5

function pingTemplate(colour, grow, pause, lifespan, maxGrow)
  local t =
  {
    minGrowSize = 0.1 * maxGrow,
    maxGrowSize = maxGrow,
    minWorldSize = 0.25 * maxGrow,
    growTime = grow,
    pauseTime = pause,
    lifespan = lifespan,
    footColour = { colour[1], colour[2], colour[3], 0.4 },
    mouseOverFootColour = { 1, 1, 1, 0.7 },
    metaSelPriority = 0,
    metaSelPrioritySM = 5,
    minWidth = 0.02,
    minHeight = 0.026,
    pingSfxPatch = "data:Sound/SFX/UI/click",
    -- The growing ring in the pulse's rectangle, and a still ring where the ping is.
    pulse =
    {
      scaleParam = 0,
      placement2D = { factorWidth = 1, factorHeight = 1, visibility = { "PVF_Pinging", "PVF_PingSize" } },
      mesh = { LODs = { 0, "UI/Pings/ring.vod" }, renderFlags = { "scaleX", "scaleY" }, colour = colour },
    },
    marker =
    {
      placement2D = { factorWidth = 1, factorHeight = 1, visibility = { "PVF_RadiusSize" } },
      mesh = { LODs = { 0, "UI/Pings/ring.vod" }, renderFlags = { "scaleX", "scaleY" },
               colour = { colour[1], colour[2], colour[3], 0.5 } },
    },
    label =
    {
      stringParam = 1,
      placement2D = { factorY = 1, plusY = 0.012, visibility = { "PVF_Label", "PVF_RadiusSize" } },
      text = { LODs = { 0, "default" }, colour = colour, renderFlags = { "justifyHorizCentre" } },
    },
    foot =
    {
      scaleParam = 2,
      colourParam = 3,
      placement3D = { visibility = { "PVF_SensorsManager" } },
      mesh = { LODs = { 0, "UI/SensorsManager/foot.vod" }, colour = colour },
    },
  }
  -- The description lines under the ring, each shown while it is set.
  for i = 0, 3 do
    t["description" .. i] =
    {
      stringParam = 4 + i,
      placement2D = { factorY = -1, plusY = -0.02 * (i + 1), visibility = { "PVF_Description" .. i, "PVF_RadiusSize" } },
      text = { LODs = { 0, "default" }, colour = { 0.85, 0.9, 0.95, 1 }, renderFlags = { "justifyHorizCentre" } },
    }
  end
  return t
end

templates =
{
  -- A fight the sensors found: the ring turns green or red as the battle goes.
  battle = pingTemplate({ 1, 0.6, 0.2, 0.9 }, 1.2, 0.8, 4, 6000),
  hyperspaceIn = pingTemplate({ 0.4, 0.7, 1, 0.9 }, 1, 0.5, 6, 4000),
  hyperspaceOut = pingTemplate({ 0.7, 0.5, 1, 0.9 }, 1, 0.5, 6, 4000),
  newShip = pingTemplate({ 0.3, 0.9, 0.4, 0.9 }, 0.8, 0.6, 4, 2500),
}

templates.battle.battleStatusGood = 0.5
templates.battle.battleStatusBad = -0.5
templates.battle.battleGoodPatch = "data:Sound/SFX/UI/confirm"
templates.battle.battleBadPatch = "data:Sound/SFX/Explosions/explosion"
templates.battle.pulse.placement2D.invisibility = { "PVF_BattleGood", "PVF_BattleBad" }
templates.battle.pulseGood =
{
  scaleParam = 0,
  placement2D = { factorWidth = 1, factorHeight = 1, visibility = { "PVF_Pinging", "PVF_PingSize", "PVF_BattleGood" } },
  mesh = { LODs = { 0, "UI/Pings/ring.vod" }, renderFlags = { "scaleX", "scaleY" }, colour = { 0.3, 1, 0.4, 0.9 } },
}
templates.battle.pulseBad =
{
  scaleParam = 0,
  placement2D = { factorWidth = 1, factorHeight = 1, visibility = { "PVF_Pinging", "PVF_PingSize", "PVF_BattleBad" } },
  mesh = { LODs = { 0, "UI/Pings/ring.vod" }, renderFlags = { "scaleX", "scaleY" }, colour = { 1, 0.25, 0.2, 0.9 } },
}
