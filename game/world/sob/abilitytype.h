#pragma once
// The abilities a ship, subsystem or nebula can grant or take away, and their script names.

#include <cstdint>

/// A ship ability. The values are also the script constants of the same names.
enum AbilityType : int32_t {
  AB_None = 0,
  AB_Move = 1,
  AB_Attack = 2,
  AB_Guard = 3,
  AB_Repair = 4,
  AB_Cloak = 5,
  AB_Harvest = 6,
  AB_Mine = 7,
  AB_Capture = 8,
  AB_Dock = 9,
  AB_AcceptDocking = 10,
  AB_Builder = 11,
  AB_Stop = 12,
  AB_Hyperspace = 13,
  AB_Parade = 14,
  AB_FormHyperspaceGate = 15,
  AB_HyperspaceViaGate = 16,
  AB_SensorPing = 17,
  AB_SpecialAttack = 18,
  AB_Retire = 19,
  AB_DefenseField = 20,
  AB_DefenseFieldShield = 21,
  AB_HyperspaceInhibitor = 22,
  AB_Salvage = 23,
  AB_Scuttle = 24,
  AB_UseSpecialWeaponsInNormalAttack = 25,
  AB_Steering = 26,
  AB_Targeting = 27,
  AB_Sensors = 28,
  AB_Lights = 29,
};

/// Tables indexed by ability have this many entries (AB_None included).
inline constexpr int32_t NUMBER_AbilityTypes = 30;

/// The ability whose name equals `name` ignoring case; AB_None for null or any other text.
AbilityType getAbilityTypeFromString(const char* name);

/// The enumerator's name ("AB_Move", ...), or null outside the table; for script constants.
const char* abilityTypeEnumeratorName(int32_t ability);
