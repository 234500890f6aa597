#include "game/squadrons/command.h"

#include <cstddef>
#include <cstring>

#include "app/savegame/savegamedata.h"
#include "game/players/player.h"
#include "game/ships/ship.h"
#include "game/squadrons/squadron.h"

// The save table names members of a class with virtual functions, whose offsets the
// compiler gives reliably for this single-inheritance layout.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

const SaveData Command::kSaveRows[2] = {
    {"m_pSquadron", 1, sizeof(void*), offsetof(Command, m_pSquadron), SK_Ptrs, SDF_Deterministic, nullptr, nullptr},
    {"m_commandOrigin", 1, 4, offsetof(Command, m_commandOrigin), SK_Records, SDF_Deterministic, nullptr, nullptr},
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
    m_pSquadron = nullptr;
    return false;
  }
  // Squadrons derive first from SaveObject, so the reference is the squadron's own address.
  if (m_pSquadron != nullptr && std::strcmp(SaveObjectKind(m_pSquadron), "Squadron") != 0) {
    const char* kind = SaveObjectKind(m_pSquadron);
    m_pSquadron = nullptr;
    return data->fail("the chunk Command refers to a %s as its squadron", kind);
  }
  if (m_commandOrigin < CO_Player || m_commandOrigin > CO_Script) {
    const int origin = m_commandOrigin;
    m_commandOrigin = CO_Player;
    return data->fail("the chunk Command holds the origin %d", origin);
  }
  return true;
}

// A squadron's formations and tuning records reach its commands through the squadron; a
// command without one has nothing to steer.
void Command::cleanUpCommand() {}

void Command::emergencyCleanUp() { cleanUpCommand(); }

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

bool Command::canHandleMoveRequests() const { return false; }

bool Command::handleMoveRequest(const vector3&) { return false; }
