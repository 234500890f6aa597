#pragma once
// The animation states the commands read and switch on their ships: a ship without animation
// states reads as off and ignores the switch.

#include <cstdint>

#include "game/world/sob/madstate.h"
#include "game/world/sob/sobwithmesh.h"

inline bool ShipStateOn(const SobWithMesh* ship, int32_t state) {
  return ship != nullptr && ship->getMadState() != nullptr && ship->getMadState()->getState(state);
}

inline void SetShipState(SobWithMesh* ship, int32_t state) {
  if (ship != nullptr && ship->getMadState() != nullptr) ship->getMadState()->setState(state);
}
