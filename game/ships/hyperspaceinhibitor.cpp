/*
 * Makes a ship whose type has the inhibitor static known to the world as an inhibitor, and gives
 * it a companion whose only saved state is the owner's id.
 */
#include "game/ships/hyperspaceinhibitor.h"

#include "app/savegame/savegamedata.h"
#include "game/world/upcalls.h"

const SaveData HyperspaceInhibitorManager::kSaveRows[1] = {
    VR2_SAVE_ROW(HyperspaceInhibitorManager, m_owner, 1, 4, SK_SobID, SDF_Deterministic),
};

ShipCompanion* HyperspaceInhibitorManager::makeFor(Ship& ship) {
  if (ship.getStatic()->m_config.hyperspaceInhibitorStatic == nullptr) return nullptr;
  // Registration happens only on this path. The constructor used for a load leaves it out, so
  // restoring a companion adds no inhibitor entry by itself.
  worldUpCalls().addHyperspaceInhibitor(ship.getSobID());
  return new HyperspaceInhibitorManager(ship.getSobID());
}

bool HyperspaceInhibitorManager::install() {
  return SaveObjectRegistryInstall("HyperspaceInhibitorManager",
                                   [](SaveGameData* data) -> SaveObject* { return new HyperspaceInhibitorManager(data); });
}

bool HyperspaceInhibitorManager::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "HyperspaceInhibitorManager", kSaveRows, 1);
}

bool HyperspaceInhibitorManager::restore(SaveGameData* data) {
  return restoreDescribed(data, "HyperspaceInhibitorManager", kSaveRows, 1);
}
