#include "game/world/universeclientdata.h"

#include <cstddef>

#include "app/savegame/savegamedata.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

const SaveData UniverseClientData::kSaveRows[1] = {
    {"waypointManager", 1, 0, offsetof(UniverseClientData, m_waypointManager), SK_Callback, 0,
     &UniverseClientData::saveManager, &UniverseClientData::restoreManager},
};

// The manager's own chunks stand in the row; with none registered the row is empty, and an
// image holding way points then fails its load at the manager's unknown chunk.
bool UniverseClientData::saveManager(void* field, SaveGameData* data, SaveType type) {
  Saveable* manager = *static_cast<Saveable**>(field);
  return manager == nullptr || manager->save(data, type);
}

bool UniverseClientData::restoreManager(void* field, SaveGameData* data) {
  Saveable* manager = *static_cast<Saveable**>(field);
  return manager == nullptr || manager->restore(data);
}

bool UniverseClientData::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "UniverseClientData", kSaveRows, 1);
}

bool UniverseClientData::restore(SaveGameData* data) { return restoreDescribed(data, "UniverseClientData", kSaveRows, 1); }
