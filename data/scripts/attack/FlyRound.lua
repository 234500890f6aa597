-- Fly round: fly from point to point of a circle about the target, firing, with a new tilt,
-- radius and step each time, cutting across the circle now and then.
-- Distances are world units, angles degrees.
AttackStyleName = FlyRound

Data =
{
  howToBreakFormation = BreakImmediately,
  axisRotation = 6,
  circleSegmentAngle = 35,
  maxAxisRotation = 25,
  distanceFromTarget = 220,
  percentChanceOfCutting = 20,
  distanceVariation = 0.4,
  angleVariation = 0.25,
  minSegmentsToCut = 2,
  maxSegmentsToCut = 3,
  circleHeight = 40,
  BeingAttackedActions =
  {
    { Type = NoAction, Weighting = 3 },
    { Type = PickNewTarget, Weighting = 1 },
  },
}
