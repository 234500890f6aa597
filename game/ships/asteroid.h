#pragma once
// Asteroid: a resource mined in place. Each step every latched collector takes RUs at its
// collection rate until it is full or the asteroid is empty, and is then released. Main thread
// only, inside the world step.

#include "game/ships/resource.h"

class Asteroid : public Resource {
 public:
  /// A new asteroid of a loaded type.
  Asteroid(const char* name, bool canBeToppedUp) : Resource(SobType::Asteroid, name, canBeToppedUp) {}
  /// An asteroid being loaded.
  explicit Asteroid(SaveGameData* data) : Resource(SobType::Asteroid, data) {}

  /// Latches the ship at its point: raised by the ship's bounding radius along the point's up
  /// axis, turned by the ship type's latch orientation. Always true.
  bool latchShip(Ship* ship) override;
  bool isLatchingResource() const override { return true; }
  bool isHaulingResource() const override { return false; }

  /// The harvest of the step, then the resource's update.
  int update(float dt) override;

  /// The empty chunk "Asteroid", then the resource's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "Asteroid"; }
};
