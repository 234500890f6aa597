/*
 * Tests what a computer player's script can ask and order through its SimProxy. SendOrder notes a
 * build or research order as pending and sends it, which here lands it in s_sent; Execute then
 * applies it to the game, and OrderReceived ends the pending state. The counting queries add the
 * pending orders to the real queue, so the tests step through these calls one at a time and
 * compare the numbers. Research is answered by a fake view, and the later tests cover the bundled
 * script, the classifier and the choice of what to cancel when something has to go.
 */
#include "game/ai/simproxy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/ai/cpuclassifier.h"
#include "game/ai/cpuresearchmanager.h"
#include "game/players/upcalls.h"
#include "game/defs/vr2identify.h"
#include "game/session/order.h"
#include "game/world/sob/sobstatic.h"
#include "support/run_paths.h"
#include "tests/game/ai/ai_fixture.h"

namespace aitest {
namespace {

// A research view of one player with an active item and the items that can start.
class ProxyFakeResearch : public CpuResearchView {
 public:
  uint32_t activeCount(const Player&) const override { return active; }
  bool isStartable(const Player&, uint32_t id) const override { return id == startable; }
  // The item is written even when nothing is active; the return value tells whether it means
  // anything.
  bool firstActive(const Player&, ActiveItem& out) const override {
    out = item;
    return active > 0;
  }
  uint32_t active = 0;
  uint32_t startable = 0;
  ActiveItem item;
};

// Research cancellations the computer player's research manager was asked for.
std::vector<uint32_t> s_cancelledResearch;
// Stands in for the player's research manager and only notes the id. No order is sent from here,
// so a cancelled research leaves s_sent empty.
class RecordingResearch : public CpuResearchManager {
 public:
  using CpuResearchManager::CpuResearchManager;
  bool CancelResearch(uint32_t id) override {
    s_cancelledResearch.push_back(id);
    return true;
  }
};

// Between Execute and OrderReceived a build counts twice, once as a job in the queue and once as a
// pending order. The steps run 1 (pending), 2 (job and pending), 1 (job), then 1 - 1 = 0 with a
// cancel pending.
TEST_F(AiTest, PendingBuildsCountUntilTheyExecute) {
  VR2CpuPlayer& cpu = Cpu(0);
  SimProxy& proxy = *cpu.getSimProxy();
  Queue(0).UpdateWhatJobsCanBeDone();
  const uint32_t fighter = FighterId();
  const std::string q = "q = NumSquadronsQ(" + std::to_string(fighter) + ") n = NumSquadrons(" + std::to_string(fighter) + ")";
  // Reads both counts through the player's script, so the script functions are tested along with
  // the proxy behind them.
  auto counts = [&] {
    EXPECT_TRUE(Run(cpu, q));
    return std::pair<double, double>(Number(cpu, "q"), Number(cpu, "n"));
  };
  proxy.SendOrder(BuildOrder(0, m_carriers[0]->getSobID(), fighter, true));
  ASSERT_EQ(s_sent.size(), 1u);
  EXPECT_EQ(counts(), std::make_pair(1.0, 0.0)) << "sent, not executed";
  s_sent[0]->Execute();
  EXPECT_EQ(counts(), std::make_pair(2.0, 0.0)) << "the job and the pending order";
  cpu.OrderReceived(*s_sent[0]);
  EXPECT_EQ(counts(), std::make_pair(1.0, 0.0)) << "the job alone";
  ASSERT_EQ(Queue(0).getJobs().size(), 1u);
  const uint32_t job = Queue(0).getJobs()[0]->m_id;
  // With false as the last argument the third one is a job's id, not the id of a type to build.
  proxy.SendOrder(BuildOrder(0, m_carriers[0]->getSobID(), job, false));
  EXPECT_EQ(counts(), std::make_pair(0.0, 0.0)) << "a pending cancel counts -1";
  // The cancel is received but was never executed, so its -1 goes away while the job is still
  // queued, and the count returns to 1.
  cpu.OrderReceived(*s_sent[1]);
  EXPECT_EQ(counts(), std::make_pair(1.0, 0.0));
  // A cancel of a job that is gone changes nothing.
  proxy.SendOrder(BuildOrder(0, m_carriers[0]->getSobID(), job + 100, false));
  EXPECT_EQ(counts(), std::make_pair(1.0, 0.0));
  // Built: the squadron leaves the queue and joins its player awake, counted as active.
  for (int step = 0; step < 40 && !Queue(0).getJobs().empty(); ++step) universe->simulate();
  EXPECT_TRUE(Queue(0).getJobs().empty());
  EXPECT_EQ(counts().first, 0.0) << "the completed build leaves the queued count";
  EXPECT_EQ(counts().second, 1.0);
  EXPECT_EQ(proxy.NumSquadronsFamily(3) + proxy.NumSquadronsFamilyQ(-1), 0);
  // Other orders are neither recorded nor sent.
  proxy.SendOrder(PauseResearchOrder(0));
  // The three are the build and the two cancels; even the cancel of a missing job was sent, and
  // the pause added nothing.
  EXPECT_EQ(s_sent.size(), 3u);
}

// An item can be researched when the view calls it startable, nothing is active and no order for
// it is pending. A pending cancel overrides the view: 8 is not startable here, yet becomes
// available once its cancel is sent.
TEST_F(AiTest, ResearchQueriesReadTheViewAndThePendingOrders) {
  ProxyFakeResearch research;
  research.startable = 7;
  setCpuResearchViewForTests(&research);
  VR2CpuPlayer& cpu = Cpu(0);
  SimProxy& proxy = *cpu.getSimProxy();
  EXPECT_TRUE(proxy.CanResearch(7));
  research.active = 1;
  EXPECT_FALSE(proxy.CanResearch(7)) << "one research at a time";
  research.active = 0;
  proxy.SendOrder(ResearchOrder(0, 7));
  EXPECT_FALSE(proxy.CanResearch(7)) << "ordered";
  EXPECT_FALSE(proxy.CanResearch(8));
  proxy.SendOrder(CancelResearchOrder(0, 8));
  EXPECT_TRUE(proxy.CanResearch(8)) << "a cancel makes it available again";
  ASSERT_EQ(s_sent.size(), 2u);
  EXPECT_EQ(s_sent[0]->getType(), OT_Research);
  EXPECT_EQ(s_sent[1]->getType(), OT_CancelResearch);
  cpu.OrderReceived(*s_sent[0]);
  // With its order received, 7 is judged by the view alone again, and the view still calls it
  // startable.
  EXPECT_TRUE(proxy.CanResearch(7));
  ASSERT_TRUE(Run(cpu, "busy = IsResearchBusy() can = CanResearch(8) done = IsResearchDone(8)"));
  EXPECT_EQ(Number(cpu, "busy"), 0);
  // The cancel of 8 has not been received, so the script still sees it as available.
  EXPECT_EQ(Number(cpu, "can"), 1);
  EXPECT_EQ(Number(cpu, "done"), 0);
}

// The bundled default script researches on its own: while nothing is under research it starts
// the item of its race's list it wants most among those that can start now.
TEST_F(BundledAiTest, TheDefaultScriptResearchesTheWantedItemThatCanStart) {
  const uint32_t drives = Vr2Identify::GetResearchId("Tarn_TunedDrives");
  const uint32_t hulls = Vr2Identify::GetResearchId("Tarn_PlatedHulls");
  const uint32_t holds = Vr2Identify::GetResearchId("Tarn_DeepHolds");
  const uint32_t lens = Vr2Identify::GetResearchId("Velic_LensFocusing");
  struct Case {
    const char* name;
    std::vector<uint32_t> startable;
    uint32_t active;
    uint32_t sent;  // 0: no order
  } cases[] = {
      {"the most wanted", {holds, hulls, drives}, 0, drives},
      {"the most wanted of those that can start", {holds, hulls}, 0, hulls},
      {"another race's item is none of its own", {lens}, 0, 0},
      {"one research at a time", {holds, hulls, drives}, 1, 0},
      {"nothing can start", {}, 0, 0},
  };
  for (const Case& c : cases) {
    StartableResearch research;
    research.startable = c.startable;
    research.active = c.active;
    setCpuResearchViewForTests(&research);
    s_sent.clear();
    VR2CpuPlayer& cpu = Cpu(0);
    ASSERT_TRUE(Run(cpu, "researchrule()")) << c.name;
    if (c.sent == 0) {
      EXPECT_TRUE(s_sent.empty()) << c.name;
    } else {
      ASSERT_EQ(s_sent.size(), 1u) << c.name;
      // The type is asserted first because the static_cast below is valid only for a research
      // order.
      ASSERT_EQ(s_sent[0]->getType(), OT_Research) << c.name;
      EXPECT_EQ(static_cast<const ResearchOrderBase&>(*s_sent[0]).getItem(), c.sent) << c.name;
    }
    // The view points at this pass's local research object, so the player goes first and the view
    // is reset before that object ends. The next pass then starts with a player that has no
    // pending orders.
    m_cpus.clear();
    setCpuResearchViewForTests(nullptr);
  }
}

// The queued count is kept under the id the genericSubSystemType hook returns, so the build of
// moduleId shows up under 4242 and not under its own id.
TEST_F(AiTest, ASubsystemBuildCountsUnderItsGenericType) {
  SobStatic module("MODULE", SobType::SubSystem);
  std::string error;
  const uint32_t moduleId = Vr2Identify::Instance()->CreateSobEntry("MODULE", &module, &error);
  ASSERT_NE(moduleId, 0u) << error;
  PlayersUpCalls players = playersUpCalls();
  players.genericSubSystemType = [](const SobStatic*) { return 4242u; };
  setPlayersUpCalls(players);
  VR2CpuPlayer& cpu = Cpu(0);
  SimProxy& proxy = *cpu.getSimProxy();
  proxy.SendOrder(BuildOrder(0, m_carriers[0]->getSobID(), moduleId, true));
  EXPECT_EQ(proxy.NumSubSystemsQ(4242), 1);
  EXPECT_EQ(proxy.NumSubSystemsQ(moduleId), 0);
  EXPECT_EQ(proxy.NumSubSystems(4242), 0) << "no ship carries subsystems";
  // The entry was made with the address of a local object, so it is removed before that object
  // goes out of scope.
  Vr2Identify::Instance()->ForgetStatic(moduleId, &module);
}

// Classes run from 0 to 31. The first loop goes on to 39 to show that numbers past the end read as
// empty, and adding to class 40 is ignored. Adding a type again is not filtered out, so the
// fighter takes two places in eFighter, and reading place 2, past its end, gives 0.
TEST_F(AiTest, TheClassifier) {
  VR2CpuPlayer& cpu = Cpu(0);
  CpuClassifier& classifier = *cpu.getCommon().m_classifier;
  for (uint32_t c = 0; c < 40; ++c) {
    EXPECT_EQ(classifier.classSize(c), 0u);
    EXPECT_FALSE(classifier.isOfClass(FighterId(), c));
  }
  const std::string fighter = std::to_string(FighterId());
  ASSERT_TRUE(Run(cpu, "AddToClass(" + fighter + ", eFighter) AddToClass(" + fighter + ", eFighter) AddToClass(" + fighter +
                           ", 40) AddClassName(eFighter, 'fighters') AddToClass(" + fighter + ", 31)"));
  EXPECT_EQ(classifier.classSize(CpuClassifier::eFighter), 2u);
  EXPECT_EQ(classifier.classAt(CpuClassifier::eFighter, 1), FighterId());
  EXPECT_EQ(classifier.classAt(CpuClassifier::eFighter, 2), 0u);
  EXPECT_TRUE(classifier.isOfClass(FighterId(), 31));
  EXPECT_EQ(classifier.classSize(40), 0u);
  EXPECT_EQ(Number(cpu, "eMaxCount"), 22);
  EXPECT_EQ(Number(cpu, "eMaxUserCount"), 32);
  EXPECT_EQ(Number(cpu, "eGoodRepairAttackers"), 21);
  // The squadron is roused because the count below is of active squadrons. This single one gives
  // 2, once for each listing of its type.
  NewSquadron("Fighter", 0, 3)->rouse();
  EXPECT_EQ(classifier.numActiveOfClass(0, CpuClassifier::eFighter), 2u) << "a type listed twice counts twice";
  EXPECT_EQ(classifier.numActiveOfClass(1, CpuClassifier::eFighter), 0u);
  Queue(0).UpdateWhatJobsCanBeDone();
  cpu.getSimProxy()->SendOrder(BuildOrder(0, m_carriers[0]->getSobID(), FighterId(), true));
  EXPECT_EQ(classifier.numQueueOfClass(CpuClassifier::eFighter), 4u) << "the order just sent counts";
  ASSERT_TRUE(Run(cpu, "q = numQueueOfClass(eFighter) a = isOfClass(" + fighter + ", eFighter)"));
  EXPECT_EQ(Number(cpu, "q"), 4);
  EXPECT_EQ(Number(cpu, "a"), 1);
  EXPECT_NE(CpuClassifier::s_hyperspace_id, 0u);
}

// One call gives up at most one thing: the active research, or a queued build if the research is
// worth keeping. It is kept when it is an ability upgrade, mostly paid and with little left to
// pay. In the third row 2000 of 2301 is about 87 % paid, so the 301 still owed are what lose it;
// the fourth owes only 50 but is not an ability upgrade.
TEST_F(AiTest, RemoveLeastNeededItem) {
  ProxyFakeResearch research;
  setCpuResearchViewForTests(&research);
  AiUpCalls calls = aiUpCalls();
  // The hook is replaced before the loop creates a player, so that each player is built with the
  // recording manager.
  calls.makeResearchManager = [](CpuCommon& common) -> CpuResearchManager* { return new RecordingResearch(common); };
  setAiUpCalls(calls);
  struct Case {
    const char* name;
    uint32_t active;
    int32_t upgradeType, paid, cost;
    int jobs;                  // fighters queued on player 0's carrier
    bool researchCancelled;
    bool buildCancelled;
  };
  const Case cases[] = {
      {"an ability upgrade 75 % done with 200 left is kept", 1, 1, 600, 800, 1, false, true},
      {"an ability upgrade 69 % done goes", 1, 1, 690, 1000, 1, true, false},
      {"an ability upgrade with 301 left goes", 1, 1, 2000, 2301, 1, true, false},
      {"another upgrade goes", 1, 0, 750, 800, 1, true, false},
      {"a research of cost 0 counts as paid", 1, 1, 0, 0, 1, false, true},
      {"nothing to free", 0, 0, 0, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    s_cancelledResearch.clear();
    s_sent.clear();
    research.active = c.active;
    research.item = {55, c.upgradeType, c.paid, c.cost};
    Queue(0).UpdateWhatJobsCanBeDone();
    // These builds are executed directly and not sent through the proxy, so they fill the queue
    // without adding to s_sent or to the player's pending orders.
    for (int k = 0; k < c.jobs; ++k) BuildOrder(0, m_carriers[0]->getSobID(), FighterId(), true).Execute();
    VR2CpuPlayer& cpu = Cpu(0);
    ASSERT_TRUE(Run(cpu, "RemoveLeastNeededItem()")) << c.name;
    EXPECT_EQ(!s_cancelledResearch.empty(), c.researchCancelled) << c.name;
    ASSERT_EQ(s_sent.size(), c.buildCancelled ? 1u : 0u) << c.name;
    if (c.buildCancelled) {
      const auto& cancel = static_cast<const BuildOrder&>(*s_sent[0]);
      // The job's id is read before the cancel is executed below, because afterwards the job is no
      // longer in the queue.
      const uint32_t job = Queue(0).getJobs()[0]->m_id;
      EXPECT_FALSE(cancel.m_add);
      EXPECT_EQ(cancel.m_job, job);
      EXPECT_EQ(cancel.getSob().getShipPtr(), m_carriers[0]);
      const std::vector<std::string> log = LogLines("ailog0.");
      EXPECT_EQ(log.back(), " 0: 0: 0(0): CancelBuild:" + std::to_string(job)) << c.name;
      s_sent[0]->Execute();
    }
    // The queue outlives the player, so jobs left by rows that cancelled research are removed by
    // hand. The first job is taken each time because the list shrinks with every cancel.
    while (!Queue(0).getJobs().empty())
      BuildOrder(0, m_carriers[0]->getSobID(), Queue(0).getJobs()[0]->m_id, false).Execute();
    m_cpus.clear();
    // An empty log folder for each row makes the last line read above the work of that row's own
    // player.
    std::filesystem::remove_all(m_logs.path());
    std::filesystem::create_directories(m_logs.path());
  }
}

}  // namespace
}  // namespace aitest
