/*
 * Pairs working ships with the latch points of a managed ship. Two containers describe the
 * reservations: m_registeredShips lists the ships, and m_shipSlots holds at index j the ship that
 * has points[j], or null. registerShip fills both, while a removal from the list comes back
 * through Notify_Removal, which empties the slot, so code that drops ships need only edit the
 * list. Each update first prunes ships that have no latch business with the managed ship, then
 * releases the rest if it allows no passive actions.
 */
#include "game/ships/latchpointmanager.h"

#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "game/ships/shipstatic.h"
#include "game/ships/upcalls.h"
#include "game/world/sob/latchmanager.h"

bool LatchPointManagerStatic::loadLatchPoints(const SobWithMeshStatic* type) {
  points.clear();
  LatchManager::initialiseLatchPoints(getPointBaseName(), points, type);
  return !points.empty();
}

namespace {

// The first letter of what picks the noun in the trace: "captureable" gives "capture",
// "repairable" gives "repair" and anything else "salvage". A further kind of data needs its own
// case there.
template <class Data>
void CheckPoints(ShipStatic& type, std::unique_ptr<Data>& data, const char* what) {
  if (data == nullptr || data->loadLatchPoints(&type)) return;
  dbTracef("%s is marked as %s in the shiptuning but has no %s points!", type.getName().c_str(), what,
           what[0] == 'c' ? "capture" : what[0] == 'r' ? "repair" : "salvage");
  data.reset();
}

}  // namespace

void checkLatchPoints(ShipStatic& type) {
  ShipConfig& config = type.m_config;
  CheckPoints(type, config.captureStatic, "captureable");
  CheckPoints(type, config.repairManagerStatic, "repairable");
  CheckPoints(type, config.salvageManagerStatic, "salvageable");
}

// The slot count comes from the argument because getStaticData is pure virtual and cannot be
// called while this base is being constructed.
LatchPointManager::LatchPointManager(Ship& ship, const LatchPointManagerStatic& data)
    : m_managedShip(ship.getSobID()), m_shipSlots(data.points.size(), nullptr) {
  m_registeredShips.Register_Observer(this);
}

LatchPointManager::LatchPointManager(SaveGameData* data) : ShipCompanion(data) {
  m_registeredShips.Register_Observer(this);
}

// The body runs before the members are destroyed, so the list no longer refers to this observer
// when it is torn down.
LatchPointManager::~LatchPointManager() { m_registeredShips.Remove_Observer(this); }

Ship* LatchPointManager::getManagedShip() const {
  Sob* sob = m_managedShip.getSobPtr();
  return sob != nullptr ? sob->getShipPtr() : nullptr;
}

bool LatchPointManager::registerShip(Ship* ship) {
  Ship* managed = getManagedShip();
  const LatchPointManagerStatic* data = getStaticData();
  if (ship == nullptr || managed == nullptr || data == nullptr || !managed->allowPassiveActions()) return false;
  int best = -1;
  float bestDistance = 0.0f;
  for (size_t j = 0; j < m_shipSlots.size() && j < data->points.size(); ++j) {
    if (m_shipSlots[j] != nullptr) continue;
    const vector3 at = managed->getPositionOfBSPosition(data->points[j]->first);
    const float distance = (at - ship->getPosition()).lengthSquared();
    // Squared distances order the points just as real ones would. The strict comparison keeps the
    // earlier index on a tie: free points at 9, 4 and 4 give index 1.
    if (best < 0 || distance < bestDistance) {
      best = static_cast<int>(j);
      bestDistance = distance;
    }
  }
  if (best < 0) return false;
  m_registeredShips.push_back(ship);
  m_shipSlots[static_cast<size_t>(best)] = ship;
  return true;
}

const LatchPointManagerStatic::Point* LatchPointManager::getPointFor(const Ship* ship) const {
  const LatchPointManagerStatic* data = getStaticData();
  if (ship == nullptr || data == nullptr) return nullptr;
  for (size_t j = 0; j < m_shipSlots.size() && j < data->points.size(); ++j)
    if (m_shipSlots[j] == ship) return data->points[j].get();
  return nullptr;
}

void LatchPointManager::unRegisterShip(Ship* ship) {
  if (ship == nullptr) return;
  for (Sob*& slot : m_shipSlots)
    if (slot == ship) slot = nullptr;
  m_registeredShips.remove(ship);
  Ship* managed = getManagedShip();
  // A ship latched to something else keeps that latch; only the one to the managed ship is undone.
  if (managed != nullptr && ship->getWhatWeAreLatchedTo() == managed)
    if (LatchManager* latches = managed->getLatchManager()) latches->unLatchObject(ship);
}

int32_t LatchPointManager::getFreeSlotCount() const {
  int32_t free = 0;
  for (const Sob* slot : m_shipSlots)
    if (slot == nullptr) ++free;
  return free;
}

// Compares addresses only, so it asks nothing of an object that may be on its way out.
void LatchPointManager::Notify_Removal(Sob* sob) {
  for (Sob*& slot : m_shipSlots)
    if (slot == sob) slot = nullptr;
}

void LatchPointManager::updateList() {
  const Ship* managed = getManagedShip();
  for (auto it = m_registeredShips.begin(); it != m_registeredShips.end();) {
    Ship* ship = (*it)->getShipPtr();
    // The test of managed matters: without it, a ship latched to nothing would compare equal to a
    // managed ship that is gone, and would stay listed.
    const bool stays = ship != nullptr && managed != nullptr &&
                       (shipsUpCalls().latchCommandTarget(*ship) == managed || ship->getWhatWeAreLatchedTo() == managed);
    it = stays ? it + 1 : m_registeredShips.erase(it);
  }
}

void LatchPointManager::releaseAll() {
  for (Sob* sob : m_registeredShips) {
    Ship* ship = sob->getShipPtr();
    Squadron* squadron = ship != nullptr ? ship->getSquadron() : nullptr;
    // A ship without a squadron gets no orders but still leaves the list in the last loop.
    if (squadron == nullptr) continue;
    shipsUpCalls().resetSquadronCommand(squadron);
    const Player* owner = ship->getPlayerOwner();
    if (ship->getWhatWeAreLatchedTo() != nullptr && owner != nullptr)
      shipsUpCalls().orderIdle(squadron, owner->getPlayerIndex());
  }
  while (!m_registeredShips.empty()) m_registeredShips.erase(m_registeredShips.end() - 1);
}

void LatchPointManager::detatchAll() { releaseAll(); }

void LatchPointManager::update(float) {
  updateList();
  const Ship* managed = getManagedShip();
  // If the managed ship is gone, updateList has already emptied the list and no squadron gets an
  // order here. Orders go out only when the ship exists but allows no passive actions.
  if (managed == nullptr || !managed->allowPassiveActions()) releaseAll();
}

const SaveData LatchPointManager::kSaveRows[3] = {
    VR2_SAVE_ROW(LatchPointManager, m_managedShip, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(LatchPointManager, m_registeredShips, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(LatchPointManager, m_shipSlots, 1, 0, SK_PtrVector, SDF_Deterministic),
};

bool LatchPointManager::saveBase(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "LatchPointManager", kSaveRows, 3);
}

bool LatchPointManager::restoreBase(SaveGameData* data) {
  if (!restoreDescribed(data, "LatchPointManager", kSaveRows, 3)) return false;
  // The slots were read as references (null for a free point); each must name a ship.
  for (Sob*& slot : m_shipSlots) {
    // Until converted, the slot holds a raw save reference rather than a usable Sob pointer, so it
    // is taken out as void* and nulled first.
    void* ref = slot;
    slot = nullptr;
    Sob* sob = SaveObjectAs<Sob>(ref);
    if (ref != nullptr && (sob == nullptr || sob->getShipPtr() == nullptr)) {
      // Clearing the whole vector leaves no unconverted references behind in the later slots.
      m_shipSlots.clear();
      return data->failValue("LatchPointManager", "m_shipSlots", "the chunk LatchPointManager lists a %s in a latch slot",
                             SaveObjectKind(ref));
    }
    slot = sob;
  }
  const LatchPointManagerStatic* points = getStaticData();
  const size_t expected = points != nullptr ? points->points.size() : 0;
  // Slots and points are matched by index, so 3 saved slots for a type with 4 points fail the
  // load, leaving 4 empty slots. Without static data the count goes unchecked.
  if (points != nullptr && m_shipSlots.size() != expected) {
    const size_t saved = m_shipSlots.size();
    m_shipSlots.assign(expected, nullptr);
    return data->fail("the chunk LatchPointManager holds %zu latch slots where the ship's type has %zu latch points",
                      saved, expected);
  }
  return true;
}
