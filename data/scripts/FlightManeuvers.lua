-- Flight manoeuvres. Each entry is a named list of flight points that a ship flies in the
-- frame it had when the manoeuvre began: x to its right, y up, z ahead. A point gives the
-- heading (forward) and up vector to take, how long to hold it (timeDelay, seconds), the wished
-- speeds as fractions of the ship's top speeds, turn rates in degrees per second of the ship's
-- top turn rate (a point with all three at 0 turns to its heading and up instead), whether to
-- move on without reaching the heading (ignoreOrientation, 1 or 0) and factors on the engines'
-- and the turn thrusters' acceleration. The entries are keyed 0, 1, 2, ...; ship types and
-- attack styles name them. The points are flown in the order the table walk meets them, which
-- is the written order for lists of 3, 5, 6 or 7 points (not for 2 or 4: keep to the others).

-- A point that turns to a heading and up vector.
function Face(forward, up, time, speed, accel, turnAccel)
  return {
    forward = forward, up = up, timeDelay = time,
    wishForwardBackwardSpeed = speed, wishLeftRightSpeed = 0, wishUpDownSpeed = 0,
    wishRotationXSpeed = 0, wishRotationYSpeed = 0, wishRotationZSpeed = 0,
    ignoreOrientation = 0, accelerationMultiplier = accel, rotationAccelerationMultiplier = turnAccel,
  }
end

-- A point that turns at fixed rates (degrees per second) for a time, wherever that leads.
function Spin(pitch, yaw, roll, time, speed, turnAccel)
  return {
    forward = { 0, 0, 1 }, up = { 0, 1, 0 }, timeDelay = time,
    wishForwardBackwardSpeed = speed, wishLeftRightSpeed = 0, wishUpDownSpeed = 0,
    wishRotationXSpeed = pitch, wishRotationYSpeed = yaw, wishRotationZSpeed = roll,
    ignoreOrientation = 1, accelerationMultiplier = 1, rotationAccelerationMultiplier = turnAccel,
  }
end

flightManeuvers =
{
  -- Goal behind and above: pull up over the top, then roll upright heading back.
  [0] = { name = "ClimbingReversal", points = {
    Face({ 0, 0.7, 0.7 }, { 0, 0.7, -0.7 }, 0.2, 1, 1.5, 2),
    Face({ 0, 1, 0 }, { 0, 0, -1 }, 0.2, 1, 1.5, 2),
    Face({ 0, 0.7, -0.7 }, { 0, -0.7, -0.7 }, 0.2, 0.8, 1.5, 2),
    Face({ 0, 0, -1 }, { 0, -1, 0 }, 0.1, 0.8, 1, 2),
    Face({ 0, 0, -1 }, { 0, 1, 0 }, 0.1, 0.8, 1, 2),
  } },
  -- Goal behind and below: roll inverted, pull through the bottom and level out heading back.
  [1] = { name = "DivingReversal", points = {
    Face({ 0, 0, 1 }, { 0, -1, 0 }, 0.1, 0.6, 1, 2),
    Face({ 0, -0.7, 0.7 }, { 0, -0.7, -0.7 }, 0.2, 0.8, 1.5, 2),
    Face({ 0, -1, 0 }, { 0, 0, -1 }, 0.2, 1, 1.5, 2),
    Face({ 0, -0.7, -0.7 }, { 0, 0.7, -0.7 }, 0.2, 1, 1.5, 2),
    Face({ 0, 0, -1 }, { 0, 1, 0 }, 0.1, 1, 1, 2),
  } },
  -- Goal behind to the left: snap into a bank, carve round and level out.
  [2] = { name = "BreakLeft", points = {
    Spin(0, 0, 60, 0.3, 0.9, 2),
    Face({ -0.7, 0, 0.7 }, { -0.42, 0.8, -0.42 }, 0.2, 1, 1.2, 2),
    Face({ -1, 0, 0 }, { 0, 0.8, -0.6 }, 0.2, 1, 1.2, 2),
    Face({ -0.7, 0, -0.7 }, { 0.42, 0.8, -0.42 }, 0.1, 1, 1.2, 2),
    Face({ -0.7, 0, -0.7 }, { 0, 1, 0 }, 0.1, 1, 1, 1.5),
  } },
  -- The same to the right.
  [3] = { name = "BreakRight", points = {
    Spin(0, 0, -60, 0.3, 0.9, 2),
    Face({ 0.7, 0, 0.7 }, { 0.42, 0.8, -0.42 }, 0.2, 1, 1.2, 2),
    Face({ 1, 0, 0 }, { 0, 0.8, -0.6 }, 0.2, 1, 1.2, 2),
    Face({ 0.7, 0, -0.7 }, { -0.42, 0.8, -0.42 }, 0.1, 1, 1.2, 2),
    Face({ 0.7, 0, -0.7 }, { 0, 1, 0 }, 0.1, 1, 1, 1.5),
  } },
  -- Goal behind and high: a steep climb that tips over towards it.
  [4] = { name = "SnapClimb", points = {
    Face({ 0, 0.7, 0.7 }, { 0, 0.7, -0.7 }, 0.2, 1, 1.3, 2),
    Face({ 0, 1, 0 }, { 0, 0, -1 }, 0.3, 0.7, 1, 2),
    Face({ 0, 0.7, -0.7 }, { 0, 0.7, 0.7 }, 0.1, 0.8, 1, 1.5),
  } },
  -- Goal behind and low: a steep dive that tips over towards it.
  [5] = { name = "SnapDive", points = {
    Face({ 0, -0.7, 0.7 }, { 0, 0.7, 0.7 }, 0.2, 1, 1.3, 2),
    Face({ 0, -1, 0 }, { 0, 0, 1 }, 0.3, 0.7, 1, 2),
    Face({ 0, -0.7, -0.7 }, { 0, 0.7, -0.7 }, 0.1, 0.8, 1, 1.5),
  } },
  -- Shaking off a pursuer: a quick full roll, then straight on.
  [6] = { name = "EvasiveRoll", points = {
    Spin(0, 0, 180, 1, 0.8, 2),
    Face({ 0, 0, 1 }, { 0, 1, 0 }, 0.1, 0.8, 1, 2),
    Face({ 0, 0, 1 }, { 0, 1, 0 }, 0.1, 1, 1, 1),
  } },
}
