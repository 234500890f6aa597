#include "game/ai/cpuresourcemanager.h"

#include <algorithm>
#include <cmath>

#include "core/debug.h"
#include "game/ai/cpublob.h"
#include "game/ai/cpubuildmanager.h"
#include "game/ai/cpuclassifier.h"
#include "game/ai/cpucommon.h"
#include "game/ai/cpusavevalue.h"
#include "game/ai/cpufleetcommand.h"
#include "game/ai/cpuhelper.h"
#include "game/ai/cputarget.h"
#include "game/ai/resourceblob.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/vr2identify.h"
#include "game/players/buildqueue.h"
#include "game/players/player.h"
#include "game/session/senders.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/resource.h"
#include "game/ships/ship.h"
#include "game/ships/shipbuildqueue.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/command.h"
#include "game/squadrons/squadron.h"
#include "game/world/universe.h"
#include "lua/luaconfig.h"

namespace {

bool isCommand(const Squadron& squadron, CommandType type) {
  const Command* active = squadron.getActiveCommand();
  return active != nullptr && active->getCommandType() == type;
}

bool isIdleOrParading(const Squadron& squadron) {
  const Command* active = squadron.getActiveCommand();
  if (active == nullptr) return true;
  const CommandType type = active->getCommandType();
  return type == COMMAND_Idle || type == COMMAND_Parade || type == COMMAND_RallyParade;
}

// The resource a collector's resource command aims at, or null.
Sob* resourceTarget(const Squadron& squadron) {
  Ship* ship = squadron.getFirstShip();
  if (ship == nullptr || !isCommand(squadron, COMMAND_Resource)) return nullptr;
  Sob* target = nullptr;
  return shipsUpCalls().resourceCommand(*ship, &target) ? target : nullptr;
}

SquadronList one(Squadron* squadron) {
  SquadronList list(SquadronList::SL_NoObserve);
  list.push_back(squadron);
  return list;
}

}  // namespace

float CpuThreatWeight(float d, float max, float min) {
  if (d < max) return 1.0f;
  if (d >= min) return 0.0f;
  return 1.0f - (d - max) / (min - max);
}

void CpuAddWeighted(CounterValue& to, const CounterValue& value, float w) {
  to.fighterValue += static_cast<int32_t>(static_cast<float>(value.fighterValue) * w);
  to.corvetteValue += static_cast<int32_t>(static_cast<float>(value.corvetteValue) * w);
  to.frigateValue += static_cast<int32_t>(static_cast<float>(value.frigateValue) * w);
  to.neutralValue += static_cast<int32_t>(static_cast<float>(value.neutralValue) * w);
  to.antiFighterValue += static_cast<int32_t>(static_cast<float>(value.antiFighterValue) * w);
  to.antiCorvetteValue += static_cast<int32_t>(static_cast<float>(value.antiCorvetteValue) * w);
  to.antiFrigateValue += static_cast<int32_t>(static_cast<float>(value.antiFrigateValue) * w);
}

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
  state.AddFloat(&cpResourcersPerPath, "cpResourcersPerPath");
  state.AddFloat(&cpMinThreatAddedDistance, "cpMinThreatAddedDistance");
  state.AddFloat(&cpMaxThreatAddedDistance, "cpMaxThreatAddedDistance");
  state.AddFloat(&cpNumCollectorsPerLatchPoint, "cpNumCollectorsPerLatchPoint");
}

unsigned long CpuResourceManager::playerIndex() const {
  return m_common.m_player != nullptr ? static_cast<unsigned long>(m_common.m_player->getPlayerIndex()) : 0;
}

ResourceBlob* CpuResourceManager::blobAt(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < m_blobs.size() ? m_blobs[index] : nullptr;
}

Squadron* CpuResourceManager::validSquadron(uint32_t id) const {
  Squadron* squadron = universe != nullptr ? universe->findSquadron(id) : nullptr;
  if (squadron == nullptr || squadron->getShipCount() == 0) return nullptr;
  const Ship* first = squadron->getFirstShip();
  if (first == nullptr || first->isDead() || squadron->getPlayerOwner() != m_common.m_player) return nullptr;
  return squadron;
}

int32_t CpuResourceManager::blobOfCollector(const Squadron& squadron) const {
  const Sob* target = resourceTarget(squadron);
  if (target == nullptr) return -1;
  for (size_t i = 0; i < m_blobs.size(); ++i)
    if (m_blobs[i]->resources.contains(target)) return static_cast<int32_t>(i);
  return -1;
}

int32_t CpuResourceManager::placesAt(const ResourceBlob& blob) const {
  return static_cast<int32_t>(CpuTunableCount(static_cast<float>(blob.latchPoints()) * cpNumCollectorsPerLatchPoint));
}

// ---- squadrons ------------------------------------------------------------------------------------

void CpuResourceManager::PostInit() {
  m_blobs.clear();
  const ResourceBlobManager* manager = m_common.m_resourceBlobManager;
  for (uint32_t i = 0; manager != nullptr && i < manager->GetResourceBlobCount(); ++i)
    if (ResourceBlob* blob = manager->GetResourceBlobAt(i); blob->resources.size() > 0) m_blobs.push_back(blob);
}

void CpuResourceManager::newSquadron(Squadron* squadron) {
  const CpuClassifier* classes = m_common.m_classifier;
  if (classes == nullptr || squadron == nullptr) return;
  if (!classes->isOfClass(squadron->getShipTypeID(), CpuClassifier::eCollector) || m_collectors.contains(squadron)) return;
  CollectorSM machine;
  machine.squadron = squadron->getID();
  machine.state = isCommand(*squadron, COMMAND_Resource) ? 2 : 0;
  m_collectorMachines.push_back(machine);
  m_collectors.push_back(squadron);
}

void CpuResourceManager::removeSquadron(Squadron* squadron) {
  if (squadron == nullptr || !m_collectors.contains(squadron)) return;
  m_collectors.remove(squadron);
  std::erase_if(m_collectorMachines, [&](const CollectorSM& m) { return m.squadron == squadron->getID(); });
  for (ResourceBlob* blob : m_blobs) blob->gatherers.remove(squadron);
}

// ---- the passes -----------------------------------------------------------------------------------

void CpuResourceManager::HouseKeeping() {
  // 1. Machines whose squadron is gone.
  std::erase_if(m_collectorMachines, [&](const CollectorSM& m) { return validSquadron(m.squadron) == nullptr; });
  for (uint32_t i = m_collectors.size(); i-- > 0;)
    if (validSquadron(m_collectors[i]->getID()) == nullptr) m_collectors.remove(m_collectors[i]);
  // 2. Threat: the squadron blobs near each resource blob, weighted by distance.
  for (ResourceBlob* blob : m_blobs) {
    blob->enemyValue.Clear();
    blob->ownValue.Clear();
    if (const CpuBlobManager* squads = m_common.m_blobManager) {
      for (const CpuBlob& enemy : squads->enemyBlobs()) {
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
        const Selection& latched = static_cast<const Resource*>(blob->resources[i])->getShipsResourcingMe();
        for (uint32_t k = 0; k < latched.size(); ++k) {
          if (latched[k] == nullptr || latched[k]->getSobType() != SobType::Ship) continue;
          const Ship* ship = static_cast<const Ship*>(latched[k]);
          if (ship->getSquadron() != nullptr && !CpuIsAllied(m_common.m_player, ship->getPlayerOwner()))
            users.push_back(ship->getSquadron());
        }
      }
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
    if (std::find(m_activeBlobs.begin(), m_activeBlobs.end(), index) == m_activeBlobs.end()) m_activeBlobs.push_back(index);
    m_blobs[index]->gatherers.push_back(squadron);
  }
  m_lastKnownActiveBlobCount = static_cast<int32_t>(m_activeBlobs.size());
}

void CpuResourceManager::Update() {
  const CpuClassifier* classes = m_common.m_classifier;
  m_canCollectSalvage = classes != nullptr && m_common.m_player != nullptr &&
                        classes->numActiveOfClass(static_cast<uint32_t>(m_common.m_player->getPlayerIndex()),
                                                  CpuClassifier::eSalvageDropOff) > 0;
  for (CollectorSM& machine : m_collectorMachines) updateCollector(machine);
}

void CpuResourceManager::updateCollector(CollectorSM& machine) {
  Squadron* squadron = validSquadron(machine.squadron);
  if (squadron == nullptr || squadron->isSleeping()) return;
  ResourceBlob* blob = blobAt(machine.blob);
  auto leave = [&] {
    sendHaltOrder(one(squadron), playerIndex(), true);
    if (blob != nullptr) blob->gatherers.remove(squadron);
    machine.state = 0;
    machine.blob = -1;
  };
  if ((machine.state == 1 || machine.state == 2) && isIdleOrParading(*squadron)) machine.state = 0;
  switch (machine.state) {
    case 0: {
      const int32_t chosen = FindBestBlobToResourceFrom(CpuHelper::FormationPos(*squadron));
      if (ResourceBlob* target = blobAt(chosen)) {
        sendResourceOrder(one(squadron), target->resources, playerIndex(), true);
        machine.state = 1;
        machine.blob = chosen;
        target->gatherers.push_back(squadron);
      } else {
        if (!isCommand(*squadron, COMMAND_Parade)) sendParadeOrder(one(squadron), SobID(), playerIndex(), true);
        machine.blob = -1;
      }
      break;
    }
    case 1:
      machine.state = 2;
      break;
    case 2: {
      if (blob == nullptr) {
        leave();
      } else if (squadron->getFirstShip()->isBeingAttacked() && blob->balance() <= 0) {
        leave();
      } else if (blob->freeSpace < 0) {
        ++blob->freeSpace;
        leave();
      }
      break;
    }
    default:
      break;
  }
}

// ---- choices ----------------------------------------------------------------------------------------

bool CpuResourceManager::usedByAlly(const ResourceBlob& blob) const {
  if (blob.gatherers.size() > 0 || blob.refineries.size() > 0) return false;
  for (uint32_t i = 0; i < blob.resources.size(); ++i) {
    const Sob* sob = blob.resources[i];
    if (sob == nullptr) continue;
    const Selection& latched = static_cast<const Resource*>(sob)->getShipsResourcingMe();
    for (uint32_t k = 0; k < latched.size(); ++k) {
      const Player* owner = latched[k] != nullptr ? static_cast<const SobWithMesh*>(latched[k])->getPlayerOwner() : nullptr;
      if (owner != m_common.m_player && CpuIsAllied(m_common.m_player, owner)) return true;
    }
  }
  return false;
}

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
  auto figure = [&](const ResourceBlob& blob) {
    return static_cast<int32_t>(std::sqrt(CpuDistanceSqr(position, blob.centre)) / 4000.0f) -
           static_cast<int32_t>(blob.gatherers.size());
  };
  return figure(a) < figure(b);
}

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
    const bool stays = (aFree && !bFree) || (aFree == bFree && FirstResBlobSaferThanSecond(a, b, position));
    if (!stays) best = static_cast<int32_t>(i);
  }
  return best;
}

Squadron* CpuResourceManager::FindBestPlaceToBuildCollector(uint32_t typeId) {
  const ResourceBlob* open = nullptr;
  const float perPoint = cpNumCollectorsPerLatchPoint;
  auto isOpen = [&](const ResourceBlob* blob) {
    return blob != nullptr &&
           static_cast<float>(blob->friendlyCollectors(m_common.m_player)) < static_cast<float>(blob->latchPoints()) * perPoint;
  };
  if (!m_activeBlobs.empty() && isOpen(blobAt(m_activeBlobs.front()))) open = blobAt(m_activeBlobs.front());
  else if (!m_blobs.empty() && isOpen(m_blobs.front())) open = m_blobs.front();
  if (open == nullptr || open->resources.size() == 0 || m_common.m_buildManager == nullptr) return nullptr;
  const vector3 at = open->resources[0]->getPosition();
  Squadron* best = nullptr;
  float bestDistance = 0.0f;
  for (Squadron* squadron : m_common.m_buildManager->buildShips()) {
    Ship* ship = squadron->getFirstShip();
    const BuildQueue* queue = ship != nullptr ? ShipBuildQueue::of(ship) : nullptr;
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
  for (CollectorSM& machine : m_collectorMachines) {
    Squadron* squadron = validSquadron(machine.squadron);
    if (squadron != nullptr) sendHaltOrder(one(squadron), playerIndex(), true);
    if (ResourceBlob* blob = blobAt(machine.blob); blob != nullptr && squadron != nullptr) blob->gatherers.remove(squadron);
    machine.state = 0;
    machine.blob = -1;
  }
  const float radiusSqr = radius * radius;
  std::erase_if(m_blobs, [&](const ResourceBlob* blob) {
    for (uint32_t i = 0; i < blob->resources.size(); ++i)
      if (CpuDistanceSqr(blob->resources[i]->getPosition(), centre) < radiusSqr) return true;
    return false;
  });
  m_activeBlobs.clear();
}

// ---- the script's functions --------------------------------------------------------------------------

int CpuResourceManager::GetNumCollecting() const {
  int n = 0;
  for (uint32_t i = 0; i < m_collectors.size(); ++i) {
    const Squadron* squadron = m_collectors[i];
    const Ship* first = squadron->getFirstShip();
    if (!squadron->isSleeping() && first != nullptr && !first->isDead() && isCommand(*squadron, COMMAND_Resource)) ++n;
  }
  return n;
}

int CpuResourceManager::GetActiveBlobAt(int position) const {
  return position >= 0 && static_cast<size_t>(position) < m_activeBlobs.size() ? m_activeBlobs[position] : 0;
}

int CpuResourceManager::CollectorsAtBlob(int blob) const {
  const ResourceBlob* b = blobAt(blob);
  if (b == nullptr) return 0;
  int n = 0;
  for (uint32_t i = 0; i < m_collectors.size(); ++i)
    if (const Sob* target = resourceTarget(*m_collectors[i]); target != nullptr && b->resources.contains(target)) ++n;
  return n;
}

int CpuResourceManager::CollectorCapacityOfRefineriesAtBlob(int /*blob*/) const { return 0; }

void CpuResourceManager::SetResourceDockFamily(const char* family) {
  FamilyListMgr* lists = FamilyListMgr::instance();
  m_resourceFamilyIndex = lists != nullptr && family != nullptr ? lists->dockFamily().FindFamilyIndex(family) : -1;
  if (m_resourceFamilyIndex < 0) dbTracef("SetResourceDockFamily: no dock family named %s", family != nullptr ? family : "");
}

bool CpuResourceManager::IsSalvage(int blob) const {
  const ResourceBlob* b = blobAt(blob);
  return b != nullptr && b->isSalvage;
}

// ---- saving ---------------------------------------------------------------------------------------

const SaveData* CpuResourceManager::saveRows() {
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

constexpr size_t kCounterBytes = 28;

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
  if (!s.readEntry(raw, kCounterBytes)) return false;
  ByteReader r(raw, kCounterBytes);
  for (int32_t* x : {&v.fighterValue, &v.corvetteValue, &v.frigateValue, &v.neutralValue, &v.antiFighterValue,
                     &v.antiCorvetteValue, &v.antiFrigateValue})
    *x = static_cast<int32_t>(r.U32BE());
  return true;
}

unsigned asUnsigned(int32_t v) { return static_cast<unsigned>(v); }
int32_t asSigned(unsigned v) { return static_cast<int32_t>(v); }

}  // namespace

bool CpuResourceManager::saveMachines(void* field, SaveGameData* data, SaveType) {
  const auto& m = *static_cast<CpuResourceManager*>(static_cast<Saveable*>(field));
  SaveStream& s = *data->stream();
  s.Write(0u);  // refinery machines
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
    for (uint32_t i = 0; i < b->resources.size(); ++i) s.Write(static_cast<unsigned>(b->resources[i]->getSobID().getID()));
    writeCounter(s, b->enemyValue);
    writeCounter(s, b->ownValue);
  }
  return true;
}

bool CpuResourceManager::restoreMachines(void* field, SaveGameData* data) {
  auto& m = *static_cast<CpuResourceManager*>(static_cast<Saveable*>(field));
  SaveStream& s = *data->stream();
  m.m_collectorMachines.clear();
  m.m_collectors.clear();
  m.m_blobs.clear();
  m.m_activeBlobs.clear();
  m.m_restoredBlobs.clear();
  unsigned count = 0;
  // A refinery machine is at least its id, state, blob, target, capacity and flag.
  if (!s.Read(count)) return false;
  if (!s.canHold(count, 8)) return data->fail("the refinery count %u of a computer player is larger than the bytes left", count);
  for (unsigned k = 0; k < count; ++k) {
    unsigned id = 0, state = 0, blob = 0, capacity = 0;
    unsigned char active = 0;
    vector3 target;
    if (!s.Read(id) || !s.Read(state) || !s.Read(blob) || !s.Read(target) || !s.Read(capacity) || !s.Read(active))
      return false;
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
    if (Squadron* squadron = universe != nullptr ? universe->findSquadron(id) : nullptr) m.m_collectors.push_back(squadron);
  }
  if (!s.Read(count)) return false;
  if (!s.canHold(count, 6)) return data->fail("the blob count %u of a computer player is larger than the bytes left", count);
  for (unsigned k = 0; k < count; ++k) {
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
      Sob* sob = SobID(id).getAliveSobPtr();
      if (sob != nullptr && (sob->getSobType() == SobType::Asteroid || sob->getSobType() == SobType::Salvage))
        blob->resources.push_back(sob);
    }
    if (!readCounter(s, blob->enemyValue) || !readCounter(s, blob->ownValue)) return false;
    m.m_blobs.push_back(blob.get());
    m.m_restoredBlobs.push_back(std::move(blob));
  }
  return true;
}
