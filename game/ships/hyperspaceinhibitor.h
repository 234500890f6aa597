#pragma once
// The ship side of the hyperspace inhibitor ability: a ship whose type carries the ability
// enters its own id in the hyperspace manager's inhibitors when it is made (through the
// world's registration, so this layer never sees the manager) and keeps this companion, which
// marks it as able to inhibit. The manager does the rest: it tests every jump against the
// inhibitors and drops the id once the ship is gone. Main thread only; deterministic.

#include "game/ships/ship.h"
#include "game/world/sob/sobid.h"

class HyperspaceInhibitorManager : public ShipCompanion {
 public:
  explicit HyperspaceInhibitorManager(const SobID& owner) : m_owner(owner) {}
  /// For a load: restore fills it.
  explicit HyperspaceInhibitorManager(SaveGameData* data) : ShipCompanion(data) {}

  /// For a new ship whose type has the inhibitor static: registers the ship as an inhibitor,
  /// then makes the companion; null for other types.
  static ShipCompanion* makeFor(Ship& ship);
  /// Installs the load's factory.
  static bool install();

  /// The modifier phase: the ability lays no multipliers.
  void applyMultipliers(Ship&) override { applyHyperspaceModifiers(); }
  void applyHyperspaceModifiers() {}
  const SobID& getOwner() const { return m_owner; }

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "HyperspaceInhibitorManager"; }
  bool isDeterministic() override { return true; }

 private:
  static const SaveData kSaveRows[1];

  SobID m_owner;
};
