/*
 * Moves a squadron's formation to a free spot near a carrier, turns it the carrier's way, then
 * gives the parade order.
 */
#include "game/script/fleets/fleetparade.h"

#include "core/math/collision.h"
#include "game/commands/paradecommand.h"
#include "game/ships/ship.h"
#include "game/squadrons/command.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadron.h"
#include "game/world/universe.h"

void paradeFleetSquadronAround(Squadron* squadron, Ship* carrier, int32_t player) {
  Formation* formation = squadron != nullptr ? squadron->getMainFormation() : nullptr;
  // With a piece missing the squadron stays where it was and gets no order.
  if (formation == nullptr || carrier == nullptr || universe == nullptr) return;
  vector3 spot;
  // The sphere's radius is half the width: 600 wide gives 300.
  universe->FindEmptySpace(Collision::Sphere(carrier->getPosition(), formation->getFormationWidth() * 0.5f), spot);
  formation->setTransform(spot, carrier->getCoordSys());
  formation->setShipsToInitialPositions();
  squadron->orderParadeCommand(carrier->getSobID(), static_cast<uint32_t>(player), Command::CO_Game,
                               ParadeCommand::ParadeHyperspaceIn);
}
