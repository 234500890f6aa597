/*
 * Answers subsystem requests for a squadron by walking its ships and skipping objects that are not
 * ships.
 */
#include "game/squadrons/squadronsubsystems.h"

#include "game/ships/ship.h"
#include "game/ships/shipsubsystems.h"
#include "game/squadrons/squadron.h"

SubSystem* squadronGetSubSystem(const Squadron& squadron, const char* hardPointName) {
  for (Sob* sob : squadron.getShips())
    if (const Ship* ship = sob->getShipPtr())
      if (SubSystem* sub = shipGetSubSystem(*ship, hardPointName)) return sub;
  return nullptr;
}

bool squadronInstantlyBuildSubSystem(Squadron& squadron, uint32_t typeId) {
  bool built = false;
  // A success does not end the loop: stopping there would leave the later ships without the
  // subsystem.
  for (Sob* sob : squadron.getShips())
    if (Ship* ship = sob->getShipPtr(); ship != nullptr && shipInstantlyBuildSubSystem(*ship, typeId)) built = true;
  return built;
}
