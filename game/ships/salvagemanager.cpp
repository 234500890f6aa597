/*
 * Hands a hauled ship's squadron to the hauler's owner and then puts it to sleep. Each update runs
 * the base's latch-point work first, then follows the managed ship to its carrier and asks for the
 * carrier's dock state; until that reads docked, nothing more happens. No state is kept here
 * between steps, so the class's own saved chunk carries no values.
 */
#include "game/ships/salvagemanager.h"

#include "app/savegame/savegamedata.h"
#include "game/ships/shipstatic.h"
#include "game/ships/upcalls.h"

namespace {
// The dock command's state once its ship has docked.
constexpr int32_t kDocked = 13;
const SaveData kSalvageManagerRows[1] = {{"Nothing", 0, 0, 0, SK_KeyOnly, SDF_Deterministic}};
}  // namespace

// Dereferences the type's salvage data, so that data must exist; makeFor checks it first.
SalvageManager::SalvageManager(Ship& ship) : LatchPointManager(ship, *ship.getStatic()->m_config.salvageManagerStatic) {}

ShipCompanion* SalvageManager::makeFor(Ship& ship) {
  return ship.getStatic()->m_config.salvageManagerStatic != nullptr ? new SalvageManager(ship) : nullptr;
}

// Null for a null ship, an empty companion slot or a companion of another class.
SalvageManager* SalvageManager::of(const Ship* ship) {
  return ship != nullptr ? dynamic_cast<SalvageManager*>(ship->getCompanion(ShipCompanionKind::SalvageManager)) : nullptr;
}

const LatchPointManagerStatic* SalvageManager::getStaticData() const {
  const Ship* ship = getManagedShip();
  return ship != nullptr ? ship->getStatic()->m_config.salvageManagerStatic.get() : nullptr;
}

void SalvageManager::update(float dt) {
  LatchPointManager::update(dt);
  Ship* managed = getManagedShip();
  Sob* carrier = managed != nullptr ? managed->getWhatWeAreLatchedTo() : nullptr;
  Ship* salvager = carrier != nullptr && carrier->getSobType() == SobType::Ship ? carrier->getShipPtr() : nullptr;
  if (salvager == nullptr || shipsUpCalls().dockState(*salvager) != kDocked) return;
  Player* receiver = salvager->getPlayerOwner();
  // Read before the transfer, so the same squadron is put to sleep afterwards.
  Squadron* squadron = managed->getSquadron();
  // With no receiver, or no current owner, the transfer is skipped but the squadron still goes to
  // sleep.
  if (receiver != nullptr) {
    if (squadron == nullptr) return;
    if (Player* owner = managed->getPlayerOwner()) owner->transferOneOfOurSquadronsTo(squadron, receiver);
  }
  if (squadron == nullptr) return;
  // The squadron's ships, gathered before it sleeps.
  std::vector<Ship*> ships;
  const uint32_t count = shipsUpCalls().squadronShipCount(squadron);
  for (uint32_t i = 0; i < count; ++i)
    if (Ship* ship = shipsUpCalls().squadronShip(squadron, i)) ships.push_back(ship);
  shipsUpCalls().anesthetize(squadron);
  for (Ship* ship : ships) {
    shipsUpCalls().removeFromRenderList(*ship);
    shipsUpCalls().removeFromSelection(*ship);
  }
}

bool SalvageManager::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "SalvageManager", kSalvageManagerRows, 1) && saveBase(data, type);
}

// Must read the two parts in the order save writes them; a failed first part leaves the base's
// unread.
bool SalvageManager::restore(SaveGameData* data) {
  return restoreDescribed(data, "SalvageManager", kSalvageManagerRows, 1) && restoreBase(data);
}
