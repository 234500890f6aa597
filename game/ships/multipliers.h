#pragma once
// The ship statistics that modifiers and research scale, each ship's factors for them, and the
// two faces a ship shows the modifier phase: a target that effects scale and mark, and a
// source that applies its type's effects.
//
// Main thread only. Containers enter one global list, in construction order, that the phase's
// reset walks; nothing here fails but a restore from a damaged image (the load fails).

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/savegame/saveobject.h"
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

/// The statistic named by name ("MAXSPEED"; ASCII letters compared in capitals over the whole
/// text); MT_None for null or any other text.
MultiplierType getMultiplierTypeFromString(const char* name);
/// The statistic's script name ("MAXSPEED"), or null for MT_None and values outside the table.
const char* multiplierTypeName(int32_t type);

/// A ship's factors: per statistic a base factor (research) and a temporary one (rebuilt
/// every step by the modifier phase). A statistic's effective value is its static value
/// times both. Saved in every kind of save game.
class MultiplierContainer : public Saveable {
 public:
  /// Every factor 1.
  MultiplierContainer();
  ~MultiplierContainer() override;
  MultiplierContainer(const MultiplierContainer&) = delete;
  MultiplierContainer& operator=(const MultiplierContainer&) = delete;

  // Out-of-range types read and write slot 0.
  float getBaseMultiplier(MultiplierType type) const { return m_multipliers[slot(type)].base; }
  float getTemporaryMultiplier(MultiplierType type) const { return m_multipliers[slot(type)].temporary; }
  /// Base times temporary: what a statistic's static value is scaled by.
  float getMultiplier(MultiplierType type) const {
    // Most ships carry no factor at all: their answer (1 times 1) needs no read of the table,
    // whose lines lie apart from what the step reads of the ship.
    if (m_allOne) return 1.0f;
    const Pair& p = m_multipliers[slot(type)];
    return p.base * p.temporary;
  }
  void setBaseMultiplier(MultiplierType type, float value) {
    m_multipliers[slot(type)].base = value;
    if (value != 1.0f) m_allOne = false;
  }

  /// Multiplies the temporary factor and caps the product from above by the statistic's cap of
  /// the tuning table "MultiplierCap" (no cap while no tuning is loaded); a factor below 1 is
  /// never raised by the cap.
  void addTemporaryMultiplier(MultiplierType type, float factor);
  /// Sets every temporary factor of every live container to 1; base factors stay.
  static void cleanAllTemporaryMultipliers();

  /// The chunk "MultiplierContainer", field "m_multipliers": 29 pairs {base, temporary}.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "MultiplierContainer"; }
  bool isDeterministic() override { return true; }

 private:
  struct Pair {
    float base = 1.0f;
    float temporary = 1.0f;
  };
  static int32_t slot(MultiplierType type) {
    return (type >= 0 && type < NUMBER_MultiplierTypes) ? static_cast<int32_t>(type) : 0;
  }
  static constexpr std::size_t kUnmarked = ~std::size_t{0};
  /// Lists the container for the next reset, as its temporary factors are about to change.
  void markTemporaries();

  // Every factor, base and temporary, is 1 (false may also mean "not known": a base set back
  // to 1 is noticed at the next reset of a marked container). First, beside the object's head.
  bool m_allOne = true;
  std::array<Pair, NUMBER_MultiplierTypes> m_multipliers{};
  // The container's place in the list of containers the next reset visits; kUnmarked while its
  // temporary factors are all 1.
  std::size_t m_markedSlot = kUnmarked;

  static const SaveData kSaveRows[1];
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

/// What the modifier phase asks of each awake ship and subsystem (reached from the world's
/// lists with dynamic_cast): ships clear their marks first, then every source applies its
/// type's effects (ModifierApplier::applyModifierEffects with its own cache).
class ModifierSource {
 public:
  /// Clears the per-step ability grants and removals (ships; subsystems have none).
  virtual void removeTemporaryAbilities() {}
  virtual void applyMultipliersAndAbilities() = 0;

 protected:
  ~ModifierSource() = default;
};
