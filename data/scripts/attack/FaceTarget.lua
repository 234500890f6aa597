-- Face target: hold the ideal range from the target with the bow turned towards it, follow a
-- target that moves away, and sweep the aim across it now and then.
-- Distances are world units, times seconds, angles degrees; flags are 1 or 0.
AttackStyleName = FaceTarget

Data =
{
  howToBreakFormation = ClimbAndPeelOff,
  moveAttackMaxDistanceMultiplier = 1.2,
  inRangeFactor = 0.85,
  slideDistanceMultiplier = 1.8,
  tooSlowSpeed = 5,
  tooFastMultiplier = 1.1,
  facingAngle = 0,
  tryToMatchHeight = 1,
  tryToGetAboveTarget = 0,
  angleFromUp = 65,
  flyToTargetBecauseItsFarOutOfRangeDelay = 0.5,
  flyToTargetBecauseItsMovingAwayDelay = 1,
  stopAndFaceTheTargetDelay = 0.3,
  flyToAboveTheTargetDelay = 0,
  maxTimeToSpendFlyingToAbove = 8,
  RandomActions =
  {
    { Type = NoAction, Weighting = 6 },
    { Type = InterpolateTarget, Weighting = 1, minParam = 2, maxParam = 4 },
  },
}
