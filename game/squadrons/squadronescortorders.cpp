// The order builders of launching, parades, harvesting, mine laying, guarding, repairing,
// capturing, salvaging and retiring.

#include <cstdint>

#include "game/commands/capturecommand.h"
#include "game/commands/dockcommand.h"
#include "game/commands/guardcommand.h"
#include "game/commands/launchcommand.h"
#include "game/commands/layminescommand.h"
#include "game/commands/paradecommand.h"
#include "game/commands/repaircommand.h"
#include "game/commands/resourcecommand.h"
#include "game/commands/retirecommand.h"
#include "game/commands/salvagecommand.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/ships/ship.h"
#include "game/squadrons/squadron.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"

namespace {

constexpr int32_t kOrderResource = 5;
constexpr int32_t kOrderLaunch = 8;
constexpr int32_t kOrderParade = 10;
constexpr int32_t kOrderLayMines = 36;
constexpr int32_t kOrderGuard = 22;
constexpr int32_t kOrderCapture = 23;
constexpr int32_t kEscortOrderRepair = 30;
constexpr int32_t kOrderRetire = 33;
constexpr int32_t kOrderSalvage = 40;

// Call this only after addCommand has accepted the order: the command type in the event is read
// from the squadron's active command, not from the order that was given. With no active command or
// no event system nothing is published. The event receives the address of targets, which several
// callers build as a temporary, so that object lasts only until the calling statement ends.
void publishGiven(Squadron* squadron, const Selection& targets) {
  const Command* active = squadron->getActiveCommand();
  GameEventSys* bus = GameEventSys::Instance();
  if (active == nullptr || bus == nullptr) return;
  bus->PublishEvent(GameEvent_CommandGiven(squadron->getPlayerOwner(), active->getCommandType(), squadron, &targets));
}

// The squadron's dock command in the state Docked, active or else suspended; null otherwise.
const DockCommand* dockedCommand(const Squadron& squadron) {
  // A dynamic_cast of a null pointer gives null, so a squadron without an active command falls
  // through to its suspended one. An active dock command in another state also ends the search:
  // the suspended command is then not looked at and the result is null.
  const auto* dock = dynamic_cast<const DockCommand*>(squadron.getActiveCommand());
  if (dock == nullptr) dock = dynamic_cast<const DockCommand*>(squadron.getInactiveCommand());
  return dock != nullptr && dock->getDockState() == DockCommand::Docked ? dock : nullptr;
}

// The selection of the target object when it still exists.
Selection targetOf(const SobID& target) {
  Selection targets(UntrackedMask);
  // A target that no longer exists leaves the selection empty, and the caller still publishes its
  // event with it.
  if (Sob* sob = target.getSobPtr()) targets.push_back(sob);
  return targets;
}

}  // namespace

void Squadron::orderLaunchCommand(const SobID& launchFrom, uint32_t, Command::CommandOrigin origin) {
  // The order is tested before the command is allocated, so a refused order creates nothing that
  // would have to be freed.
  if (!canExecuteOrder(kOrderLaunch)) return;
  const DockCommand* dock = dockedCommand(*this);
  const Ship* carrier = dock != nullptr ? dock->getDockWith() : nullptr;
  // A squadron launches only from the ship it is docked with. Docked with the ship of id 12, an
  // order to launch from id 15 returns here, and so does an order to a squadron that is not
  // docked, whose carrier is null.
  if (carrier == nullptr || carrier->getSobID().getID() != launchFrom.getID()) return;
  const bool accepted = addCommand(new LaunchCommand(this, launchFrom, origin));
  // Orders of other origins take effect just the same; only a player's accepted order is
  // announced.
  if (!accepted || origin != Command::CO_Player) return;
  Selection targets(UntrackedMask);
  if (Sob* sob = launchFrom.getSobPtr()) targets.push_back(sob);
  publishGiven(this, targets);
}

void Squadron::orderParadeCommand(const SobID& around, uint32_t, Command::CommandOrigin origin,
                                  ParadeCommand::ParadeMode mode) {
  if (!canExecuteOrder(kOrderParade)) return;
  // The command is added before the origin is looked at, because the left operand runs first. With
  // the operands swapped, orders of the game itself would return without adding their command.
  if (!addCommand(new ParadeCommand(this, around, mode, origin)) || origin != Command::CO_Player) return;
  publishGiven(this, Selection(UntrackedMask));
}

// Tests the same order number as orderParadeCommand, so a squadron that may not parade may not
// rally either. The carrier is passed on by id and is not resolved here.
void Squadron::orderRallyParadeCommand(const SobID& carrier, uint32_t, Command::CommandOrigin origin) {
  if (!canExecuteOrder(kOrderParade)) return;
  if (!addCommand(new RallyParadeCommand(this, carrier, origin)) || origin != Command::CO_Player) return;
  publishGiven(this, Selection(UntrackedMask));
}

// The result tells whether the command was taken: false covers both an order the squadron cannot
// execute and a command that addCommand turned down. Publishing the event has no influence on it.
bool Squadron::orderResourceCommand(const Selection& resources, uint32_t, Command::CommandOrigin origin) {
  if (!canExecuteOrder(kOrderResource)) return false;
  const bool accepted = addCommand(new ResourceCommand(this, resources, origin));
  if (accepted && origin == Command::CO_Player) publishGiven(this, Selection(UntrackedMask, resources));
  return accepted;
}

void Squadron::orderLayMinesCommand(const std::vector<vector3>& points, uint32_t, Command::CommandOrigin origin) {
  if (!canExecuteOrder(kOrderLayMines)) return;
  // The mine points go to the command only; the event that follows carries an empty selection.
  if (!addCommand(new LayMinesCommand(this, points, origin)) || origin != Command::CO_Player) return;
  publishGiven(this, Selection(UntrackedMask));
}

bool Squadron::orderGuardCommand(const Selection& objects, uint32_t, Command::CommandOrigin origin,
                                 const vector3& offset) {
  if (!canExecuteOrder(kOrderGuard)) return false;
  const bool accepted = addCommand(new GuardCommand(this, objects, origin, offset));
  // The event gets a selection of its own, built from objects, while the command was given the
  // caller's selection.
  if (accepted && origin == Command::CO_Player) publishGiven(this, Selection(UntrackedMask, objects));
  return accepted;
}

bool Squadron::orderRepairCommand(const Selection& targets, uint32_t, Command::CommandOrigin origin,
                                  const vector3& offset) {
  if (!canExecuteOrder(kEscortOrderRepair)) return false;
  // As with guarding, the offset goes to the command alone, and the event names just the targets.
  const bool accepted = addCommand(new RepairByLatchingCommand(this, targets, origin, offset));
  if (accepted && origin == Command::CO_Player) publishGiven(this, Selection(UntrackedMask, targets));
  return accepted;
}

void Squadron::orderCaptureCommand(const SobID& target, uint32_t, Command::CommandOrigin origin) {
  if (!canExecuteOrder(kOrderCapture)) return;
  // addCommand stands on the left of the && so that it runs for orders of any origin; the origin
  // decides only about the event. The target is resolved after the command was accepted.
  if (addCommand(new CaptureCommand(this, target, origin)) && origin == Command::CO_Player)
    publishGiven(this, targetOf(target));
}

void Squadron::orderSalvageCommand(const SobID& target, uint32_t, Command::CommandOrigin origin) {
  if (!canExecuteOrder(kOrderSalvage)) return;
  // Follows the pattern of the capture order, down to the operand order: add first, then ask
  // whether a player gave it.
  if (addCommand(new SalvageCommand(this, target, origin)) && origin == Command::CO_Player)
    publishGiven(this, targetOf(target));
}

// Unlike the other order builders here, this one publishes no command-given event, not even for a
// player's order; the caller learns of success through the result.
bool Squadron::orderRetireCommand(uint32_t, Command::CommandOrigin origin) {
  if (!canExecuteOrder(kOrderRetire)) return false;
  return addCommand(new RetireCommand(this, origin));
}
