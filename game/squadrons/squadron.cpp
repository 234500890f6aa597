/*
 * Runs a squadron, a set of ships that takes orders and moves as one. An order builder asks the
 * first ship whether the order is possible, makes a command and hands it to addCommand, which
 * makes it active, lets the active one absorb it, parks it as frustrated or deletes it. The world
 * reaches update through the hooks set by fillUpCalls, and updateCommand then runs the active
 * command and picks its successor. Owner, orientation and position are read from the ships, so
 * most queries need a fallback for an empty set. A load constructs an empty squadron, fills it in
 * restore and finishes it in postRestore.
 */
#include "game/squadrons/squadron.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstring>

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "core/prefetch.h"
#include "game/commands/attackcommand.h"
#include "game/commands/idlecommand.h"
#include "game/commands/attackmovecommand.h"
#include "game/commands/movecommand.h"
#include "game/commands/dockcommand.h"
#include "game/commands/movetosobcommand.h"
#include "game/commands/waypointmovecommand.h"
#include "game/defs/vr2identify.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/players/publishevent.h"
#include "game/players/upcalls.h"
#include "game/ships/ship.h"
#include "game/ships/shiphold.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/squadronlist.h"
#include "game/squadrons/strikegroups/strikegroup.h"
#include "game/squadrons/upcalls.h"
#include "game/world/dynamicpoint.h"
#include "game/world/itweak.h"
#include "game/world/sob/sobid.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

namespace {

// Shared by all squadrons: while it is set, newIdleCommand calls it instead of making an
// IdleCommand, so a test that installs a maker has to put null back.
Squadron::IdleMaker s_idleMakerForTests = nullptr;

// A cleaned-up, deleted command; null is allowed.
void deleteCommand(Command*& command, bool cleanUp) {
  // The caller's slot is emptied before the clean-up runs, so whatever the clean-up or the
  // destructor calls back into finds null there and not a command that is being torn down.
  if (command == nullptr) return;
  Command* doomed = command;
  command = nullptr;
  if (cleanUp) doomed->cleanUpCommand();
  delete doomed;
}

}  // namespace

// The row count has to agree with the array bound here and with the 17 passed in save and restore.
// Fields that can be derived have no row: restore sets m_displayedTactics from m_tactics, and
// postRestore takes m_shipTypeID from the first ship.
const SaveData Squadron::kSaveRows[17] = {
    VR2_SAVE_ROW(Squadron, m_strikeGroup, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(Squadron, m_Ships, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Squadron, m_Formations, 1, 0, SK_PtrVector, SDF_Deterministic),
    VR2_SAVE_ROW(Squadron, m_name, 1, 0, SK_Strings, SDF_Deterministic),
    VR2_SAVE_ROW(Squadron, m_pActiveCommand, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(Squadron, m_pInactiveCommand, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(Squadron, m_pFrustratedCommand, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(Squadron, m_tactics, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Squadron, m_id, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Squadron, m_hyperspaceProgress, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Squadron, m_hyperspaceEntering, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Squadron, m_squadNotToAvoid, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(Squadron, m_hasBeenInWorldBoundsDesignerHack, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Squadron, m_sleeping, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Squadron, m_allowPassiveActionsEvenIfTurnedOff, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Squadron, m_canHyperspace, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(Squadron, m_everSpottedByPlayer, 1, 0, SK_WordVectors, SDF_Deterministic),
};

void Squadron::setIdleMakerForTests(IdleMaker maker) { s_idleMakerForTests = maker; }

// ---- construction ---------------------------------------------------------------------------

Squadron::Squadron(const Selection& ships, const char* name) : SaveObject(true) {
  // The ships must point back at the squadron before formations are built and the idle order is
  // given, and the order is judged by the first ship. An empty selection keeps the type id of
  // defaultSettings and gets no idle command, since canExecuteOrder is false without a ship.
  defaultSettings();
  if (!ships.empty()) m_shipTypeID = Vr2Identify::GetSobStaticId(ships[0]->getStatic()->getName());
  m_Ships.append(ships);
  m_Ships.Register_Observer(this);
  if (name != nullptr) m_name = name;
  for (Sob* sob : m_Ships)
    if (Ship* ship = sob->getShipPtr()) ship->setSquadron(this);
  FormFormations(1);
  setShipsToInitialPositions();
  // Without an owner this is -1, which the cast below turns into 4294967295. orderIdleCommand does
  // not read its player parameter, so the value has no effect there.
  const int32_t player = getPlayerIndex();
  orderIdleCommand(static_cast<uint32_t>(player), Command::CO_Game);
  // Set directly and not through anesthetizeSquadronOnly, so the owner is not told. A later
  // rouseSquadronOnly then sees a sleeping squadron and does report the change.
  m_sleeping = true;
}

// Neither registers as an observer nor gives an order, because the ships and commands are still to
// come from the save; postRestore does the registering.
Squadron::Squadron(SaveGameData*) : SaveObject(true) { defaultSettings(); }

// Shared by both constructors. A progress of 1 is the value at which updateHyperspace stops
// counting, and 0xFFFFFFFF stands as the type id until a first ship supplies one.
void Squadron::defaultSettings() {
  m_tactics = Defensive;
  m_hyperspaceProgress = 1.0f;
  m_hyperspaceEntering = true;
  m_hasBeenInWorldBoundsDesignerHack = false;
  m_sleeping = false;
  m_allowPassiveActionsEvenIfTurnedOff = false;
  m_canHyperspace = false;
  m_shipTypeID = 0xFFFFFFFFu;
}

// Takes the squadron apart from the outside in: lists and universe let go first, then the ships,
// then the commands and formations. The commands are deleted without their clean-ups, so an owner
// that wants those has to call cleanUpSquadron before the delete.
Squadron::~Squadron() {
  // Must come before the NotifyRemoval(nullptr) below, because Notify_Removal uses its argument
  // without a null check. It also keeps the clearing of the set from calling back into a squadron
  // that is half destroyed.
  m_Ships.Remove_Observer(this);
  leaveAllLists();
  if (universe != nullptr) universe->removeSquadron(this);
  for (Sob* sob : m_Ships) {
    Ship* ship = sob->getShipPtr();
    // A ship may have been given to another squadron in the meantime, so the back pointer is
    // cleared only while it still names this one.
    if (ship != nullptr && ship->getSquadron() == this) ship->setSquadron(nullptr);
  }
  m_Ships.clear();
  // Whoever still watches the ship set (a jump in transit) learns that its ships are gone, and
  // so lets go of the squadron before it is freed.
  m_Ships.NotifyRemoval(nullptr);
  deleteCommand(m_pActiveCommand, false);
  deleteCommand(m_pInactiveCommand, false);
  deleteCommand(m_pFrustratedCommand, false);
  deleteFormations();
}

// The loop ends only if each remove shortens the vector, which RemoveObserver does when the list
// reports back. RemoveObserver searches from the end, so it finds the entry for back() at its
// first step.
void Squadron::leaveAllLists() {
  while (!m_squadronListsHoldingMe.empty()) m_squadronListsHoldingMe.back()->remove(this);
}

SaveObject* Squadron::saveGameConstructSquadron(SaveGameData* data) { return new Squadron(data); }


// ---- saving -----------------------------------------------------------------------------------

bool Squadron::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "Squadron", kSaveRows, 17);
}

// Reads the rows, then checks what the rows cannot: the kind of each referenced object, the
// tactics and the number of spotted marks. Each check leaves a usable value behind before it fails
// the load, because the squadron still has to be destroyed afterwards.
bool Squadron::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "Squadron", kSaveRows, 17)) return false;
  // A byte read from a save can hold something other than 0 or 1, which a bool must not.
  SaveNormaliseBool(m_hyperspaceEntering);
  SaveNormaliseBool(m_hasBeenInWorldBoundsDesignerHack);
  SaveNormaliseBool(m_sleeping);
  SaveNormaliseBool(m_allowPassiveActionsEvenIfTurnedOff);
  SaveNormaliseBool(m_canHyperspace);
  // A reference of the wrong kind is dropped (the squadron would own or follow it) and fails
  // the load; the rightful ones stay, owned as usual.
  const char* field = nullptr;
  const char* kind = nullptr;
  // Nulls a reference of the wrong kind and remembers the field and kind of the first one for the
  // message. The failure is reported after all of them have been looked at, so a second bad
  // reference is not left in place by an early return. The kind is read before the pointer is
  // lost.
  auto drop = [&](auto*& reference, bool rightful, const char* name) {
    if (reference == nullptr || rightful) return;
    if (field == nullptr) {
      field = name;
      kind = SaveObjectKind(reference);
    }
    reference = nullptr;
  };
  drop(m_pActiveCommand, SaveObjectAs<Command>(m_pActiveCommand) != nullptr, "m_pActiveCommand");
  drop(m_pInactiveCommand, SaveObjectAs<Command>(m_pInactiveCommand) != nullptr, "m_pInactiveCommand");
  drop(m_pFrustratedCommand, SaveObjectAs<Command>(m_pFrustratedCommand) != nullptr, "m_pFrustratedCommand");
  drop(m_squadNotToAvoid, SaveObjectAs<Squadron>(m_squadNotToAvoid) != nullptr, "m_squadNotToAvoid");
  drop(m_strikeGroup, SaveObjectAs<StrikeGroup>(m_strikeGroup) != nullptr, "m_strikeGroup");
  for (Formation*& formation : m_Formations) drop(formation, isFormation(formation), "m_Formations");
  // Dropped formations are null by now and are taken out, since walks such as the one in
  // prefetchUpdate call through the entries of this list without a check.
  std::erase(m_Formations, nullptr);
  formationsChanged();
  if (field != nullptr) return data->failValue("Squadron", field, "the chunk Squadron refers to a %s in %s", kind, field);
  if (m_tactics < Aggressive || m_tactics > Passive) {
    // Copied before the reset so that the message shows the value found in the save.
    const int32_t tactics = m_tactics;
    m_tactics = Defensive;
    return data->failValue("Squadron", "m_tactics", "the chunk Squadron holds the tactics %d", tactics);
  }
  m_displayedTactics = m_tactics;
  // One mark a player, of at most 16.
  if (!SaveCheckRange(data, "Squadron", "m_everSpottedByPlayer", "a squadron's count of players that spotted it",
                      static_cast<int64_t>(m_everSpottedByPlayer.size()), 0, 16)) {
    m_everSpottedByPlayer.clear();
    return false;
  }
  return true;
}

// Needs the ship set already filled by the load. Without the registration Notify_Removal would not
// hear of lost ships, and the squadron would stay in its lists after its last ship was gone.
void Squadron::postRestore() {
  m_Ships.Register_Observer(this);
  if (!m_Ships.empty()) m_shipTypeID = Vr2Identify::GetSobStaticId(m_Ships[0]->getStatic()->getName());
}

// ---- ship set -----------------------------------------------------------------------------------

void Squadron::Notify_Insertion(Sob*) {}

// The ship is already out of the set when this runs, so the sizes tested are those that remain.
// Going from three ships to two only clears the back pointer; from two to one it also publishes
// the combat event 12; from one to none it makes the squadron leave every list that holds it.
void Squadron::Notify_Removal(Sob* sob) {
  Ship* ship = sob->getShipPtr();
  if (ship != nullptr && ship->getSquadron() == this) ship->setSquadron(nullptr);
  if (m_Ships.empty()) leaveAllLists();
  if (m_Ships.size() == 1) {
    const Selection none(UntrackedMask);
    publishGameEvent(GameEvent_Combat(getPlayerOwner(), this, &none, 12));
  }
}

// Drops one entry for the list and ignores a list that is not there. The gap is filled with the
// last entry, so the order of m_squadronListsHoldingMe carries no meaning and must not be relied
// on.
void Squadron::RemoveObserver(SquadronList* list) {
  for (std::size_t i = m_squadronListsHoldingMe.size(); i-- > 0;) {
    if (m_squadronListsHoldingMe[i] == list) {
      m_squadronListsHoldingMe[i] = m_squadronListsHoldingMe.back();
      m_squadronListsHoldingMe.pop_back();
      return;
    }
  }
}

void Squadron::addObserver(Selection::Observer* observer) { m_Ships.Register_Observer(observer); }
void Squadron::removeObserver(Selection::Observer* observer) { m_Ships.Remove_Observer(observer); }

// ---- membership -----------------------------------------------------------------------------------

Ship* Squadron::getFirstShip() const { return m_Ships.empty() ? nullptr : m_Ships[0]->getShipPtr(); }

// The squadron stores no owner of its own: the first ship's owner counts for all, and an empty
// squadron has none.
Player* Squadron::getPlayerOwner() const {
  const Ship* ship = getFirstShip();
  return ship != nullptr ? ship->getPlayerOwner() : nullptr;
}

int32_t Squadron::getPlayerIndex() const {
  const Player* owner = getPlayerOwner();
  return owner != nullptr ? owner->getPlayerIndex() : -1;
}

// The owner is looked up after the ship has been added, so a squadron that was empty finds it
// through the new ship itself. Formations are rebuilt last, when the set is complete.
void Squadron::addShip(Ship* ship) {
  m_Ships.push_back(ship);
  ship->setSquadron(this);
  if (Player* owner = getPlayerOwner()) owner->addSquadronShip(ship);
  FormFormations(1);
  setShipsToInitialPositions();
}

// Ownership lives in the ships, so it is changed there one by one. The strike group is left first,
// while the ships still belong to the old owner.
void Squadron::setPlayerOwner(Player* player) {
  removeFromStrikeGroup();
  for (Sob* sob : m_Ships)
    if (Ship* ship = sob->getShipPtr()) ship->setPlayerOwner(player);
}

// Sets only this side of the link; the group itself is not told of its new member here, whereas
// leaving a previous group does inform that group.
void Squadron::addToStrikeGroup(StrikeGroup* group) {
  removeFromStrikeGroup();
  m_strikeGroup = group;
}

void Squadron::removeFromStrikeGroup() {
  if (m_strikeGroup == nullptr) return;
  StrikeGroup* group = m_strikeGroup;
  // Cleared before the group is told, so that a call back into removeFromStrikeGroup or
  // unsetStrikeGroupPointer finds nothing left to do.
  m_strikeGroup = nullptr;
  squadronsUpCalls().leaveStrikeGroup(group, this);
}

// The group's own way of cutting the link: it does not call leaveStrikeGroup, and it does nothing
// if the squadron has meanwhile joined another group.
void Squadron::unsetStrikeGroupPointer(StrikeGroup* group) {
  if (m_strikeGroup == group) m_strikeGroup = nullptr;
}

void Squadron::removeAllFromTheirStrikeGroup(const SquadronList& squadrons) {
  for (Squadron* squadron : squadrons) squadron->removeFromStrikeGroup();
}

// ---- commands ---------------------------------------------------------------------------------------

void Squadron::publishCommandGiven(Command* command) {
  const Selection none(UntrackedMask);
  publishGameEvent(GameEvent_CommandGiven(getPlayerOwner(), command->getCommandType(), this, &none));
}

// Takes ownership of the command whatever the result. True means it became active or was absorbed
// by the active waypoint move; false means it was deleted or waits as the frustrated command.
// Callers therefore must not use their pointer afterwards and publish m_pActiveCommand instead.
bool Squadron::addCommand(Command* command) {
  const CommandType type = command->getCommandType();
  if (m_pActiveCommand == nullptr || m_pActiveCommand->canBeInterrupted(type, command)) {
    deleteCommand(m_pActiveCommand, true);
    m_pActiveCommand = command;
    // A newer order that gets through replaces one still waiting. When updateCommand retries the
    // waiting command it empties this slot first, so the command being added is not the one
    // deleted here.
    deleteCommand(m_pFrustratedCommand, false);
    if (m_pInactiveCommand != nullptr) {
      // The game's own commands (a bounds correction, an attack out of a suspended move) keep
      // a suspended command of another kind to resume afterwards.
      if (command->getCommandOrigin() == Command::CO_Game && m_pInactiveCommand->getCommandType() != type) return true;
      deleteCommand(m_pInactiveCommand, true);
    }
    return true;
  }
  if (takenByActiveCommand(command)) return true;
  // A second order of the kind that refuses interruption is not kept for later: a dock order given
  // while an uninterruptible dock runs is deleted at once.
  if (m_pActiveCommand->getCommandType() == type) {
    delete command;
    return false;
  }
  // There is one place to wait, so the latest order wins and the one waiting before it is deleted.
  deleteCommand(m_pFrustratedCommand, false);
  m_pFrustratedCommand = command;
  return false;
}

// Goes through four steps: retry the waiting command, make sure something is active, run it once,
// and choose a successor if it finished. A finished command yields first to the frustrated one,
// then to the suspended one, and last to a new idle command.
void Squadron::updateCommand(float dt) {
  if (m_pFrustratedCommand != nullptr) {
    Command* pending = m_pFrustratedCommand;
    m_pFrustratedCommand = nullptr;
    // If it is refused again, addCommand either parks it once more or deletes it, so after the
    // call the pointer is compared but not followed unless it is the active command. An order
    // absorbed by a waypoint move is not announced here.
    if (addCommand(pending) && m_pActiveCommand == pending) publishCommandGiven(pending);
  }
  if (m_pActiveCommand == nullptr) {
    if (m_pInactiveCommand != nullptr) {
      m_pActiveCommand = m_pInactiveCommand;
      m_pInactiveCommand = nullptr;
    } else {
      orderIdleCommand(static_cast<uint32_t>(getPlayerIndex()), Command::CO_Game);
    }
  }
  Command* command = m_pActiveCommand;
  // Still null when the idle order could not be given, for example because the first ship refuses
  // it.
  if (command == nullptr) return;
  // Read before the update: a finishing command may hand over and delete itself.
  const CommandType type = command->getCommandType();
  if (command->update(dt)) return;
  publishGameEvent(GameEvent_CommandCompelete(getPlayerOwner(), type, this));
  // The pointer may be dead by now, so it is only compared with the slots. If neither slot holds
  // it, the command has already arranged its own replacement and nothing is left to do.
  if (m_pActiveCommand == command) {
    // The waiting command is installed without asking canBeInterrupted, since the one that blocked
    // it is finished. The suspended command goes too: an order given later outranks the return to
    // an earlier one.
    if (m_pFrustratedCommand != nullptr) {
      deleteCommand(m_pActiveCommand, true);
      deleteCommand(m_pInactiveCommand, true);
      m_pActiveCommand = m_pFrustratedCommand;
      m_pFrustratedCommand = nullptr;
    } else if (m_pInactiveCommand != nullptr) {
      deleteCommand(m_pActiveCommand, true);
      m_pActiveCommand = m_pInactiveCommand;
      m_pInactiveCommand = nullptr;
    } else {
      // A finished command gives way to the idle even when it refuses interruptions (a jump
      // or a de-spawn refuses every one): offered to it, the idle would wait as the frustrated
      // command while the finished one ran another step.
      if (!m_pActiveCommand->canBeInterrupted(COMMAND_Idle, nullptr)) deleteCommand(m_pActiveCommand, true);
      addCommand(newIdleCommand(Command::CO_Game));
    }
  } else if (m_pInactiveCommand == command) {
    // The command moved itself to the suspended slot during its update and then reported that it
    // was finished. It is dropped so that it is not resumed later.
    deleteCommand(m_pInactiveCommand, false);
  }
}

// Reads the active command without a check, so the caller has to know that there is one;
// addCommand does, having handled the empty slot before.
bool Squadron::takenByActiveCommand(Command* command) const {
  return m_pActiveCommand->getCommandType() == COMMAND_WaypointMove &&
         squadronsUpCalls().takeOverAsFinalCommand(m_pActiveCommand, command);
}

Command* Squadron::newIdleCommand(Command::CommandOrigin origin) {
  if (s_idleMakerForTests != nullptr) return s_idleMakerForTests(this, origin);
  return new IdleCommand(this, origin);
}

// What was suspended becomes active. With nothing suspended the active slot ends up empty, and
// unless it is filled the next updateCommand moves the same command straight back.
void Squadron::makeCurrentCommandInactive() { std::swap(m_pActiveCommand, m_pInactiveCommand); }

// Suspends the active command and starts the given one. There is one level of suspension: with a
// move active and an attack suspended, the swap puts the move aside, the attack is deleted and the
// new command takes the active slot.
void Squadron::makeCurrentCommandInactive(Command* command) {
  std::swap(m_pActiveCommand, m_pInactiveCommand);
  deleteCommand(m_pActiveCommand, true);
  m_pActiveCommand = command;
}

void Squadron::removeInactiveCommand() { deleteCommand(m_pInactiveCommand, true); }

// Uses each command's emergency clean-up in place of the normal one. The frustrated command gets
// neither, since updateCommand does not run a command while it waits.
void Squadron::killAllCommands() {
  for (Command** slot : {&m_pActiveCommand, &m_pInactiveCommand}) {
    if (*slot == nullptr) continue;
    (*slot)->emergencyCleanUp();
    deleteCommand(*slot, false);
  }
  deleteCommand(m_pFrustratedCommand, false);
}

// To be called before the squadron is deleted, while the commands can still reach it and its
// ships, because the destructor skips these clean-ups.
void Squadron::cleanUpSquadron() {
  deleteCommand(m_pActiveCommand, true);
  deleteCommand(m_pInactiveCommand, true);
  deleteCommand(m_pFrustratedCommand, true);
}

void Squadron::resetCommand() {
  if (m_pActiveCommand != nullptr) m_pActiveCommand->resetCommand();
}

// Looks at the active command first and then at the suspended one. A command that still waits as
// frustrated is not reported.
Command* Squadron::tryToGetCommand(CommandType type) const {
  if (m_pActiveCommand != nullptr && m_pActiveCommand->getCommandType() == type) return m_pActiveCommand;
  if (m_pInactiveCommand != nullptr && m_pInactiveCommand->getCommandType() == type) return m_pInactiveCommand;
  return nullptr;
}

// The first ship answers for the whole squadron, and an empty squadron can execute nothing. The
// order builders that ask this first therefore do nothing without ships.
bool Squadron::canExecuteOrder(int32_t order) const {
  const Ship* ship = getFirstShip();
  return ship != nullptr && ship->canExecuteOrder(order);
}

// Switches off a fixed list of abilities on each ship; an ability that is not on the list keeps
// its state.
void Squadron::disableCommands() {
  static constexpr AbilityType kCleared[] = {AB_None,    AB_Move,    AB_Guard,      AB_Repair,
                                             AB_Cloak,   AB_Harvest, AB_Mine,       AB_Capture,
                                             AB_Dock,    AB_Hyperspace, AB_Parade,  AB_HyperspaceViaGate,
                                             AB_SensorPing, AB_Retire, AB_Salvage};
  for (Sob* sob : m_Ships) {
    Ship* ship = sob->getShipPtr();
    if (ship == nullptr) continue;
    for (AbilityType ability : kCleared) ship->setAbilityActive(ability, false);
  }
  removeFromStrikeGroup();
}

bool Squadron::allowPassiveActions() const {
  return m_allowPassiveActionsEvenIfTurnedOff || m_pActiveCommand == nullptr || m_pActiveCommand->allowPassiveActions();
}

const vector3& Squadron::getDestinationDtrm() const {
  return m_pActiveCommand != nullptr ? m_pActiveCommand->getDestinationDtrm() : vector3::zero;
}

// ---- order builders: move, idle, move to an object ----------------------------------------------

namespace {

// The order kinds these builders ask the first ship about.
constexpr int32_t kOrderMove = 1;
constexpr int32_t kOrderAttack = 2;
constexpr int32_t kOrderDock = 4;
constexpr int32_t kOrderIdle = 6;
constexpr int32_t kOrderWaypointMove = 7;
constexpr int32_t kOrderMoveToSob = 26;

}  // namespace

void Squadron::orderMoveCommand(const vector3& destination, uint32_t, bool attackMove, Command::CommandOrigin origin) {
  if (!canExecuteOrder(kOrderMove)) return;
  // The active command may accept the new destination itself. Then no command is made and no
  // command-given event is published; an active attack publishes the combat event 9 instead.
  if (m_pActiveCommand != nullptr && m_pActiveCommand->handleMoveRequest(destination)) {
    if (m_pActiveCommand->getCommandType() == COMMAND_Attack) {
      const Selection none(UntrackedMask);
      publishGameEvent(GameEvent_Combat(getPlayerOwner(), this, &none, 9));
    }
    return;
  }
  // An attack-move needs a squadron that may attack.
  Command* command = attackMove && canExecuteOrder(kOrderAttack) ? new AttackMoveCommand(this, destination, origin)
                                                                 : new MoveCommand(this, destination, origin);
  // Announces the active command and not the new one, because a waypoint move may have taken the
  // new one over while staying active itself.
  if (addCommand(command) && origin == Command::CO_Player) publishCommandGiven(m_pActiveCommand);
}

void Squadron::orderMoveCommand(const vector3& destination, const vector3& heading, uint32_t player, bool attackMove,
                                Command::CommandOrigin origin) {
  orderMoveCommand(destination, player, attackMove, origin);
  // The call above returns nothing, so the result is looked up: the running move may have accepted
  // the destination or a new one may be active. The cast gives null for another class or an empty
  // slot, and the heading is then ignored.
  if (auto* move = dynamic_cast<MoveCommand*>(m_pActiveCommand)) move->useHeading(heading);
}

void Squadron::orderMoveCommand(const vector3& subDestination, const vector3& destination, const vector3& heading,
                                uint32_t player, bool attackMove, Command::CommandOrigin origin) {
  orderMoveCommand(destination, heading, player, attackMove, origin);
  if (auto* move = dynamic_cast<MoveCommand*>(m_pActiveCommand)) move->useSubDestination(subDestination);
}

void Squadron::orderIdleCommand(uint32_t, Command::CommandOrigin origin) {
  // Noted before addCommand runs, because that call deletes the command being replaced.
  const int32_t replaced = m_pActiveCommand != nullptr ? m_pActiveCommand->getCommandType() : COMMAND_Idle;
  if (!canExecuteOrder(kOrderIdle) || !addCommand(newIdleCommand(origin))) return;
  for (Sob* sob : m_Ships)
    if (Ship* ship = sob->getShipPtr()) ship->clearAttackingMeList();
  if (origin != Command::CO_Player) return;
  // A waypoint move that takes the idle command as its final one stays active.
  if (m_pActiveCommand->getCommandType() != COMMAND_Idle) {
    publishCommandGiven(m_pActiveCommand);
    return;
  }
  // Only a replaced move or attack is named in the event. Stopping a move reports COMMAND_Move,
  // while stopping a dock reports 0.
  const int32_t cancelled = replaced == COMMAND_Move || replaced == COMMAND_Attack ? replaced : 0;
  publishGameEvent(GameEvent_CommandCancelled(getPlayerOwner(), cancelled, this));
}

void Squadron::orderMoveToSobCommand(const SobID& target, const vector3& offset, uint32_t,
                                     Command::CommandOrigin origin) {
  if (!canExecuteOrder(kOrderMoveToSob)) return;
  if (!addCommand(new MoveToSobCommand(this, target, offset, origin)) || origin != Command::CO_Player) return;
  Selection targets(UntrackedMask);
  // A target that no longer exists leaves the selection empty, and the event is published all the
  // same.
  if (Sob* sob = target.getSobPtr()) targets.push_back(sob);
  publishGameEvent(GameEvent_CommandGiven(getPlayerOwner(), m_pActiveCommand->getCommandType(), this, &targets));
}

void Squadron::orderWaypointMoveCommand(uint32_t, const std::vector<vector3>& path, bool forward, uint32_t startIndex,
                                        bool looped, bool attackMove, const SobID& finalTarget,
                                        Command::CommandOrigin origin) {
  if (!canExecuteOrder(kOrderWaypointMove)) return;
  if (path.empty()) {
    // Every step of the command reads a point of the path.
    dbTracef("Squadron %u: a waypoint move without points is refused", m_id);
    return;
  }
  auto* command = new WaypointMoveCommand(this, path, forward, startIndex, looped, attackMove, finalTarget, origin);
  if (addCommand(command) && origin == Command::CO_Player) publishCommandGiven(m_pActiveCommand);
}

// False covers three outcomes: the first ship refuses the order, the command was deleted as a
// duplicate, or it waits as frustrated and may still start in a later update.
bool Squadron::orderDockCommand(const SobID& target, uint32_t, Command::CommandOrigin origin, bool stayDocked) {
  if (!canExecuteOrder(kOrderDock)) return false;
  return addCommand(new DockCommand(this, target, stayDocked, origin));
}

// Skips the question to the first ship that orderDockCommand asks. The dock command is then looked
// up in the active and the suspended slot, since addCommand does not say where it went, and is
// marked as already docked.
void Squadron::instantDockWith(const SobID& target, bool stayDocked) {
  addCommand(new DockCommand(this, target, stayDocked, Command::CO_Game));
  auto* dock = dynamic_cast<DockCommand*>(m_pActiveCommand);
  if (dock == nullptr) dock = dynamic_cast<DockCommand*>(m_pInactiveCommand);
  if (dock != nullptr) dock->setAsDocked();
}

// The returned command stays owned by the squadron and can be deleted by its next order or update.
// Null means that the active command is of another class.
Command* Squadron::orderMoveToSobCommand(const SobID& target, const vector3& offset, const vector3& subDestination,
                                         uint32_t player, Command::CommandOrigin origin) {
  orderMoveToSobCommand(target, offset, player, origin);
  auto* move = dynamic_cast<MoveToSobCommand*>(m_pActiveCommand);
  if (move == nullptr) return nullptr;
  move->useSubDestination(subDestination);
  return move;
}

// ---- simulation ----------------------------------------------------------------------------------------

void Squadron::update(float dt) {
  if (m_Ships.empty() || universe == nullptr) return;
  const uint32_t players = universe->playerCount();
  // Compares with the current player count and not with a flag, so a change in the count makes the
  // squadron look again.
  if (m_spottedByAllOf != players) {
    // Once every player has spotted the squadron there is nothing left to look for: its ship's
    // view and the marks stay unread from then on.
    const Ship* first = getFirstShip();
    Visibility* seen = first != nullptr ? const_cast<Ship*>(first)->getVisibility() : nullptr;
    // Stops at the shorter of the two player counts. Only visibility level 2 counts as spotted,
    // and a player already marked is passed over, so the event goes out once for each player.
    for (uint32_t i = 0; seen != nullptr && i < players && i < seen->getPlayerCount(); ++i) {
      if (seen->getLevel(i) != 2 || everSpottedBy(i)) continue;
      publishGameEvent(GameEvent_SquadronSpotted(universe->getPlayer(static_cast<int>(i)), this));
      // The marks grow as needed, with zero for the players skipped. If player 3 is the first to
      // spot the squadron, the list becomes 0, 0, 0, 1.
      if (m_everSpottedByPlayer.size() <= i) m_everSpottedByPlayer.resize(i + 1, 0.0f);
      m_everSpottedByPlayer[i] = 1.0f;
    }
    // Counts up to the first unmarked player: with four players and the marks 1, 1, 0, 1 it stops
    // at 2, and the search goes on in the next update.
    uint32_t spotted = 0;
    while (spotted < players && everSpottedBy(spotted)) ++spotted;
    if (spotted == players) m_spottedByAllOf = players;
  }
  const uint32_t frame = universe->getFrameCount();
  // Spreads the checks over the frames by id, once in 16 frames for each squadron. Id 35 has the
  // low bits 3, so it is checked in frames 3, 19, 35 and so on.
  if ((m_id & 15u) == (frame & 15u)) checkAgainstWorldBounds();
  // Once in 32 frames, when id and frame add up to a multiple of 32: id 35 is due in frames 29 and
  // 61. The event is published only when the ability is lost, not when it is gained.
  if (((m_id + frame) & 31u) == 0) {
    const bool can = squadronsUpCalls().canHyperspace(*this);
    if (!can && m_canHyperspace) publishGameEvent(GameEvent_HyperspaceStatus(getPlayerOwner(), 5, this));
    m_canHyperspace = can;
  }
  updateFormations(dt);
  if (!m_Formations.empty()) updateCommand(dt);
}

// Called in two passes, first with formations false to fetch the squadron's own lines, then with
// true to fetch what those lines point to. It changes no state, so the simulation does not depend
// on it.
void Squadron::prefetchUpdate(bool formations) const {
  if (!formations) {
    // The head with the ships' list, and the lines of the formations, command slots, id and the
    // formations' copy.
    PrefetchBytes(this, 128);
    // The range runs from the start of m_Formations to the end of m_formationsAhead, so
    // m_Formations must be declared before that array and the fields wanted early must lie between
    // them.
    const auto* from = reinterpret_cast<const char*>(&m_Formations);
    const auto* to = reinterpret_cast<const char*>(m_formationsAhead + kFormationsAhead);
    PrefetchBytes(from, static_cast<std::size_t>(to - from));
    return;
  }
  // The copy on the squadron's line stands in for the list's memory, which is not here yet:
  // that is asked for too, for the update's walk.
  const std::size_t count = m_Formations.size();
  PrefetchBytes(m_Formations.data(), count * sizeof(Formation*));
  // The copy has room for kFormationsAhead entries; a longer list has to be read from its own
  // memory, even if that means waiting for it.
  if (count <= kFormationsAhead) {
    for (std::size_t i = 0; i < count; ++i) {
      if (const Formation* formation = m_formationsAhead[i]) formation->prefetchUpdate();
    }
  } else {
    for (const Formation* formation : m_Formations) formation->prefetchUpdate();
  }
  PrefetchBytes(m_pActiveCommand, 64);
}

bool Squadron::everSpottedBy(uint32_t player) const {
  return player < m_everSpottedByPlayer.size() && m_everSpottedByPlayer[player] > 0.0f;
}

// Brings back a squadron that leaves the world, but only if its destination lies outside too; one
// already heading inside is left alone. Ships that start outside are tolerated until one ship has
// been seen inside. From then on the first ship found outside sends the whole squadron to the
// nearest inner point the universe gives.
void Squadron::checkAgainstWorldBounds() {
  if (universe == nullptr) return;
  vector3 destination = getDestinationDtrm();
  if (!universe->clipToWorldBoundsOuter(destination)) return;
  for (Sob* sob : m_Ships) {
    vector3 position = sob->getPosition();
    if (!universe->clipToWorldBoundsOuter(position)) {
      m_hasBeenInWorldBoundsDesignerHack = true;
    } else if (m_hasBeenInWorldBoundsDesignerHack) {
      // Read afresh, because the outer clip above has already altered the first copy.
      vector3 inside = sob->getPosition();
      universe->clipToWorldBoundsInner(inside);
      // Given as the game's own order, so addCommand can keep a suspended command of another kind
      // and no command-given event goes to the player.
      orderMoveCommand(inside, static_cast<uint32_t>(getPlayerIndex()), false, Command::CO_Game);
      return;
    }
  }
}

bool Squadron::inWorldBoundOuter() const {
  // A copy, since the clip writes to its argument. The clip returns true when the point lay
  // outside, and without a universe every position counts as inside.
  vector3 position = getPositionDtrm();
  return universe == nullptr || !universe->clipToWorldBoundsOuter(position);
}

bool Squadron::inWorldBoundInner() const {
  vector3 position = getPositionDtrm();
  return universe == nullptr || !universe->clipToWorldBoundsInner(position);
}

// Adds the share of the effect time that has passed and stops at 1. With an effect time of 4 and a
// step of 0.1 each call adds 0.025, so 40 calls complete it. A time of 0 is taken as 1 to avoid
// the division by zero, and an empty squadron is complete at once.
void Squadron::updateHyperspace(float dt) {
  const Ship* ship = getFirstShip();
  if (ship == nullptr) {
    m_hyperspaceProgress = 1.0f;
    return;
  }
  float time = squadronsUpCalls().hyperspaceEffectTime(*ship);
  if (time == 0.0f) time = 1.0f;
  m_hyperspaceProgress += dt / time;
  if (m_hyperspaceProgress > 1.0f) m_hyperspaceProgress = 1.0f;
}

void Squadron::setInHyperspace(bool on) {
  for (Sob* sob : m_Ships) sob->setInHyperspace(on);
}

bool Squadron::isInHyperspace() const {
  // The first ship stands for all, as setInHyperspace sets the flag on the whole set.
  return !m_Ships.empty() && (m_Ships[0]->getDeterministicFlags() & Sob::FlagInHyperspace) != 0;
}

void Squadron::rouseSquadronOnly() {
  // Returns early so that the owner is told of real changes only; the flag is changed before the
  // owner is called.
  if (!m_sleeping) return;
  m_sleeping = false;
  if (Player* owner = getPlayerOwner()) owner->rouseSquadronOnly(this);
}

void Squadron::anesthetizeSquadronOnly() {
  if (m_sleeping) return;
  m_sleeping = true;
  if (Player* owner = getPlayerOwner()) owner->anesthetizeSquadronOnly(this);
}

void Squadron::setAutoLaunch(AutoLaunchSetting setting) {
  for (Sob* sob : m_Ships)
    if (ShipHold* hold = ShipHold::of(sob->getShipPtr())) hold->setAutoLaunch(setting);
}

void Squadron::setTactics(SquadronTactics tactics) {
  if (m_Ships.empty()) return;
  // The value arrives in orders: a forged one is refused instead of ending every copy.
  if (tactics < Aggressive || tactics > Passive) {
    dbTracef("Squadron::setTactics: illegal tactics value %d refused", static_cast<int>(tactics));
    return;
  }
  publishGameEvent(GameEvent_TacticsSet(getPlayerOwner(), tactics, this));
  m_tactics = tactics;
  m_displayedTactics = tactics;
  // The pattern follows the tactics only while the squadron is in one formation; with none or
  // several the patterns stay as they are.
  if (m_Formations.size() == 1) setFormationPattern(m_Formations.front(), formationForTactics(tactics));
  Command* idle = m_pActiveCommand != nullptr && m_pActiveCommand->getCommandType() == COMMAND_Idle ? m_pActiveCommand
                  : m_pInactiveCommand != nullptr && m_pInactiveCommand->getCommandType() == COMMAND_Idle
                      ? m_pInactiveCommand
                      : nullptr;
  // A suspended idle command is found as well as an active one. The cast is needed because the
  // type number alone does not prove the class: a test's maker may supply another one.
  if (auto* command = dynamic_cast<IdleCommand*>(idle)) command->resetTimer();
}

std::string Squadron::formationForTactics(int32_t tactics) const {
  const Ship* ship = getFirstShip();
  if (ship == nullptr) return std::string();
  const ShipStatic* type = ship->getStatic();
  // a ship a failed load made and never filled has no type yet
  if (type == nullptr) return std::string();
  switch (tactics) {
    case Aggressive:
      return type->m_aggressiveFormation;
    case Defensive:
      return type->m_defensiveFormation;
    case Passive:
      return type->m_passiveFormation;
    default:
      return std::string();
  }
}

std::string Squadron::getFormationType() const { return formationForTactics(m_tactics); }

// Pays the owner for the ships still present and then kills them. The payment comes first because
// it depends on the ship count, which falls with each death.
void Squadron::retire() {
  const Ship* first = getFirstShip();
  Player* owner = getPlayerOwner();
  if (first == nullptr || owner == nullptr) return;
  const ShipStatic* type = first->getStatic();
  const float ratio = ITweak::i() != nullptr ? ITweak::i()->buildData.retireRefundRatio : 0.0f;
  // 22.10 fixed point in this order, so every copy refunds the same units.
  const int64_t r = static_cast<int32_t>(1024.0f * ratio);
  const int64_t c = static_cast<int64_t>(type->m_buildCost) * 1024;
  // With a ratio of 0.5, a cost of 600 and 3 of 5 ships left, r is 512, c is 614400 and a is
  // 307200. q is 614, cut from 614.4, so the refund is 184200 raw, about 179.9 units. The products
  // are held in 64 bits because they can exceed 32 before the shift.
  const int64_t a = (r * c) >> 10;
  const float share = static_cast<float>(m_Ships.size()) / static_cast<float>(type->m_nSquadronSize);
  const int64_t q = static_cast<int32_t>(1024.0f * share);
  const int64_t refund = (a * q) >> 10;
  owner->increaseResourceUnits(Player::RU::fromRaw(static_cast<int32_t>(refund)), PRT_Refund);
  // Copied: each death takes the ship out of the set.
  const Selection ships(UntrackedMask, m_Ships);
  for (Sob* sob : ships) sob->makeDead(Sob::Retired, 0);
}

// ---- queries ------------------------------------------------------------------------------------------

const vector3& Squadron::getPositionDtrm() const {
  // The reference belongs to the lead ship, so a caller that keeps the position beyond that ship's
  // life has to copy it.
  const Ship* lead = mainFormationLeadShip();
  return lead != nullptr ? lead->getPosition() : vector3::zero;
}

const vector3& Squadron::getPositionVis() const {
  Ship* lead = mainFormationLeadShip();
  return lead != nullptr ? lead->getInterpolatedGeometricCenter() : vector3::zero;
}

const matrix3& Squadron::getOrientationDtrm() const {
  const Ship* lead = mainFormationLeadShip();
  return lead != nullptr ? lead->getCoordSys() : matrix3::ident;
}

float Squadron::getResources() const {
  // Summed in whole units as integers, so a fraction held by one ship is dropped before the
  // addition and not after it.
  int64_t total = 0;
  for (Sob* sob : m_Ships)
    if (const Ship* ship = sob->getShipPtr()) total += ship->getResources().whole();
  return static_cast<float>(total);
}

float Squadron::getMaxHealth() const {
  const Ship* ship = getFirstShip();
  return ship != nullptr ? ship->getMaxHealth() : 0.0f;
}

// The health of the squadron at full strength, lost ships included. For a squadron size of 5 with
// a maximum of 100 each it stays 500 when 3 ships are left, while getTotalHealth adds up only
// those three.
float Squadron::getTotalMaxHealth() const {
  const Ship* ship = getFirstShip();
  return ship != nullptr ? static_cast<float>(ship->getStatic()->m_nSquadronSize) * ship->getMaxHealth() : 0.0f;
}

float Squadron::getTotalHealth() const {
  float total = 0.0f;
  for (Sob* sob : m_Ships) total += sob->getCurrentHealth();
  return total;
}

void Squadron::takeDamage(float amount) {
  // A copy, because a ship that dies from the damage leaves m_Ships during the loop. The typed
  // null below chooses the overload that takes a WeaponFire.
  const Selection ships(UntrackedMask, m_Ships);
  for (Sob* sob : ships) sob->takeDamage(amount, static_cast<WeaponFire*>(nullptr));
}

// Zero or less is dealt as the largest possible damage, so the ships go through the normal damage
// path instead of merely holding a health of 0.
void Squadron::setHealth(float health) {
  if (health > 0.0f) {
    for (Sob* sob : m_Ships) sob->setCurrentHealth(health);
  } else {
    takeDamage(FLT_MAX);
  }
}

float Squadron::getSpeedMultiplier() const {
  const Ship* ship = getFirstShip();
  return ship != nullptr ? ship->getMultiplier(MT_Speed) : 1.0f;
}

void Squadron::setMaxSpeedMultiplier(float value) {
  for (Sob* sob : m_Ships)
    if (Ship* ship = sob->getShipPtr()) ship->getMultipliers().setBaseMultiplier(MT_Speed, value);
}

void Squadron::setSpeedMultiplier(float value) {
  for (Sob* sob : m_Ships) {
    Ship* ship = sob->getShipPtr();
    if (ship == nullptr) continue;
    MultiplierContainer& m = ship->getMultipliers();
    const float base = m.getBaseMultiplier(MT_Speed);
    m.setBaseMultiplier(MT_Speed, base + (value - base * m.getTemporaryMultiplier(MT_Speed)));
  }
}

void Squadron::setFOWVisible(bool on) {
  for (Sob* sob : m_Ships)
    if (Ship* ship = sob->getShipPtr()) ship->setFOWVisible(on);
}

int32_t Squadron::getDockFamilyID() const {
  const Ship* ship = getFirstShip();
  return ship != nullptr ? ship->getStatic()->GetDockFamilyIndex() : -1;
}

bool Squadron::isNISSquad() const {
  return std::any_of(m_Ships.begin(), m_Ships.end(),
                     [](const Sob* sob) { return (sob->getDeterministicFlags() & Sob::FlagNISShip) != 0; });
}

bool Squadron::isBeingAttacked() const {
  return std::any_of(m_Ships.begin(), m_Ships.end(), [](Sob* sob) {
    const Ship* ship = sob->getShipPtr();
    return ship != nullptr && !ship->m_shipsAttacking.empty();
  });
}

bool Squadron::isAttacking() const {
  return std::any_of(m_Ships.begin(), m_Ships.end(), [](Sob* sob) {
    const Ship* ship = sob->getShipPtr();
    return ship != nullptr && ship->m_attackingTime > 0.0f;
  });
}

void Squadron::computeBounds() {
  m_boundsMin = m_boundsMax = m_boundsCentre = vector3::zero;
  m_boundingRadius = 0.0f;
  if (m_Ships.empty()) return;
  m_Ships.getInterpolatedExtents(&m_boundsMin, &m_boundsMax, &m_boundsCentre);
  const vector3 diagonal = m_boundsMax - m_boundsMin;
  // Half the diagonal of the extents plus the first ship's radius, which stands in for the size of
  // all. Extents of 30 by 40 by 0 have a diagonal of 50, so a ship radius of 10 gives 35.
  m_boundingRadius = diagonal.length() * 0.5f + m_Ships[0]->GetBoundingSphere().radius;
}

// ---- the attack order builder ----------------------------------------------------------------------

namespace {

Squadron::AttackMaker s_attackMakerForTests = nullptr;

}  // namespace

void Squadron::setAttackMakerForTests(AttackMaker maker) { s_attackMakerForTests = maker; }

void Squadron::orderAttackCommand(const Selection& targets, uint32_t, Command::CommandOrigin origin, bool retaliating,
                                  bool specialAttack, const vector3& offset) {
  // A special attack may need no weapons of the normal kind, only the ability to move.
  if (!canExecuteOrder(kOrderAttack) && !(specialAttack && canExecuteOrder(kOrderMove))) return;
  Command* command = s_attackMakerForTests != nullptr
                         ? s_attackMakerForTests(this, targets, origin, retaliating, specialAttack, offset)
                         : new AttackCommand(this, targets, origin, retaliating, specialAttack, offset);
  // A test's maker may return null to make no command; the active command then stays untouched.
  if (command == nullptr) return;
  if (!addCommand(command) || origin != Command::CO_Player || m_pActiveCommand == nullptr) return;
  const Selection carried(UntrackedMask, targets);
  publishGameEvent(GameEvent_CommandGiven(getPlayerOwner(), m_pActiveCommand->getCommandType(), this, &carried));
}

// ---- installation ------------------------------------------------------------------------------------

namespace {

// Counts squadrons and not ships, judged by the lead ship, over both the awake and the sleeping
// list. It adds to the counters without clearing them, so the caller sets the starting values, and
// one squadron can raise both.
void CountUnits(const Player* player, int32_t family, int32_t shipType, int32_t* familyCount, int32_t* shipTypeCount) {
  for (const PlayerSquadronList* list : {player->getAwakeSquadrons(), player->getSleepingSquadrons()}) {
    for (uint32_t i = 0; list != nullptr && i < list->size(); ++i) {
      const Ship* lead = list->at(i)->getLeadShip();
      if (lead == nullptr) continue;
      if (lead->getStatic()->GetUCFamilyIndex() == family) ++*familyCount;
      if (lead->getStatic()->GetUCShipTypeIndex() == shipType) ++*shipTypeCount;
    }
  }
}

Squadron* SquadronOf(const Ship& ship) { return ship.getSquadron(); }

}  // namespace

// Fills the call tables through which the world, the ships and the players reach squadrons, and
// has to run before any of these entries is called. The entries capture nothing and work only on
// their arguments and globals.
void Squadron::fillUpCalls(WorldUpCalls& world, ShipsUpCalls& ships, PlayersUpCalls& players) {
  world.setSquadronID = [](Squadron* squadron, uint32_t id) { squadron->setID(id); };
  // The 0.1 is passed only when there is no universe, in which case update returns before using
  // it.
  world.updateSquadron = [](Squadron* squadron) { squadron->update(universe ? universe->getTimeDelta() : 0.1f); };
  world.prefetchSquadron = [](const Squadron* squadron, bool formations) { squadron->prefetchUpdate(formations); };
  world.squadronHasShips = [](const Squadron* squadron) { return !squadron->getShips().empty(); };
  world.deleteSquadron = [](Squadron* squadron) {
    // A squadron still answered for by a load is the teardown of a load that failed: its
    // commands may name ships, paths and carriers the load never filled, so they go without
    // their clean-ups.
    if (!squadron->isMadeByLoad()) squadron->cleanUpSquadron();
    delete squadron;
  };
  world.squadronId = [](const Squadron* squadron) { return squadron->getID(); };
  world.squadronLeadShip = [](const Squadron* squadron) -> Sob* { return squadron->getLeadShip(); };
  world.squadronPosition = [](const Squadron* squadron) { return squadron->getPositionDtrm(); };
  world.squadronDestination = [](const Squadron* squadron) { return squadron->getDestinationDtrm(); };
  world.shipSquadronId = [](Sob* object) -> int32_t {
    const Ship* ship = object->getShipPtr();
    // A ship without a squadron and an object that is no ship both give 0.
    return ship != nullptr && ship->getSquadron() != nullptr ? static_cast<int32_t>(ship->getSquadron()->getID()) : 0;
  };
  players.makeSquadronList = []() -> PlayerSquadronList* { return new SquadronList(); };
  players.countUnits = &CountUnits;
  players.squadronShips = [](const Squadron* squadron) { return &squadron->getShips(); };
  players.hasBuildQueue = [](Sob* ship) { return ship->getShipPtr() && ship->getShipPtr()->getBuildQueue(); };
  players.squadronOwner = [](const Squadron* squadron) { return squadron->getPlayerOwner(); };
  players.squadronUnitCaps = [](const Squadron* squadron, int32_t* family, int32_t* shipType) {
    const Ship* lead = squadron->getLeadShip();
    // On false the two outputs are left as the caller set them.
    if (lead == nullptr) return false;
    *family = lead->getStatic()->GetUCFamilyIndex();
    *shipType = lead->getStatic()->GetUCShipTypeIndex();
    return true;
  };
  players.setSquadronOwner = [](Squadron* squadron, Player* owner) { squadron->setPlayerOwner(owner); };
  players.applyUpgrades = [](Player* player, Sob* object) {
    if (Ship* ship = object->getShipPtr()) shipsUpCalls().applyUpgrades(*ship, player);
  };
  ships.activeCommandType = [](const Ship& ship) -> int32_t {
    const Squadron* squadron = SquadronOf(ship);
    return squadron && squadron->getActiveCommand() ? squadron->getActiveCommand()->getCommandType() : Ship::kNoCommand;
  };
  ships.activeCommandWeaponActivation = [](const Ship& ship) -> int32_t {
    const Squadron* squadron = SquadronOf(ship);
    // A ship without a squadron, or whose squadron has no active command, reports 1.
    return squadron && squadron->getActiveCommand()
               ? static_cast<int32_t>(squadron->getActiveCommand()->getWeaponActivation())
               : 1;
  };
  ships.squadronAllowsPassiveActions = [](const Ship& ship) {
    const Squadron* squadron = SquadronOf(ship);
    // A ship outside any squadron has no command to forbid its passive actions, so they are
    // allowed.
    return squadron == nullptr || squadron->allowPassiveActions();
  };
}
