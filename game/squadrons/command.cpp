/*
 * Holds what squadron commands share: the squadron, the order's origin, and how both are saved and
 * checked. Methods that steer first ask isActive, so a command sitting in another slot of the
 * squadron cannot disturb its formations. The plain queries do not need the command to be active;
 * without a squadron they answer with a zero vector, null or -1.
 */
#include "game/squadrons/command.h"

#include <cstddef>
#include <cstring>

#include "app/savegame/savegamedata.h"
#include "game/players/player.h"
#include "game/ships/ship.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationcommand.h"
#include "game/squadrons/squadron.h"

// Both save and restore pass this table with the count 2, so a row added here must raise the count
// in both calls.
const SaveData Command::kSaveRows[2] = {
    VR2_SAVE_ROW(Command, m_pSquadron, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(Command, m_commandOrigin, 1, 4, SK_Records, SDF_Deterministic),
};

Command::Command(Squadron* squadron, CommandOrigin origin)
    : SaveObject(true), m_commandOrigin(origin), m_pSquadron(squadron) {}

Command::Command(SaveGameData*) : SaveObject(true) {}

Command::~Command() = default;

bool Command::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "Command", kSaveRows, 2);
}

bool Command::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "Command", kSaveRows, 2)) {
    // Cleared so that later calls on a command that failed to load take their path for no
    // squadron.
    m_pSquadron = nullptr;
    return false;
  }
  // Squadrons derive first from SaveObject, so the reference is the squadron's own address.
  if (m_pSquadron != nullptr && std::strcmp(SaveObjectKind(m_pSquadron), "Squadron") != 0) {
    // Read before the pointer is cleared, because the message still needs the kind.
    const char* kind = SaveObjectKind(m_pSquadron);
    m_pSquadron = nullptr;
    return data->failValue("Command", "m_pSquadron", "the chunk Command refers to a %s as its squadron", kind);
  }
  // The origin is read as 32 plain bits, so the value may lie outside the enum; on failure the
  // member is put back to a legal one.
  if (m_commandOrigin < CO_Player || m_commandOrigin > CO_Script) {
    const int origin = m_commandOrigin;
    m_commandOrigin = CO_Player;
    return data->failValue("Command", "m_commandOrigin", "the chunk Command holds the origin %d", origin);
  }
  return true;
}

namespace {

// Whether command is its squadron's active one, which alone steers the formations.
bool isActive(const Command* command) {
  const Squadron* squadron = command->getSquadron();
  return squadron != nullptr && squadron->getActiveCommand() == command;
}

}  // namespace

void Command::cleanUpCommand() {
  if (!isActive(this)) return;
  for (Formation* formation : m_pSquadron->getFormations()) formation->Idle();
}

void Command::emergencyCleanUp() {
  if (isActive(this)) {
    // The formation commands get their emergency call before cleanUpCommand, because Idle deletes
    // them.
    for (Formation* formation : m_pSquadron->getFormations())
      if (FormationCommand* command = formation->getCommand()) command->emergencyCleanUp();
  }
  cleanUpCommand();
}

const vector3& Command::getDestinationDtrm() const {
  return m_pSquadron != nullptr ? m_pSquadron->getPositionDtrm() : vector3::zero;
}

const vector3& Command::getDestinationVis() const {
  return m_pSquadron != nullptr ? m_pSquadron->getPositionVis() : vector3::zero;
}

const BaseCommandStaticInfo* Command::getStaticInfo() const {
  const Ship* ship = m_pSquadron != nullptr ? m_pSquadron->getFirstShip() : nullptr;
  return ship != nullptr ? ship->getStatic()->m_config.getCommandStaticInfo(getCommandType()) : nullptr;
}

int Command::getPlayerIndex() const { return m_pSquadron != nullptr ? m_pSquadron->getPlayerIndex() : -1; }

bool Command::canHandleMoveRequests() const {
  if (!isActive(this) || m_pSquadron->getTactics() == Passive) return false;
  for (const Formation* formation : m_pSquadron->getFormations()) {
    const FormationCommand* command = formation->getCommand();
    if (command == nullptr || !command->canHandleMoveRequests()) return false;
  }
  return true;
}

bool Command::handleMoveRequest(const vector3& destination) {
  if (!isActive(this) || m_pSquadron->getTactics() == Passive) return false;
  // The loop stops at the first refusal and takes nothing back from the formations already asked,
  // so false can still mean that some of them have the new destination.
  for (Formation* formation : m_pSquadron->getFormations()) {
    FormationCommand* command = formation->getCommand();
    if (command == nullptr || !command->handleMoveRequest(destination)) return false;
  }
  return true;
}
