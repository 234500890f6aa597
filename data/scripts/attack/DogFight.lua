-- Dog fight: chase the target's aim point at speed, firing, with a new chase after each action.
AttackStyleName = DogFight

Data =
{
  howToBreakFormation = BreakImmediately,
  -- the chase never drops below this fraction of the lead ship's top speed in formation
  minSpeedFraction = 0.75,
  RandomActions =
  {
    { Type = NoAction, Weighting = 4 },
    { Type = PickNewTarget, Weighting = 1 },
  },
}
