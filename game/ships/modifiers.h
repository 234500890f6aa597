#pragma once
// Modifier effects: what a ship, subsystem or nebula type does to the ships around it in every
// step (scale one statistic, or grant or remove one ability), the owned list of a type's
// effects, the per-object cache of the ships each effect reaches, and the step's modifier
// phase.
//
// Main thread only, inside the world step. Effects are built only from parsed names (the
// definition functions refuse unknown ones), so an effect with influence or relation 0 is a
// broken invariant: applying it is fatal. A cache restored from a damaged image fails the load.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/savegame/saveobject.h"
#include "core/math/vector.h"
#include "game/ships/multipliers.h"
#include "game/world/sob/abilitytype.h"

class Selection;
class Sob;
class Universe;
struct WorldUpCalls;

/// Which ships an effect reaches; 0 is the result of an unknown name.
enum InfluenceType : int32_t {
  IT_None = 0,
  IT_ThisShipOnly = 1,
  IT_AllShipsWithinRadius = 2,
  IT_OwnShipsWithinRadius = 3,
  IT_EnemyShipsWithinRadius = 4,
  IT_AllShipsWithinRadiusExcludingThisShip = 5,
  IT_OwnShipsWithinRadiusExcludingThisShip = 6,
  IT_EnemyShipsWithinRadiusIncludingSleeping = 7,
};

/// How a multiplier's factor follows its source's activity level; 0 for an unknown name.
enum ActivityRelation : int32_t {
  AR_None = 0,
  AR_Constant = 1,  ///< "NONE": always multHigh
  AR_Linear = 2,    ///< "LINEAR": multLow + activity x (multHigh - multLow)
};

/// The value of the name, ASCII letters compared in capitals over the whole text; 0 for null or
/// any other text.
InfluenceType getInfluenceTypeFromString(const char* name);
ActivityRelation getActivityRelationFromString(const char* name);

class ModifierEffect {
 public:
  ModifierEffect(InfluenceType influence, float sphereRadius) : m_influence(influence), m_sphereRadius(sphereRadius) {}
  virtual ~ModifierEffect() = default;
  ModifierEffect(const ModifierEffect&) = delete;
  ModifierEffect& operator=(const ModifierEffect&) = delete;

  /// Applies the effect to the ships it reaches from position on behalf of ship (null for none:
  /// only ThisShipOnly then reaches a ship) owned by player index playerIndex. With a cache the
  /// targets are gathered again only when (frame + ship id serial) % "modifierTiming" is 0 and
  /// the cached ones are used otherwise; without one they are gathered every call. Only ships
  /// (SobType Ship implementing ModifierTarget) are given the effect, in gathering order.
  void apply(Sob* ship, int playerIndex, const vector3& position, float activity, Selection* cache) const;
  /// Does the effect's work on one target.
  virtual void applyEffectTo(ModifierTarget& target, float activity) const = 0;

  InfluenceType getInfluenceType() const { return m_influence; }
  float getSphereRadius() const { return m_sphereRadius; }

 private:
  void gather(Sob* ship, int playerIndex, const vector3& position, Selection& out) const;

  InfluenceType m_influence;
  float m_sphereRadius;
};

class ModifierMultiplier : public ModifierEffect {
 public:
  ModifierMultiplier(MultiplierType type, InfluenceType influence, ActivityRelation relation, float multHigh,
                     float multLow, float sphereRadius)
      : ModifierEffect(influence, sphereRadius), m_type(type), m_multHigh(multHigh), m_multLow(multLow), m_relation(relation) {}
  /// The factor at the activity level; fatal for a relation that is neither NONE nor LINEAR.
  float factor(float activity) const;
  /// addTemporaryMultiplier of the factor on the target's container.
  void applyEffectTo(ModifierTarget& target, float activity) const override;

  MultiplierType getMultiplierType() const { return m_type; }
  float getMultHigh() const { return m_multHigh; }
  float getMultLow() const { return m_multLow; }
  ActivityRelation getActivityRelation() const { return m_relation; }

 private:
  MultiplierType m_type;
  float m_multHigh;
  float m_multLow;
  ActivityRelation m_relation;
};

class ModifierAbility : public ModifierEffect {
 public:
  ModifierAbility(AbilityType ability, InfluenceType influence, float sphereRadius, bool enable)
      : ModifierEffect(influence, sphereRadius), m_ability(ability), m_enable(enable) {}
  /// Marks the ability granted (enable) or removed for the step.
  void applyEffectTo(ModifierTarget& target, float activity) const override;

  AbilityType getAbility() const { return m_ability; }
  bool getEnable() const { return m_enable; }

 private:
  AbilityType m_ability;
  bool m_enable;
};

class ModifierTargetCache;

/// A type's effects in order, owned.
class ModifierApplier {
 public:
  /// Appends the effect and takes it over; null is ignored.
  void addEffect(std::unique_ptr<ModifierEffect> effect);
  /// Applies each effect in order; effect j uses the cache's selection j when a cache is given
  /// and holds one (a cache made before a reload added effects has fewer), else none.
  void applyModifierEffects(Sob* ship, int playerIndex, const vector3& position, float activity,
                            ModifierTargetCache* cache) const;
  size_t size() const { return m_effects.size(); }
  bool empty() const { return m_effects.empty(); }
  const ModifierEffect& operator[](size_t i) const { return *m_effects[i]; }
  /// Drops every effect (a definition that runs again).
  void clear() { m_effects.clear(); }

 private:
  std::vector<std::unique_ptr<ModifierEffect>> m_effects;
};

/// Per ship, subsystem or nebula: the ships each effect of its type's applier reached at its
/// last refresh, one selection per effect in the applier's order. Saved in every kind of save.
class ModifierTargetCache : public Saveable {
 public:
  /// count empty selections (0 for an object being restored: the load fills the list).
  explicit ModifierTargetCache(size_t count = 0);
  ~ModifierTargetCache() override;
  ModifierTargetCache(const ModifierTargetCache&) = delete;
  ModifierTargetCache& operator=(const ModifierTargetCache&) = delete;

  size_t size() const { return m_cache.size(); }
  /// Selection i, or null when i is not below size().
  Selection* at(size_t i) const { return i < m_cache.size() ? m_cache[i].get() : nullptr; }

  /// The chunk "ModifierTargetCache", field "m_cache": the count, then per selection the token
  /// "ModifierCache" and the selection.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "ModifierTargetCache"; }
  bool isDeterministic() override { return true; }

 private:
  static bool saveCache(void* field, SaveGameData* data, SaveType type);
  static bool loadCache(void* field, SaveGameData* data);

  std::vector<std::unique_ptr<Selection>> m_cache;
  static const SaveData kSaveRows[1];
};

/// The step's modifier phase (the world's stage StageMultipliersAndAbilities): every temporary
/// factor back to 1; every awake ship clears its ability marks; then every awake ship and every
/// awake subsystem (ModifierSource) applies its type's effects, in list order; last the
/// nebulae's part (ShipsUpCalls.applyNebulaModifiers).
void updateMultipliersAndAbilities(Universe& universe);

/// The stat-multiplier type of an upper-cased statistic name, as the tuning's "MultiplierCap"
/// keys name them.
int modifierMultiplierType(const char* upperName);
/// The step's modifier phase as the world's stage, and the statistic names as the tuning's
/// lookup of the "MultiplierCap" keys.
void modifiersFillUpCalls(WorldUpCalls& world);
