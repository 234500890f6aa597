/*
 * Answers what a computer player owns, has queued and can research, correcting the executed state
 * by the orders still on their way. SendOrder notes an order in the pending lists and then passes
 * it to the order senders; OrderReceived later removes one matching note, so each order sent has
 * to be reported back once. Squadron, subsystem and availability queries add those notes to what
 * the views, build queues and upcalls report, whereas the RU queries read executed state alone.
 * The two views sit behind file-wide pointers shared by all proxies, and LuaSimProxyLib exposes a
 * subset of the queries to scripts.
 */
#include "game/ai/simproxy.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/defs/vr2identify.h"
#include "game/players/buildqueue.h"
#include "game/players/buildrules.h"
#include "game/players/player.h"
#include "game/players/upcalls.h"
#include "game/session/order.h"
#include "game/session/senders.h"
#include "game/players/research.h"
#include "game/players/statlogging.h"
#include "game/ships/ship.h"
#include "game/ships/shipbuildqueue.h"
#include "game/squadrons/squadron.h"
#include "game/world/sob/sobstatic.h"
#include "lua/luabinding.h"
#include "lua/luaconfig.h"

// ---- the views ---------------------------------------------------------------------------------

namespace {

const CpuResearchView s_researchDefault;
const CpuStatisticsView s_statisticsDefault;
// These pointers start at the defaults and the setters turn null back into a default, so the
// accessors can dereference them unchecked.
const CpuResearchView* s_research = &s_researchDefault;
const CpuStatisticsView* s_statistics = &s_statisticsDefault;

// The player's squadrons whose lead ship has a build queue, with that queue.
template <class F>
void forEachBuildQueue(const Player& player, F&& f) {
  // A player with no list, an empty squadron slot, a squadron without a lead ship and a lead
  // without a queue are all passed over, so callbacks receive valid references.
  const PlayerSquadronList* list = player.getBuildQueueSquadrons();
  if (list == nullptr) return;
  for (uint32_t i = 0; i < list->size(); ++i) {
    const Squadron* squadron = list->at(i);
    Ship* lead = squadron != nullptr ? squadron->getLeadShip() : nullptr;
    if (BuildQueue* queue = lead != nullptr ? ShipBuildQueue::of(lead) : nullptr) f(*lead, *queue);
  }
}

// Whole RUs paid into a job so far.
int32_t paidInto(const BuildJob& job) {
  // For example, a job that cost 1000 with 400 left gives 600. The fraction of the remaining cost
  // is dropped first, so a part-paid RU counts as paid.
  const int32_t cost = job.m_jobTypeOwner != nullptr ? job.m_jobTypeOwner->originalCost : 0;
  return cost - job.m_costLeft.whole();
}

// The id a build of type is counted under: a subsystem's generic type, else the type itself.
uint32_t countedType(uint32_t typeId) {
  // Pending entries and queries must use the same id to meet. Every build of a subsystem is
  // therefore reduced to its generic type, and an id that cannot be looked up is kept as it is.
  SobStatic* s = nullptr;
  if (Vr2Identify::Instance() != nullptr && Vr2Identify::FindStatic(typeId, &s) && s != nullptr &&
      s->getType() == SobType::SubSystem)
    return playersUpCalls().genericSubSystemType(s);
  return typeId;
}

// Sends the player order that matches a request of the computer player through the order
// senders: a build with no subsystem to replace, a cancellation by job id, or a research item.
void sendPlayerOrder(const Order& request) {
  const unsigned long player = request.getPlayer();
  switch (request.getType()) {
    case OT_Build: {
      // m_job has two meanings: the type to build when m_add is set, and the id of an existing job
      // when it is not.
      const auto& build = static_cast<const BuildOrder&>(request);
      if (build.m_add)
        sendBuildOrder(build.getSob(), player, build.m_job, SobID());
      else
        sendCancelBuildOrder(build.getSob(), player, build.m_job);
      break;
    }
    case OT_Research:
      sendResearchOrder(static_cast<const ResearchOrderBase&>(request).getItem(), player);
      break;
    case OT_CancelResearch:
      sendCancelResearchOrder(static_cast<const ResearchOrderBase&>(request).getItem(), player);
      break;
    default:
      break;
  }
}

}  // namespace

// The game statistics count a type's squadrons from the bus: those a player has (awake or
// asleep) and those its build queues hold.
uint32_t CpuStatisticsView::squadronsActive(const Player& player, uint32_t typeId) const {
  const StatLogging* stats = StatLogging::Instance();
  const int32_t n = stats != nullptr ? stats->SquadronsActive(player.getPlayerIndex(), typeId) : 0;
  // The statistics return a signed number. Clamping before the cast keeps a value such as -1 from
  // turning into about four billion squadrons.
  return n > 0 ? static_cast<uint32_t>(n) : 0u;
}

uint32_t CpuStatisticsView::squadronsQueued(const Player& player, uint32_t typeId) const {
  const StatLogging* stats = StatLogging::Instance();
  const int32_t n = stats != nullptr ? stats->SquadronsQueued(player.getPlayerIndex(), typeId) : 0;
  return n > 0 ? static_cast<uint32_t>(n) : 0u;
}

namespace {

// The queued items under research, in order.
template <class F>
void forEachActive(const Player& player, F&& f) {
  // The queue also holds items that are not being researched yet, so the state has to be tested
  // for each one.
  for (const auto& item : player.getResearchManager()->getResearchQueue()) {
    if (item->m_State == ResearchData::Researching) f(*item);
  }
}

CpuResearchView::ActiveItem activeItem(const ResearchData& item) {
  CpuResearchView::ActiveItem out;
  out.id = item.m_researchId;
  out.upgradeType = item.m_UpgradeType;
  out.paid = item.m_nMoneySpent.whole();
  out.cost = item.m_nCost;
  return out;
}

}  // namespace

uint32_t CpuResearchView::activeCount(const Player& player) const {
  return static_cast<uint32_t>(player.getResearchManager()->getNumberOfActiveResearchItems());
}

bool CpuResearchView::isDone(const Player& player, uint32_t id) const {
  return player.getResearchManager()->ResearchItemIsDone(id);
}

bool CpuResearchView::isStartable(const Player& player, uint32_t id) const {
  const ResearchManager& research = *player.getResearchManager();
  // An item may wait in either list. Being in the queue does not rule it out: only its state
  // decides, so a queued item that has not begun still counts as startable.
  for (const auto* list : {&research.getPendingResearch(), &research.getResearchQueue()}) {
    for (const auto& item : *list) {
      if (item->m_researchId == id && item->m_State == ResearchData::NotResearching) return true;
    }
  }
  return false;
}

// This and leftInActive drop the fraction of each item's payment in the same way, so together they
// add up to the full cost of the active items: 120 paid of 500 gives 120 here and 380 there.
int32_t CpuResearchView::paidInActive(const Player& player) const {
  int32_t paid = 0;
  forEachActive(player, [&](const ResearchData& item) { paid += item.m_nMoneySpent.whole(); });
  return paid;
}

int32_t CpuResearchView::leftInActive(const Player& player) const {
  int32_t left = 0;
  forEachActive(player, [&](const ResearchData& item) { left += item.m_nCost - item.m_nMoneySpent.whole(); });
  return left;
}

bool CpuResearchView::firstActive(const Player& player, ActiveItem& out) const {
  bool found = false;
  // The walk cannot be stopped early, so the flag keeps later items from overwriting the first.
  // When nothing is active, out is left untouched.
  forEachActive(player, [&](const ResearchData& item) {
    if (!found) out = activeItem(item);
    found = true;
  });
  return found;
}

void CpuResearchView::activeItems(const Player& player, std::vector<ActiveItem>& out) const {
  forEachActive(player, [&](const ResearchData& item) { out.push_back(activeItem(item)); });
}

void CpuResearchView::doneItems(const Player& player, std::vector<uint32_t>& out) const {
  for (const auto& item : player.getResearchManager()->getDoneResearch()) out.push_back(item->m_researchId);
}

int32_t CpuResearchView::researchSubSystems(const Player& player) const {
  return player.getNumberOfResearchSubSystems() - 1;
}

std::wstring CpuResearchView::displayedName(const Player& player, uint32_t id) const {
  const ResearchManager* research = player.getResearchManager();
  const ResearchData* item = research != nullptr ? research->GetResearchData(id) : nullptr;
  return item != nullptr ? item->m_DisplayedName : std::wstring();
}

void setCpuResearchViewForTests(const CpuResearchView* view) { s_research = view != nullptr ? view : &s_researchDefault; }
const CpuResearchView& cpuResearchView() { return *s_research; }
void setCpuStatisticsViewForTests(const CpuStatisticsView* view) {
  s_statistics = view != nullptr ? view : &s_statisticsDefault;
}
const CpuStatisticsView& cpuStatisticsView() { return *s_statistics; }

// ---- the proxy -----------------------------------------------------------------------------------

struct SimProxy::Data {
  // One entry for each build or cancellation in flight. The type is the counted one, not
  // necessarily the id the order carried, and build is false for a cancellation.
  struct PendingBuild {
    uint32_t type;
    bool build;
  };
  std::vector<PendingBuild> builds;
  // Item ids of research orders and of research cancellations in flight. They are kept apart
  // because they push IsResearchAvailable in opposite directions.
  std::vector<uint32_t> research;
  std::vector<uint32_t> cancels;
};

namespace {
// Removes one match at most. Two identical orders in flight leave two entries, and each returning
// order must clear just its own; no match is not an error.
template <class V, class Pred>
void eraseFirst(V& v, Pred pred) {
  const auto it = std::find_if(v.begin(), v.end(), pred);
  if (it != v.end()) v.erase(it);
}
}  // namespace

SimProxy::SimProxy(Player* player) : m_data(std::make_unique<Data>()), m_player(player) {}

SimProxy::~SimProxy() = default;

void SimProxy::SendOrder(const Order& order) {
  const OrderType type = order.getType();
  // Unsupported types stop here, before anything is recorded, so the pending lists hold nothing
  // that sendPlayerOrder would not send.
  if (type != OT_Build && type != OT_Research && type != OT_CancelResearch) return;
  // The note is made before the order leaves, so queries made after this call already take it into
  // account.
  OnOrder(order, true);
  sendPlayerOrder(order);
}

void SimProxy::OrderReceived(const Order& order) { OnOrder(order, false); }

// Sending and receiving share this path so that both derive the same key from an order; if they
// differed, the entry would never be found again.
void SimProxy::OnOrder(const Order& order, bool sending) {
  Data& d = *m_data;
  switch (order.getType()) {
    case OT_Build: {
      const auto& build = static_cast<const BuildOrder&>(order);
      uint32_t type = build.m_job;
      if (!build.m_add) {
        // A cancellation names the job: its type is the queue's, while ship and job exist.
        Ship* ship = build.getSob().getShipPtr();
        BuildQueue* queue = ship != nullptr ? ShipBuildQueue::of(ship) : nullptr;
        const BuildJobType* job = queue != nullptr ? queue->getBuildableItemByBuildJobId(build.m_job) : nullptr;
        // Without the job there is no type to count under, so the pending list is left alone.
        if (job == nullptr) return;
        type = job->typeIdToBuild;
      }
      // This must run for both directions and before the comparison below, because entries are
      // stored under the counted type.
      type = countedType(type);
      if (sending) {
        d.builds.push_back({type, build.m_add});
      } else {
        // Both fields must match, or a returning build could clear the cancellation of another job
        // of the same type.
        eraseFirst(d.builds, [&](const Data::PendingBuild& p) { return p.type == type && p.build == build.m_add; });
      }
      break;
    }
    case OT_Research:
    case OT_CancelResearch: {
      std::vector<uint32_t>& list = order.getType() == OT_Research ? d.research : d.cancels;
      const uint32_t id = static_cast<const ResearchOrderBase&>(order).getItem();
      if (sending) {
        list.push_back(id);
      } else {
        eraseFirst(list, [&](uint32_t x) { return x == id; });
      }
      break;
    }
    default:
      break;
  }
}

int32_t SimProxy::GetRU() const { return m_player != nullptr ? m_player->getNumResourceUnits() : 0; }

// Only executed research counts here; pending orders do not make the player busy.
bool SimProxy::IsResearchBusy() const { return m_player != nullptr && cpuResearchView().activeCount(*m_player) > 0; }

bool SimProxy::IsResearchDone(uint32_t id) const { return m_player != nullptr && cpuResearchView().isDone(*m_player, id); }

// The order of the tests matters. Research already asked for is refused first, whatever the view
// says. Otherwise a cancellation in flight makes the item available ahead of time: if item 7 is
// under research and its cancellation has been sent, the view still says no but the answer is yes.
// Once research of 7 is sent again, the first test makes it no.
bool SimProxy::IsResearchAvailable(uint32_t id) const {
  const Data& d = *m_data;
  if (std::find(d.research.begin(), d.research.end(), id) != d.research.end()) return false;
  if (m_player != nullptr && cpuResearchView().isStartable(*m_player, id)) return true;
  return std::find(d.cancels.begin(), d.cancels.end(), id) != d.cancels.end();
}

bool SimProxy::CanResearch(uint32_t id) const { return !IsResearchBusy() && IsResearchAvailable(id); }

uint32_t SimProxy::NumSquadrons(uint32_t typeId) const {
  return m_player != nullptr ? cpuStatisticsView().squadronsActive(*m_player, typeId) : 0;
}

// The net change that orders in flight will bring: two builds and one cancellation of a type give
// 1. The result is negative when cancellations outnumber builds, which is why the callers use
// signed counts.
int32_t SimProxy::pendingBuilds(uint32_t typeId) const {
  int32_t n = 0;
  for (const auto& p : m_data->builds)
    if (p.type == typeId) n += p.build ? 1 : -1;
  return n;
}

// With three squadrons queued and one cancellation sent, this gives 3 - 1 = 2 before the
// cancellation has been executed.
int32_t SimProxy::NumSquadronsQ(uint32_t typeId) const {
  const int32_t queued = m_player != nullptr ? static_cast<int32_t>(cpuStatisticsView().squadronsQueued(*m_player, typeId)) : 0;
  return queued + pendingBuilds(typeId);
}

int32_t SimProxy::NumSquadronsFamily(int32_t) const { return 0; }
int32_t SimProxy::NumSquadronsFamilyQ(int32_t) const { return 0; }

// Counts fitted subsystems only on lead ships that have a build queue; those on other ships are
// not included.
int32_t SimProxy::NumSubSystems(uint32_t typeId) const {
  int32_t n = 0;
  if (m_player != nullptr)
    forEachBuildQueue(*m_player, [&](const Ship& ship, const BuildQueue&) { n += playersUpCalls().subSystemsFitted(&ship, typeId); });
  return n;
}

// Starts from the pending net and adds the jobs in the queues. Both parts are keyed by generic
// subsystem type, so that is the id to ask for.
int32_t SimProxy::NumSubSystemsQ(uint32_t typeId) const {
  int32_t n = pendingBuilds(typeId);
  if (m_player != nullptr) {
    forEachBuildQueue(*m_player, [&](const Ship&, const BuildQueue& queue) {
      for (const auto& job : queue.getJobs()) {
        const BuildJobType* type = job->m_jobTypeOwner;
        // The build data must be known to exist before its generic type is read; ship jobs are
        // left out even if the ids were to coincide.
        if (type != nullptr && type->m_pBuildData != nullptr && type->buildType() == BT_SubSystem &&
            type->m_pBuildData->m_genericSubSystemType == typeId)
          ++n;
      }
    });
  }
  return n;
}

// An unknown type and a missing player both give 0, the same answer as a cap that is used up.
int32_t SimProxy::GetUCLeftForShip(uint32_t typeId) const {
  SobStatic* s = nullptr;
  if (m_player == nullptr || Vr2Identify::Instance() == nullptr || !Vr2Identify::FindStatic(typeId, &s) || s == nullptr)
    return 0;
  return m_player->getUnitCapsLeftForShip(s->GetUCFamilyIndex(), s->GetUCShipTypeIndex());
}

int32_t SimProxy::GetRUInResearch() const { return m_player != nullptr ? cpuResearchView().paidInActive(*m_player) : 0; }

int32_t SimProxy::GetRUInResearchLeft() const {
  return m_player != nullptr ? cpuResearchView().leftInActive(*m_player) : 0;
}

int32_t SimProxy::GetRUInBuildQueue() const {
  int32_t n = 0;
  if (m_player != nullptr)
    forEachBuildQueue(*m_player, [&](const Ship&, const BuildQueue& queue) {
      for (const auto& job : queue.getJobs()) n += job->m_costLeft.whole();
    });
  return n;
}

int32_t SimProxy::GetRUInBuildQueueLeft() const {
  int32_t n = 0;
  if (m_player != nullptr)
    forEachBuildQueue(*m_player, [&](const Ship&, const BuildQueue& queue) {
      for (const auto& job : queue.getJobs()) n += paidInto(*job);
    });
  return n;
}

// ---- the script functions --------------------------------------------------------------------------

void LuaSimProxyLib::Bind(LuaConfig& state, SimProxy& proxy) {
  const SimProxy* p = &proxy;
  LuaConfig* s = &state;
  m_bindings.push_back(LuaBinding::Bind(s, "GetRU", p, &SimProxy::GetRU, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "IsResearchBusy", p, &SimProxy::IsResearchBusy, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "IsResearchAvailable", p, &SimProxy::IsResearchAvailable, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "IsResearchDone", p, &SimProxy::IsResearchDone, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "CanResearch", p, &SimProxy::CanResearch, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "NumSquadrons", p, &SimProxy::NumSquadrons, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "NumSquadronsQ", p, &SimProxy::NumSquadronsQ, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "NumSquadronsFamily", p, &SimProxy::NumSquadronsFamily, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "NumSquadronsFamilyQ", p, &SimProxy::NumSquadronsFamilyQ, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "NumSubSystems", p, &SimProxy::NumSubSystems, ""));
  m_bindings.push_back(LuaBinding::Bind(s, "NumSubSystemsQ", p, &SimProxy::NumSubSystemsQ, ""));
}

void LuaSimProxyLib::UnBind() { m_bindings.clear(); }
