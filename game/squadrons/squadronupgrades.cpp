/*
 * Answers for the whole squadron from its first ship, leaving the list untouched without one.
 */
#include "game/squadrons/squadronupgrades.h"

#include "game/ships/ship.h"
#include "game/ships/shipupgrades.h"
#include "game/squadrons/squadron.h"

void squadronGetListOfAllUpgrades(const Squadron& squadron, std::vector<const ResearchData*>& list) {
  if (const Ship* ship = squadron.getFirstShip()) shipGetListOfAllUpgrades(*ship, list);
}
