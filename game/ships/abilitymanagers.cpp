/*
 * Connects the ability managers to the rest of the game: factories by which a load recreates saved
 * managers from their names, and the functions the ship layer calls upward. Three factories are
 * registered directly, the others by their classes' own install functions.
 */
#include "game/ships/abilitymanagers.h"

#include "app/savegame/savegamedata.h"
#include "game/ships/capturemanager.h"
#include "game/ships/cloakmanager.h"
#include "game/ships/defensefieldmanager.h"
#include "game/ships/repairmanager.h"
#include "game/ships/salvagemanager.h"
#include "game/ships/sensorpingmanager.h"
#include "game/ships/upcalls.h"

bool abilityManagersInstall() {
  // The &= operator does not short-circuit, so a failed registration still lets the later ones
  // run.
  bool ok = true;
  ok &= SaveObjectRegistryInstall("CaptureManager", [](SaveGameData* data) -> SaveObject* { return new CaptureManager(data); });
  ok &= SaveObjectRegistryInstall("RepairManager", [](SaveGameData* data) -> SaveObject* { return new RepairManager(data); });
  ok &= SaveObjectRegistryInstall("SalvageManager", [](SaveGameData* data) -> SaveObject* { return new SalvageManager(data); });
  ok &= CloakManager::install();
  ok &= DefenseFieldManager::install();
  ok &= SensorPingManager::install();
  return ok;
}

void abilityManagersFillUpCalls(ShipsUpCalls& ships) {
  ships.applyCloakEffect = [](Ship& ship) {
    if (CloakManager* cloak = CloakManager::of(&ship)) cloak->applyCloakEffect();
  };
  ships.checkLatchPoints = &checkLatchPoints;
}
