/*
 * Turns a retire order into a dock within one update. It picks the closest ship offering an inside
 * path to the squadron's first ship, publishes whether the order was given or refused, and then
 * orders a dock to that ship while this command waits inactive. The command has no state of its
 * own to save, and the load factory for salvage commands is registered here too.
 */
#include "game/commands/retirecommand.h"

#include "app/savegame/savegamedata.h"
#include "game/commands/dockcommand.h"
#include "game/commands/salvagecommand.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/ships/ship.h"
#include "game/squadrons/squadron.h"
#include "game/world/sob/selection.h"

namespace {

SaveObject* constructRetire(SaveGameData* data) { return new RetireCommand(data); }
SaveObject* constructSalvage(SaveGameData* data) { return new SalvageCommand(data); }

const SaveData kNothing[1] = {{"Nothing", 0, 0, 0, SK_KeyOnly, SDF_Deterministic}};

// The dock's preference for paths that lead inside the hold.
constexpr int32_t kPreferInsidePaths = 1;

}  // namespace

bool RetireCommand::install() {
  return SaveObjectRegistryInstall("RetireCommand", &constructRetire) &&
         SaveObjectRegistryInstall("SalvageCommand", &constructSalvage);
}

bool RetireCommand::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "RetireCommand", kNothing, 1) && Command::save(data, type);
}

// Reads the chunks in the order save wrote them, own chunk before the base's; a failure in the
// first skips the second.
bool RetireCommand::restore(SaveGameData* data) {
  return restoreDescribed(data, "RetireCommand", kNothing, 1) && Command::restore(data);
}

bool RetireCommand::update(float) {
  Squadron* squadron = m_pSquadron;
  Ship* first = squadron != nullptr ? squadron->getFirstShip() : nullptr;
  // An empty squadron ends the command with no event, since the owner is read from the first ship.
  if (first == nullptr) return false;
  Ship* home = DockCommand::getClosestShipToDockWith(first, DockCommand::InsidePath);
  GameEventSys* bus = GameEventSys::Instance();
  if (home == nullptr) {
    if (bus != nullptr)
      bus->PublishEvent(GameEvent_CommandCouldNotBeIssued(first->getPlayerOwner(), COMMAND_Retire, squadron));
    return false;
  }
  if (bus != nullptr) {
    const Selection none(UntrackedMask);
    bus->PublishEvent(GameEvent_CommandGiven(first->getPlayerOwner(), COMMAND_Retire, squadron, &none));
  }
  // The retire waits suspended while the dock runs; the hold retires the squadron on entry.
  squadron->makeCurrentCommandInactive();
  // The dock is ordered only after this command is inactive, so the dock is what getActiveCommand
  // can return below.
  squadron->orderDockCommand(home->getSobID(), static_cast<uint32_t>(squadron->getPlayerIndex()), CO_Game, false);
  if (auto* dock = dynamic_cast<DockCommand*>(squadron->getActiveCommand())) dock->setDockLatchOverride(kPreferInsidePaths);
  return true;
}
