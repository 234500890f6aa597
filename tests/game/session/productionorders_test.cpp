/*
 * Runs production orders against real carriers and their build queues, first by executing order
 * objects directly, then through the senders of a running match. Orders name a facility by id, and
 * the tests check that another player's orders or a dead facility change nothing. Saved images are
 * loaded again to compare job ids and world checksums step by step, or damaged on purpose to see
 * the load refused. The senders' tests catch the orders in a sink, which separates the change the
 * interface shows at once from the queue's change on Execute.
 */
#include "game/session/productionorders.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "app/appcalls.h"
#include "game/defs/familylistmgr.h"
#include "game/players/buildqueue.h"
#include "game/players/buildrules.h"
#include "game/session/gameobj.h"
#include "game/session/order.h"
#include "game/session/senders.h"
#include "game/players/upcalls.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/shipbuildqueue.h"
#include "game/ships/shiphold.h"
#include "game/ships/upcalls.h"
#include "game/session/syncchecking.h"
#include "game/squadrons/squadronhold.h"
#include "support/report_capture.h"
#include "support/save_image.h"
#include "tests/game/session/one_player_match.h"
#include "tests/game/squadrons/carriers_fixture.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace {

// Two players' carriers that build fighters (three to a squadron, 100 RU in 1 second) and
// hold them; player 0 has 1000 RU and the build table offering the fighter.
class ProductionOrders : public squadtest::FighterCarriers<squadtest::SquadronTest> {
 protected:
  // The carriers come last, because they need the types and build data that SetUpCarriers
  // prepares. Their queues are asserted here since Queue() dereferences without a check.
  void SetUp() override {
    SquadronTest::SetUp();
    SetUpCarriers(10);
    productionOrdersInstall();
    for (int player = 0; player < 2; ++player) {
      m_carriers.push_back(NewCarrier(player));
      ASSERT_NE(m_carriers.back(), nullptr);
      ASSERT_NE(ShipBuildQueue::of(m_carriers.back()), nullptr);
    }
  }
  void TearDown() override {
    productionOrdersUninstall();
    TearDownCarriers();
    SquadronTest::TearDown();
  }

  // Goes through m_carriers, so it fits the world those carriers were made in. After Load use
  // Carrier() instead, as the old pointers belong to the world that was replaced.
  BuildQueue& Queue(int player) { return *ShipBuildQueue::of(m_carriers[player]); }
  ShipHold& Hold(int player) {
    return *static_cast<ShipHold*>(m_carriers[player]->getCompanion(ShipCompanionKind::ShipHold));
  }
  static uint32_t FighterId() { return Vr2Identify::GetSobStaticId("Fighter"); }
  // Ships of the type in the world, and the squadron of the last one.
  static int CountShips(const char* type, Squadron** squadron = nullptr) {
    // Counts awake ships only. When there is none of the type, the caller's squadron pointer is
    // left as it was, so callers start it at null.
    int n = 0;
    const Selection& ships = universe->getAwakeSobsOfType(SobType::Ship);
    for (uint32_t i = 0; i < ships.size(); ++i) {
      Ship* ship = ships[i]->getShipPtr();
      if (ship == nullptr || ship->getStatic() != staticGet(SobType::Ship, type)) continue;
      ++n;
      if (squadron != nullptr) *squadron = ship->getSquadron();
    }
    return n;
  }

  // The carrier of the player in the world as it is now (after a load too).
  static Ship* Carrier(int player) {
    const Selection& ships = universe->getAwakeSobsOfType(SobType::Ship);
    for (uint32_t i = 0; i < ships.size(); ++i) {
      Ship* ship = ships[i]->getShipPtr();
      if (ship != nullptr && ship->getStatic() == staticGet(SobType::Ship, "Carrier") &&
          ship->getPlayerOwner()->getPlayerIndex() == player)
        return ship;
    }
    // Null when the player has no awake carrier of that type.
    return nullptr;
  }
  // Loads the image into a new game; false, with the failure in failure, when it does not load.
  static bool Load(const std::vector<uint8_t>& image, std::string* failure = nullptr) {
    // The present world goes first, whether or not the image then loads. Ships, queues and jobs
    // held from before must not be used afterwards.
    NewGame();
    SaveGameData data(image, SSWM_Binary, "build.sav");
    const bool ok = vr2test::LoadGameImage(data);
    if (failure != nullptr) *failure = data.failure();
    return ok;
  }
  // What a failed load made that no owner took: build objects (with the objects they own),
  // formations and commands.
  static void DeleteOrphans() {
    // Collected first and deleted in a second pass, because deleting objects while walking the
    // list of all save objects would disturb the walk.
    std::vector<SaveObject*> orphans;
    for (auto it = SaveObject::s_listBegin(); it != SaveObject::s_listEnd(); ++it) {
      // Owned objects that were taken are left to their owners, which would otherwise delete them
      // a second time. Formations and commands are picked without such a test, so this may run
      // only when the world has none in use.
      auto* owned = dynamic_cast<OwnedSaveObject*>(*it);
      if ((owned != nullptr && !owned->m_taken) || dynamic_cast<Formation*>(*it) != nullptr ||
          dynamic_cast<Command*>(*it) != nullptr)
        orphans.push_back(*it);
    }
    for (SaveObject* orphan : orphans) delete orphan;
  }
  // Each step's queued job ids of player 0's carrier and the world's checksum.
  static std::vector<std::pair<std::vector<uint32_t>, uint32_t>> Steps(int count) {
    std::vector<std::pair<std::vector<uint32_t>, uint32_t>> trace;
    for (int step = 0; step < count; ++step) {
      // The step comes before the record, so entry 0 describes the world after one step, not the
      // state at the call.
      universe->simulate();
      std::vector<uint32_t> ids;
      for (const auto& job : ShipBuildQueue::of(Carrier(0))->getJobs()) ids.push_back(job->m_id);
      trace.emplace_back(ids, SyncChecking::syncCheckingMinimal(true));
    }
    return trace;
  }

  std::vector<Ship*> m_carriers;
};

TEST_F(ProductionOrders, BuildOrdersActOnlyOnALiveFacilityOfTheOrdersPlayer) {
  Queue(0).UpdateWhatJobsCanBeDone();
  // Shows that the fighter can be built here, so the refusals below come from the player or
  // facility and not from the item.
  ASSERT_TRUE(Queue(0).canBuild(FighterId()));
  // Another player's order for this facility, and this player's order for another's facility.
  BuildOrder(1, m_carriers[0]->getSobID(), FighterId(), true).Execute();
  BuildOrder(0, m_carriers[1]->getSobID(), FighterId(), true).Execute();
  EXPECT_EQ(Queue(0).getTotalJobs(), 0u);
  EXPECT_EQ(Queue(1).getTotalJobs(), 0u);

  // With the last argument true the number is the type to build; with false, as below, it is the
  // id of a queued job to cancel.
  BuildOrder(0, m_carriers[0]->getSobID(), FighterId(), true).Execute();
  ASSERT_EQ(Queue(0).getJobs().size(), 1u);
  const uint32_t job = Queue(0).getJobs()[0]->m_id;
  // Uses a valid job id, so the player is the one thing wrong with this cancel.
  BuildOrder(1, m_carriers[0]->getSobID(), job, false).Execute();
  EXPECT_EQ(Queue(0).getJobs().size(), 1u);
  BuildOrder(0, m_carriers[0]->getSobID(), job, false).Execute();
  EXPECT_TRUE(Queue(0).getJobs().empty());

  // A facility that died between sending and execution.
  const SobID facility = m_carriers[0]->getSobID();
  m_carriers[0]->makeDead(Sob::Ordinary, 0);
  const uint32_t before = Queue(0).getTotalJobs();
  BuildOrder(0, facility, FighterId(), true).Execute();
  EXPECT_EQ(Queue(0).getTotalJobs(), before);
  EXPECT_TRUE(Queue(0).getJobs().empty());
}

TEST_F(ProductionOrders, PauseAndToggleOrdersInvertTheirFlagsForTheOwnerOnly) {
  const SobID facility = m_carriers[0]->getSobID();
  // The order carries the build type but no wanted state: running it again undoes it. That is why
  // the third order below clears the flag.
  PauseQueueOrder(0, facility, BT_Ship).Execute();
  EXPECT_TRUE(Queue(0).m_QueuePaused[BT_Ship]);
  EXPECT_FALSE(Queue(0).m_QueuePaused[BT_SubSystem]);
  PauseQueueOrder(1, facility, BT_Ship).Execute();
  EXPECT_TRUE(Queue(0).m_QueuePaused[BT_Ship]);
  PauseQueueOrder(0, facility, BT_Ship).Execute();
  EXPECT_FALSE(Queue(0).m_QueuePaused[BT_Ship]);
  // An unknown type is ignored and leaves both flags as they were.
  PauseQueueOrder(0, facility, 7u).Execute();  // no such build type
  EXPECT_FALSE(Queue(0).m_QueuePaused[BT_Ship] || Queue(0).m_QueuePaused[BT_SubSystem]);

  Hold(0).setAutoLaunch(ShipHoldStayDockedAlways);
  std::vector<int> modes;
  for (int i = 0; i < 3; ++i) {
    // The other player's order runs first in each round. If it counted as well, two toggles would
    // cancel out and the three recorded modes would be equal instead of 0, 1, 0.
    ToggleAutoLaunchOrder(1, facility).Execute();
    ToggleAutoLaunchOrder(0, facility).Execute();
    modes.push_back(Hold(0).getAutoLaunch());
  }
  EXPECT_EQ(modes, (std::vector<int>{0, 1, 0}));
}

TEST_F(ProductionOrders, MoveToTopReordersTheOwnersQueue) {
  DefineShip("Scout", "s.buildCost = 50\ns.buildTime = 1\ns.BuildFamily = 'Fighter_Build'");
  ASSERT_NE(Type("Scout"), nullptr);
  const uint32_t scout = Vr2Identify::GetSobStaticId("Scout");
  // Adds the Scout to player 0's build table, so that the queue can hold two jobs of different
  // types.
  m_dir.write("more.lua", "build = { { Type = 0, ThingToBuild = 'Scout' } }\n");
  ASSERT_TRUE(PlayerAt(0)->getBuildManager()->LoadScripts("data:more.lua"));
  // Refreshed after the table has grown and before the orders ask the queue for a Scout.
  Queue(0).UpdateWhatJobsCanBeDone();
  const SobID facility = m_carriers[0]->getSobID();
  BuildOrder(0, facility, FighterId(), true).Execute();
  BuildOrder(0, facility, scout, true).Execute();
  ASSERT_EQ(Queue(0).getJobs().size(), 2u);
  const uint32_t last = Queue(0).getJobs()[1]->m_id;
  // The other player's order is tried while the job is still last, so an effect would show at the
  // front of the queue.
  MoveToTopOfBuildQueue(1, facility, last).Execute();
  EXPECT_NE(Queue(0).getJobs()[0]->m_id, last);
  MoveToTopOfBuildQueue(0, facility, last).Execute();
  EXPECT_EQ(Queue(0).getJobs()[0]->m_id, last);
}

TEST_F(ProductionOrders, ScuttleDestroysOnlyTheOrdersPlayersShips) {
  // The order names the ship correctly but comes from player 0, and the carrier belongs to player
  // 1.
  ScuttleOrder(0, SobIDList{m_carriers[1]->getSobID()}).Execute();
  EXPECT_FALSE(m_carriers[1]->isDead());
  ScuttleOrder(0, SobIDList{m_carriers[0]->getSobID()}).Execute();
  EXPECT_TRUE(m_carriers[0]->isDead());
}

TEST_F(ProductionOrders, AFinishedJobPutsASquadronBesideTheCarrier) {
  m_carriers[0]->setPosition(vector3(500.0f, 0.0f, 0.0f));
  Queue(0).UpdateWhatJobsCanBeDone();
  BuildOrder(0, m_carriers[0]->getSobID(), FighterId(), true).Execute();
  ASSERT_EQ(CountShips("Fighter"), 0);
  // 100 RU in one second at 10 steps a second, plus the step that completes.
  for (int step = 0; step < 12 && CountShips("Fighter") == 0; ++step) universe->simulate();
  Squadron* built = nullptr;
  // One job yields a whole squadron of three ships.
  ASSERT_EQ(CountShips("Fighter", &built), 3);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->getFirstShip()->getPlayerOwner(), PlayerAt(0));
  EXPECT_LT((built->getFirstShip()->getPosition() - m_carriers[0]->getPosition()).length(), 1000.0f);
  // The price is for the squadron, not per ship: 1000 - 100 = 900.
  EXPECT_EQ(PlayerAt(0)->getNumResourceUnits(), 900);
  EXPECT_TRUE(Queue(0).getJobs().empty());
}

// Saved half way through the first of two jobs, the queue finishes both at the steps an unsaved
// copy does, with its flags, restrictions, counter and build table as they were.
TEST_F(ProductionOrders, AQueueSavedHalfWayThroughItsJobsFinishesThemAtTheSameSteps) {
  Queue(0).UpdateWhatJobsCanBeDone();
  const SobID facility = m_carriers[0]->getSobID();
  BuildOrder(0, facility, FighterId(), true).Execute();
  BuildOrder(0, facility, FighterId(), true).Execute();
  PauseQueueOrder(0, facility, BT_SubSystem).Execute();
  // This number only has to come back from the image; the fighter is not restricted by it.
  Queue(0).restrictBuildableItem(4321);
  // Four steps pay for part of the first job and leave the second untouched, which the m_costLeft
  // checks after the load rely on.
  for (int step = 0; step < 4; ++step) universe->simulate();
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  // The image is already taken, so this run and the loaded one start from the same state. 25 steps
  // are enough for the rest of the first job and all of the second: two squadrons, six ships.
  const auto unsaved = Steps(25);
  ASSERT_EQ(CountShips("Fighter"), 6);

  std::string failure;
  ASSERT_TRUE(Load(image, &failure)) << failure;
  // Saving the loaded game at once must give the same bytes, which also covers members that are
  // not compared one by one below.
  EXPECT_EQ(vr2test::SaveGameImage(ST_Normal, SSWM_Binary), image);
  BuildQueue* queue = ShipBuildQueue::of(Carrier(0));
  ASSERT_NE(queue, nullptr);
  ASSERT_EQ(queue->getJobs().size(), 2u);
  EXPECT_LT(queue->getJobs()[0]->m_costLeft, BuildQueue::RU::fromInt(100));
  EXPECT_EQ(queue->getJobs()[1]->m_costLeft, BuildQueue::RU::fromInt(100));
  EXPECT_EQ(queue->getTotalJobs(), 2u);
  EXPECT_EQ(queue->getRestrictedList(), std::vector<uint32_t>{4321});
  // The order paused the subsystem queue, in the queue's flag and in the interface's. The ship
  // queue is a separate flag, so the fighters go on being built.
  EXPECT_TRUE(queue->m_QueuePaused[BT_SubSystem] && queue->m_uiQueuePaused[BT_SubSystem]);
  ASSERT_EQ(queue->getUIJobs().size(), 2u);
  // The interface's entry must point at the loaded job itself, not at a copy, or the two would
  // drift apart.
  EXPECT_EQ(queue->getUIJobs()[0]->m_job, queue->getJobs()[0].get());
  const BuildManager* table = PlayerAt(0)->getBuildManager();
  ASSERT_EQ(table->getBuildData().size(), 1u);
  EXPECT_EQ(table->getBuildData()[0]->m_typeid, FighterId());
  // Likewise the job type must refer to the item owned by the player's loaded build table.
  EXPECT_EQ(queue->getJobTypes().at(0)->m_pBuildData, table->getBuildData()[0].get());
  EXPECT_EQ(Steps(25), unsaved);
  EXPECT_EQ(CountShips("Fighter"), 6);
}

// A damaged image fails its load with a message naming the chunk at fault.
TEST_F(ProductionOrders, ADamagedImageOfQueuesOrBuildTablesFailsTheLoad) {
  Queue(0).UpdateWhatJobsCanBeDone();
  BuildOrder(0, m_carriers[0]->getSobID(), FighterId(), true).Execute();
  universe->simulate();
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  // Reads the big-endian 32-bit reference stored behind the key. The last case writes it into the
  // ship-subsystem field, so that two owners claim the same tree.
  const uint32_t researchTree = ByteReader(image.data() + vr2test::After(image, "m_pResearchDependency:"), 4).U32BE();
  // Each case overwrites one 32-bit value behind a key. Most put in the index of an existing chunk
  // of the wrong class, so the reference resolves but its type does not fit. For lists, a skip of
  // 4 steps over the count to the first element.
  const struct {
    const char* field;
    uint32_t skip;  ///< bytes after the key (a list's count)
    uint32_t value;
    const char* message;
  } cases[] = {
      {"m_shipOwner:", 0, vr2test::IndexOf(image, "Player"), "the chunk BuildQueue names a Player as its facility"},
      {"m_jobsMasterList:", 4, vr2test::IndexOf(image, "BuildJobType"), "the chunk BuildQueue names a BuildJobType as a job"},
      {"m_pBuildData:", 0, vr2test::IndexOf(image, "Term"), "the chunk BuildJobType names a Term as its item"},
      {"m_jobTypeOwner:", 0, vr2test::IndexOf(image, "Ship"), "the chunk BuildJob names a Ship as its type"},
      {"m_BuildData:", 4, vr2test::IndexOf(image, "BuildJob"), "the chunk BuildManager names a BuildJob as a build item"},
      {"m_TypeToBuild:", 0, 7, "the chunk BuildData has the build type 7"},
      {"m_pShipSubSystemDependency:", 0, researchTree,
       "the chunk DependencyData names a ship-subsystem tree another owner took already"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // A new copy each time, so one case's damage does not reach the next.
    std::vector<uint8_t> bad = image;
    vr2test::Patch32(bad, vr2test::After(bad, c.field) + c.skip, c.value);
    vr2test::ReportCapture reports;
    std::string failure;
    EXPECT_FALSE(Load(bad, &failure));
    EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
    // The order matters: DeleteOrphans deletes all formations and commands it finds, so the world
    // that could still be using some has to be replaced first.
    NewGame();
    DeleteOrphans();
  }
}

// Two copies of one game run the same orders; one issued them and changed its interface at
// once (an add of an item it does not offer among them). Job ids and checksums agree every step.
TEST_F(ProductionOrders, TwoCopiesAgreeOnJobIdsAndChecksumsWhenOneIssuedTheOrders) {
  // A step forms the squadrons, as a saved game has them.
  universe->simulate();
  const std::vector<uint8_t> start = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  const uint32_t notOffered = Vr2Identify::GetSobStaticId("Carrier");
  // Each row gives the step at which the issuing copy changes its interface and the step at which
  // both copies run the order. The gap stands for the delay between sending and running; the last
  // row has none.
  const struct {
    int issued;
    int executed;
    uint32_t type;
  } orders[] = {{0, 2, FighterId()}, {1, 3, notOffered}, {1, 4, FighterId()}, {12, 12, FighterId()}};
  auto run = [&](bool issuer) {
    std::string failure;
    EXPECT_TRUE(Load(start, &failure)) << failure;
    std::vector<std::pair<std::vector<uint32_t>, uint32_t>> trace;
    for (int step = 0; step < 40; ++step) {
      Ship* carrier = Carrier(0);
      for (const auto& order : orders) {
        if (issuer && order.issued == step) {
          // This touches the interface's side only and reports success even for the Carrier, which
          // the build table does not offer. The other copy skips it, and the queues must still
          // agree.
          EXPECT_TRUE(ShipBuildQueue::of(carrier)->addJobToBuildQueue(order.type, false, true, nullptr, false));
        }
        // Comes after the issuing part, so for the row {12, 12} the interface changes first and
        // the order follows within the same step.
        if (order.executed == step) BuildOrder(0, carrier->getSobID(), order.type, true).Execute();
      }
      const auto one = Steps(1);
      trace.push_back(one[0]);
    }
    return trace;
  };
  const auto issuing = run(true);
  // Loads the start image again, so the second run begins where the first did and its world is the
  // one left at the end.
  const auto other = run(false);
  EXPECT_EQ(issuing, other);
  // The order run at step 3 is for the item not offered: it uses up id 2 but leaves no job. The
  // fighters ordered at steps 2 and 4 therefore have ids 1 and 3, and neither is finished by step
  // 5.
  EXPECT_EQ(issuing[5].first, (std::vector<uint32_t>{1, 3}));
  // Three of the four orders are for fighters, at three ships each.
  EXPECT_EQ(CountShips("Fighter"), 9);
}


// The production senders on a carrier of a running match, whose feedback proxy keeps the
// interface's copies: the copies change when the order is sent, the queue when it runs.
class ProductionSenders : public vr2test::OnePlayerMatch<ProductionOrders> {
 protected:
  // The base set-up made carriers in a world that StartGame replaces, so m_carriers is filled anew
  // and the player's money, unit cap and build table are set once more. The sink comes last, so
  // that the list starts empty and holds just what the test sends.
  void SetUp() override {
    OnePlayerMatch::SetUp();
    ASSERT_TRUE(GameObj::StartGame());
    ASSERT_NE(GameObj::Instance()->getUIProxy(), nullptr);
    // The match made its own world: the carriers, the unit cap and the build table again.
    ASSERT_TRUE(universe->getUnitCaps().UnitCapsFamily("Fighter", 10));
    ASSERT_TRUE(PlayerAt(0)->getBuildManager()->LoadScripts("data:build.lua"));
    PlayerAt(0)->setNumResourceUnits(BuildQueue::RU::fromInt(1000));
    m_carriers = {NewCarrier(0), NewCarrier(1)};
    ASSERT_NE(m_carriers[0], nullptr);
    sent().clear();
    SendersSetSink([](std::unique_ptr<Order> order) { sent().push_back(std::move(order)); });
  }
  void TearDown() override {
    // The sink is removed before the list is cleared and the match ends, so no late order can land
    // in the list.
    SendersSetSink(nullptr);
    sent().clear();
    OnePlayerMatch::TearDown();
  }
  // A static list, so the sink can reach it without holding on to the test object.
  static std::vector<std::unique_ptr<Order>>& sent() {
    static std::vector<std::unique_ptr<Order>> s_sent;
    return s_sent;
  }
  SobID Facility() const { return m_carriers[0]->getSobID(); }
};

TEST_F(ProductionSenders, BuildTopAndCancelShowAtOnceAndChangeTheQueueWhenTheyRun) {
  Queue(0).UpdateWhatJobsCanBeDone();
  ASSERT_TRUE(Queue(0).canBuild(FighterId()));
  sendBuildOrder(Facility(), 0, FighterId(), SobID());
  ASSERT_EQ(sent().size(), 1u);
  const auto* build = dynamic_cast<const BuildOrder*>(sent()[0].get());
  ASSERT_NE(build, nullptr);
  EXPECT_TRUE(build->m_add);
  EXPECT_EQ(build->m_job, FighterId());
  // The sink has kept the order from running, so the job shows in the interface's list while the
  // queue is still empty.
  ASSERT_EQ(Queue(0).getUIJobs().size(), 1u);
  EXPECT_TRUE(Queue(0).getJobs().empty());
  const uint32_t job = Queue(0).getUIJobs()[0]->m_id;
  sent()[0]->Execute();
  ASSERT_EQ(Queue(0).getJobs().size(), 1u);
  EXPECT_EQ(Queue(0).getJobs()[0]->m_id, job);  // the job takes the id the interface showed

  sendMoveToTopOfBuildQueue(Facility(), 0, job);
  sendCancelBuildOrder(Facility(), 0, job);
  ASSERT_EQ(sent().size(), 3u);
  EXPECT_EQ(sent()[1]->getType(), OT_MoveToTopOfBuildQueue);
  // The cancel removes the entry from the interface at once. The job stays in the queue until the
  // third order runs below.
  EXPECT_TRUE(Queue(0).getUIJobs().empty());
  EXPECT_EQ(Queue(0).getJobs().size(), 1u);
  // The cancel is run without the move to top before it; it finds its job by id, not by place.
  sent()[2]->Execute();
  EXPECT_TRUE(Queue(0).getJobs().empty());
}

TEST_F(ProductionSenders, PausingAQueueTwiceRestoresItsInterfaceFlagAndSendsTwoOrders) {
  for (BuildType type : {BT_Ship, BT_SubSystem}) {
    // Starts the list afresh for each build type, so the count of two belongs to this type alone.
    sent().clear();
    sendPauseQueueOrder(Facility(), 0, type);
    EXPECT_TRUE(Queue(0).m_uiQueuePaused[type]) << type;
    // The queue's own flag does not change, because neither order has run.
    EXPECT_FALSE(Queue(0).m_QueuePaused[type]) << type;
    sendPauseQueueOrder(Facility(), 0, type);
    EXPECT_FALSE(Queue(0).m_uiQueuePaused[type]) << type;
    ASSERT_EQ(sent().size(), 2u) << type;
    for (const auto& order : sent()) EXPECT_EQ(order->getType(), OT_PauseBuild) << type;
  }
}

TEST_F(ProductionSenders, ALaunchHidesTheSquadronAtOnceUnlessTheCarrierIsJumping) {
  Squadron* fighters = NewSquadron("Fighter", 0, 3);
  ASSERT_NE(fighters, nullptr);
  Hold(0).addToHold(fighters);
  ASSERT_EQ(Hold(0).getLaunchList().size(), 1u);
  SquadronList squadrons;
  squadrons.push_back(fighters);
  Squadron* carrier = m_carriers[0]->getSquadron();
  // A carrier that is jumping, by either kind of command, makes the sender do nothing: no order
  // goes out and the squadron stays in the launch list.
  for (CommandType jump : {COMMAND_Hyperspace, COMMAND_HyperspaceViaGate}) {
    ASSERT_TRUE(carrier->addCommand(new squadtest::TestCommand(carrier, jump, Command::CO_Player, probe, "jump")));
    sendLaunchOrder(squadrons, Facility(), 0, true, true);
    EXPECT_TRUE(sent().empty()) << jump;
    EXPECT_EQ(Hold(0).getLaunchList().size(), 1u) << jump;
    // Ends the jump, so the next round tests its own command and the launch after the loop starts
    // from a carrier that is not jumping.
    carrier->killAllCommands();
  }
  sendLaunchOrder(squadrons, Facility(), 0, true, true);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0]->getType(), OT_Launch);
  // The list is emptied by sending alone; the launch order is still waiting in the sink.
  EXPECT_TRUE(Hold(0).getLaunchList().empty());
}

}  // namespace
