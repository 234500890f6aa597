-- Move to target and shoot: close to weapon range, keep station there and fire; climb to the
-- target's height or above it, or shift for a clear line of fire, as the values below ask.
-- Distances are world units, times seconds, angles degrees; flags are 1 or 0.
AttackStyleName = MoveToTargetAndShoot

Data =
{
  howToBreakFormation = ClimbAndPeelOff,
  moveAttackMaxDistanceMultiplier = 1.2,
  -- in range within this fraction of the lead ship's longest active weapon range
  inRangeMultiplier = 0.9,
  happilySameHeight = 250,
  tooLongOutOfRange = 1.0,
  tryToGetAboveTarget = 0,
  angleFromUp = 70,
  flyToTargetBecauseItsFarOutOfRangeDelay = 0,
  flyToSameHeightAsTargetDelay = 0,
  flyToAboveTheTargetDelay = 0,
  maxTimeToSpendFlyingToAbove = 10,
  maxTimeToSpendTryingToMatchHeight = 10,
}
