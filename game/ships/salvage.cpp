/*
 * Lets a collector pick up salvage, haul it and cash it in. latchShip hangs the salvage on the
 * collector's latch manager; from then on update limits the hauler's speed until it docks, pays
 * its player and ends the salvage.
 */
#include "game/ships/salvage.h"

#include "app/savegame/savegamedata.h"
#include "game/players/player.h"
#include "game/ships/ship.h"
#include "game/ships/upcalls.h"
#include "game/world/sob/latchmanager.h"

namespace {

// Salvage has no saved fields of its own, so its chunk holds just a key.
const SaveData kSalvageRows[1] = {{"Nothing", 0, 0, 0, SK_KeyOnly, SDF_Deterministic, nullptr, nullptr}};

}  // namespace

bool Salvage::latchShip(Ship* ship) {
  // Only one ship can haul it at a time.
  if (isLatched()) return false;
  LatchManager* latches = ship->getLatchManager();
  for (Ship* slot : m_shipSlots) {
    if (slot != ship || latches == nullptr) continue;
    const ShipStatic* type = ship->getStatic();
    latches->latchObject(this, type->m_salvagePosition, type->m_salvageOrientation, false);
    // The latch is made first and undone on refusal, leaving the salvage free for another
    // collector.
    if (!shipsUpCalls().acceptHauledSalvage(*ship)) {
      latches->unLatchObject(this);
      return false;
    }
  }
  return true;
}

int Salvage::update(float dt) {
  const float speedFraction = static_cast<const SalvageStatic*>(getStatic())->m_salvageSpeedFraction;
  for (auto it = m_shipsResourcingMe.begin(); it != m_shipsResourcingMe.end();) {
    Ship* ship = collectorAt(it);
    // collectorAt has already moved the iterator on.
    if (ship == nullptr) continue;
    if (!isLatched()) {  // not picked up yet
      ++it;
      continue;
    }
    shipsUpCalls().setFormationMaxSpeed(*ship, speedFraction);
    const bool docked = shipsUpCalls().dockState(*ship) == kDockedState;
    if (!docked) {
      ++it;
      continue;
    }
    // The whole value goes to the player; the collector's own load is untouched.
    if (Player* owner = ship->getPlayerOwner()) owner->increaseResourceUnits(m_resourceValue, PRT_Salvage);
    // With the value at zero nothing can be paid twice, and Resource::update below releases the
    // remaining collectors in this same call.
    m_resourceValue = RU();
    makeDead(Ordinary, 0);
    it = dropCollector(it);
  }
  return Resource::update(dt);
}

bool Salvage::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "Salvage", kSalvageRows, 1) && Resource::save(data, type);
}

bool Salvage::restore(SaveGameData* data) {
  return restoreDescribed(data, "Salvage", kSalvageRows, 1) && Resource::restore(data);
}
