/*
 * Turns the build orders of one ship into squadrons and subsystems that are paid for step by step.
 * Orders enter through addJobToBuildQueue, either as a local interface entry that only takes an id
 * or as an executed order that reaches startJob. update then refreshes the offer, spends on at
 * most one job of each kind, completes paid jobs and finally reorders the list for unit caps.
 * Jobs, interface entries and offered types are linked by raw pointers, so an interface entry is
 * dropped before the job or type it points to is freed. After a load, postRestore must follow
 * restore to rebuild the interface list.
 */
#include "game/players/buildqueue.h"

#include <algorithm>
#include <cstddef>
#include <list>

#include "core/byteio.h"
#include "game/players/upcalls.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/players/publishevent.h"
#include "game/world/itweak.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/universe.h"

namespace {

using QueueRU = BuildQueue::RU;

// Below this distance to the camera a facility shows that it is building.
constexpr float kBuildingFeedbackDistance = 700.0f;

// Moves the first entry of the id behind the leading entries of its own type; the list is
// unchanged when no entry has the id.
template <class Entry, class TypeOf>
void moveToTop(std::vector<std::unique_ptr<Entry>>& list, uint32_t id, TypeOf typeOf) {
  // With entries A1, B1, A2, moving A2 gives A1, A2, B1, and moving B1 gives B1, A1, A2. An entry
  // already in the leading run of its type goes to the end of that run: moving A1 in A1, A2, B1
  // gives A2, A1, B1.
  auto found = std::find_if(list.begin(), list.end(), [id](const auto& entry) { return entry->m_id == id; });
  if (found == list.end()) return;
  std::unique_ptr<Entry> moved = std::move(*found);
  list.erase(found);
  const uint32_t type = typeOf(*moved);
  // The search runs after the erase, so the moved entry cannot stop it; if the whole rest is of
  // the same type, place is the end of the list.
  auto place = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return typeOf(*entry) != type; });
  list.insert(place, std::move(moved));
}

}  // namespace

std::unique_ptr<BuildJob> UIBuildJob::initialiseJob() {
  auto job = std::make_unique<BuildJob>();
  job->m_costLeft = QueueRU::fromInt(m_type->originalCost);
  job->m_jobTypeOwner = m_type;
  job->m_id = m_id;
  // The link stays valid when the returned pointer is moved into the job list, because the job
  // object itself does not move.
  m_job = job.get();
  return job;
}

int32_t UIBuildJob::getCostLeft() const { return m_job ? m_job->m_costLeft.whole() : m_type->originalCost; }

BuildQueue::BuildQueue(Ship* ship) : m_shipOwner(ship) { defaultSettings(); }

BuildQueue::~BuildQueue() {
  Player* player = owner();
  for (const auto& job : m_jobsMasterList) {
    // Jobs of a load that failed half way may lack their type.
    const BuildJobType* type = job->m_jobTypeOwner;
    if (type && type->m_pBuildData) publishGameEvent(GameEvent_BuildUnitCancel(player, type->m_pBuildData, m_shipOwner));
  }
}

// Resets the id counter, the flags and the ids of travelling orders; offered types, jobs,
// interface entries and restrictions stay as they are.
void BuildQueue::defaultSettings() {
  m_totalJobs = 0;
  m_uiChanged = true;
  for (int k = 0; k < 2; ++k) {
    m_QueuePaused[k] = false;
    m_uiQueuePaused[k] = false;
    m_couldBuildSomethingInLastFrame[k] = true;
  }
  m_pendingJobIds.clear();
}

// Asked anew at each call, so it follows a ship that changes hands; null without a ship, and
// callers have to cope with that.
Player* BuildQueue::owner() const {
  const PlayersUpCalls& hooks = playersUpCalls();
  return m_shipOwner ? hooks.owner(m_shipOwner) : nullptr;
}

// ---- offered types ----------------------------------------------------------------------------------

void BuildQueue::addNewItemTypeToBuildQueue(BuildData* data) {
  // The look-up keeps each type id in the offer once, which the searches by id rely on.
  if (!data || getBuildableItemByName(data->m_typeid)) return;
  const PlayersUpCalls& hooks = playersUpCalls();
  SobType kind;
  if (data->m_TypeToBuild == BT_Ship) {
    kind = SobType::Ship;
  } else if (data->m_TypeToBuild == BT_SubSystem) {
    kind = SobType::SubSystem;
  } else {
    return;
  }
  const SobStatic* s = staticGetId(kind, data->m_typeid);
  int32_t cost = 0;
  int32_t time = 0;
  if (!s || !hooks.costAndTime(s, &cost, &time)) return;
  // The build table refuses such types when it loads; a type changed since is not offered.
  if (!buildCostAndTimeValid(data->m_Name, cost, time, nullptr)) return;
  auto type = std::make_unique<BuildJobType>();
  type->typeIdToBuild = data->m_typeid;
  type->sobNameToBuild = data->m_Name;
  type->originalCost = cost;
  // Dividing the raw fixed-point value keeps the fraction: a cost of 100 over 30 seconds gives a
  // little over 3 per second, not 3. The division has no guard of its own against a time of zero,
  // so it must stay behind the cost and time check above.
  type->costPerSecond = QueueRU::fromRaw(QueueRU::fromInt(cost).raw / time);
  type->m_pBuildData = data;
  // Subsystem types keep m_useUnitCaps false, so capFull never holds their jobs back.
  if (kind == SobType::Ship) {
    type->m_useUnitCaps = true;
    type->m_UCFamilyIndex = s->GetUCFamilyIndex();
    type->m_UCShipTypeIndex = s->GetUCShipTypeIndex();
  }
  m_jobTypes.push_back(std::move(type));
  m_uiChanged = true;
}

void BuildQueue::removeJobType(BuildJobType* type) {
  // cancelBuildJob erases the job from this list, so the next one slides into position i and the
  // index moves on only when nothing was cancelled.
  for (std::size_t i = 0; i < m_jobsMasterList.size();) {
    if (m_jobsMasterList[i]->m_jobTypeOwner == type) {
      cancelBuildJob(m_jobsMasterList[i]->m_id, false);
    } else {
      ++i;
    }
  }
  // Pending entries have no job, so the cancels above can leave them behind; they point to the
  // type and must go before it is freed on the next line. Their ids stay in m_pendingJobIds,
  // because their orders will still execute and consume them.
  std::erase_if(m_uiJobs, [type](const auto& ui) { return ui->m_type == type; });
  std::erase_if(m_jobTypes, [type](const auto& t) { return t.get() == type; });
  m_uiChanged = true;
}

// Hands out hardpoints greedily in job order: if two free points both fit two queued subsystems,
// the first job takes index 0 and the second index 1. A job that finds no point reserves nothing.
// The indices count the ship's free hardpoints at this moment, so a result must not be kept once a
// subsystem has been built.
std::vector<bool> BuildQueue::reservedHardpoints() const {
  const PlayersUpCalls& hooks = playersUpCalls();
  // A negative count would turn into a huge size in the cast below, hence the floor of zero.
  const int32_t count = std::max(hooks.freeHardpointCount(m_shipOwner), 0);
  std::vector<bool> reserved(static_cast<std::size_t>(count), false);
  for (const auto& job : m_jobsMasterList) {
    if (job->m_jobTypeOwner->buildType() != BT_SubSystem) continue;
    const int32_t index = freeFittingHardpoint(reserved, job->m_jobTypeOwner->typeIdToBuild);
    if (index >= 0) reserved[static_cast<std::size_t>(index)] = true;
  }
  return reserved;
}

int32_t BuildQueue::freeFittingHardpoint(const std::vector<bool>& reserved, uint32_t typeId) const {
  const PlayersUpCalls& hooks = playersUpCalls();
  for (std::size_t i = 0; i < reserved.size(); ++i) {
    if (!reserved[i] && hooks.hardpointFits(m_shipOwner, static_cast<int32_t>(i), typeId)) return static_cast<int32_t>(i);
  }
  return -1;
}

// Works in three passes: drop types that are no longer allowed, drop subsystem types left without
// a hardpoint, then offer what has become possible. Without an owner or build manager the first
// pass drops the whole offer and the last one is skipped.
void BuildQueue::UpdateWhatJobsCanBeDone() {
  Player* player = owner();
  const BuildManager* manager = player ? player->getBuildManager() : nullptr;
  auto restricted = [this](uint32_t id) {
    return std::find(m_restrictedList.begin(), m_restrictedList.end(), id) != m_restrictedList.end();
  };
  // Types are collected first and removed afterwards: removing cancels jobs.
  std::vector<BuildJobType*> lost;
  for (const auto& type : m_jobTypes) {
    if (!type->m_pBuildData->allDependenciesMet(m_shipOwner) || !manager || !manager->canBuild(type->m_pBuildData) ||
        restricted(type->typeIdToBuild)) {
      lost.push_back(type.get());
    }
  }
  for (BuildJobType* type : lost) removeJobType(type);

  // Computed only after the first pass, since the jobs it cancelled no longer reserve their
  // hardpoints.
  const std::vector<bool> reserved = reservedHardpoints();
  lost.clear();
  for (const auto& type : m_jobTypes) {
    // A type with queued jobs is exempt: its own job may have reserved the only fitting point, and
    // dropping the type would cancel that job. The types dropped here have no job left to cancel,
    // so reserved still holds for the pass below.
    if (type->buildType() == BT_SubSystem && type->numShipsRemaining == 0 &&
        freeFittingHardpoint(reserved, type->typeIdToBuild) < 0) {
      lost.push_back(type.get());
    }
  }
  for (BuildJobType* type : lost) removeJobType(type);

  if (!manager) return;
  const PlayersUpCalls& hooks = playersUpCalls();
  std::vector<BuildData*> added;
  for (const auto& item : manager->getBuildData()) {
    BuildData* data = item.get();
    if (!data->allDependenciesMet(m_shipOwner) || getBuildableItemByName(data->m_typeid) ||
        !hooks.canBuildFamily(m_shipOwner, data->m_buildFamilyIndex) || restricted(data->m_typeid)) {
      continue;
    }
    // New subsystem types reserve nothing: two may be offered for the same hardpoint.
    if (data->m_TypeToBuild == BT_SubSystem && freeFittingHardpoint(reserved, data->m_typeid) < 0) continue;
    added.push_back(data);
    addNewItemTypeToBuildQueue(data);
  }
  if (!added.empty()) publishGameEvent(GameEvent_BuildAvailable(player, 1, &added, m_shipOwner));
}

// Takes effect at the next UpdateWhatJobsCanBeDone, which withdraws the type and cancels its
// queued jobs with refund. Each id is kept once, so that unRestrictBuildableItem lifts the
// restriction by erasing a single entry.
void BuildQueue::restrictBuildableItem(uint32_t typeId) {
  if (std::find(m_restrictedList.begin(), m_restrictedList.end(), typeId) == m_restrictedList.end()) {
    m_restrictedList.push_back(typeId);
  }
}

void BuildQueue::unRestrictBuildableItem(uint32_t typeId) {
  auto found = std::find(m_restrictedList.begin(), m_restrictedList.end(), typeId);
  if (found != m_restrictedList.end()) m_restrictedList.erase(found);
}

BuildJobType* BuildQueue::getBuildableItemByName(uint32_t typeId) const {
  for (const auto& type : m_jobTypes) {
    if (type->typeIdToBuild == typeId) return type.get();
  }
  return nullptr;
}

BuildJobType* BuildQueue::getBuildableItemByGenericSubSystemTypeId(uint32_t genericType) const {
  for (const auto& type : m_jobTypes) {
    if (type->m_pBuildData->m_genericSubSystemType == genericType) return type.get();
  }
  return nullptr;
}

// Looks only at jobs whose order has executed; the id of a pending interface entry gives null.
BuildJobType* BuildQueue::getBuildableItemByBuildJobId(uint32_t jobId) const {
  const BuildJob* job = getBuildJob(jobId);
  return job ? job->m_jobTypeOwner : nullptr;
}

bool BuildQueue::CanBuildDisplayFamily(int32_t displayFamily, bool ships, bool subSystems) const {
  return std::any_of(m_jobTypes.begin(), m_jobTypes.end(), [&](const auto& type) {
    const BuildType kind = type->buildType();
    return type->m_pBuildData->m_displayFamilyIndex == displayFamily &&
           ((ships && kind == BT_Ship) || (subSystems && kind == BT_SubSystem));
  });
}

// Reading clears the flag, so with two readers only the first would learn of a change.
bool BuildQueue::UIJobTypesChangedSinceLastView() {
  const bool changed = m_uiChanged;
  m_uiChanged = false;
  return changed;
}

bool BuildQueue::instantlyBuildSubSystem(uint32_t typeId) {
  const PlayersUpCalls& hooks = playersUpCalls();
  const int32_t index = freeFittingHardpoint(reservedHardpoints(), typeId);
  return index >= 0 && hooks.createSubSystemOn(m_shipOwner, index, typeId);
}

// ---- jobs -------------------------------------------------------------------------------------------------

BuildJob* BuildQueue::getBuildJob(uint32_t jobId) const {
  for (const auto& job : m_jobsMasterList) {
    if (job->m_id == jobId) return job.get();
  }
  return nullptr;
}

bool BuildQueue::isBuilding(BuildType type) const {
  return std::any_of(m_jobsMasterList.begin(), m_jobsMasterList.end(),
                     [type](const auto& job) { return job->m_jobTypeOwner->buildType() == type; });
}

// The job is in the list before the start event goes out, but the type's counters rise only after
// it. type is fetched first because job is empty once moved.
void BuildQueue::startJob(std::unique_ptr<BuildJob> job) {
  BuildJobType* type = job->m_jobTypeOwner;
  m_jobsMasterList.push_back(std::move(job));
  publishGameEvent(GameEvent_BuildUnitStart(owner(), type->m_pBuildData, m_shipOwner));
  ++type->numShipsRemaining;
  ++type->numShipsInBatch;
}

void BuildQueue::removeUIJobsOf(const BuildJob* job) {
  std::erase_if(m_uiJobs, [job](const auto& ui) { return ui->m_job == job; });
}

// Keeps job ids equal on all copies. If the counter stands at 4, a local add takes id 5 and queues
// it; when the order executes on that copy it consumes 5 and leaves the counter alone, while a
// copy without a pending id counts from 4 to 5 itself. Both then hold job 5.
bool BuildQueue::addJobToBuildQueue(uint32_t typeId, bool /*unused*/, bool local, UIBuildJob** out, bool keepCounter) {
  if (out) *out = nullptr;
  BuildJobType* type = getBuildableItemByName(typeId);
  auto uiJobOf = [this](uint32_t id) {
    return std::find_if(m_uiJobs.begin(), m_uiJobs.end(), [id](const auto& ui) { return ui->m_id == id; });
  };
  // Refused before an id is taken, so neither the counter nor the pending ids change.
  if (local && type && type->buildType() == BT_SubSystem &&
      std::any_of(m_uiJobs.begin(), m_uiJobs.end(), [typeId](const auto& ui) { return ui->m_type->typeIdToBuild == typeId; })) {
    return false;
  }
  if (!local && !m_pendingJobIds.empty()) {
    // This copy issued the add and took its id then; the order is executing now.
    const uint32_t id = m_pendingJobIds.front();
    m_pendingJobIds.pop_front();
    auto ui = uiJobOf(id);
    // The entry can be gone because it was cancelled in the interface or its type was withdrawn in
    // the meantime. The job still starts if the type is offered now, as it does on copies that
    // never had the entry; the simulation must not depend on interface state.
    if (ui == m_uiJobs.end()) {
      if (type) {
        auto job = std::make_unique<BuildJob>();
        job->m_costLeft = QueueRU::fromInt(type->originalCost);
        job->m_jobTypeOwner = type;
        job->m_id = id;
        startJob(std::move(job));
      }
      return true;
    }
    if (!type) {
      m_uiJobs.erase(ui);
      m_uiChanged = true;
      return true;
    }
    // The entry's type pointer is still valid here, because removeJobType drops the entries of a
    // type it frees.
    startJob((*ui)->initialiseJob());
    if (out) *out = ui->get();
    return true;
  }
  if (type) {
    // Counted up before use, so the first id after defaultSettings is 1.
    ++m_totalJobs;
    m_uiJobs.push_back(std::make_unique<UIBuildJob>(type, m_totalJobs));
    UIBuildJob* ui = m_uiJobs.back().get();
    if (local) {
      m_pendingJobIds.push_back(ui->m_id);
    } else {
      startJob(ui->initialiseJob());
    }
    m_uiChanged = true;
    if (out) *out = ui;
    return true;
  }
  if (local) {
    // The issuing copy takes the id now, as for an offered type, and its executed order
    // consumes it: every executed add then advances each copy's counter exactly once.
    m_pendingJobIds.push_back(++m_totalJobs);
  } else if (!keepCounter) {
    ++m_totalJobs;
  }
  return true;
}

// The interface entry goes first, whether or not its job exists yet. For a pending entry the id
// stays in m_pendingJobIds, so the later execution of its add still finds the id it expects.
bool BuildQueue::cancelBuildJob(uint32_t jobId, bool interfaceOnly) {
  const std::size_t before = m_uiJobs.size();
  std::erase_if(m_uiJobs, [jobId](const auto& ui) { return ui->m_id == jobId; });
  if (m_uiJobs.size() != before) m_uiChanged = true;
  if (interfaceOnly) return true;
  auto found = std::find_if(m_jobsMasterList.begin(), m_jobsMasterList.end(),
                            [jobId](const auto& job) { return job->m_id == jobId; });
  if (found == m_jobsMasterList.end()) return false;
  BuildJob* job = found->get();
  BuildJobType* type = job->m_jobTypeOwner;
  Player* player = owner();
  // Both counters fall, so the batch shrinks with the job: with 2 ships left of a batch of 3, a
  // cancel leaves 1 of 2.
  --type->numShipsInBatch;
  --type->numShipsRemaining;
  const ITweak* tweak = ITweak::i();
  const QueueRU ratio = QueueRU::fromFloat(tweak ? tweak->buildData.buildCancelRefundRatio : 0.0f);
  // Only what was paid counts towards the refund: a job of cost 1000 with 400 left has spent 600,
  // and a ratio of 0.5 returns 300. Without tweak data the ratio is 0.
  const QueueRU spent = QueueRU::fromInt(type->originalCost) - job->m_costLeft;
  if (player) player->increaseResourceUnits(spent * ratio, PRT_Refund);
  // found and job are used again below, so nothing reached from this event may add jobs to the
  // list or erase any.
  publishGameEvent(GameEvent_BuildUnitCancel(player, type->m_pBuildData, m_shipOwner));
  // Must come before the erase, which frees the job that linked entries point to.
  removeUIJobsOf(job);
  m_jobsMasterList.erase(found);
  m_uiChanged = true;
  return true;
}

// Each list is reordered by its own contents; the interface list may also hold pending entries, so
// a job's position can differ between the two.
void BuildQueue::moveJobToTop(uint32_t jobId, bool interfaceOnly) {
  m_uiChanged = true;
  moveToTop(m_uiJobs, jobId, [](const UIBuildJob& ui) { return ui.m_type->typeIdToBuild; });
  if (!interfaceOnly) {
    moveToTop(m_jobsMasterList, jobId, [](const BuildJob& job) { return job.m_jobTypeOwner->typeIdToBuild; });
  }
}

// Interface entries go first because they point to the jobs freed below. The pending ids stay,
// since orders already issued still consume them when they execute. The offered types also stay
// until the next UpdateWhatJobsCanBeDone judges them by the new owner.
void BuildQueue::changePlayerOwner(Player* previous, Player* /*next*/) {
  m_uiJobs.clear();
  for (const auto& job : m_jobsMasterList) {
    BuildJobType* type = job->m_jobTypeOwner;
    --type->numShipsInBatch;
    --type->numShipsRemaining;
    publishGameEvent(GameEvent_BuildUnitCancel(previous, type->m_pBuildData, m_shipOwner));
  }
  m_jobsMasterList.clear();
  m_uiChanged = true;
}

// ---- the step ---------------------------------------------------------------------------------------------

bool BuildQueue::capFull(const BuildJobType& type) const {
  const Player* player = owner();
  return type.m_useUnitCaps &&
         (!player || player->getUnitCapsLeftForShip(type.m_UCFamilyIndex, type.m_UCShipTypeIndex) == 0);
}

void BuildQueue::update(float dt) {
  const PlayersUpCalls& hooks = playersUpCalls();
  if (!hooks.canWorkOnJobs(m_shipOwner)) return;
  // Comes before any spending, so that no money goes into a job whose type was just withdrawn. It
  // can erase jobs, so no job pointer or index may be held across it.
  UpdateWhatJobsCanBeDone();
  // A paused build type counts as served already.
  bool served[2] = {m_QueuePaused[0], m_QueuePaused[1]};
  Player* player = owner();
  const float speed = hooks.buildSpeedMultiplier(m_shipOwner);
  for (std::size_t i = 0; i < m_jobsMasterList.size();) {
    BuildJob* job = m_jobsMasterList[i].get();
    BuildJobType* type = job->m_jobTypeOwner;
    const int k = type->buildType() == BT_SubSystem ? 1 : 0;
    if (served[k]) {
      ++i;
      continue;
    }
    served[k] = true;
    // A job blocked by its unit cap spends nothing but keeps the jobs of its kind waiting.
    if (!capFull(*type)) {
      // At 20 RUs per second, a step of 0.1 s and speed 1.5 the job asks for about 3 RUs. With
      // only 1 left to pay it takes 1, and with a balance of 2 it takes 2.
      QueueRU amount = type->costPerSecond * QueueRU::fromFloat(dt);
      amount = amount * QueueRU::fromFloat(speed);
      if (job->m_costLeft < amount) amount = job->m_costLeft;
      // Never more than the player has, and never a negative amount (a negative balance must
      // not grow through spending).
      const QueueRU available = player ? player->getNumResourceUnitsFixedPoint() : QueueRU();
      if (available < amount) amount = available;
      // Must be the last limit, because the balance applied just before can be negative: a balance
      // of -5 would otherwise raise both the cost left and the balance.
      if (amount < QueueRU()) amount = QueueRU();
      job->m_costLeft -= amount;
      if (player) player->decreaseResourceUnits(amount);
    }
    if (job->m_costLeft > QueueRU()) {
      // Whether this event is published depends on the camera, so the deterministic simulation
      // must not depend on it.
      if (type->numShipsRemaining > 0 &&
          hooks.distanceToCamera(m_shipOwner) < kBuildingFeedbackDistance) {
        publishGameEvent(NDGameEvent_BuildingUnit(player, m_shipOwner));
      }
      ++i;
      continue;
    }
    if (k == 0) {
      Squadron* squadron = hooks.createSquadron(m_shipOwner, type->sobNameToBuild);
      publishGameEvent(GameEvent_BuildUnitComplete(player, m_shipOwner, squadron, type->typeIdToBuild));
      // Only the copy whose current player owns the ship gets the ping, and only if a squadron was
      // created; the completion event above goes out either way.
      if (player && universe && universe->getCurrentPlayer() == player && squadron) {
        hooks.newShipPing(m_shipOwner, squadron);
      }
    } else if (staticGetId(SobType::SubSystem, type->typeIdToBuild)) {
      SubSystem* subSystem = hooks.buildSubSystem(m_shipOwner, type->typeIdToBuild);
      publishGameEvent(GameEvent_BuildSubSystemComplete(player, m_shipOwner, subSystem));
    }
    // The batch size stays while ships finish: 3 of 3 left becomes 2 of 3, then 1 of 3, and the
    // last one resets both to 0.
    if (--type->numShipsRemaining == 0) type->numShipsInBatch = 0;
    removeUIJobsOf(job);
    // The next job moves into position i, so the index is not advanced. The job is freed here,
    // which is why its interface entries went first.
    m_jobsMasterList.erase(m_jobsMasterList.begin() + static_cast<std::ptrdiff_t>(i));
    m_uiChanged = true;
  }
  // Runs after the loop, so squadrons completed in this step already count against the caps.
  UpdateQueueForUnitCaps();
  for (const auto& ui : m_uiJobs) {
    if (ui->m_job) ui->m_job->m_unitCapsReached = capFull(*ui->m_type);
  }
}

// If the first job of a kind is blocked by its cap, the first later job of that kind with room
// moves to the front of the whole list. With S1 blocked, subsystem job M1 and S2 open, the list
// S1, M1, S2 becomes S2, S1, M1, and the next step pays for S2.
void BuildQueue::UpdateQueueForUnitCaps() {
  for (int k = 0; k < 2; ++k) {
    const BuildType kind = static_cast<BuildType>(k);
    bool canBuild = true;
    auto ofKind = [kind](const auto& job) { return job->m_jobTypeOwner->buildType() == kind; };
    auto head = std::find_if(m_jobsMasterList.begin(), m_jobsMasterList.end(), ofKind);
    if (head != m_jobsMasterList.end() && capFull(*(*head)->m_jobTypeOwner)) {
      // Stays false even if a replacement is found below; the next step judges the new head.
      canBuild = false;
      auto later = std::find_if(head + 1, m_jobsMasterList.end(),
                                [&](const auto& job) { return ofKind(job) && !capFull(*job->m_jobTypeOwner); });
      if (later != m_jobsMasterList.end()) {
        // The job's address is taken before the rotation, because afterwards later refers to a
        // different job.
        BuildJob* moved = later->get();
        // Rotating one element forward keeps the relative order of the others, which a swap would
        // not.
        std::rotate(m_jobsMasterList.begin(), later, later + 1);
        auto ui = std::find_if(m_uiJobs.begin(), m_uiJobs.end(), [moved](const auto& entry) { return entry->m_job == moved; });
        if (ui != m_uiJobs.end()) std::rotate(m_uiJobs.begin(), ui, ui + 1);
        m_uiChanged = true;
      }
    }
    // Reacts to a change only, so a queue that stays blocked sends the event once and not in each
    // step.
    if (canBuild != m_couldBuildSomethingInLastFrame[k]) {
      m_couldBuildSomethingInLastFrame[k] = canBuild;
      if (!canBuild && !m_jobsMasterList.empty()) {
        publishGameEvent(GameEvent_BuildUnitUnitCaps(owner(), m_jobsMasterList.front()->m_jobTypeOwner->m_pBuildData, m_shipOwner));
      }
    }
  }
}

// ---- saving -------------------------------------------------------------------------------------

namespace {

// m_loadedBy has no row: it is set afresh by the queue during a load and means nothing outside it.
const SaveData kJobTypeRows[] = {
    VR2_SAVE_ROW(BuildJobType, typeIdToBuild, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(BuildJobType, sobNameToBuild, 1, 0, SK_Strings, SDF_Deterministic),
    VR2_SAVE_ROW(BuildJobType, originalCost, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(BuildJobType, costPerSecond, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(BuildJobType, numShipsInBatch, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(BuildJobType, numShipsRemaining, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(BuildJobType, m_pBuildData, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(BuildJobType, m_useUnitCaps, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(BuildJobType, m_UCFamilyIndex, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(BuildJobType, m_UCShipTypeIndex, 1, 4, SK_Records, SDF_Deterministic),
};

const SaveData kJobRows[] = {
    VR2_SAVE_ROW(BuildJob, m_costLeft, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(BuildJob, m_jobTypeOwner, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
    VR2_SAVE_ROW(BuildJob, m_id, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(BuildJob, m_unitCapsReached, 1, 1, SK_Records, SDF_Deterministic),
};

// The restricted ids: the count, then one 4-byte entry per id.
bool saveRestricted(void* field, SaveGameData* data, SaveType) {
  const auto& ids = *static_cast<const std::vector<uint32_t>*>(field);
  SaveStream& s = *data->stream();
  s.Write(static_cast<unsigned int>(ids.size()));
  for (uint32_t id : ids) {
    uint8_t entry[4];
    // The byte order is fixed instead of following the machine: id 0x01020304 is stored as 01 02
    // 03 04. restoreRestricted must read it the same way.
    ByteWriter(entry, sizeof entry).U32BE(id);
    if (!s.writeEntry(entry, sizeof entry)) return false;
  }
  return true;
}

// Mirrors saveRestricted: count first, then the entries. On a failure part way, the ids read so
// far stay in the list, so a false result must end the load.
bool restoreRestricted(void* field, SaveGameData* data) {
  auto& ids = *static_cast<std::vector<uint32_t>*>(field);
  SaveStream& s = *data->stream();
  unsigned int count = 0;
  if (!s.Read(count)) return false;
  ids.clear();
  // Entries are read one by one: a count larger than the image ends at the image's end.
  for (unsigned int i = 0; i < count; ++i) {
    uint8_t entry[4];
    if (!s.readEntry(entry, sizeof entry)) return false;
    ids.push_back(ByteReader(entry, sizeof entry).U32BE());
  }
  return true;
}

struct QueueRecord {
  void* ship = nullptr;
  std::vector<void*> jobTypes;
  std::list<void*> jobs;
  bool paused[2] = {false, false};
  uint32_t totalJobs = 0;
  std::vector<uint32_t> restricted;
  bool could[2] = {true, true};
};

const SaveData kQueueRows[] = {
    {"m_shipOwner", 1, sizeof(void*), VR2_SAVE_OFFSET(QueueRecord, ship), SK_Ptrs, SDF_Deterministic},
    {"m_jobTypes", 1, 0, VR2_SAVE_OFFSET(QueueRecord, jobTypes), SK_PtrVector, SDF_Deterministic},
    {"m_jobsMasterList", 1, 0, VR2_SAVE_OFFSET(QueueRecord, jobs), SK_PtrList, SDF_Deterministic},
    {"m_QueuePaused", 2, 1, VR2_SAVE_OFFSET(QueueRecord, paused), SK_Records, SDF_Deterministic},
    // Copies differ here while an issued order travels: deterministic saves leave it out.
    {"m_totalJobs", 1, 4, VR2_SAVE_OFFSET(QueueRecord, totalJobs), SK_Records, 0},
    {"m_restrictedList", 1, 0, VR2_SAVE_OFFSET(QueueRecord, restricted), SK_Callback, SDF_Deterministic,
     &saveRestricted, &restoreRestricted},
    {"m_couldBuildSomethingInLastFrame", 2, 1, VR2_SAVE_OFFSET(QueueRecord, could), SK_Records, 0},
};

}  // namespace

bool BuildJobType::save(SaveGameData* data, SaveType type) {
  return data->saveChunks("BuildJobType", this, kJobTypeRows, savedRowCount(kJobTypeRows), type);
}

bool BuildJobType::restore(SaveGameData* data) {
  if (!data->readChunks("BuildJobType", this, kJobTypeRows, savedRowCount(kJobTypeRows))) return false;
  SaveNormaliseBool(m_useUnitCaps);
  // A batch counts its ships down as they finish: never below none nor above the batch.
  if (numShipsInBatch < 0 || numShipsRemaining < 0 || numShipsRemaining > numShipsInBatch)
    return data->failValue("BuildJobType", "numShipsRemaining", "a job type has %d of a batch of %d ships left",
                           numShipsRemaining, numShipsInBatch);
  // The reference read may name any kind of saved object, so it is kept untyped for the error
  // message while the field takes the checked cast. A null item must fail the load, because
  // buildType reads through the pointer without a check.
  void* item = m_pBuildData;
  m_pBuildData = SaveObjectAs<BuildData>(item);
  if (m_pBuildData == nullptr) return data->fail("the chunk BuildJobType names a %s as its item", SaveObjectKind(item));
  return true;
}

bool BuildJob::save(SaveGameData* data, SaveType type) {
  return data->saveChunks("BuildJob", this, kJobRows, savedRowCount(kJobRows), type);
}

bool BuildJob::restore(SaveGameData* data) {
  if (!data->readChunks("BuildJob", this, kJobRows, savedRowCount(kJobRows))) return false;
  SaveNormaliseBool(m_unitCapsReached);
  void* type = m_jobTypeOwner;
  m_jobTypeOwner = SaveObjectAs<BuildJobType>(type);
  if (m_jobTypeOwner == nullptr) return data->fail("the chunk BuildJob names a %s as its type", SaveObjectKind(type));
  // A queue is saved before its types and jobs, so both are taken by now.
  if (m_loadedBy == nullptr || m_jobTypeOwner->m_loadedBy != m_loadedBy) {
    // Cleared so that the queue's destructor, which skips jobs without a type, does not follow a
    // pointer to a type it does not own.
    m_jobTypeOwner = nullptr;
    return data->fail("the chunk BuildJob names a type its queue does not offer");
  }
  return true;
}

// Has to run before a load that contains these objects; the names must equal the classes' save
// tokens.
bool BuildQueue::install() {
  return SaveObjectRegistryInstall("BuildJobType", [](SaveGameData* data) -> SaveObject* { return new BuildJobType(data); }) &&
         SaveObjectRegistryInstall("BuildJob", [](SaveGameData* data) -> SaveObject* { return new BuildJob(data); });
}

bool BuildQueue::save(SaveGameData* data, SaveType type) {
  QueueRecord record;
  record.ship = m_shipOwner;
  record.jobTypes = savedRefs<std::vector<void*>>(m_jobTypes);
  record.jobs = savedRefs<std::list<void*>>(m_jobsMasterList);
  record.paused[0] = m_QueuePaused[0];
  record.paused[1] = m_QueuePaused[1];
  record.totalJobs = m_totalJobs;
  record.restricted = m_restrictedList;
  record.could[0] = m_couldBuildSomethingInLastFrame[0];
  record.could[1] = m_couldBuildSomethingInLastFrame[1];
  return data->saveChunks("BuildQueue", &record, kQueueRows, savedRowCount(kQueueRows), type);
}

bool BuildQueue::restore(SaveGameData* data) {
  QueueRecord record;
  if (!data->readChunks("BuildQueue", &record, kQueueRows, savedRowCount(kQueueRows))) return false;
  m_shipOwner = static_cast<Ship*>(record.ship);
  for (int k = 0; k < 2; ++k) {
    SaveNormaliseBool(record.paused[k]);
    SaveNormaliseBool(record.could[k]);
    m_QueuePaused[k] = record.paused[k];
    m_couldBuildSomethingInLastFrame[k] = record.could[k];
  }
  m_totalJobs = record.totalJobs;
  m_restrictedList = std::move(record.restricted);
  // From here the queue owns the listed objects. Types are taken first, and if that fails the jobs
  // are not taken.
  if (!takeSavedParts(data, record.jobTypes, "BuildQueue", "an offered type", m_jobTypes) ||
      !takeSavedParts(data, record.jobs, "BuildQueue", "a job", m_jobsMasterList))
    return false;
  // Must be set before the jobs' own restore runs, since BuildJob::restore compares the two marks.
  for (const auto& type : m_jobTypes) type->m_loadedBy = this;
  for (const auto& job : m_jobsMasterList) job->m_loadedBy = this;
  return true;
}

// Call it once the jobs themselves are restored: each new interface entry copies its job's id and
// type. The pending ids are emptied because no travelling order survives a load, and a leftover id
// would be given to the next executed add.
void BuildQueue::postRestore() {
  for (int k = 0; k < 2; ++k) m_uiQueuePaused[k] = m_QueuePaused[k];
  m_uiJobs.clear();
  for (const auto& job : m_jobsMasterList) m_uiJobs.push_back(std::make_unique<UIBuildJob>(job.get()));
  m_pendingJobIds.clear();
  m_uiChanged = true;
}
