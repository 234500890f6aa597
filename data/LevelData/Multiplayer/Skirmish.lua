-- The skirmish rule set: the set-up choices players make before a game. Each "choices" list
-- holds pairs of the displayed text and the value the game reads.
GameRulesName = "$2300"
Description = "$2301"

GameSetupOptions =
{
  {
    name = "unitcaps", locName = "$2310", tooltip = "$2311", default = 1,
    choices = { "$2312", "Small", "$2313", "Normal", "$2314", "Large" },
  },
  {
    name = "resources", locName = "$2320", tooltip = "$2321", default = 1,
    choices = { "$2322", "0.5", "$2323", "1.0", "$2324", "2.0" },
  },
  {
    name = "resstart", locName = "$2330", tooltip = "$2331", default = 1,
    choices = { "$2332", "1000", "$2333", "3000", "$2334", "10000" },
  },
  {
    name = "lockteams", locName = "$2340", tooltip = "$2341", default = 0,
    choices = { "$2342", "no", "$2343", "yes" },
  },
  {
    name = "startlocation", locName = "$2350", tooltip = "$2351", default = 0,
    choices = { "$2352", "random", "$2353", "fixed" },
  },
}

Directories =
{
  Levels = "data:LevelData\\Multiplayer\\Skirmish\\",
}
