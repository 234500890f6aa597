-- The sensors view's blobs: clusters of nearby objects drawn as a wire sphere with a foot to
-- the world plane, a name and a resource count. Each template is an overlay template with the
-- blob's own keys. Parameters: 0 the sphere's colour, 1 the foot's colour, 2 the foot's scale
-- (1, height, 1), 7 the resource count, 8 the named ship's type, 9 its owner's colour.

-- The near and far distances as multiples of the sensors range, and the battle sweep's period.
sbNearestBlob = 2
sbFarthestBlob = 0.1
sbBattlePingSweepTime = 2

function blobTemplate(near, far, nameColour)
  return
  {
    protrude = 0.5,
    borderPadding = 200,
    clickable = 1,
    bandboxable = 1,
    metaSelPriority = 10,
    colourNear = near,
    colourFar = far,
    colourMouseOverNear = { near[1], near[2], near[3], 0.9 },
    colourMouseOverFar = { far[1], far[2], far[3], 0.6 },
    colourFootNear = { near[1], near[2], near[3], 0.5 },
    colourFootFar = { far[1], far[2], far[3], 0.3 },
    colourMouseOverFootNear = { 1, 1, 1, 0.8 },
    colourMouseOverFootFar = { 1, 1, 1, 0.5 },
    colourEquatorNear = { near[1], near[2], near[3], 0.7 },
    colourEquatorFar = { far[1], far[2], far[3], 0.4 },
    equatorScale = 1,
    blobColourCurve = 1.5,
    blobInsideRadius = 1,
    -- The sphere, drawn behind everything and left out while the camera is inside it.
    sphere =
    {
      colourParam = 0,
      placement3D = { visibility = {}, invisibility = { "BVF_Foreground", "BVF_Inside" } },
      mesh = { LODs = { 0, "UI/SensorsManager/sphere.vod" }, colour = near },
    },
    foot =
    {
      scaleParam = 2,
      colourParam = 1,
      placement3D = { visibility = { "BVF_Foreground" } },
      mesh = { LODs = { 0, "UI/SensorsManager/foot.vod" }, colour = near },
    },
    name =
    {
      stringParam = 8,
      colourParam = 9,
      placement2D = { factorY = 1, plusY = 0.01, visibility = { "BVF_Foreground", "BVF_BlobName" } },
      text = { LODs = { 0, "default" }, colour = nameColour, renderFlags = { "justifyHorizCentre" } },
    },
    resourceCount =
    {
      stringParam = 7,
      placement2D = { factorY = -1, plusY = -0.025, visibility = { "BVF_Foreground", "BVF_RUCount" } },
      text = { LODs = { 0, "default" }, colour = { 0.7, 0.9, 0.9, 1 }, renderFlags = { "justifyHorizCentre" } },
    },
    mouseOver =
    {
      placement2D = { factorWidth = 1.2, factorHeight = 1.2, minWidth = 0.02, minHeight = 0.02,
                      visibility = { "BVF_Foreground", "BVF_MouseOver" } },
      mesh = { LODs = { 0, "UI/Pings/ring.vod" }, renderFlags = { "scaleX", "scaleY" }, colour = { 1, 1, 1, 0.8 } },
    },
  }
end

friendlies = blobTemplate({ 0.3, 0.9, 0.4, 0.5 }, { 0.2, 0.6, 0.3, 0.25 }, { 0.6, 1, 0.7, 1 })
allies = blobTemplate({ 0.9, 0.9, 0.3, 0.5 }, { 0.6, 0.6, 0.2, 0.25 }, { 1, 1, 0.6, 1 })
enemies = blobTemplate({ 1, 0.3, 0.25, 0.5 }, { 0.6, 0.2, 0.15, 0.25 }, { 1, 0.6, 0.5, 1 })
resources = blobTemplate({ 0.4, 0.8, 0.85, 0.4 }, { 0.25, 0.5, 0.55, 0.2 }, { 0.7, 0.9, 0.9, 1 })
objective = blobTemplate({ 1, 1, 1, 0.5 }, { 0.6, 0.6, 0.6, 0.25 }, { 1, 1, 1, 1 })
unknownEnemy = blobTemplate({ 0.7, 0.35, 0.3, 0.35 }, { 0.45, 0.2, 0.2, 0.2 }, { 0.9, 0.6, 0.5, 1 })

-- Objectives and resources merge less eagerly and are not band-boxed with ships.
resources.protrude = 0.25
resources.bandboxable = 0
objective.bandboxable = 0
unknownEnemy.clickable = 0
unknownEnemy.bandboxable = 0
unknownEnemy.metaSelPriority = 0

-- The battle template draws the sub-blobs of a fight; its padding is the radius each fighting
-- ship counts for when they are gathered.
battle = blobTemplate({ 1, 0.6, 0.2, 0.6 }, { 0.7, 0.4, 0.1, 0.3 }, { 1, 0.8, 0.5, 1 })
battle.borderPadding = 1500
battle.protrude = 1
battle.clickable = 0
battle.bandboxable = 0
battle.metaSelPriority = 0
