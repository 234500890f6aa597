#pragma once
// DefenseFieldManager: the defense field of a ship whose type has field data
// (ShipConfig::defenseFieldManagerStatic), a companion of its ship
// (ShipCompanionKind::DefenseFieldManager). It raises a DefenseField object on order (or at
// creation when the data says so), keeps it on the ship each step, spends its usage budget per
// world step while on and regains it while off, drops the field when the budget runs out, and
// shows the field's visual effect from the ship's drawing.
//
// The on/off state is the ship's animation state 15 (AbilityBudget). Status changes are
// published as GameEvent_DefenseFieldStatusChange: 0 on, 1 off, 2 off because the budget ran
// out, 3 the budget is down to its last fifth. Saved as the object "DefenseFieldManager" (the
// ship's id, the field's id, the usage); the visual effect is made again after a load.
// Main thread only.

#include <cstdint>

#include "game/ships/ship.h"
#include "game/ships/upcalls.h"
#include "game/world/sob/sobid.h"

class DefenseField;
struct DefenseFieldManagerStatic;

class DefenseFieldManager : public ShipCompanion {
 public:
  /// Raises the field at once when the type's data starts it active.
  explicit DefenseFieldManager(Ship& ship);
  explicit DefenseFieldManager(SaveGameData* data) : ShipCompanion(data) {}
  /// Kills the field object and ends a shown effect; publishes nothing.
  ~DefenseFieldManager() override;

  static ShipCompanion* makeFor(Ship& ship);
  static DefenseFieldManager* of(const Ship* ship);
  static bool install();

  bool fieldActive() const;
  bool canActivate() const;
  bool canShutDown() const;
  void activateField();
  void shutDownField();
  DefenseField* getField() const;
  /// The part of the budget left, 1 − usage ÷ maxUsage; 1 for a budget of 0.
  float getCurrentUsage() const;
  float getUsage() const { return m_usage; }

  void update(float dt) override;
  bool isActive() const override { return fieldActive(); }
  /// Once per drawn frame from the ship's drawing: shows, places or ends the visual effect.
  void displayField();

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "DefenseFieldManager"; }

 private:
  Ship* ship() const;
  const DefenseFieldManagerStatic* staticData() const;
  void killField();
  void switchOff();

  SobID m_owner;
  SobID m_field;
  float m_usage = 0.0f;
  EffectToken m_effect;  ///< the visual effect, empty for none (not saved)

  static const SaveData kSaveRows[3];
};
