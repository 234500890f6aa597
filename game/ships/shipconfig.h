#pragma once
// What a ship type's definition script gives it beyond its fields: initial abilities, the
// per-command data, the ability managers' data, the build and hold data and the modifier
// effects. Filled by the definition functions (shipconfigfuncs.h) while the type loads, read
// by ships and commands afterwards. Main thread only.

#include <array>
#include <memory>

#include "game/ships/commandstaticinfo.h"
#include "game/ships/modifieruiinfo.h"
#include "game/ships/modifiers.h"
#include "game/world/sob/abilitytype.h"

struct ShipConfig {
  ShipConfig() {
    for (AbilityType a : {AB_Stop, AB_Scuttle, AB_Steering, AB_Targeting, AB_Sensors, AB_Lights})
      initialAbilities[a] = true;
  }

  /// The command's record, or null while the type has none.
  BaseCommandStaticInfo* getCommandStaticInfo(CommandType type) const {
    return (type >= 0 && type < NUMBER_CommandTypes) ? commandStaticInfo[type].get() : nullptr;
  }
  /// Attaches a new hold data and marks the hold active.
  void setShipHoldStatic(std::unique_ptr<ShipHoldStatic> hold) {
    shipHoldStatic = std::move(hold);
    shipHoldActive = true;
  }

  /// Copied into each new ship's active abilities.
  std::array<bool, NUMBER_AbilityTypes> initialAbilities{};
  /// One slot per CommandType.
  std::array<std::unique_ptr<BaseCommandStaticInfo>, NUMBER_CommandTypes> commandStaticInfo;

  // The ability managers' data, each null while the type has none.
  std::unique_ptr<CaptureStatic> captureStatic;
  std::unique_ptr<RepairManagerStatic> repairManagerStatic;
  std::unique_ptr<SalvageManagerStatic> salvageManagerStatic;
  std::unique_ptr<SensorPingStatic> sensorPingStatic;
  std::unique_ptr<CloakStatic> cloakStatic;
  std::unique_ptr<DefenseFieldManagerStatic> defenseFieldManagerStatic;
  std::unique_ptr<DefenseFieldShieldStatic> defenseFieldShieldStatic;
  std::unique_ptr<HyperspaceInhibitorStatic> hyperspaceInhibitorStatic;

  /// Null: the type's ships get no build queue.
  std::unique_ptr<BuildQueueStatic> buildQueueStatic;
  /// Null: no hold; shipHoldActive tells whether ships create theirs.
  std::unique_ptr<ShipHoldStatic> shipHoldStatic;
  bool shipHoldActive = false;

  /// The effects the type's ships exert each step, and their interface spheres.
  ModifierApplier modifierApplier;
  ModifierUIInfo modifierUIInfo;
};

/// Implemented by the ship type's static data so that the definition functions find the
/// config of the type being loaded (dynamic_cast from its SobStatic).
class ShipConfigHolder {
 public:
  virtual ShipConfig& getShipConfig() = 0;

 protected:
  ~ShipConfigHolder() = default;
};
