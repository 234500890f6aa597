/*
 * Runs a ship's sensor ping as two countdowns, one for the whole ping and one for its growth.
 * onPing loads both from the type's data and zeroes the radius; update then runs them down and
 * derives the radius from the growth time already spent. The ship is held by ID and looked up
 * again at each use, so a ship that is gone yields null.
 */
#include "game/ships/sensorpingmanager.h"

#include "app/savegame/savegamedata.h"
#include "core/debug.h"

namespace {
// The growth of a fixed-range ping, per second.
constexpr float kFixedRangePerSecond = 100000.0f;

const SensorPingStatic* PingData(const Ship* ship) {
  return ship != nullptr ? ship->getStatic()->m_config.sensorPingStatic.get() : nullptr;
}

Ship* ShipOf(const SobID& id) {
  Sob* sob = id.getSobPtr();
  return sob != nullptr ? sob->getShipPtr() : nullptr;
}
}  // namespace

SensorPingManager::SensorPingManager(Ship& ship) : m_managedShip(ship.getSobID()) {}

ShipCompanion* SensorPingManager::makeFor(Ship& ship) {
  return PingData(&ship) != nullptr ? new SensorPingManager(ship) : nullptr;
}

SensorPingManager* SensorPingManager::of(const Ship* ship) {
  return ship != nullptr ? dynamic_cast<SensorPingManager*>(ship->getCompanion(ShipCompanionKind::SensorPingManager))
                         : nullptr;
}

bool SensorPingManager::install() {
  return SaveObjectRegistryInstall("SensorPingManager",
                                   [](SaveGameData* data) -> SaveObject* { return new SensorPingManager(data); });
}

// Does not check for a running ping: a second call restarts it from radius 0.
// Ship::isCurrentlyAble is what answers false while one is active.
bool SensorPingManager::onPing() {
  const Ship* ship = ShipOf(m_managedShip);
  const SensorPingStatic* data = PingData(ship);
  if (data == nullptr) {
    dbTracef("SensorPing: ship %u has no ping data; no ping started", m_managedShip.getNumberPartOfID());
    return false;
  }
  m_remainingPingTime = data->pingTime;
  m_pingRadius = 0.0f;
  m_remainingExpandTime = data->expandTime;
  return true;
}

void SensorPingManager::update(float dt) {
  if (m_remainingPingTime <= 0.0f) return;
  m_remainingPingTime -= dt;
  if (m_remainingPingTime < 0.0f) m_remainingPingTime = 0.0f;
  // Once growth is over the radius is left as it stands, which is how it holds for the rest of the
  // ping.
  if (m_remainingExpandTime <= 0.0f) return;
  m_remainingExpandTime -= dt;
  if (m_remainingExpandTime < 0.0f) m_remainingExpandTime = 0.0f;
  const Ship* ship = ShipOf(m_managedShip);
  const SensorPingStatic* data = PingData(ship);
  // PingData answers null for a null ship, so past this line ship can be dereferenced.
  if (data == nullptr) return;
  const float range = data->fixedRange ? kFixedRangePerSecond : ship->getSecondarySensorsRange();
  // Range times seconds of growth, not a fraction of the range: with fixedRange, an expandTime of
  // 2 and 1.5 left, the radius is 100000 * 0.5 = 50000, and it ends at 200000.
  m_pingRadius = range * (data->expandTime - m_remainingExpandTime);
}

// The radius is saved too, because after the growth time update no longer recomputes it. The row
// count is repeated as 4 in save and restore and must follow this table.
const SaveData SensorPingManager::kSaveRows[4] = {
    VR2_SAVE_ROW(SensorPingManager, m_managedShip, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(SensorPingManager, m_remainingPingTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(SensorPingManager, m_remainingExpandTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(SensorPingManager, m_pingRadius, 1, 4, SK_Records, SDF_Deterministic),
};

bool SensorPingManager::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "SensorPingManager", kSaveRows, 4);
}

bool SensorPingManager::restore(SaveGameData* data) {
  return restoreDescribed(data, "SensorPingManager", kSaveRows, 4);
}
