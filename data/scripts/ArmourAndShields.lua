-- How much of a shot's damage shields take, by the shield penetration a weapon names; below
-- 0 the shots pass shields by.
WeoponStatic =
{
  None = 0,
  Normal = 1,
  Enhanced = 2,
  Bypass = -1,
}
