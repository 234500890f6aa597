/*
 * Holds the tables and the test that turn a kind of space object into its data folder, its report
 * name and whether it carries a model.
 */
#include "game/world/sob/sobtype.h"

// Entries must follow the enum's order; SobStatic::LoadModel indexes this without a range check.
const char* const SobTypePath[NUMBER_SobTypes] = {
    "Ship",      "Scripts\\WeaponFire", "Volume",   "Resource\\Asteroid", "Resource\\Salvage",
    "DustCloud", "Formation",           "Missile",  "Weapon",             "SubSystem",
    "Nebula",    "DefenseField",        "Waypoint", "Pebble",             "Cloud",
};

const char* SobTypeName(SobType type) {
  const auto index = static_cast<int32_t>(type);
  static const char* const names[NUMBER_SobTypes] = {
      "Ship",      "WeaponFire", "Volume",  "Asteroid",  "Salvage",
      "DustCloud", "Formation",  "Missile", "Weapon",    "SubSystem",
      "Nebula",    "DefenseField", "Waypoint", "Pebble", "Cloud",
  };
  // The check makes a damaged type value printable.
  return index >= 0 && index < NUMBER_SobTypes ? names[index] : "?";
}

// A new kind counts as carrying no mesh until it is listed here.
bool SobTypeCarriesMesh(SobType type) {
  switch (type) {
    case SobType::Ship:
    case SobType::Asteroid:
    case SobType::Salvage:
    case SobType::DustCloud:
    case SobType::Missile:
    case SobType::SubSystem:
    case SobType::Nebula:
    case SobType::Pebble:
    case SobType::Cloud:
      return true;
    default:
      return false;
  }
}
