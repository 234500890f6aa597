-- The special attacks that ship scripts name in their "SpecialAttack" ability: each entry is
-- { name, display name or text id }, in the order the interface lists them.
Attacks =
{
  { "Strafe", "Strafing Run" },
  { "Barrage", "Barrage" },
  { "Ram", "Ramming Charge" },
}
