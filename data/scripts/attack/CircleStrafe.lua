-- Circle strafe: close to weapon range, then circle the target firing all the way round.
AttackStyleName = CircleStrafe

Data =
{
  howToBreakFormation = StraightAndScatter,
  -- the circle stays inside this fraction of the lead ship's longest weapon range
  inRangeMultiplier = 0.8,
  -- radius: this times the lead ship's bounding radius, plus the target's
  optimumRangeMultiplier = 12,
  -- the circle sits up to this fraction of its radius above or below the target
  rangeMultiplierForHeight = 0.15,
}
