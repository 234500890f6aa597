#pragma once
// Salvage: a resource worth a fixed number of RUs that a collector latches onto itself and
// hauls home; the whole value goes to the collector's player once the collector has docked,
// and the salvage dies. Main thread only, inside the world step.

#include "game/ships/resource.h"

class Salvage : public Resource {
 public:
  /// New salvage of a loaded type.
  Salvage(const char* name, bool canBeToppedUp) : Resource(SobType::Salvage, name, canBeToppedUp) {}
  /// Salvage being loaded.
  explicit Salvage(SaveGameData* data) : Resource(SobType::Salvage, data) {}

  /// Latches this salvage onto the ship at the ship type's salvage place; false when it is
  /// hauled already or the ship's resource command refuses it.
  bool latchShip(Ship* ship) override;
  bool isLatchingResource() const override { return true; }
  bool isHaulingResource() const override { return true; }

  /// Slows the hauler's formation and pays out on docking, then the resource's update.
  int update(float dt) override;

  /// The empty chunk "Salvage", then the resource's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "Salvage"; }
};
