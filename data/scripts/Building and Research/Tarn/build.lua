-- What Tarn carriers build, in the order their build queues offer it. Nothing here needs
-- research or subsystems.
build =
{
  {
    Type = 0,
    ThingToBuild = "Tarn_Collector",
    DisplayPriority = 1,
    DisplayedName = "$2202",
    Description = "$2203",
    RequiredResearch = "",
    RequiredShipSubSystems = "",
    RequiredFleetSubSystems = "",
  },
  {
    Type = 0,
    ThingToBuild = "Tarn_Fighter",
    DisplayPriority = 2,
    DisplayedName = "$2204",
    Description = "$2205",
    RequiredResearch = "",
    RequiredShipSubSystems = "",
    RequiredFleetSubSystems = "",
  },
  {
    Type = 0,
    ThingToBuild = "Tarn_Frigate",
    DisplayPriority = 3,
    DisplayedName = "$2206",
    Description = "$2207",
    RequiredResearch = "",
    RequiredShipSubSystems = "",
    RequiredFleetSubSystems = "",
  },
}
