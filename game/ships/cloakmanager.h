#pragma once
// CloakManager: the cloak of a ship whose type has cloak data (ShipConfig::cloakStatic), a
// companion of its ship (ShipCompanionKind::CloakManager). It switches the cloak on and off on
// order, spends its usage budget per world step while on and regains it while off, switches
// off when the budget runs out or the ship may not cloak, and lays the cloak on the ship (or
// every own and allied awake ship and subsystem within its radius) in each fog-of-war pass.
//
// The on/off state is the ship's animation state 15 (AbilityBudget). Status changes are
// published as GameEvent_CloakingStatusChange: 0 on, 1 off, 2 off because the budget ran out,
// 3 the budget is down to its last fifth. Saved as the object "CloakManager" (the ship's id and
// the usage). Main thread only, inside the world step.

#include "game/ships/ship.h"
#include "game/world/sob/sobid.h"

struct CloakStatic;

class CloakManager : public ShipCompanion {
 public:
  explicit CloakManager(Ship& ship);
  /// For a load: restore fills it.
  explicit CloakManager(SaveGameData* data) : ShipCompanion(data) {}
  /// Switches a cloak that is still on off (its event and effect).
  ~CloakManager() override;

  /// The manager of a new ship whose type has cloak data; null for other types.
  static ShipCompanion* makeFor(Ship& ship);
  /// The ship's manager, or null.
  static CloakManager* of(const Ship* ship);
  static bool install();

  bool cloakingActive() const;
  bool canActivateCloaking() const;
  bool canShutDownCloaking() const { return cloakingActive(); }
  void activateCloaking();
  void shutDownCloaking();
  /// The used share of the budget; 0 without the ship or its data, or for a budget of 0.
  float getCloakingUsage() const;
  float getUsage() const { return m_usage; }

  void update(float dt) override;
  bool isActive() const override { return cloakingActive(); }
  /// The fog of war's pass, after the owner's ships had their cloaking cleared.
  void applyCloakEffect();

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "CloakManager"; }

 private:
  Ship* ship() const;
  const CloakStatic* staticData() const;
  void switchOff();

  SobID m_owner;
  float m_usage = 0.0f;

  static const SaveData kSaveRows[2];
};
