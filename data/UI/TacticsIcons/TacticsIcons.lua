-- The tactics icons of the interface, by tactics: each a texture graphic with one level of
-- detail, its picture a path of the tree below "data:". Only tables belong in this list: the
-- reader stops at the first entry that is none.
icons =
{
  Aggressive = { LODs = { 0, "UI/TacticsIcons/aggressive.tga" } },
  Defensive = { LODs = { 0, "UI/TacticsIcons/defensive.tga" } },
  Passive = { LODs = { 0, "UI/TacticsIcons/passive.tga" } },
}
