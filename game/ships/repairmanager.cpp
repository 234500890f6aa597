/*
 * Heals a ship from the repair ships latched to it and slows it while they are registered. makeFor
 * creates the manager only for a type with repair data, and of finds it again through the ship's
 * companions. Each update runs the base first, then walks the registered ships and adds the health
 * that the latched ones give.
 */
#include "game/ships/repairmanager.h"

#include "app/savegame/savegamedata.h"
#include "game/ships/shipstatic.h"
#include "game/world/itweak.h"

// The repair data is dereferenced here, so repairManagerStatic must not be null; makeFor tests
// that before constructing.
RepairManager::RepairManager(Ship& ship) : LatchPointManager(ship, *ship.getStatic()->m_config.repairManagerStatic) {}

ShipCompanion* RepairManager::makeFor(Ship& ship) {
  return ship.getStatic()->m_config.repairManagerStatic != nullptr ? new RepairManager(ship) : nullptr;
}

RepairManager* RepairManager::of(const Ship* ship) {
  return ship != nullptr ? dynamic_cast<RepairManager*>(ship->getCompanion(ShipCompanionKind::RepairManager)) : nullptr;
}

const LatchPointManagerStatic* RepairManager::getStaticData() const {
  const Ship* ship = getManagedShip();
  return ship != nullptr ? ship->getStatic()->m_config.repairManagerStatic.get() : nullptr;
}

void RepairManager::update(float dt) {
  LatchPointManager::update(dt);
  Ship* managed = getManagedShip();
  if (managed == nullptr) return;
  const int32_t family = managed->getStatic()->GetDockFamilyIndex();
  for (Sob* sob : m_registeredShips) {
    const Ship* repairer = sob->getShipPtr();
    // Being registered is not enough: a ship that has not latched yet, or is latched elsewhere,
    // adds no health.
    if (repairer == nullptr || repairer->getWhatWeAreLatchedTo() != managed) continue;
    const auto* repair =
        dynamic_cast<const RepairByLatchingCommandStaticInfo*>(repairer->getStatic()->m_config.getCommandStaticInfo(COMMAND_Repair));
    // Rates add up per call and are not scaled by dt: two repairers with a rate of 5 give 10 in
    // one update.
    if (repair != nullptr) managed->increaseHealth(repair->getRepairRate(static_cast<uint32_t>(family)));
  }
}

void RepairManager::applySlowDown(Ship& ship) {
  // A single multiplier is added, however many repairers are registered.
  if (!m_registeredShips.empty() && ship.getCurrentHealth() < ship.getMaxHealth())
    ship.getMultipliers().addTemporaryMultiplier(MT_MaxSpeed, ITweak::i()->repairInfo.slowDownFactor);
}

void RepairManager::registerInterestedShip(Ship* ship) {
  if (ship != nullptr) m_interestedShips.push_back(ship);
}

void RepairManager::unRegisterInterestedShip(Ship* ship) {
  if (ship != nullptr) m_interestedShips.remove(ship);
}

const SaveData RepairManager::kSaveRows[1] = {
    VR2_SAVE_ROW(RepairManager, m_interestedShips, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
};

bool RepairManager::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "RepairManager", kSaveRows, 1) && saveBase(data, type);
}

bool RepairManager::restore(SaveGameData* data) {
  return restoreDescribed(data, "RepairManager", kSaveRows, 1) && restoreBase(data);
}
