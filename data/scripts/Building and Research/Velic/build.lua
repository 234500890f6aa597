-- What Velic carriers build, in the order their build queues offer it. Nothing here needs
-- research or subsystems.
build =
{
  {
    Type = 0,
    ThingToBuild = "Velic_Collector",
    DisplayPriority = 1,
    DisplayedName = "$2212",
    Description = "$2213",
    RequiredResearch = "",
    RequiredShipSubSystems = "",
    RequiredFleetSubSystems = "",
  },
  {
    Type = 0,
    ThingToBuild = "Velic_Fighter",
    DisplayPriority = 2,
    DisplayedName = "$2214",
    Description = "$2215",
    RequiredResearch = "",
    RequiredShipSubSystems = "",
    RequiredFleetSubSystems = "",
  },
  {
    Type = 0,
    ThingToBuild = "Velic_Frigate",
    DisplayPriority = 3,
    DisplayedName = "$2216",
    Description = "$2217",
    RequiredResearch = "",
    RequiredShipSubSystems = "",
    RequiredFleetSubSystems = "",
  },
}
