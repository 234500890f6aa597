// The order builders of hyperspace jumps, gates and de-spawning.

#include <cstdint>

#include "game/commands/despawncommand.h"
#include "game/commands/formhyperspacegatecommand.h"
#include "game/commands/hyperspacecommand.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/squadrons/squadron.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"

namespace {

constexpr int32_t kOrderHyperspace = 24;
constexpr int32_t kOrderFormHyperspaceGate = 27;
constexpr int32_t kOrderHyperspaceViaGate = 28;
constexpr int32_t kOrderHyperspaceOffMap = 32;
constexpr int32_t kOrderDespawn = 35;

// Offers command; a player's accepted order publishes the command-given event with targets.
void offer(Squadron* squadron, Command* command, Command::CommandOrigin origin, const Selection& targets) {
  // The command is added whatever its origin; the origin matters only for the event. The command's
  // type is read afterwards from the active command, so the event names what the squadron is now
  // doing.
  if (!squadron->addCommand(command) || origin != Command::CO_Player) return;
  const Command* active = squadron->getActiveCommand();
  GameEventSys* bus = GameEventSys::Instance();
  // Either can be missing, for example when no event system exists; the order then stands without
  // an event.
  if (active == nullptr || bus == nullptr) return;
  bus->PublishEvent(GameEvent_CommandGiven(squadron->getPlayerOwner(), active->getCommandType(), squadron, &targets));
}

}  // namespace

void Squadron::orderHyperspaceCommand(const vector3& destination, const vector3& forward, const vector3& up, uint32_t,
                                      Command::CommandOrigin origin) {
  // As in the other builders here, the test comes before the allocation, so offer only ever
  // receives a command for an order the squadron can execute.
  if (!canExecuteOrder(kOrderHyperspace)) return;
  offer(this, new HyperSpaceCommand(this, destination, forward, up, origin), origin, Selection(UntrackedMask));
}

void Squadron::orderOffMapHyperspaceCommand(uint32_t, Command::CommandOrigin origin, bool useEffects) {
  if (!canExecuteOrder(kOrderHyperspaceOffMap)) return;
  // Uses the same command class as a jump within the map, through a constructor that takes no
  // destination; useEffects is passed straight on.
  offer(this, new HyperSpaceCommand(this, origin, useEffects), origin, Selection(UntrackedMask));
}

void Squadron::orderHyperspaceViaGateCommand(const SobID& gate, uint32_t, Command::CommandOrigin origin) {
  if (!canExecuteOrder(kOrderHyperspaceViaGate)) return;
  Selection targets(UntrackedMask);
  // If the gate is gone the event's targets stay empty, but the command is still offered with the
  // gate's id. The selection is filled before offer because the event is published inside it.
  if (Sob* ship = gate.getSobPtr()) targets.push_back(ship);
  offer(this, new HyperSpaceViaGateCommand(this, gate, origin), origin, targets);
}

void Squadron::orderFormHyperspaceGateCommand(Squadron* partner, uint32_t, Command::CommandOrigin origin) {
  if (!canExecuteOrder(kOrderFormHyperspaceGate)) return;
  // The partner comes first and this squadron second. Both are squadron pointers, so the compiler
  // would hardly notice an exchange. The event does not mention the partner, as its selection is
  // empty.
  offer(this, new FormHyperspaceGateCommand(partner, this, origin), origin, Selection(UntrackedMask));
}

void Squadron::orderDespawnCommand(uint32_t, Command::CommandOrigin origin) {
  // A refused order returns silently; callers get no result from this builder or from the others
  // in this file.
  if (!canExecuteOrder(kOrderDespawn)) return;
  offer(this, new DeSpawnCommand(this, origin), origin, Selection(UntrackedMask));
}
