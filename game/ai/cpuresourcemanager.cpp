/*
 * Runs the harvesting of a computer player: it sends collectors to clusters of resources, called
 * blobs, and places refineries beside them. Each collector or refinery squadron has a small state
 * machine that refers to its squadron by id and to its blob by index into m_blobs, so a change to
 * that list must also reset the machines. PostInit fills the list, and newSquadron and
 * removeSquadron keep the machines in step with the fleet. HouseKeeping then measures threat and
 * free places and rebuilds who works where; Update relies on these figures when it steps the
 * machines and sends orders. Saving writes machines and blobs together, because the indices mean
 * nothing without the list.
 */
#include "game/ai/cpuresourcemanager.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/debug.h"
#include "game/ai/cpublob.h"
#include "game/ai/cpubuildmanager.h"
#include "game/ai/cpuclassifier.h"
#include "game/ai/cpucommon.h"
#include "game/ai/cpusavevalue.h"
#include "game/ai/cpufleetcommand.h"
#include "game/ai/cpuhelper.h"
#include "game/ai/simproxy.h"
#include "game/ai/cputarget.h"
#include "game/ai/resourceblob.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/vr2identify.h"
#include "game/players/buildqueue.h"
#include "game/players/player.h"
#include "game/session/senders.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/dockpath.h"
#include "game/ships/resource.h"
#include "game/ships/ship.h"
#include "game/ships/shipbuildqueue.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/command.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadron.h"
#include "game/world/itweak.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"

namespace {

// A squadron without an active command matches no type.
bool isCommand(const Squadron& squadron, CommandType type) {
  const Command* active = squadron.getActiveCommand();
  return active != nullptr && active->getCommandType() == type;
}

// Having no active command counts as idle, so the state machines treat such a squadron as free for
// a new order.
bool isIdleOrParading(const Squadron& squadron) {
  const Command* active = squadron.getActiveCommand();
  if (active == nullptr) return true;
  const CommandType type = active->getCommandType();
  return type == COMMAND_Idle || type == COMMAND_Parade || type == COMMAND_RallyParade;
}

// The resource a collector's resource command aims at, or null.
Sob* resourceTarget(const Squadron& squadron) {
  // The first ship stands for the whole squadron; the other ships are not asked.
  Ship* ship = squadron.getFirstShip();
  if (ship == nullptr || !isCommand(squadron, COMMAND_Resource)) return nullptr;
  Sob* target = nullptr;
  return shipsUpCalls().resourceCommand(*ship, &target) ? target : nullptr;
}

// A squadron's first ship's formation speed; ships come before squadrons without one.
struct RefineryPace {
  bool hasShip;
  float speed;
  uint32_t id;
};

// A missing squadron or ship yields speed 0 and hasShip false, which sorts it last. The id is kept
// even then, so that equal entries still have a fixed order.
RefineryPace paceOf(const Squadron* squadron, uint32_t id) {
  const Ship* ship = squadron != nullptr ? squadron->getFirstShip() : nullptr;
  return {ship != nullptr, ship != nullptr ? ship->getMaxSpeedWithFormation() : 0.0f, id};
}

// A's ship exists and B's does not, or A is faster; equal speeds by ascending id.
bool fasterThan(const RefineryPace& a, const RefineryPace& b) {
  if (a.hasShip != b.hasShip) return a.hasShip;
  if (a.speed != b.speed) return a.speed > b.speed;
  return a.id < b.id;
}

// The size of an object: its type's bounding radius.
float sizeRadius(const Sob& sob) { return sob.GetBoundingSphere().radius; }

// Wraps a single squadron, since the order senders take lists.
SquadronList one(Squadron* squadron) {
  SquadronList list(SquadronList::SL_NoObserve);
  list.push_back(squadron);
  return list;
}

}  // namespace

// The parameter names refer to weight, not distance: max is the distance below which the weight is
// full, min the one from which it is zero, with a straight line between. With max 2000 and min
// 6000, a distance of 3000 gives 1 - 1000 / 4000 = 0.75. The division is reached only when max <=
// d < min, so its divisor is above zero.
float CpuThreatWeight(float d, float max, float min) {
  if (d < max) return 1.0f;
  if (d >= min) return 0.0f;
  return 1.0f - (d - max) / (min - max);
}

// Each product is cut to a whole number before it is added, so small shares are lost: 7 at weight
// 0.5 adds 3, and two such blobs add 6, not 7.
void CpuAddWeighted(CounterValue& to, const CounterValue& value, float w) {
  to.fighterValue += static_cast<int32_t>(static_cast<float>(value.fighterValue) * w);
  to.corvetteValue += static_cast<int32_t>(static_cast<float>(value.corvetteValue) * w);
  to.frigateValue += static_cast<int32_t>(static_cast<float>(value.frigateValue) * w);
  to.neutralValue += static_cast<int32_t>(static_cast<float>(value.neutralValue) * w);
  to.antiFighterValue += static_cast<int32_t>(static_cast<float>(value.antiFighterValue) * w);
  to.antiCorvetteValue += static_cast<int32_t>(static_cast<float>(value.antiCorvetteValue) * w);
  to.antiFrigateValue += static_cast<int32_t>(static_cast<float>(value.antiFrigateValue) * w);
}

// Cuts the fraction, so 2.9 becomes 2. Zero, negative and not-a-number values give 0, since
// converting a negative float to unsigned is undefined in C++.
uint32_t CpuTunableCount(float value) { return value > 0.0f ? static_cast<uint32_t>(value) : 0u; }

CpuResourceManager::CpuResourceManager(CpuCommon& common) : CpuSavedManager(common) {
  if (common.m_luaConfig != nullptr) BindToLua(*common.m_luaConfig);
}

CpuResourceManager::~CpuResourceManager() = default;

void CpuResourceManager::BindToLua(LuaConfig& state) {
  LuaConfig* s = &state;
  const CpuResourceManager* self = this;
  auto& b = m_bindings;
  b.push_back(LuaBinding::Bind(s, "GetNumCollecting", self, &CpuResourceManager::GetNumCollecting, ""));
  b.push_back(LuaBinding::Bind(s, "GetActiveCollectorSlots", self, &CpuResourceManager::GetActiveCollectorSlots, ""));
  b.push_back(LuaBinding::Bind(s, "GetActiveCollectorBlobs", self, &CpuResourceManager::GetActiveCollectorBlobs, ""));
  b.push_back(LuaBinding::Bind(s, "GetActiveBlobCount", self, &CpuResourceManager::GetActiveBlobCount, ""));
  b.push_back(LuaBinding::Bind(s, "GetActiveBlobAt", self, &CpuResourceManager::GetActiveBlobAt, ""));
  b.push_back(LuaBinding::Bind(s, "CollectorsAtBlob", self, &CpuResourceManager::CollectorsAtBlob, ""));
  b.push_back(LuaBinding::Bind(s, "CollectorCapacityOfRefineriesAtBlob", self,
                               &CpuResourceManager::CollectorCapacityOfRefineriesAtBlob, ""));
  b.push_back(LuaBinding::Bind(s, "SetResourceDockFamily", this, &CpuResourceManager::SetResourceDockFamily, ""));
  b.push_back(LuaBinding::Bind(s, "IsSalvage", self, &CpuResourceManager::IsSalvage, ""));
  b.push_back(LuaBinding::Bind(s, "GetNumberOfIdleRefineries", self, &CpuResourceManager::GetNumberOfIdleRefineries, ""));
  // The four tunables are handed over by address. The same fields are among the saved rows, so a
  // restore writes to the places the script state was given.
  state.AddFloat(&cpResourcersPerPath, "cpResourcersPerPath");
  state.AddFloat(&cpMinThreatAddedDistance, "cpMinThreatAddedDistance");
  state.AddFloat(&cpMaxThreatAddedDistance, "cpMaxThreatAddedDistance");
  state.AddFloat(&cpNumCollectorsPerLatchPoint, "cpNumCollectorsPerLatchPoint");
}

unsigned long CpuResourceManager::playerIndex() const {
  return m_common.m_player != nullptr ? static_cast<unsigned long>(m_common.m_player->getPlayerIndex()) : 0;
}

// The index -1 stands for no blob. This and any other index out of range give null, so callers
// pass machine.blob straight in and test only the result.
ResourceBlob* CpuResourceManager::blobAt(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < m_blobs.size() ? m_blobs[index] : nullptr;
}

// Machines store ids and look the squadron up on each use. A squadron that is gone or empty, whose
// first ship is dead, or that has passed to another owner gives null, and HouseKeeping then drops
// its machine.
Squadron* CpuResourceManager::validSquadron(uint32_t id) const {
  Squadron* squadron = universe != nullptr ? universe->findSquadron(id) : nullptr;
  if (squadron == nullptr || squadron->getShipCount() == 0) return nullptr;
  const Ship* first = squadron->getFirstShip();
  if (first == nullptr || first->isDead() || squadron->getPlayerOwner() != m_common.m_player) return nullptr;
  return squadron;
}

// Goes by the resource the squadron is actually harvesting, not by the blob its machine has
// chosen; -1 when it harvests nothing or something outside the known blobs.
int32_t CpuResourceManager::blobOfCollector(const Squadron& squadron) const {
  const Sob* target = resourceTarget(squadron);
  if (target == nullptr) return -1;
  for (size_t i = 0; i < m_blobs.size(); ++i)
    if (m_blobs[i]->resources.contains(target)) return static_cast<int32_t>(i);
  return -1;
}

// Five latch points at 1.5 collectors each are 7.5, cut to 7 places.
int32_t CpuResourceManager::placesAt(const ResourceBlob& blob) const {
  return static_cast<int32_t>(CpuTunableCount(static_cast<float>(blob.latchPoints()) * cpNumCollectorsPerLatchPoint));
}

// ---- squadrons ------------------------------------------------------------------------------------

void CpuResourceManager::PostInit() {
  // Blobs without resources are left out. The list holds plain pointers and does not own the
  // blobs, and refilling it gives the indices a new meaning.
  m_blobs.clear();
  const ResourceBlobManager* manager = m_common.m_resourceBlobManager;
  for (uint32_t i = 0; manager != nullptr && i < manager->GetResourceBlobCount(); ++i)
    if (ResourceBlob* blob = manager->GetResourceBlobAt(i); blob->resources.size() > 0) m_blobs.push_back(blob);
}

void CpuResourceManager::newSquadron(Squadron* squadron) {
  const CpuClassifier* classes = m_common.m_classifier;
  if (classes == nullptr || squadron == nullptr) return;
  // The drop-off class is tested first and returns, so a squadron that belongs to both classes
  // becomes a refinery and gets no collector machine.
  if (classes->isOfClass(squadron->getShipTypeID(), CpuClassifier::eDropOff)) {
    const uint32_t id = squadron->getID();
    // A squadron reported twice keeps its first machine; a second one would count its capacity
    // double.
    if (std::any_of(m_refineryMachines.begin(), m_refineryMachines.end(),
                    [&](const RefinerySM& m) { return m.squadron == id; }))
      return;
    RefinerySM machine;
    machine.squadron = id;
    // The capacity is worked out here once and kept in the machine, so the dock family and
    // cpResourcersPerPath count as they stand when the squadron joins.
    machine.capacity = RefineryCapacity(*squadron);
    insertRefinery(machine);
    return;
  }
  if (!classes->isOfClass(squadron->getShipTypeID(), CpuClassifier::eCollector) || m_collectors.contains(squadron)) return;
  CollectorSM machine;
  machine.squadron = squadron->getID();
  // A squadron already on a resource command starts in state 2, where Update tests whether it
  // should leave; any other starts in state 0, where a blob is chosen for it.
  machine.state = isCommand(*squadron, COMMAND_Resource) ? 2 : 0;
  m_collectorMachines.push_back(machine);
  m_collectors.push_back(squadron);
}

// The blobs keep pointers to their workers, so the squadron is taken out of their lists too, not
// just out of the machines; otherwise the pointers would stay until the next HouseKeeping.
void CpuResourceManager::removeSquadron(Squadron* squadron) {
  if (squadron == nullptr) return;
  const uint32_t id = squadron->getID();
  if (std::erase_if(m_refineryMachines, [&](const RefinerySM& m) { return m.squadron == id; }) > 0)
    for (ResourceBlob* blob : m_blobs) blob->refineries.remove(squadron);
  if (!m_collectors.contains(squadron)) return;
  m_collectors.remove(squadron);
  std::erase_if(m_collectorMachines, [&](const CollectorSM& m) { return m.squadron == squadron->getID(); });
  for (ResourceBlob* blob : m_blobs) blob->gatherers.remove(squadron);
}

// ---- the passes -----------------------------------------------------------------------------------

void CpuResourceManager::HouseKeeping() {
  // 1. Machines whose squadron is gone.
  std::erase_if(m_refineryMachines, [&](const RefinerySM& m) { return validSquadron(m.squadron) == nullptr; });
  std::erase_if(m_collectorMachines, [&](const CollectorSM& m) { return validSquadron(m.squadron) == nullptr; });
  // Walks backwards, so a removal shifts only entries that have already been looked at.
  for (uint32_t i = m_collectors.size(); i-- > 0;)
    if (validSquadron(m_collectors[i]->getID()) == nullptr) m_collectors.remove(m_collectors[i]);
  // 2. Threat: the squadron blobs near each resource blob, weighted by distance.
  for (ResourceBlob* blob : m_blobs) {
    // Both sums are built anew in each pass; without the clearing the threat would grow with every
    // call.
    blob->enemyValue.Clear();
    blob->ownValue.Clear();
    if (const CpuBlobManager* squads = m_common.m_blobManager) {
      for (const CpuBlob& enemy : squads->enemyBlobs()) {
        // The weight is linear in distance, so the true distance is needed here, while other
        // places in this code compare squares. An enemy blob's friendlyValue is its own side's
        // strength, which is why it is added to enemyValue.
        const float d = std::sqrt(CpuDistanceSqr(enemy.centre, blob->centre));
        CpuAddWeighted(blob->enemyValue, enemy.friendlyValue,
                    CpuThreatWeight(d, cpMaxThreatAddedDistance, cpMinThreatAddedDistance));
      }
      for (const CpuBlob& own : squads->friendlyBlobs()) {
        const float d = std::sqrt(CpuDistanceSqr(own.centre, blob->centre));
        CpuAddWeighted(blob->ownValue, own.friendlyValue, CpuThreatWeight(d, cpMaxThreatAddedDistance, cpMinThreatAddedDistance));
      }
    }
    // 3. Free places.
    blob->freeSpace = placesAt(*blob) - blob->friendlyCollectors(m_common.m_player);
  }
  // 4. Defences of the blobs in use.
  if (CpuFleetCommand* fleet = m_common.m_fleetCommand) {
    // Keeps one defend target per blob in use. Taking up a blob adds the target, abandoning it
    // removes it, and an id the fleet command no longer knows is set to 0 so that the next pass
    // adds a new one. The worker lists read here still come from the previous rebuild and the
    // orders since, because step 6 renews them only afterwards.
    for (ResourceBlob* blob : m_blobs) {
      const bool used = blob->gatherers.size() > 0 || blob->refineries.size() > 0;
      if (blob->defendTargetId == 0 && used) {
        blob->defendTargetId = fleet->AddDefendTarget(blob->centre, 6, 2);
      } else if (blob->defendTargetId != 0 && !used) {
        fleet->RemoveDefendTarget(blob->defendTargetId);
        blob->defendTargetId = 0;
      } else if (blob->defendTargetId != 0 && fleet->RetrieveDefendTarget(blob->defendTargetId) == nullptr) {
        blob->defendTargetId = 0;
      }
    }
  }
  // 5. Attacks on the enemies harvesting a blob.
  if (CpuFleetCommand* fleet = m_common.m_fleetCommand) {
    for (ResourceBlob* blob : m_blobs) {
      SquadronList users(SquadronList::SL_NoObserve);
      for (uint32_t i = 0; i < blob->resources.size(); ++i) {
        // The cast relies on a blob's resources all being Resource objects; restoreMachines admits
        // only asteroids and salvage for this reason.
        const Selection& latched = static_cast<const Resource*>(blob->resources[i])->getShipsResourcingMe();
        for (uint32_t k = 0; k < latched.size(); ++k) {
          // Only ships have a squadron to attack, so other latched objects are passed over before
          // the cast.
          if (latched[k] == nullptr || latched[k]->getSobType() != SobType::Ship) continue;
          const Ship* ship = static_cast<const Ship*>(latched[k]);
          if (ship->getSquadron() != nullptr && !CpuIsAllied(m_common.m_player, ship->getPlayerOwner()))
            users.push_back(ship->getSquadron());
        }
      }
      // Keeps at most one attack target per blob. Without enemy harvesters it is withdrawn, and
      // with some and no target yet the first one found is taken. When the target is lost, or its
      // squadron no longer harvests here, the id is cleared, and the next pass picks among those
      // who are there then.
      if (users.size() == 0) {
        if (blob->attackTargetId != 0) fleet->RemoveAttackTarget(blob->attackTargetId);
        blob->attackTargetId = 0;
      } else if (blob->attackTargetId == 0) {
        blob->attackTargetId = fleet->AddAttackTarget(users[0], 6, 3);
      } else if (const BaseTarget* target = fleet->RetrieveAttackTarget(blob->attackTargetId); target == nullptr) {
        blob->attackTargetId = 0;
      } else if (target->squadron().size() == 0 || !users.contains(target->squadron()[0])) {
        fleet->RemoveAttackTarget(blob->attackTargetId);
        blob->attackTargetId = 0;
      }
    }
  }
  // 6. Who works which blob now.
  for (ResourceBlob* blob : m_blobs) {
    // All lists are emptied before any is refilled, since a collector may have moved from one blob
    // to another since the last pass.
    blob->gatherers.clear();
    blob->refineries.clear();
  }
  m_activeBlobs.clear();
  m_lastKnownAvailableSlots = 0;
  for (const ResourceBlob* blob : m_blobs) m_lastKnownAvailableSlots += blob->latchPoints();
  for (uint32_t i = 0; i < m_collectors.size(); ++i) {
    Squadron* squadron = m_collectors[i];
    if (squadron->isSleeping()) continue;
    const int32_t index = blobOfCollector(*squadron);
    if (index < 0) continue;
    // A blob enters the list when the first collector working it is met, so the order follows
    // m_collectors and each index appears once. FindBestPlaceToBuildCollector looks at the front
    // entry first.
    if (std::find(m_activeBlobs.begin(), m_activeBlobs.end(), index) == m_activeBlobs.end()) m_activeBlobs.push_back(index);
    m_blobs[index]->gatherers.push_back(squadron);
  }
  // Refineries are listed by the blob their machine has chosen, and only at blobs with a working
  // collector; unlike collectors they have no resource target that could show where they belong.
  for (const int32_t index : m_activeBlobs)
    for (const RefinerySM& machine : m_refineryMachines)
      if (Squadron* squadron = machine.blob == index ? validSquadron(machine.squadron) : nullptr)
        m_blobs[index]->refineries.push_back(squadron);
  m_lastKnownActiveBlobCount = static_cast<int32_t>(m_activeBlobs.size());
}

void CpuResourceManager::Update() {
  const CpuClassifier* classes = m_common.m_classifier;
  // Renewed before the collectors are stepped, because FindBestBlobToResourceFrom skips salvage
  // blobs while the player has no active salvage drop-off.
  m_canCollectSalvage = classes != nullptr && m_common.m_player != nullptr &&
                        classes->numActiveOfClass(static_cast<uint32_t>(m_common.m_player->getPlayerIndex()),
                                                  CpuClassifier::eSalvageDropOff) > 0;
  for (CollectorSM& machine : m_collectorMachines) updateCollector(machine);
  // The pace of each machine is read once and sorted along with it, fastest first, so that the
  // comparison does not look up squadrons. The order decides who chooses first: each refinery that
  // takes a blob lowers the need that later ones see there. It is renewed in each pass because
  // speeds can change.
  std::vector<std::pair<RefineryPace, RefinerySM>> paced;
  paced.reserve(m_refineryMachines.size());
  for (const RefinerySM& m : m_refineryMachines)
    paced.emplace_back(paceOf(universe != nullptr ? universe->findSquadron(m.squadron) : nullptr, m.squadron), m);
  std::stable_sort(paced.begin(), paced.end(), [](const auto& a, const auto& b) { return fasterThan(a.first, b.first); });
  for (size_t i = 0; i < paced.size(); ++i) m_refineryMachines[i] = paced[i].second;
  for (RefinerySM& machine : m_refineryMachines) updateRefinery(machine);
}

// Steps one collector. State 0 looks for a blob, 1 has just been given its order, and 2 is
// harvesting and may be called away.
void CpuResourceManager::updateCollector(CollectorSM& machine) {
  Squadron* squadron = validSquadron(machine.squadron);
  if (squadron == nullptr || squadron->isSleeping()) return;
  ResourceBlob* blob = blobAt(machine.blob);
  // Stops the squadron and returns its machine to state 0, so a new blob is chosen in the next
  // pass, not in this one.
  auto leave = [&] {
    sendHaltOrder(one(squadron), playerIndex(), true);
    if (blob != nullptr) blob->gatherers.remove(squadron);
    machine.state = 0;
    machine.blob = -1;
  };
  // An idle squadron has finished or lost its resource command. Going back to 0 before the switch
  // lets it choose again within this pass.
  if ((machine.state == 1 || machine.state == 2) && isIdleOrParading(*squadron)) machine.state = 0;
  switch (machine.state) {
    case 0: {
      const int32_t chosen = FindBestBlobToResourceFrom(CpuHelper::FormationPos(*squadron));
      if (ResourceBlob* target = blobAt(chosen)) {
        sendResourceOrder(one(squadron), target->resources, playerIndex(), true);
        machine.state = 1;
        machine.blob = chosen;
        // Listed at once, so collectors stepped later in this pass already see it in the gatherer
        // count that FirstResBlobSaferThanSecond uses.
        target->gatherers.push_back(squadron);
      } else {
        // The parade order is sent only when the squadron is not parading already; otherwise it
        // would be repeated in every pass while no blob is available.
        if (!isCommand(*squadron, COMMAND_Parade)) sendParadeOrder(one(squadron), SobID(), playerIndex(), true);
        machine.blob = -1;
      }
      break;
    }
    case 1:
      // Holds back the tests for leaving by one pass after the order was sent.
      machine.state = 2;
      break;
    case 2: {
      if (blob == nullptr) {
        leave();
      } else if (squadron->getFirstShip()->isBeingAttacked() && blob->balance() <= 0) {
        leave();
      } else if (blob->freeSpace < 0) {
        // Gives the place back at once, so that only the surplus leaves. With 7 places and 9
        // collectors freeSpace is -2: two collectors leave and raise it to 0, and the next one
        // stays.
        ++blob->freeSpace;
        leave();
      }
      break;
    }
    default:
      break;
  }
}

// ---- refineries ---------------------------------------------------------------------------------

uint32_t CpuResourceManager::RefineryCapacity(const Squadron& squadron) const {
  // Counts the dock paths that suit the resource dock family. If any of them has a latch, only the
  // latched ones count. Four suitable paths, two of them latched, on a squadron of one ship at 1.5
  // collectors per path give 2 * 1 * 1.5 = 3. A ship without a hold has capacity 0.
  const Ship* ship = squadron.getFirstShip();
  const ShipHoldStatic* hold = ship != nullptr ? ship->getStatic()->m_config.shipHoldStatic.get() : nullptr;
  if (hold == nullptr) return 0;
  uint32_t appropriate = 0;
  uint32_t latched = 0;
  for (const auto& path : hold->m_dockPathStatics) {
    if (!path->isAppropriatePath(PT_Dock, m_resourceFamilyIndex)) continue;
    ++appropriate;
    if (path->m_latch) ++latched;
  }
  const uint32_t paths = latched > 0 ? latched : appropriate;
  return CpuTunableCount(static_cast<float>(paths) * static_cast<float>(squadron.getShipCount()) * cpResourcersPerPath);
}

void CpuResourceManager::insertRefinery(const RefinerySM& machine) {
  const Squadron* squadron = validSquadron(machine.squadron);
  if (squadron == nullptr) return;
  const RefineryPace pace = paceOf(squadron, machine.squadron);
  // Finds the first machine that is not faster or has lost its ship, which keeps the list fastest
  // first. If there is none, the new machine goes to the end.
  auto at = std::find_if(m_refineryMachines.begin(), m_refineryMachines.end(), [&](const RefinerySM& m) {
    const RefineryPace other = paceOf(universe != nullptr ? universe->findSquadron(m.squadron) : nullptr, m.squadron);
    return !other.hasShip || other.speed <= pace.speed;
  });
  m_refineryMachines.insert(at, machine);
}

// Looks only at blobs where collectors are working, with at least 100 RU left, and at salvage only
// for a squadron that can take it. A mothership goes to the nearest of these, whatever refineries
// are there; any other refinery goes where collectors outnumber the docking capacity. Returns -1
// when no blob qualifies.
int32_t CpuResourceManager::FindBestBlobForRefinery(int32_t preferred, const Squadron& squadron) const {
  const CpuClassifier* classes = m_common.m_classifier;
  const uint32_t type = squadron.getShipTypeID();
  const bool salvage = classes != nullptr && classes->isOfClass(type, CpuClassifier::eSalvageDropOff);
  const bool mothership = classes != nullptr && classes->isOfClass(type, CpuClassifier::eMotherShip);
  const vector3 from = CpuHelper::FormationPos(squadron);
  int32_t best = -1;
  int32_t bestNeed = INT_MIN;
  float bestDistance = 0.0f;
  for (const int32_t index : m_activeBlobs) {
    const ResourceBlob* blob = blobAt(index);
    if (blob == nullptr || blob->RULeft() < 100 || (blob->isSalvage && !salvage)) continue;
    const int32_t collectors = CollectorsAtBlob(index);
    if (collectors <= 0) continue;
    if (mothership) {
      // Only the order of the distances matters here, so squares are compared.
      const float d = CpuDistanceSqr(from, blob->centre);
      if (best < 0 || d < bestDistance) {
        best = index;
        bestDistance = d;
      }
      continue;
    }
    // Five collectors facing refineries for three leave a need of 2. A blob whose refineries
    // already suffice has a need of 0 or less and is not taken.
    const int32_t need = collectors - CollectorCapacityOfRefineriesAtBlob(index);
    if (need > 0 && (need > bestNeed || index == preferred)) {
      best = index;
      bestNeed = need;
    }
  }
  return best;
}

// Finds a point beside the resources being worked, with several refineries spread around the blob
// instead of crowding one side. It returns false, leaving out untouched, when nobody is harvesting
// there yet; callers then send no move order.
bool CpuResourceManager::FindBestDropOffPosition(Squadron& refinery, const vector3& from, ResourceBlob& blob,
                                                 vector3& out) const {
  if (blob.gatherers.size() == 0) return false;
  // 1. This refinery's place among the blob's refineries, slowest first.
  std::vector<std::pair<RefineryPace, const Squadron*>> order;
  bool listed = false;
  for (uint32_t k = 0; k < blob.refineries.size(); ++k) {
    const Squadron* s = blob.refineries[k];
    order.emplace_back(paceOf(s, s->getID()), s);
    listed = listed || s == &refinery;
  }
  // Added when missing, so the search below is sure to find it and n is at least 1, as the
  // division by n requires.
  if (!listed) order.emplace_back(paceOf(&refinery, refinery.getID()), &refinery);
  // The slowest refinery gets place 0 and thus no turn, which gives it the side it already stands
  // on; faster ones go further round. The id settles equal speeds, so places do not swap between
  // passes.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    if (a.first.hasShip != b.first.hasShip) return a.first.hasShip;
    if (a.first.speed != b.first.speed) return a.first.speed < b.first.speed;
    return a.first.id < b.first.id;
  });
  const int32_t n = static_cast<int32_t>(order.size());
  int32_t place = 0;
  while (place < n && order[place].second != &refinery) ++place;
  // 2. The centre and reach of what the collectors harvest.
  vector3 sum;
  vector3 low;
  vector3 high;
  int32_t count = 0;
  const Squadron* largest = nullptr;
  float largestExtent = 0.0f;
  for (uint32_t k = 0; k < blob.gatherers.size(); ++k) {
    const Squadron* g = blob.gatherers[k];
    if (g == nullptr || g->isSleeping() || g->getShipCount() == 0) continue;
    if (const Formation* formation = g->getMainFormation()) {
      // The widest formation is sought before the target is tested, so a collector without a live
      // resource still counts for the clearance in step 5.
      const float extent = formation->getFormationExtents().x;
      if (largest == nullptr || extent > largestExtent) {
        largest = g;
        largestExtent = extent;
      }
    }
    const Sob* target = resourceTarget(*g);
    if (target == nullptr || target->isDead()) continue;
    const vector3 p = target->getPosition();
    sum += p;
    // The first point sets both corners, so the box does not reach out to the origin.
    low = count == 0 ? p : vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
    high = count == 0 ? p : vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    ++count;
  }
  if (count == 0) return false;
  const vector3 centre = sum * (1.0f / static_cast<float>(count));
  // The reach is the distance from the centre to the further of the two box corners, and at least
  // 100, so that a single resource still gives a usable circle.
  const float radius = std::max(100.0f, std::max((low - centre).length(), (high - centre).length()));
  // 3. From the centre towards the refinery, level, turned by its share of the circle.
  vector3 flat = from - centre;
  // Height is dropped to keep the direction level. If the refinery stands exactly above, below or
  // at the centre, the x axis serves instead, which avoids dividing by a length of zero.
  flat.y = 0.0f;
  const float length = flat.length();
  flat = length > 0.0f ? flat * (1.0f / length) : vector3(1.0f, 0.0f, 0.0f);
  // The circle is shared out in whole degrees: three refineries get 0, 120 and 240, and the second
  // of seven gets 360 / 7 = 51. The lines below rotate the direction about the vertical axis by
  // that angle.
  const float turn = static_cast<float>(place * 360 / n) * 3.14159265358979f / 180.0f;
  const float c = std::cos(turn);
  const float s = std::sin(turn);
  const vector3 direction(flat.x * c + flat.z * s, 0.0f, flat.z * c - flat.x * s);
  // 4. The worked resource nearest the point out there.
  const vector3 aim = centre + direction * (radius * 2.0f);
  const Sob* base = nullptr;
  float nearest = 0.0f;
  for (uint32_t k = 0; k < blob.resources.size(); ++k) {
    const Sob* r = blob.resources[k];
    // Only a resource with ships latched to it counts, so the drop-off point lies where work is
    // going on at present.
    if (r == nullptr || static_cast<const Resource*>(r)->getShipsResourcingMe().size() == 0) continue;
    const float d = CpuDistanceSqr(r->getPosition(), aim);
    if (base == nullptr || d < nearest) {
      base = r;
      nearest = d;
    }
  }
  if (base == nullptr) return false;
  // 5. Clear of the resource, the largest collector's formation and the refinery itself.
  float distance = sizeRadius(*base) + 300.0f;
  // Leaves room for the widest collector formation to pass. With a resource radius of 200 the
  // distance starts at 500; an extent of 150, an addition of 50 and a multiplier of 2 bring it to
  // 850, and a refinery radius of 400 to 1250.
  if (largest != nullptr) {
    const ITweak* tweak = ITweak::i();
    const float addition = tweak != nullptr ? tweak->avoidance.formationPathfindRadiusAddition : 0.0f;
    const float multiplier = tweak != nullptr ? tweak->avoidance.formationPathfindRadiusMultiplier : 1.0f;
    distance += addition + largestExtent * multiplier;
  }
  if (const Ship* ship = refinery.getFirstShip()) distance += sizeRadius(*ship);
  out = base->getPosition() + direction * distance;
  return true;
}

bool CpuResourceManager::refineryInTrouble(const Squadron& squadron) const {
  // All conditions must hold: under attack, below a fifth of full health, and in a squadron blob
  // weaker than its enemies. At a maximum of 1000, health 200 is not yet trouble but 199 is. A
  // squadron in no blob is never in trouble.
  if (!squadron.isBeingAttacked() || squadron.getTotalHealth() >= 0.2f * squadron.getTotalMaxHealth()) return false;
  const CpuBlob* blob = m_common.m_blobManager != nullptr ? m_common.m_blobManager->FindBlob(&squadron) : nullptr;
  return blob != nullptr && StrengthBalance(blob->friendlyValue, blob->enemyValue) < 0;
}

// Orders the refinery to the drop-off point of its blob and notes that point in the machine, so
// updateRefinery can later tell arrival and drift from it. On false neither the machine nor the
// squadron's orders have changed.
bool CpuResourceManager::moveToDropOff(RefinerySM& machine, Squadron& squadron) {
  ResourceBlob* blob = blobAt(machine.blob);
  vector3 position;
  const vector3 from = CpuHelper::FormationPos(squadron);
  if (blob == nullptr || !FindBestDropOffPosition(squadron, from, *blob, position)) return false;
  sendMoveOrder(one(&squadron), position, from, playerIndex(), false, true);
  machine.state = 1;
  machine.target = position;
  return true;
}

// Steps one refinery. State 0 has no place, 1 is on its way, 2 stands at its drop-off point, and 3
// has fled from a losing fight. The blocks run in sequence and not as alternatives: one that sets
// the state to 0 hands over to the last block, which chooses a new blob in the same pass.
void CpuResourceManager::updateRefinery(RefinerySM& machine) {
  Squadron* squadron = validSquadron(machine.squadron);
  // A machine that is not active gets no orders but stays in the list.
  if (squadron == nullptr || squadron->isSleeping() || !machine.active) return;
  const bool trouble = refineryInTrouble(*squadron);
  // Out of a fight it is losing, to the best defended place near.
  if (machine.state != 3 && trouble) {
    const vector3 from = CpuHelper::FormationPos(*squadron);
    vector3 refuge;
    const CpuFleetCommand* fleet = m_common.m_fleetCommand;
    if (fleet != nullptr && fleet->GetBestDefendPosition(from, refuge, 20000.0f)) {
      const float cost = cpuAbilityView().costOfHyperspacingShips(one(squadron), from, refuge);
      // Hyperspace is used for a refuge more than 2000 away, if the squadron can take the order
      // and the RU exceed one and a half times the cost: a jump costing 400 needs more than 600.
      // Without a proxy ru is 0, so the refinery always moves there by normal flight.
      const float ru = m_common.m_simProxy != nullptr ? static_cast<float>(m_common.m_simProxy->GetRU()) : 0.0f;
      if (CpuDistanceSqr(from, refuge) > 2000.0f * 2000.0f && squadron->canExecuteOrder(OT_Hyperspace) &&
          cost >= 0.0f && 1.5f * cost < ru)
        sendHyperspaceOrder(one(squadron), refuge, from, false, playerIndex(), false);
      else
        sendMoveOrder(one(squadron), refuge, from, playerIndex(), false, false);
      // The blob is kept for now and given up when state 3 ends. If no refuge was found, this is
      // not reached and the refinery goes on with its normal work.
      machine.state = 3;
      return;
    }
  }
  if (machine.state == 3) {
    // Stays in flight while the trouble lasts and the squadron is still busy. Once the trouble is
    // over, or the squadron has become idle, it is released to choose a blob again.
    if (trouble && !isIdleOrParading(*squadron)) return;
    if (ResourceBlob* blob = blobAt(machine.blob)) blob->refineries.remove(squadron);
    machine.blob = -1;
    machine.state = 0;
  }
  if (machine.state == 1 || machine.state == 2) {
    ResourceBlob* blob = blobAt(machine.blob);
    bool moved = false;
    if (blob == nullptr) {
      machine.state = 0;
    } else if (blob->RULeft() >= 100 && blob->gatherers.size() > 0) {
      // Leave and choose again, keeping this blob while it still needs a refinery.
      const int32_t previous = machine.blob;
      // The machine is taken off its blob before the choice, so its own capacity does not count as
      // already serving the blob. With 3 collectors and an own capacity of 4 the need is then 3;
      // otherwise it would be -1, and the refinery would be sent off a blob it alone serves.
      blob->refineries.remove(squadron);
      machine.blob = -1;
      const int32_t chosen = FindBestBlobForRefinery(previous, *squadron);
      if (ResourceBlob* next = blobAt(chosen)) {
        machine.blob = chosen;
        next->refineries.push_back(squadron);
        // A move order goes out only for a new blob. When it was sent, the position check below is
        // skipped, as the target has just been set.
        if (chosen != previous) moved = moveToDropOff(machine, *squadron);
      } else {
        machine.state = 0;
      }
    } else {
      // The blob has less than 100 RU left or no collectors any more, so the last block looks for
      // another.
      machine.state = 0;
    }
    if (!moved && (machine.state == 1 || machine.state == 2)) {
      // Arrived means idle or within 100 of the target.
      if (machine.state == 1 &&
          (isCommand(*squadron, COMMAND_Idle) ||
           CpuDistanceSqr(CpuHelper::FormationPos(*squadron), machine.target) <= 100.0f * 100.0f))
        machine.state = 2;
      vector3 position;
      ResourceBlob* current = blobAt(machine.blob);
      // The best point wanders as collectors change resources. The refinery follows only when it
      // has shifted by more than 100 from the last target, so small changes do not cause a new
      // order in each pass.
      if (current != nullptr &&
          FindBestDropOffPosition(*squadron, CpuHelper::FormationPos(*squadron), *current, position) &&
          CpuDistanceSqr(position, machine.target) > 100.0f * 100.0f) {
        sendMoveOrder(one(squadron), position, CpuHelper::FormationPos(*squadron), playerIndex(), false, true);
        machine.state = 1;
        machine.target = position;
      }
    }
  }
  if (machine.state == 0) {
    if (ResourceBlob* blob = blobAt(machine.blob)) blob->refineries.remove(squadron);
    machine.blob = -1;
    const int32_t chosen = FindBestBlobForRefinery(-1, *squadron);
    if (ResourceBlob* blob = blobAt(chosen)) {
      machine.blob = chosen;
      blob->refineries.push_back(squadron);
      // When no drop-off point can be found yet, the state stays 0 and the choice is repeated in
      // the next pass. Until then the blob index still makes this capacity count for the
      // refineries stepped after it.
      moveToDropOff(machine, *squadron);
    } else if (!isIdleOrParading(*squadron) && !isCommand(*squadron, COMMAND_Launch)) {
      sendHaltOrder(one(squadron), playerIndex(), true);
    }
  }
}

// ---- choices ----------------------------------------------------------------------------------------

bool CpuResourceManager::usedByAlly(const ResourceBlob& blob) const {
  // A blob this player already works is never ruled out, even if an ally harvests there as well;
  // the scan below matters only for blobs not yet taken up.
  if (blob.gatherers.size() > 0 || blob.refineries.size() > 0) return false;
  for (uint32_t i = 0; i < blob.resources.size(); ++i) {
    const Sob* sob = blob.resources[i];
    if (sob == nullptr) continue;
    const Selection& latched = static_cast<const Resource*>(sob)->getShipsResourcingMe();
    for (uint32_t k = 0; k < latched.size(); ++k) {
      const Player* owner = latched[k] != nullptr ? static_cast<const SobWithMesh*>(latched[k])->getPlayerOwner() : nullptr;
      // The player's own ships are excluded, since they are not a sign of an ally's use.
      if (owner != m_common.m_player && CpuIsAllied(m_common.m_player, owner)) return true;
    }
  }
  return false;
}

// Compares in steps: an unthreatened blob beats a threatened one, and of two threatened ones the
// one whose balance is below -9 loses. Otherwise the smaller figure wins. The test is strict, so
// for equal blobs the answer is false whichever comes first.
bool CpuResourceManager::FirstResBlobSaferThanSecond(const ResourceBlob& a, const ResourceBlob& b,
                                                     const vector3& position) const {
  const bool aThreat = a.isThreatened();
  const bool bThreat = b.isThreatened();
  if (!aThreat && bThreat) return true;
  if (aThreat && !bThreat) return false;
  if (aThreat && bThreat) {
    const bool aLosing = a.balance() < -9;
    const bool bLosing = b.balance() < -9;
    if (aLosing && !bLosing) return false;
    if (bLosing && !aLosing) return true;
  }
  // Distance counts in whole steps of 4000, and each gatherer outweighs one step, so collectors
  // tend to gather at the same blob. A blob 9000 away with three gatherers scores 2 - 3 = -1 and
  // beats an empty one 3000 away, which scores 0.
  auto figure = [&](const ResourceBlob& blob) {
    return static_cast<int32_t>(std::sqrt(CpuDistanceSqr(position, blob.centre)) / 4000.0f) -
           static_cast<int32_t>(blob.gatherers.size());
  };
  return figure(a) < figure(b);
}

// Goes through the blobs once, keeping the best so far. Salvage that cannot be delivered and blobs
// only an ally uses are left out; -1 is returned when nothing else remains.
int32_t CpuResourceManager::FindBestBlobToResourceFrom(const vector3& position) const {
  int32_t best = -1;
  for (size_t i = 0; i < m_blobs.size(); ++i) {
    const ResourceBlob& b = *m_blobs[i];
    if ((b.isSalvage && !m_canCollectSalvage) || usedByAlly(b)) continue;
    if (best < 0) {
      best = static_cast<int32_t>(i);
      continue;
    }
    const ResourceBlob& a = *m_blobs[best];
    const bool aFree = a.freeSpace > 0;
    const bool bFree = b.freeSpace > 0;
    // A free place comes before safety. When both or neither have one, FirstResBlobSaferThanSecond
    // decides, and a tie goes to the later blob. A full blob can therefore still be chosen when no
    // blob has places free.
    const bool stays = (aFree && !bFree) || (aFree == bFree && FirstResBlobSaferThanSecond(a, b, position));
    if (!stays) best = static_cast<int32_t>(i);
  }
  return best;
}

Squadron* CpuResourceManager::FindBestPlaceToBuildCollector(uint32_t typeId) {
  const ResourceBlob* open = nullptr;
  const float perPoint = cpNumCollectorsPerLatchPoint;
  auto isOpen = [&](const ResourceBlob* blob) {
    // Compares without cutting the fraction: five latch points at 1.5 are 7.5, so a blob with 7
    // collectors still counts as open here although placesAt gives it 7 places.
    return blob != nullptr &&
           static_cast<float>(blob->friendlyCollectors(m_common.m_player)) < static_cast<float>(blob->latchPoints()) * perPoint;
  };
  // Tries the first blob in use, then the first blob known, and no others. If neither is open, no
  // collector is to be built and the result is null.
  if (!m_activeBlobs.empty() && isOpen(blobAt(m_activeBlobs.front()))) open = blobAt(m_activeBlobs.front());
  else if (!m_blobs.empty() && isOpen(m_blobs.front())) open = m_blobs.front();
  if (open == nullptr || open->resources.size() == 0 || m_common.m_buildManager == nullptr) return nullptr;
  const vector3 at = open->resources[0]->getPosition();
  Squadron* best = nullptr;
  float bestDistance = 0.0f;
  for (Squadron* squadron : m_common.m_buildManager->buildShips()) {
    Ship* ship = squadron->getFirstShip();
    const BuildQueue* queue = ship != nullptr ? ShipBuildQueue::of(ship) : nullptr;
    // A squadron without a ship has a null queue and is skipped here, so ship can be used below. A
    // queue busy with a ship, or unable to build the type, is skipped too.
    if (queue == nullptr || queue->isBuilding(BT_Ship) || !queue->canBuild(typeId)) continue;
    const float d = CpuDistanceSqr(ship->getPosition(), at);
    if (best == nullptr || d < bestDistance) {
      best = squadron;
      bestDistance = d;
    }
  }
  return best;
}

void CpuResourceManager::removeBlobsInSphere(const vector3& centre, float radius) {
  // Every machine is reset, not just those at the removed blobs, because erasing from m_blobs
  // shifts the indices of the blobs behind. This must come before the erase, while blobAt still
  // finds the collectors' old blobs.
  for (RefinerySM& machine : m_refineryMachines) {
    machine.state = 0;
    machine.blob = -1;
  }
  for (ResourceBlob* blob : m_blobs) blob->refineries.clear();
  for (CollectorSM& machine : m_collectorMachines) {
    Squadron* squadron = validSquadron(machine.squadron);
    if (squadron != nullptr) sendHaltOrder(one(squadron), playerIndex(), true);
    if (ResourceBlob* blob = blobAt(machine.blob); blob != nullptr && squadron != nullptr) blob->gatherers.remove(squadron);
    machine.state = 0;
    machine.blob = -1;
  }
  const float radiusSqr = radius * radius;
  std::erase_if(m_blobs, [&](const ResourceBlob* blob) {
    // One resource inside the sphere is enough to remove the whole blob.
    for (uint32_t i = 0; i < blob->resources.size(); ++i)
      if (CpuDistanceSqr(blob->resources[i]->getPosition(), centre) < radiusSqr) return true;
    return false;
  });
  // These are indices as well and no longer fit; HouseKeeping fills the list again.
  m_activeBlobs.clear();
}

// ---- the script's functions --------------------------------------------------------------------------

int CpuResourceManager::GetNumCollecting() const {
  int n = 0;
  for (uint32_t i = 0; i < m_collectors.size(); ++i) {
    const Squadron* squadron = m_collectors[i];
    const Ship* first = squadron->getFirstShip();
    // Judged by the command being carried out, not by the machine's state, so a collector just
    // ordered counts only when its resource command is active.
    if (!squadron->isSleeping() && first != nullptr && !first->isDead() && isCommand(*squadron, COMMAND_Resource)) ++n;
  }
  return n;
}

int CpuResourceManager::GetActiveBlobAt(int position) const {
  // A position out of range gives 0, which is also the index of the first blob.
  return position >= 0 && static_cast<size_t>(position) < m_activeBlobs.size() ? m_activeBlobs[position] : 0;
}

// Reads the collectors' present targets instead of the gatherer list, so the figure is current
// between two HouseKeeping passes.
int CpuResourceManager::CollectorsAtBlob(int blob) const {
  const ResourceBlob* b = blobAt(blob);
  if (b == nullptr) return 0;
  int n = 0;
  for (uint32_t i = 0; i < m_collectors.size(); ++i)
    if (const Sob* target = resourceTarget(*m_collectors[i]); target != nullptr && b->resources.contains(target)) ++n;
  return n;
}

// Goes by the blob each machine has chosen, so a refinery still on its way already counts.
int CpuResourceManager::CollectorCapacityOfRefineriesAtBlob(int blob) const {
  if (blobAt(blob) == nullptr) return 0;
  uint32_t capacity = 0;
  for (const RefinerySM& m : m_refineryMachines)
    if (m.blob == blob) capacity += m.capacity;
  return static_cast<int>(capacity);
}

int CpuResourceManager::GetNumberOfIdleRefineries() const {
  int n = 0;
  // A refinery is idle when it is inactive, has no place, or its blob index no longer names a
  // blob. One that has fled still counts as busy while it holds a valid blob.
  for (const RefinerySM& m : m_refineryMachines) n += !m.active || m.state == 0 || blobAt(m.blob) == nullptr ? 1 : 0;
  return n;
}

void CpuResourceManager::SetResourceDockFamily(const char* family) {
  FamilyListMgr* lists = FamilyListMgr::instance();
  // An unknown or null name, or a missing list manager, sets the index to -1 and is traced. It
  // affects the capacity of refineries that join from now on.
  m_resourceFamilyIndex = lists != nullptr && family != nullptr ? lists->dockFamily().FindFamilyIndex(family) : -1;
  if (m_resourceFamilyIndex < 0) dbTracef("SetResourceDockFamily: no dock family named %s", family != nullptr ? family : "");
}

bool CpuResourceManager::IsSalvage(int blob) const {
  const ResourceBlob* b = blobAt(blob);
  return b != nullptr && b->isSalvage;
}

// ---- saving ---------------------------------------------------------------------------------------

const SaveData* CpuResourceManager::saveRows() {
  // Single fields are described by rows, while the machines and blobs, which vary in number, go
  // through the pair of callbacks in the last row. Saving and restoring share this table.
  static const SaveData kRows[kSaveRows] = {
      CPU_SAVE_ROW(CpuResourceManager, int32_t, m_lastKnownAvailableSlots),
      CPU_SAVE_ROW(CpuResourceManager, int32_t, m_lastKnownActiveBlobCount),
      CPU_SAVE_ROW(CpuResourceManager, bool, m_canCollectSalvage),
      CPU_SAVE_ROW(CpuResourceManager, float, cpNumCollectorsPerLatchPoint),
      CPU_SAVE_ROW(CpuResourceManager, float, cpResourcersPerPath),
      CPU_SAVE_ROW(CpuResourceManager, float, cpMinThreatAddedDistance),
      CPU_SAVE_ROW(CpuResourceManager, float, cpMaxThreatAddedDistance),
      CPU_SAVE_ROW(CpuResourceManager, int32_t, m_resourceFamilyIndex),
      {"StateMachines", 1, 0, 0, SK_Callback, 0, &CpuResourceManager::saveMachines, &CpuResourceManager::restoreMachines},
  };
  return kRows;
}

bool CpuResourceManager::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "CpuResourceManager", saveRows(), kSaveRows);
}

bool CpuResourceManager::restore(SaveGameData* data) {
  return restoreDescribed(data, "CpuResourceManager", saveRows(), kSaveRows);
}

namespace {

// Seven values of four bytes each.
constexpr size_t kCounterBytes = 28;

// Writes the values big-endian in a fixed order, so the bytes do not depend on the machine.
// readCounter must list the fields in the same order.
void writeCounter(SaveStream& s, const CounterValue& v) {
  uint8_t raw[kCounterBytes];
  ByteWriter w(raw, kCounterBytes);
  for (int32_t x : {v.fighterValue, v.corvetteValue, v.frigateValue, v.neutralValue, v.antiFighterValue,
                    v.antiCorvetteValue, v.antiFrigateValue})
    w.U32BE(static_cast<uint32_t>(x));
  s.writeEntry(raw, kCounterBytes);
}

bool readCounter(SaveStream& s, CounterValue& v) {
  uint8_t raw[kCounterBytes];
  // When the entry cannot be read, v is left as it was.
  if (!s.readEntry(raw, kCounterBytes)) return false;
  ByteReader r(raw, kCounterBytes);
  for (int32_t* x : {&v.fighterValue, &v.corvetteValue, &v.frigateValue, &v.neutralValue, &v.antiFighterValue,
                     &v.antiCorvetteValue, &v.antiFrigateValue})
    *x = static_cast<int32_t>(r.U32BE());
  return true;
}

// The stream takes unsigned numbers, so signed ones are converted on the way out and back: a blob
// index of -1 is written as 4294967295 and read as -1.
unsigned asUnsigned(int32_t v) { return static_cast<unsigned>(v); }
int32_t asSigned(unsigned v) { return static_cast<int32_t>(v); }

}  // namespace

// The field pointer was made from a Saveable, so it is cast back to that before going to the
// manager; the base may lie at another address than the whole object. What is written here, in
// this order, is what restoreMachines reads. The blobs' worker lists are not written, since
// HouseKeeping rebuilds them from the squadrons.
bool CpuResourceManager::saveMachines(void* field, SaveGameData* data, SaveType) {
  const auto& m = *static_cast<CpuResourceManager*>(static_cast<Saveable*>(field));
  SaveStream& s = *data->stream();
  s.Write(static_cast<unsigned>(m.m_refineryMachines.size()));
  for (const RefinerySM& r : m.m_refineryMachines) {
    s.Write(static_cast<unsigned>(r.squadron));
    s.Write(asUnsigned(r.state));
    s.Write(asUnsigned(r.blob));
    s.Write(r.target);
    s.Write(static_cast<unsigned>(r.capacity));
    s.Write(static_cast<unsigned char>(r.active ? 1 : 0));
  }
  s.Write(static_cast<unsigned>(m.m_collectorMachines.size()));
  for (const CollectorSM& c : m.m_collectorMachines) {
    s.Write(static_cast<unsigned>(c.squadron));
    s.Write(asUnsigned(c.state));
    s.Write(asUnsigned(c.blob));
    s.Write(c.position);
  }
  s.Write(static_cast<unsigned>(m.m_blobs.size()));
  for (const ResourceBlob* b : m.m_blobs) {
    s.Write(asUnsigned(b->freeSpace));
    s.Write(static_cast<unsigned>(b->defendTargetId));
    s.Write(static_cast<unsigned>(b->attackTargetId));
    s.Write(b->centre);
    s.Write(static_cast<unsigned char>(b->isSalvage ? 1 : 0));
    s.Write(static_cast<unsigned>(b->resources.size()));
    // Resources are written by object id, as pointers would not survive a save.
    for (uint32_t i = 0; i < b->resources.size(); ++i) s.Write(static_cast<unsigned>(b->resources[i]->getSobID().getID()));
    writeCounter(s, b->enemyValue);
    writeCounter(s, b->ownValue);
  }
  return true;
}

bool CpuResourceManager::restoreMachines(void* field, SaveGameData* data) {
  auto& m = *static_cast<CpuResourceManager*>(static_cast<Saveable*>(field));
  SaveStream& s = *data->stream();
  m.m_refineryMachines.clear();
  m.m_collectorMachines.clear();
  m.m_collectors.clear();
  // Cleared before m_restoredBlobs, which may own the blobs this list points to, so no dangling
  // pointer is left in between.
  m.m_blobs.clear();
  m.m_activeBlobs.clear();
  m.m_restoredBlobs.clear();
  unsigned count = 0;
  // A refinery machine is at least its id, state, blob, target, capacity and flag.
  if (!s.Read(count)) return false;
  // A count is checked against the remaining bytes before its loop starts, so a damaged number
  // fails at once instead of driving a huge loop. The two counts further down are treated alike.
  if (!s.canHold(count, 8)) return data->fail("the refinery count %u of a computer player is larger than the bytes left", count);
  for (unsigned k = 0; k < count; ++k) {
    unsigned id = 0, state = 0, blob = 0, capacity = 0;
    unsigned char active = 0;
    RefinerySM r;
    if (!s.Read(id) || !s.Read(state) || !s.Read(blob) || !s.Read(r.target) || !s.Read(capacity) || !s.Read(active))
      return false;
    r.squadron = id;
    r.state = asSigned(state);
    r.blob = asSigned(blob);
    r.capacity = capacity;
    r.active = active != 0;
    m.m_refineryMachines.push_back(r);
  }
  if (!s.Read(count)) return false;
  if (!s.canHold(count, 4)) return data->fail("the collector count %u of a computer player is larger than the bytes left", count);
  for (unsigned k = 0; k < count; ++k) {
    unsigned id = 0, state = 0, blob = 0;
    CollectorSM c;
    if (!s.Read(id) || !s.Read(state) || !s.Read(blob) || !s.Read(c.position)) return false;
    c.squadron = id;
    c.state = asSigned(state);
    c.blob = asSigned(blob);
    m.m_collectorMachines.push_back(c);
    // The collector list is rebuilt from the ids. A squadron that no longer exists keeps its
    // machine for now, and the next HouseKeeping removes it.
    if (Squadron* squadron = universe != nullptr ? universe->findSquadron(id) : nullptr) m.m_collectors.push_back(squadron);
  }
  if (!s.Read(count)) return false;
  if (!s.canHold(count, 6)) return data->fail("the blob count %u of a computer player is larger than the bytes left", count);
  for (unsigned k = 0; k < count; ++k) {
    // Restored blobs belong to m_restoredBlobs, and m_blobs gets the plain pointer. The objects
    // stay at the same address when the owning vector grows, so the pointers remain valid.
    auto blob = std::make_unique<ResourceBlob>();
    unsigned free = 0, defend = 0, attack = 0, resources = 0;
    unsigned char salvage = 0;
    if (!s.Read(free) || !s.Read(defend) || !s.Read(attack) || !s.Read(blob->centre) || !s.Read(salvage) ||
        !s.Read(resources))
      return false;
    if (!s.canHold(resources, 1))
      return data->fail("the resource count %u of a computer player's blob is larger than the bytes left", resources);
    blob->freeSpace = asSigned(free);
    blob->defendTargetId = defend;
    blob->attackTargetId = attack;
    blob->isSalvage = salvage != 0;
    for (unsigned i = 0; i < resources; ++i) {
      unsigned id = 0;
      if (!s.Read(id)) return false;
      // A resource that is dead or of another kind is dropped, as the passes cast each entry to
      // Resource unchecked. The blob itself is kept even if it ends up empty, so that the
      // machines' indices still match.
      Sob* sob = SobID(id).getAliveSobPtr();
      if (sob != nullptr && (sob->getSobType() == SobType::Asteroid || sob->getSobType() == SobType::Salvage))
        blob->resources.push_back(sob);
    }
    if (!readCounter(s, blob->enemyValue) || !readCounter(s, blob->ownValue)) return false;
    m.m_blobs.push_back(blob.get());
    m.m_restoredBlobs.push_back(std::move(blob));
  }
  // The machines' states are their steps; a machine's blob is none (-1) or one of the blobs.
  const auto blobKnown = [&m](int32_t blob) { return blob >= -1 && blob < static_cast<int32_t>(m.m_blobs.size()); };
  // Checked only now, because the machines are read before the blobs and the valid range of
  // indices is not known earlier. State 3, fleeing, exists for refineries alone, so collectors end
  // at 2.
  for (const RefinerySM& r : m.m_refineryMachines) {
    if (r.state < 0 || r.state > 3 || !blobKnown(r.blob))
      return data->fail("a refinery of a computer player has the state %d and the blob %d", r.state, r.blob);
  }
  for (const CollectorSM& c : m.m_collectorMachines) {
    if (c.state < 0 || c.state > 2 || !blobKnown(c.blob))
      return data->fail("a collector of a computer player has the state %d and the blob %d", c.state, c.blob);
  }
  return true;
}
