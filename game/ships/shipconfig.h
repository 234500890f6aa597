#pragma once
// What a ship type's definition script gives it beyond its fields: initial abilities, the
// per-command data, the ability managers' data, modifier effects and sound patches.

#include <array>

#include "game/world/sob/abilitytype.h"

/// Filled by the definition functions while a ship type loads; read by ships and commands.
struct ShipConfig {
  ShipConfig() {
    for (AbilityType a : {AB_Stop, AB_Scuttle, AB_Steering, AB_Targeting, AB_Sensors, AB_Lights})
      initialAbilities[a] = true;
  }
  /// Copied into each new ship's active abilities.
  std::array<bool, NUMBER_AbilityTypes> initialAbilities{};
};
