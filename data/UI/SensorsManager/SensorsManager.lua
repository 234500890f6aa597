-- The sensors view: the strategic view the camera flies out to, where space objects show as
-- dots and blobs over a drawn world plane. Distances are in world units, times in seconds,
-- colours red, green, blue, alpha.

-- The flight out and back.
smTwkZoomTime = 0.4
smTwkZoomMainView = 0.25
smTwkWidescreen = 1
letterboxAspect = 1.85

-- The camera while the view is up.
smTwkZoomOutDistance = 60000
smTwkMinZoomOutDistance = 25000
smTwkMaxZoomOutDistance = 100000
smTwkNearClipPlane = 20000
smTwkFarClipPlane = 2000000
smTwkFocusCull = 20000
smTwkMaxMovementDistance = 300000

-- Blinking of selected objects and the ships' highlight.
smTwkBlinkTime = 0.3
smTwkBlinkOnFraction = 0.7
smTwkBlinkTransitionTime = 0.1
smTwkHighlightMaxAlpha = 0.35

-- Dots.
friendlyPixelColour = { 0.3, 0.9, 0.4, 1 }
alliedPixelColour = { 0.9, 0.9, 0.3, 1 }
enemyPixelColour = { 1, 0.3, 0.25, 1 }
neutralPixelColour = { 0.85, 0.8, 0.45, 1 }
missilePixelColour = { 1, 0.55, 0.2, 1 }
miscPixelColour = { 0.55, 0.6, 0.65, 1 }
friendlyPixelSize = 2
alliedPixelSize = 2
enemyPixelSize = 2
missilePixelSize = 3
miscPixelSize = 2

-- The world plane: its size against the world's bounds, the horizon against the camera's reach.
worldPlaneColour = { 0.25, 0.45, 0.65, 0.5 }
worldLineColour = { 0.35, 0.6, 0.85, 0.6 }
worldPlaneToWorldBoundSize = 1
horizonToCameraZoom = 2

-- The world plane's graphics. Parameters: 1 the plane's size (s, 1, s), 2 the horizon's radius,
-- 3 the camera's target, 4 the plane's colour, 5 the lines' colour. The grid blinks off while a
-- script flashes the plane.
worldGraphics =
{
  grid =
  {
    scaleParam = 1,
    colourParam = 5,
    placement3D = { visibility = {}, invisibility = { "SVF_FlashOff" } },
    mesh = { LODs = { 0, "UI/SensorsManager/grid.vod" }, colour = { 0.35, 0.6, 0.85, 0.6 } },
  },
  border =
  {
    scaleParam = 1,
    colourParam = 4,
    placement3D = { scale = { 1.41, 1, 1.41 }, visibility = {} },
    mesh = { LODs = { 0, "UI/SensorsManager/ring.vod" }, colour = { 0.25, 0.45, 0.65, 0.5 } },
  },
  horizon =
  {
    positionParam = 3,
    scaleParam = 2,
    colourParam = 4,
    placement3D = { visibility = { "SVF_Above" } },
    mesh = { LODs = { 0, "UI/SensorsManager/ring.vod" }, colour = { 0.25, 0.45, 0.65, 0.5 } },
  },
  horizonBelow =
  {
    positionParam = 3,
    scaleParam = 2,
    placement3D = { visibility = { "SVF_Below" } },
    mesh = { LODs = { 0, "UI/SensorsManager/ring.vod" }, colour = { 0.5, 0.3, 0.2, 0.4 } },
  },
}
