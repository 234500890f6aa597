#include "game/ships/asteroid.h"

#include "app/savegame/savegamedata.h"
#include "game/ships/ship.h"
#include "game/ships/upcalls.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/sob/latchplacement.h"

namespace {

const SaveData kNothing[1] = {{"Nothing", 0, 0, 0, SK_KeyOnly, SDF_Deterministic, nullptr, nullptr}};

}  // namespace

bool Asteroid::latchShip(Ship* ship) {
  const auto& points = getStatic()->m_resourcingPoints;
  for (size_t j = 0; j < m_shipSlots.size() && j < points.size(); ++j) {
    if (m_shipSlots[j] != ship) continue;
    const ResourcingPoint& point = *points[j];
    // Where the collector's own latch brought it: its latch joint on the point lifted by its
    // radius, turned by its latch frame.
    vector3 position;
    matrix3 orientation;
    LatchPlacement(*ship->getStatic(), point.first, point.second, ship->getStatic()->m_bounds.radius, false, position,
                   orientation);
    if (LatchManager* latches = getLatchManager()) latches->latchObject(ship, position, orientation, false);
  }
  return true;
}

int Asteroid::update(float dt) {
  const RU step = RU::fromFloat(dt);
  for (auto it = m_shipsResourcingMe.begin(); it != m_shipsResourcingMe.end();) {
    Ship* ship = collectorAt(it);
    if (ship == nullptr) continue;
    if (!ship->isLatched()) {  // still on its way
      ++it;
      continue;
    }
    RU amount = step * RU::fromFloat(ship->getResourceCollectionRate());
    if (m_resourceValue < amount) amount = m_resourceValue;
    const RU capacity = RU::fromInt(ship->getResourceCapacity());
    // A collector that carries more than its capacity hands the excess back.
    if (capacity - ship->getResources() < amount) amount = capacity - ship->getResources();
    adjustResourceValue(RU() - amount);
    ship->increaseResources(amount, PRT_Harvest);
    if ((capacity - ship->getResources()).raw <= 0 || m_resourceValue.raw <= 0) {
      it = dropCollector(it);
      shipsUpCalls().resourcingDone(*ship);
      continue;
    }
    ++it;
  }
  return Resource::update(dt);
}

bool Asteroid::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "Asteroid", kNothing, 1) && Resource::save(data, type);
}

bool Asteroid::restore(SaveGameData* data) {
  return restoreDescribed(data, "Asteroid", kNothing, 1) && Resource::restore(data);
}
