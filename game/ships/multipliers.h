#pragma once
// The ship statistics that modifiers and research scale, and each ship's factors for them.

#include <array>
#include <cstdint>

#include "game/world/sob/abilitytype.h"

/// A scaled ship statistic; 0 is the result of an unknown name.
enum MultiplierType : int32_t {
  MT_None = 0,
  MT_MaxHealth = 1,
  MT_Speed = 2,
  MT_BuildSpeed = 3,
  MT_ShipHoldRepairSpeed = 4,
  MT_HealthRegenerationRate = 5,
  MT_WeaponAccuracy = 6,
  MT_WeaponDamage = 7,
  MT_ShieldRegenerationRate = 8,
  MT_MaxShield = 9,
  MT_HyperspaceRecoveryTime = 10,
  MT_HyperspaceTime = 11,
  MT_HyperspaceCost = 12,
  MT_HyperspaceAbortDamage = 13,
  MT_Capture = 14,
  MT_SensorDistortion = 15,
  MT_CloakingTime = 16,
  MT_CloakingStrength = 17,
  MT_CloakDetection = 18,
  MT_MaxSpeed = 19,
  MT_VisualRange = 20,
  MT_PrimarySensorsRange = 21,
  MT_SecondarySensorsRange = 22,
  MT_DustCloudSensitivity = 23,
  MT_NebulaSensitivity = 24,
  MT_ResourceCollectionRate = 25,
  MT_ResourceDropOffRate = 26,
  MT_ResourceCapacity = 27,
  MT_DefenseFieldTime = 28,
};

/// Tables indexed by statistic have this many entries (slot 0 included).
inline constexpr int32_t NUMBER_MultiplierTypes = 29;

/// A ship's factors: per statistic a base factor (research) and a temporary one (rebuilt
/// every step by the modifier phase). A statistic's effective value is its static value
/// times both.
class MultiplierContainer {
 public:
  MultiplierContainer();
  ~MultiplierContainer();
  MultiplierContainer(const MultiplierContainer&) = delete;
  MultiplierContainer& operator=(const MultiplierContainer&) = delete;

  float getBaseMultiplier(MultiplierType type) const { return m_multipliers[slot(type)].base; }
  float getTemporaryMultiplier(MultiplierType type) const { return m_multipliers[slot(type)].temporary; }
  /// Base times temporary: what a statistic's static value is scaled by.
  float getMultiplier(MultiplierType type) const {
    const Pair& p = m_multipliers[slot(type)];
    return p.base * p.temporary;
  }
  void setBaseMultiplier(MultiplierType type, float value) { m_multipliers[slot(type)].base = value; }

  /// Multiplies the temporary factor and caps it from above by the statistic's tuning cap.
  void addTemporaryMultiplier(MultiplierType type, float factor);
  /// Sets every temporary factor of every live container to 1.
  static void cleanAllTemporaryMultipliers();

 private:
  struct Pair {
    float base = 1.0f;
    float temporary = 1.0f;
  };
  static int32_t slot(MultiplierType type) {
    return (type >= 0 && type < NUMBER_MultiplierTypes) ? static_cast<int32_t>(type) : 0;
  }
  std::array<Pair, NUMBER_MultiplierTypes> m_multipliers{};
};

/// What a modifier effect acts on: a ship's factors and its per-step ability marks. Ships
/// implement it; effects reach it from a gathered `Sob*` with dynamic_cast.
class ModifierTarget {
 public:
  virtual MultiplierContainer& getMultipliers() = 0;
  /// Marks the ability granted (enable) or removed (!enable) for the current step.
  virtual void setTemporaryAbility(AbilityType ability, bool enable) = 0;

 protected:
  ~ModifierTarget() = default;
};
