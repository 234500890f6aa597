-- Kamikaze: fly into the target at full speed without firing.
AttackStyleName = Kamikaze

Data =
{
  howToBreakFormation = BreakImmediately,
}
