/*
 * Lets ship code create squadrons, look into them and order them about through a table of
 * callables, without calling the squadron code directly. Most entries are small lambdas that
 * forward to the squadron they are given and keep no state; the world is looked up when an entry
 * runs, not when the table is filled. Entries that need the dock command try the active command
 * and then the suspended one. Orders go out with the game as their origin, so the order builders
 * do not announce them as a player's commands. The table has to be filled before a hold uses it.
 */
#include "game/squadrons/squadronhold.h"

#include "game/commands/formationdockcommand.h"
#include "game/squadrons/formation.h"

#include "game/commands/dockcommand.h"
#include "game/commands/paradecommand.h"
#include "game/commands/resourcecommand.h"
#include "game/players/player.h"
#include "game/ships/ship.h"
#include "game/ships/shiphold.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/sobfactory.h"
#include "game/squadrons/squadron.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"

namespace {

// A new ship of the type for the owner, awake in the world; null when the type does not load.
Ship* NewShip(const char* type, Player* owner) {
  // The type's static data is asked for before the constructor runs, so a type that cannot be
  // loaded never gets as far as a Ship object.
  if (universe == nullptr || Sob::staticFor(SobType::Ship, type) == nullptr) return nullptr;
  auto* ship = new Ship(type, owner);
  universe->addAwakeSob(ship);
  return ship;
}

// A built squadron: made as every squadron of a player is (the player's lists, its upgrades),
// its lead ship at position and the others in their formation's slots around it.
Squadron* NewSquadron(const char* type, uint32_t count, Player* owner, const vector3& position) {
  if (owner == nullptr || SobFactory::instance() == nullptr) return nullptr;
  Squadron* squadron = SobFactory::instance()->createSquadron("", type, owner->getPlayerIndex(), count);
  Ship* lead = squadron != nullptr ? squadron->getFirstShip() : nullptr;
  // A squadron without ships is returned as it is, unplaced; a null from the factory is returned
  // the same way, so the caller must test the result.
  if (lead == nullptr) return squadron;
  // The order matters: ReformFormation takes the formation's transform from the lead ship, so the
  // ship is moved first, and only then can the others be set into slots around the right point.
  lead->setPosition(position);
  squadron->ReformFormation(lead);
  if (Formation* formation = squadron->getMainFormation()) formation->setShipsToInitialPositions();
  return squadron;
}

}  // namespace

void squadronHoldFillUpCalls(ShipsUpCalls& calls) {
  // The hold reads and sets the squadron's dock command: the active one, else the suspended.
  calls.dockCommand = [](const Squadron* squadron, ShipHold::DockCommandState* out) {
    auto* dock = dynamic_cast<DockCommand*>(squadron->getActiveCommand());
    if (dock == nullptr) dock = dynamic_cast<DockCommand*>(squadron->getInactiveCommand());
    // On false, out has not been written, so the caller must not read it.
    if (dock == nullptr) return false;
    out->state = dock->getDockState();
    out->minDockingTime = dock->getLaunchTime();
    out->forceStayDocked = dock->getStayDocked();
    out->pathIndex = dock->getDockPathID();
    out->target = dock->getDockWith();
    return true;
  };
  calls.setMinDockingTime = [](Squadron* squadron, float seconds) {
    // Looks for the command in the same order as dockCommand, so the time is set on the very
    // command whose time was read. Without a dock command the call does nothing.
    auto* dock = dynamic_cast<DockCommand*>(squadron->getActiveCommand());
    if (dock == nullptr) dock = dynamic_cast<DockCommand*>(squadron->getInactiveCommand());
    if (dock != nullptr) dock->setLaunchTime(seconds);
  };
  calls.squadronId = [](const Squadron* squadron) { return squadron->getID(); };
  // Null means either that no world exists or that the lookup found no squadron.
  calls.findSquadron = [](uint32_t id) { return universe != nullptr ? universe->findSquadron(id) : nullptr; };
  calls.squadronShipCount = [](const Squadron* squadron) { return squadron->getShipCount(); };
  // The index is not tested here: i must be below what squadronShipCount returns at that moment.
  calls.squadronShip = [](const Squadron* squadron, uint32_t i) { return squadron->getShips()[i]->getShipPtr(); };
  // Passes the question to tryToGetCommand and reduces the pointer to a yes or no, so the ship
  // code needs no access to the command itself.
  calls.squadronHasCommand = [](const Squadron* squadron, CommandType type) {
    return squadron->tryToGetCommand(type) != nullptr;
  };
  calls.hasInactiveCommand = [](const Squadron* squadron) { return squadron->getInactiveCommand() != nullptr; };
  calls.squadronCanExecuteOrder = [](const Squadron* squadron, int32_t order) { return squadron->canExecuteOrder(order); };
  calls.retire = [](Squadron* squadron) { squadron->retire(); };
  calls.addShip = [](Squadron* squadron, Ship* ship) { squadron->addShip(ship); };
  calls.createShip = &NewShip;
  calls.createSquadron = &NewSquadron;
  calls.wake = [](Squadron* squadron) { squadron->rouse(); };
  calls.orderMoveToSob = [](Squadron* squadron, Sob* target, int32_t player) {
    squadron->orderMoveToSobCommand(target->getSobID(), vector3::zero, static_cast<uint32_t>(player), Command::CO_Game);
  };
  // What the latch points ask of the ships working on them and of a salvaged squadron.
  calls.latchCommandTarget = [](const Ship& ship) -> Sob* {
    // The latch command belongs to the ship's formation, not to its squadron. A ship without a
    // formation, or whose formation has no command or one of another kind, gives null.
    const Formation* formation = ship.getFormation();
    const auto* latch =
        formation != nullptr ? dynamic_cast<const FormationLatchCommand*>(formation->getCommand()) : nullptr;
    return latch != nullptr ? latch->getSobTarget() : nullptr;
  };
  calls.resetSquadronCommand = [](Squadron* squadron) { squadron->resetCommand(); };
  calls.anesthetize = [](Squadron* squadron) { squadron->anesthetize(); };
  calls.anesthetizeInHold = [](Squadron* squadron) {
    // A squadron that is awake is put to sleep as a whole. For one already asleep only the
    // formations are gone through again, which also reaches ships that joined in the meantime,
    // without repeating the change to the squadron's flag and its player's lists. The loop runs
    // over a copy of the list, so a change to the original cannot upset it.
    if (!squadron->isSleeping()) {
      squadron->anesthetize();
      return;
    }
    for (Formation* formation : std::vector<Formation*>(squadron->getFormations())) squadron->anesthetizeFormation(formation);
  };
  calls.instantDock = [](Squadron* squadron, const SobID& carrier, bool stayDocked, int32_t latchPath) {
    // Earlier commands are ended before the docking, so that the search below does not pick up a
    // dock command from before this call.
    squadron->killAllCommands();
    squadron->instantDockWith(carrier, stayDocked);
    // A negative path means that no latch path is to be held; 0 is a valid path and is passed on.
    if (latchPath < 0) return;
    auto* dock = dynamic_cast<DockCommand*>(squadron->getActiveCommand());
    if (dock == nullptr) dock = dynamic_cast<DockCommand*>(squadron->getInactiveCommand());
    if (dock != nullptr) dock->holdLatchPath(static_cast<uint32_t>(latchPath));
  };
  calls.orderIdle = [](Squadron* squadron, int32_t player) {
    squadron->orderIdleCommand(static_cast<uint32_t>(player), Command::CO_Game);
  };
  calls.orderLaunch = [](Squadron* squadron, const SobID& carrier, int32_t player) {
    squadron->orderLaunchCommand(carrier, static_cast<uint32_t>(player), Command::CO_Game);
  };
  calls.orderParade = [](Squadron* squadron, Sob* around, int32_t player, int32_t kind) {
    // Only two modes are reachable from here: a kind other than ParadeHyperspaceIn, whatever its
    // number, flies the plain parade.
    const auto mode = kind == ParadeCommand::ParadeHyperspaceIn ? ParadeCommand::ParadeHyperspaceIn : ParadeCommand::ParadeFly;
    // A null object becomes a default SobID instead of being dereferenced, and the order is given
    // all the same. The rally parade and the gate order below do likewise.
    squadron->orderParadeCommand(around != nullptr ? around->getSobID() : SobID(), static_cast<uint32_t>(player),
                                 Command::CO_Game, mode);
  };
  calls.orderRallyParade = [](Squadron* squadron, Ship* carrier, int32_t player) {
    squadron->orderRallyParadeCommand(carrier != nullptr ? carrier->getSobID() : SobID(), static_cast<uint32_t>(player),
                                      Command::CO_Game);
  };
  calls.orderHyperspaceViaGate = [](Squadron* squadron, Ship* gate, int32_t player) {
    squadron->orderHyperspaceViaGateCommand(gate != nullptr ? gate->getSobID() : SobID(), static_cast<uint32_t>(player),
                                            Command::CO_Game);
  };
  calls.orderResource = [](Squadron* squadron, Sob* resource, int32_t player) {
    Selection resources(UntrackedMask);
    // Without a resource the order still goes out, with an empty selection.
    if (resource != nullptr) resources.push_back(resource);
    squadron->orderResourceCommand(resources, static_cast<uint32_t>(player), Command::CO_Game);
  };
  // The rally parades around the carrier (its owner's squadrons') give up their spots and take
  // new ones around the new point.
  calls.rallyPointMoved = [](Ship& carrier) {
    const Player* owner = carrier.getPlayerOwner();
    if (universe == nullptr || owner == nullptr) return;
    // The search runs over the awake ships, so a squadron whose ships sleep is not found and keeps
    // its spot.
    const Selection& ships = universe->getAwakeSobsOfType(SobType::Ship);
    for (uint32_t i = 0; i < ships.size(); ++i) {
      const Ship* ship = ships[i]->getShipPtr();
      Squadron* squadron = ship != nullptr ? ship->getSquadron() : nullptr;
      // Only the first ship of a squadron passes, so a squadron of five is handled once and not
      // five times. Ships of other owners are left out even if they parade around this carrier.
      if (squadron == nullptr || squadron->getFirstShip() != ship || ship->getPlayerOwner() != owner) continue;
      // Only the active command is looked at; a suspended rally parade is not touched.
      auto* rally = dynamic_cast<RallyParadeCommand*>(squadron->getActiveCommand());
      if (rally != nullptr && rally->getWhatWeAreParadingWith() == &carrier) rally->unregisterParadeSpot();
    }
  };
  calls.orderAttack = [](Squadron* squadron, Sob* target, int32_t player) {
    Selection targets(UntrackedMask);
    targets.push_back(target);
    squadron->orderAttackCommand(targets, static_cast<uint32_t>(player), Command::CO_Game, false, false, vector3::zero);
  };
}
