-- Just shoot: hold position turned towards the target and fire. Flags are 1 or 0.
AttackStyleName = JustShoot

Data =
{
  howToBreakFormation = ClimbAndPeelOff,
  faceTargetHorizontal = 1,
  faceTargetVertical = 0,
}
