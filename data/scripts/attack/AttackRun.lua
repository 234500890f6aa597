-- Attack run: line up on the target's upper side, run in firing, break away to a randomised
-- side at close range, run out and turn in for the next pass.
-- Distances are world units.
AttackStyleName = AttackRun

Data =
{
  howToBreakFormation = BreakImmediately,
  coordSysToUse = Target,
  -- the approach offset, the range that ends a break and the base of its duration
  maxBreakDistance = 1300,
  distanceFromTargetToBreak = 350,
  safeDistanceFromTargetToDoActions = 900,
  horizontalMin = 0.25,
  horizontalMax = 0.7,
  horizontalFlip = 1,
  verticalMin = 0.15,
  verticalMax = 0.5,
  verticalFlip = 1,
}
