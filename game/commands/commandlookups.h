#pragma once
// Small lookups several commands share.

#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobid.h"

namespace commandlookups {

/// The object when it is a ship and alive, else null.
inline Ship* AliveShip(const SobID& id) {
  Sob* sob = id.getAliveSobPtr();
  return sob != nullptr ? sob->getShipPtr() : nullptr;
}

/// The carrier's hold description, null without a carrier or a hold.
inline const ShipHoldStatic* HoldData(const Ship* carrier) {
  return carrier != nullptr ? carrier->getStatic()->m_config.shipHoldStatic.get() : nullptr;
}

/// The ship's name for messages, empty without a ship.
inline const char* NameOf(const Ship* ship) { return ship != nullptr ? ship->getSobName().c_str() : ""; }

}  // namespace commandlookups
