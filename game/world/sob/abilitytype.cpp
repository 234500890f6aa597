/*
 * Translates between ability numbers and their text through two tables indexed by the AbilityType
 * value, one of script names and one of enumerator names. Script text goes in through a
 * case-insensitive search that gives AB_None when nothing matches, while a number goes out by a
 * bounds-checked index. Both tables must follow the enum's order, since position alone ties a name
 * to its value.
 */
#include "game/world/sob/abilitytype.h"

#include "base/tkstring.h"

namespace {

// Index = AbilityType; entry 0 has no script text.
const char* const kNames[NUMBER_AbilityTypes] = {
    nullptr,      "Move",        "Attack",     "Guard",
    "Repair",     "Cloak",       "Harvest",    "Mine",
    "Capture",    "Dock",        "AcceptDocking", "Builder",
    "Stop",       "Hyperspace",  "Parade",     "FormHyperspaceGate",
    "HyperspaceViaGate", "SensorPing", "SpecialAttack", "Retire",
    "DefenseField", "DefenseFieldShield", "HyperspaceInhibitor", "Salvage",
    "Scuttle",    "UseSpecialWeaponsInNormalAttack", "Steering", "Targeting",
    "Sensors",    "Lights",
};

const char* const kEnumerators[NUMBER_AbilityTypes] = {
    "AB_None",         "AB_Move",        "AB_Attack",      "AB_Guard",
    "AB_Repair",       "AB_Cloak",       "AB_Harvest",     "AB_Mine",
    "AB_Capture",      "AB_Dock",        "AB_AcceptDocking", "AB_Builder",
    "AB_Stop",         "AB_Hyperspace",  "AB_Parade",      "AB_FormHyperspaceGate",
    "AB_HyperspaceViaGate", "AB_SensorPing", "AB_SpecialAttack", "AB_Retire",
    "AB_DefenseField", "AB_DefenseFieldShield", "AB_HyperspaceInhibitor", "AB_Salvage",
    "AB_Scuttle",      "AB_UseSpecialWeaponsInNormalAttack", "AB_Steering", "AB_Targeting",
    "AB_Sensors",      "AB_Lights",
};

}  // namespace

AbilityType getAbilityTypeFromString(const char* name) {
  if (name == nullptr) return AB_None;
  // Starts at 1 because entry 0 is null and has no text to compare. "guard" matches kNames[3] and
  // gives AB_Guard.
  for (int32_t i = 1; i < NUMBER_AbilityTypes; ++i) {
    if (lstrcmpi(name, kNames[i]) == 0) return static_cast<AbilityType>(i);
  }
  return AB_None;
}

const char* abilityTypeEnumeratorName(int32_t ability) {
  // The argument is a plain integer, so both ends are checked: 29 gives "AB_Lights", 30 gives
  // null.
  if (ability < 0 || ability >= NUMBER_AbilityTypes) return nullptr;
  return kEnumerators[ability];
}
