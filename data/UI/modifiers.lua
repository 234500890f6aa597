-- Colours of the spheres the command interface draws around a selected ship for each
-- modifier its type exerts: by ability, and by scaled statistic.

Abilities = {
  Move = { colour = {0.30, 0.80, 0.30, 0.25} },
  Attack = { colour = {0.90, 0.25, 0.20, 0.25} },
  Repair = { colour = {0.20, 0.90, 0.60, 0.25} },
  Cloak = { colour = {0.50, 0.50, 0.90, 0.25} },
  Harvest = { colour = {0.95, 0.80, 0.25, 0.25} },
  Builder = { colour = {0.80, 0.60, 0.30, 0.25} },
  Hyperspace = { colour = {0.60, 0.30, 0.90, 0.25} },
  SensorPing = { colour = {0.30, 0.70, 0.95, 0.25} },
  DefenseField = { colour = {0.30, 0.60, 1.00, 0.25} },
  HyperspaceInhibitor = { colour = {0.90, 0.30, 0.80, 0.25} },
}

Multipliers = {
  MAXHEALTH = { colour = {0.20, 0.90, 0.30, 0.25} },
  SPEED = { colour = {0.25, 0.75, 0.95, 0.25} },
  MAXSPEED = { colour = {0.35, 0.65, 0.95, 0.25} },
  BUILDSPEED = { colour = {0.90, 0.70, 0.20, 0.25} },
  HEALTHREGENERATIONRATE = { colour = {0.30, 0.95, 0.50, 0.25} },
  WEAPONACCURACY = { colour = {0.95, 0.55, 0.25, 0.25} },
  WEAPONDAMAGE = { colour = {0.95, 0.30, 0.25, 0.25} },
  VISUALRANGE = { colour = {0.70, 0.70, 0.95, 0.25} },
  PRIMARYSENSORSRANGE = { colour = {0.55, 0.80, 0.95, 0.25} },
  SECONDARYSENSORSRANGE = { colour = {0.45, 0.70, 0.90, 0.25} },
  RESOURCECOLLECTIONRATE = { colour = {0.95, 0.85, 0.35, 0.25} },
  RESOURCECAPACITY = { colour = {0.90, 0.80, 0.45, 0.25} },
}
