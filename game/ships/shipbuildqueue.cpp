/*
 * Ties the general build queue to ships: it decides which ships get a queue, answers what the
 * queue asks about types and ships, and takes part in saving and loading. The small functions in
 * the unnamed namespace reach the queue as plain function pointers, handed over by fillUpCalls.
 * makeFor creates the companion from the type's build data, and of finds its queue again through
 * the ship's companion slot. The factories from install have to be in place before a load can
 * create these objects.
 */
#include "game/ships/shipbuildqueue.h"

#include "game/defs/defstatics.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/vr2identify.h"
#include "app/savegame/savegamedata.h"
#include "game/players/upcalls.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/shiphold.h"
#include "game/ships/shipstatic.h"
#include "game/world/sob/abilitytype.h"

namespace {

// For a type that is neither ship nor subsystem the result is false and both outputs keep their
// old values.
bool CostAndTime(const SobStatic* type, int32_t* cost, int32_t* time) {
  if (type->getType() == SobType::Ship) {
    const auto* ship = static_cast<const ShipStaticBase*>(type);
    *cost = ship->m_buildCost;
    *time = ship->m_buildTime;
    return true;
  }
  if (type->getType() == SobType::SubSystem) {
    const auto* sub = static_cast<const SubSystemStatic*>(type);
    *cost = sub->m_costToBuild;
    *time = sub->m_timeToBuild;
    return true;
  }
  return false;
}

bool DisplayFamilyNumParam(int32_t index, int32_t* numParam) {
  FamilyListMgr* lists = FamilyListMgr::instance();
  const Family* family = lists != nullptr ? lists->displayFamily().GetFamily(index) : nullptr;
  if (family == nullptr) return false;
  *numParam = family->numParam;
  return true;
}

uint32_t GenericSubSystemType(const SobStatic* type) {
  return type->getType() == SobType::SubSystem ? static_cast<const SubSystemStatic*>(type)->m_typeStringId : 0;
}

Player* Owner(const Ship* ship) { return ship->getPlayerOwner(); }

bool CanWorkOnJobs(const Ship* ship) { return ship->allowPassiveActions() && ship->isCurrentlyAble(AB_Builder); }

float BuildSpeed(const Ship* ship) { return ship->getBuildSpeedMultiplier(); }

// The negative test has to come before the cast, as -1 would turn into family 4294967295.
bool CanBuildFamily(const Ship* ship, int32_t family) {
  const BuildQueueStatic* data = ship->getStatic()->m_config.buildQueueStatic.get();
  return data != nullptr && family >= 0 && data->canBuildFamily(static_cast<uint32_t>(family));
}

// Null when the ship carries no hold, so the caller must be ready for a finished job without a
// squadron.
Squadron* CreateSquadron(Ship* ship, const std::string& typeName) {
  auto* hold = dynamic_cast<ShipHold*>(ship->getCompanion(ShipCompanionKind::ShipHold));
  return hold != nullptr ? hold->createSquadron(typeName.c_str(), 0) : nullptr;
}

}  // namespace

ShipCompanion* ShipBuildQueue::makeFor(Ship& ship) {
  return ship.getStatic()->m_config.buildQueueStatic != nullptr ? new ShipBuildQueue(&ship) : nullptr;
}

bool ShipBuildQueue::install() {
  // The chain stops at the first failure and does not take back what was registered before it.
  return SaveObjectRegistryInstall("BuildQueue", [](SaveGameData* data) -> SaveObject* { return new ShipBuildQueue(data); }) &&
         BuildQueue::install() && BuildManager::install();
}

void ShipBuildQueue::fillUpCalls(PlayersUpCalls& hooks) {
  hooks.sobStaticId = &Vr2Identify::GetSobStaticId;
  hooks.researchId = &Vr2Identify::GetResearchId;
  hooks.displayFamilyNumParam = &DisplayFamilyNumParam;
  hooks.genericSubSystemType = &GenericSubSystemType;
  hooks.costAndTime = &CostAndTime;
  hooks.owner = &Owner;
  hooks.canWorkOnJobs = &CanWorkOnJobs;
  hooks.buildSpeedMultiplier = &BuildSpeed;
  hooks.canBuildFamily = &CanBuildFamily;
  hooks.createSquadron = &CreateSquadron;
}

void ShipBuildQueue::uninstall() {
  for (const char* name : {"BuildQueue", "BuildJobType", "BuildJob", "BuildData", "Term"})
    SaveObjectRegistryInstall(name, nullptr);
}

bool ShipBuildQueue::restore(SaveGameData* data) {
  if (!m_queue.restore(data)) return false;
  void* ship = m_queue.getShipOwner();
  // The owner is known only once the queue has read its chunk, and it arrives as an untyped
  // pointer. It is proved to be a Ship here, and dropped from the queue if it is not, before the
  // load is failed.
  if (SaveObjectAs<Ship>(ship) == nullptr) {
    m_queue.forgetShip();
    return data->fail("the chunk BuildQueue names a %s as its facility", SaveObjectKind(ship));
  }
  return true;
}

BuildQueue* ShipBuildQueue::of(const Ship* ship) {
  // A damaged image may have put another companion in the queue's place.
  auto* companion = ship != nullptr ? dynamic_cast<ShipBuildQueue*>(ship->getCompanion(ShipCompanionKind::BuildQueue)) : nullptr;
  return companion != nullptr ? &companion->queue() : nullptr;
}
