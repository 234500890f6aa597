-- The ten family lists. A type names its families by these names; the game keeps their
-- positions in each list, so an entry's place matters.

-- An attack family whose numParam is 0 (the default) cannot be attacked.
attackFamily =
{
  { name = "Fighter", numParam = 1, stringParam = "$2100" },
  { name = "Frigate", numParam = 1, stringParam = "$2101" },
  { name = "Capital", numParam = 1, stringParam = "$2102" },
  { name = "Utility", numParam = 1, stringParam = "$2103" },
  { name = "Resource", numParam = 1, stringParam = "$2104" },
  { name = "Unattackable" },
}

-- "SmallRock" gets a priority box when ships avoid each other, and ships launching do not
-- avoid it.
-- An avoidance family's numParam is its priority: a formation plans its path round objects
-- whose priority is at least that of its type's "MinimalFamilyToFindPathAround"; ships below
-- the rocks' priority go round single asteroids, the others round whole fields.
avoidanceFamily =
{
  { name = "SmallRock", numParam = 2 },
  { name = "Small", numParam = 1 },
  { name = "Medium", numParam = 3 },
  { name = "Big", numParam = 4 },
  { name = "Huge", numParam = 5 },
}

-- Ships of "Small" keep no collision meshes; "Unmoveable" objects are never pushed.
-- A collision family's numParam is its class: two ships that touch compare classes, and the
-- bigger pushes the smaller out of its hull; "Small" and "Unmoveable" have the class of their
-- place in this list (0 and 3), and every ship type needs one of these families.
collisionFamily =
{
  { name = "Small", numParam = 0 },
  { name = "Medium", numParam = 1 },
  { name = "Big", numParam = 2 },
  { name = "Unmoveable", numParam = 3 },
}

buildFamily =
{
  { name = "Fighter_Tarn" },
  { name = "Frigate_Tarn" },
  { name = "Utility_Tarn" },
  { name = "Fighter_Velic" },
  { name = "Frigate_Velic" },
  { name = "Utility_Velic" },
}

dockFamily =
{
  { name = "Fighter" },
  { name = "Frigate" },
  { name = "Collector" },
  { name = "Carrier" },
  { name = "CantDock" },
}

displayFamily =
{
  { name = "Fighter", stringParam = "$2110" },
  { name = "Frigate", stringParam = "$2111" },
  { name = "Utility", stringParam = "$2112" },
  { name = "Capital", stringParam = "$2113" },
}

autoFormationFamily =
{
  { name = "Fighter", numParam = 1 },
  { name = "Frigate", numParam = 2 },
  { name = "Capital", numParam = 3 },
  { name = "Utility", numParam = 0 },
}

armourFamily =
{
  { name = "Unarmoured" },
  { name = "LightArmour" },
  { name = "MediumArmour" },
  { name = "HeavyArmour" },
  { name = "Rock" },
}

unitcapsFamily =
{
  { name = "Fighter" },
  { name = "Frigate" },
  { name = "Capital" },
  { name = "Utility" },
}

unitcapsShipType =
{
  { name = "Carrier" },
  { name = "Collector" },
}
