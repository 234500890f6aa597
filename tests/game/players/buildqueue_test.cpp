/*
 * Drives a BuildQueue through fixed time steps and checks its jobs, the player's resources and the
 * events sent. Each test starts from a build file loaded into two players' build managers.
 * UpdateWhatJobsCanBeDone() must run before jobs are added, since it turns the owner's items into
 * the types the queue offers; update() then spends resources on the jobs until they complete.
 * Amounts are compared as raw fixed-point values, where 1024 is one whole unit. The queue also
 * keeps a separate interface list, which may run ahead of the executed jobs or be ordered
 * differently.
 */
#include "game/players/buildqueue.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "app/appcalls.h"
#include "app/unitcaps.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/players/upcalls.h"
#include "game/world/itweak.h"
#include "support/temp_dir.h"
#include "tests/game/players/build_fixture.h"
#include "tests/game/players/players_fixture.h"

namespace {

using vr2test::BuildTypeDef;
using vr2test::BuildWorld;
using vr2test::FakeShip;
using RU = BuildQueue::RU;

// In fixed point a step is 102/1024, as 0.1 x 1024 = 102.4 loses its fraction. The expected costs
// below build on that 102.
constexpr float kStep = 0.1f;

// Unit-cap family 0 holds 100 squadrons, family 1 holds one; s_used counts what is in use.
UnitCaps s_caps;
std::map<int32_t, int32_t> s_used;

// Records the events in the order they arrive. The build data is filled in for start, cancel and
// unit-cap events and stays null for the others, so check the type before using it.
struct Heard final : GameEventSys::Listener {
  struct Record {
    int32_t type;
    const Player* player;
    const BuildData* data;
  };
  void OnEvent(const GameEvent& event) override {
    const BuildData* data = nullptr;
    if (event.m_type == GE_BuildUnitStart) data = static_cast<const GameEvent_BuildUnitStart&>(event).m_buildData;
    if (event.m_type == GE_BuildUnitCancel) data = static_cast<const GameEvent_BuildUnitCancel&>(event).m_buildData;
    if (event.m_type == GE_BuildUnitUnitCaps) data = static_cast<const GameEvent_BuildUnitUnitCaps&>(event).m_buildData;
    records.push_back({event.m_type, event.m_player, data});
  }
  int count(int32_t type) const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const Record& r : records) n += r.type == type;
    return n;
  }
  std::vector<Record> records;
};

// Fixture with one facility owned by m_player and a second player to hand it to. Both players load
// the same build file, so the new owner has items to offer as well.
class Queue : public vr2test::PlayersTest {
 protected:
  void SetUp() override {
    PlayersTest::SetUp();
    // Has to come before the scripts are loaded and before countUnits is added below, because it
    // replaces all player hooks.
    BuildWorld::install();
    ASSERT_TRUE(FilePath::AddAlias("temp", "hd", 10, FilePathHD::Create(m_dir.path().c_str(), SM_ReadWrite)));
    // The values after the kind are cost, time, build family, display family, unit-cap family and
    // generic type. BIG therefore costs 500 over 40 seconds in cap family 0, while SMALL and FREE
    // share family 1, which has room for one.
    BuildWorld::types()["BIG"] = BuildTypeDef{SobType::Ship, 500, 40, 0, -1, 0, 0};
    BuildWorld::types()["SMALL"] = BuildTypeDef{SobType::Ship, 100, 10, 0, -1, 1, 0};
    BuildWorld::types()["GUN"] = BuildTypeDef{SobType::SubSystem, 200, 20, 0, -1, 0, 3};
    BuildWorld::types()["FREE"] = BuildTypeDef{SobType::Ship, 0, 10, 0, -1, 1, 0};
    m_dir.write("build.lua",
                "build = { { Type = 0, ThingToBuild = 'Big' }, { Type = 0, ThingToBuild = 'Small' },"
                " { Type = 1, ThingToBuild = 'Gun' }, { Type = 0, ThingToBuild = 'Free' } }\n");
    // Takes the digit after the letter as the index, so "F1" is family 1.
    AppCall::UnitCapsFamilyIndex.install([](const char* name) { return name[1] - '0'; });
    AppCall::RaceGetRaceCount.install([] { return 1; });
    ASSERT_TRUE(s_caps.UnitCapsFamily("F0", 100));
    ASSERT_TRUE(s_caps.UnitCapsFamily("F1", 1));
    s_used.clear();
    Player::setUnitCapsForTests(&s_caps);
    // Extends the set that install() has just put in place; starting from an empty one would lose
    // the fixture's hooks.
    PlayersUpCalls hooks = playersUpCalls();
    // A family without an entry reads as 0 in use. The type count is always 0, so only the
    // family's limit can block a job here.
    hooks.countUnits = [](const Player*, int32_t family, int32_t, int32_t* familyCount, int32_t* typeCount) {
      *familyCount = s_used[family];
      *typeCount = 0;
    };
    setPlayersUpCalls(hooks);
    ASSERT_TRUE(GameEventSys::Initialize());
    GameEventSys::Instance()->RegisterClient(&m_heard);
    for (Player* player : {&m_player, &m_other}) {
      ASSERT_TRUE(player->getBuildManager()->LoadScripts("temp:build.lua"));
      player->setNumResourceUnits(RU::fromInt(100000));
    }
    m_ship.owner = &m_player;
    // One free hardpoint that takes the gun, without which the gun would not be offered.
    m_ship.freeHardpoints = {{id("GUN")}};
  }
  void TearDown() override {
    // The queue goes first, while the event system and the hooks it was used with are still there.
    m_queue.reset();
    GameEventSys::Shutdown();
    // Covers a refund test that stopped at a failed assertion with the tuning still loaded.
    ITweak::shutdown();
    Player::setUnitCapsForTests(nullptr);
    FilePath::RemoveAllAliases();
    BuildWorld::uninstall();
    PlayersTest::TearDown();
  }

  static uint32_t id(const char* name) { return BuildWorld::idOf(name); }
  BuildQueue& queue() { return *m_queue; }
  // Executed adds of the named types, in order.
  void add(std::initializer_list<const char*> names) {
    // The add reports success even for a type that is not offered, so a true result does not prove
    // that a job exists.
    for (const char* name : names) ASSERT_TRUE(queue().addJobToBuildQueue(id(name), false, false, nullptr, false));
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) queue().update(kStep);
  }
  RU costLeft(std::size_t index) { return queue().getJobs().at(index)->m_costLeft; }

  vr2test::TempDir m_dir;
  Heard m_heard;
  Player m_player{0, 0};
  Player m_other{1, 0};
  FakeShip m_ship;
  // Declared after m_ship, whose address it takes, so it is also destroyed before it. It is built
  // before SetUp() runs, when neither hooks nor owner are set.
  std::unique_ptr<BuildQueue> m_queue = std::make_unique<BuildQueue>(m_ship.ship());
};

TEST_F(Queue, OffersTheOwnersItemsThatTheFacilityMayBuild) {
  queue().UpdateWhatJobsCanBeDone();
  ASSERT_EQ(queue().getJobTypes().size(), 4u);
  const BuildJobType& big = *queue().getBuildableItemByName(id("BIG"));
  // 500 units over 40 seconds is 12.5 per second, and 12.5 x 1024 = 12800.
  EXPECT_EQ(big.costPerSecond.raw, 12800);
  EXPECT_EQ(big.originalCost, 500);
  EXPECT_TRUE(big.m_useUnitCaps);
  EXPECT_FALSE(queue().getBuildableItemByName(id("GUN"))->m_useUnitCaps);
  EXPECT_EQ(queue().getBuildableItemByGenericSubSystemTypeId(3), queue().getBuildableItemByName(id("GUN")));
  EXPECT_EQ(m_heard.count(GE_BuildAvailable), 1);
  queue().UpdateWhatJobsCanBeDone();
  EXPECT_EQ(m_heard.count(GE_BuildAvailable), 1) << "nothing new";

  queue().restrictBuildableItem(id("SMALL"));
  // Since only one subsystem of a generic type may be fitted, this takes the gun off the offer.
  m_ship.fittedGeneric[3] = 1;  // a gun is fitted now
  queue().UpdateWhatJobsCanBeDone();
  EXPECT_FALSE(queue().canBuild(id("SMALL")));
  EXPECT_FALSE(queue().canBuild(id("GUN")));
  EXPECT_TRUE(queue().canBuild(id("BIG")));
  queue().unRestrictBuildableItem(id("SMALL"));
  // With SMALL no longer restricted, the build family is the only reason left to refuse it.
  m_ship.families = {1};
  queue().UpdateWhatJobsCanBeDone();
  EXPECT_FALSE(queue().canBuild(id("SMALL"))) << "the facility builds no family 0";
}

TEST_F(Queue, WorksOnTheFirstShipJobAndTheFirstSubSystemJob) {
  add({"BIG", "BIG", "GUN"});
  ASSERT_EQ(queue().getJobs().size(), 0u) << "nothing is offered before the first recomputation";
  queue().UpdateWhatJobsCanBeDone();
  add({"BIG", "BIG", "GUN"});
  ASSERT_EQ(queue().getJobs().size(), 3u);
  EXPECT_EQ(queue().getJobs()[0]->m_id, 4u) << "the adds without an offered type took ids 1 to 3";
  steps(1);
  // One step of BIG costs 12800 x 102 >> 10 = 1275. The second BIG waits, while the gun goes on
  // beside the first as the head of the subsystem jobs.
  EXPECT_EQ(costLeft(0).raw, 512000 - 1275);
  EXPECT_EQ(costLeft(1).raw, 512000);
  EXPECT_EQ(costLeft(2).raw, 204800 - (10240 * 102 >> 10));
  // Pausing is set per kind of job, so the gun keeps spending.
  queue().m_QueuePaused[BT_Ship] = true;
  steps(1);
  EXPECT_EQ(costLeft(0).raw, 512000 - 1275) << "paused";
  EXPECT_EQ(costLeft(2).raw, 204800 - 2 * (10240 * 102 >> 10));
  EXPECT_TRUE(queue().isBuilding(BT_SubSystem));
}

TEST_F(Queue, SpendsInFixedPointAndCompletesAfterTheWholeCost) {
  queue().UpdateWhatJobsCanBeDone();
  add({"BIG"});
  const RU start = m_player.getNumResourceUnitsFixedPoint();
  // 401 steps spend 511275 of the 512000, leaving 725, which is less than a full step.
  steps(401);
  ASSERT_EQ(queue().getJobs().size(), 1u);
  EXPECT_EQ(costLeft(0).raw, 512000 - 401 * 1275);
  steps(1);
  EXPECT_TRUE(queue().getJobs().empty());
  EXPECT_EQ(m_ship.built, std::vector<std::string>{"Big"});
  EXPECT_EQ(m_heard.count(GE_BuildUnitComplete), 1);
  // The last step takes just the remaining 725, so the player pays exactly 500 units and the
  // rounding of the steps costs nothing extra.
  EXPECT_EQ((start - m_player.getNumResourceUnitsFixedPoint()).raw, 512000);
  EXPECT_EQ(queue().getBuildableItemByName(id("BIG"))->numShipsRemaining, 0);
  EXPECT_EQ(queue().getBuildableItemByName(id("BIG"))->numShipsInBatch, 0);
}

TEST_F(Queue, SpendsNoMoreThanThePlayerHasAndNeverANegativeAmount) {
  queue().UpdateWhatJobsCanBeDone();
  add({"BIG"});
  m_player.setNumResourceUnits(RU::fromInt(300));
  // The money runs out in the 241st step, as 307200 / 1275 is about 240.9. The other steps find
  // nothing to spend and the job waits with 200 units to go.
  steps(600);
  EXPECT_EQ(m_player.getNumResourceUnitsFixedPoint().raw, 0);
  EXPECT_EQ(costLeft(0).raw, 200 * 1024);
  m_player.setNumResourceUnits(RU::fromInt(-10));
  steps(3);
  EXPECT_EQ(m_player.getNumResourceUnitsFixedPoint().raw, -10 * 1024) << "a debt does not grow";
  EXPECT_EQ(costLeft(0).raw, 200 * 1024);
}

TEST_F(Queue, CancellingRefundsTheSpentPartByTheTuningRatio) {
  queue().UpdateWhatJobsCanBeDone();
  add({"BIG", "BIG"});
  m_dir.write("scripts/tuning.lua", "BuildData = { buildCancelRefundRatio = 0.5 }\n");
  // The tuning file is found through the "data" alias, so both must be there before ITweak is
  // initialised.
  ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(m_dir.path().c_str(), SM_Read)));
  ASSERT_TRUE(ITweak::initialize());
  for (int32_t refund : {100, 0}) {
    m_player.setNumResourceUnits(RU::fromInt(200));
    // 200 steps would cost 255000, more than the 204800 the player has. All 200 units are spent,
    // and 300 of the 500 remain.
    steps(200);
    ASSERT_EQ(costLeft(0).raw, 300 * 1024);
    // With the ratio 0.5, half of the 200 spent comes back. The second BIG is then at the head
    // with nothing spent, so the next round starts from the same numbers.
    EXPECT_TRUE(queue().cancelBuildJob(queue().getJobs()[0]->m_id, false));
    EXPECT_EQ(m_player.getNumResourceUnitsFixedPoint().raw, refund * 1024);
    ITweak::shutdown();  // the next round: no ratio in the tuning, nothing comes back
  }
  EXPECT_TRUE(queue().getJobs().empty());
  EXPECT_FALSE(queue().cancelBuildJob(99, false));
  EXPECT_EQ(m_heard.count(GE_BuildUnitCancel), 2);
}

TEST_F(Queue, AFullUnitCapMovesALaterJobToTheHeadWithOneEvent) {
  queue().UpdateWhatJobsCanBeDone();
  add({"SMALL", "BIG", "GUN"});
  // Filled after the adds, so the cap is first met during the step and not when the job is queued.
  s_used[1] = 1;  // family 1 is full
  steps(1);
  EXPECT_EQ(queue().getJobs()[0]->m_jobTypeOwner->typeIdToBuild, id("BIG"));
  EXPECT_EQ(queue().getJobs()[1]->m_jobTypeOwner->typeIdToBuild, id("SMALL"));
  EXPECT_EQ(queue().getUIJobs()[0]->m_job, queue().getJobs()[0].get());
  EXPECT_EQ(costLeft(1).raw, 100 * 1024) << "a blocked job spends nothing";
  EXPECT_TRUE(queue().getJobs()[1]->m_unitCapsReached);
  // The block lasts through these steps, yet no second event may follow the first.
  steps(5);
  ASSERT_EQ(m_heard.count(GE_BuildUnitUnitCaps), 1);
  for (const auto& r : m_heard.records) {
    if (r.type == GE_BuildUnitUnitCaps) {
      EXPECT_EQ(r.data->m_Name, "Big") << "the job now at the head";
    }
  }
}

// A job with no cost left passes the cap check, although family 1 is already full.
TEST_F(Queue, AJobCostingNothingCompletesEvenWhenItsCapIsFull) {
  queue().UpdateWhatJobsCanBeDone();
  add({"FREE"});
  s_used[1] = 1;
  steps(1);
  EXPECT_TRUE(queue().getJobs().empty());
  EXPECT_EQ(m_ship.built, std::vector<std::string>{"Free"});
}

TEST_F(Queue, AnOwnerChangeDropsEveryJobWithoutRefundNamingThePreviousOwner) {
  queue().UpdateWhatJobsCanBeDone();
  add({"BIG", "GUN"});
  steps(10);
  const RU before = m_player.getNumResourceUnitsFixedPoint();
  // Drops the start events, so that every record checked below comes from the change of owner.
  m_heard.records.clear();
  // The owner hook reads this field, so it is set before the queue is told of the change.
  m_ship.owner = &m_other;
  queue().changePlayerOwner(&m_player, &m_other);
  EXPECT_TRUE(queue().getJobs().empty());
  EXPECT_TRUE(queue().getUIJobs().empty());
  EXPECT_EQ(m_player.getNumResourceUnitsFixedPoint(), before);
  ASSERT_EQ(m_heard.count(GE_BuildUnitCancel), 2);
  for (const auto& r : m_heard.records) EXPECT_EQ(r.player, &m_player);
  EXPECT_EQ(queue().getBuildableItemByName(id("BIG"))->numShipsRemaining, 0);
}

TEST_F(Queue, MovingToTheTopSkipsTheJobsOfTheSameType) {
  queue().UpdateWhatJobsCanBeDone();
  add({"BIG", "BIG", "SMALL", "BIG"});  // ids 1 to 4
  // Job 4 is a BIG. It stops behind the leading BIGs 1 and 2 and passes only SMALL, job 3.
  queue().moveJobToTop(4, false);
  std::vector<uint32_t> order;
  for (const auto& job : queue().getJobs()) order.push_back(job->m_id);
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 4, 3}));
  queue().moveJobToTop(3, true);
  EXPECT_EQ(queue().getUIJobs()[0]->m_id, 3u);
  EXPECT_EQ(queue().getJobs()[3]->m_id, 3u) << "interface only";
}

TEST_F(Queue, CostLeftOfInterfaceJobsInWholeRUs) {
  queue().UpdateWhatJobsCanBeDone();
  BuildJobType& big = *queue().getBuildableItemByName(id("BIG"));
  UIBuildJob pending(&big, 9);
  EXPECT_EQ(pending.getCostLeft(), 500);
  // Before this call the interface job answers with the type's full cost; afterwards it follows
  // the cost left of the job it made.
  std::unique_ptr<BuildJob> job = pending.initialiseJob();
  // Whole units are rounded down, not towards zero: 1023 raw is 0 and -1 raw is -1.
  for (auto [raw, whole] : {std::pair{1023, 0}, std::pair{1024, 1}, std::pair{-1, -1}}) {
    job->m_costLeft = RU::fromRaw(raw);
    EXPECT_EQ(pending.getCostLeft(), whole) << raw;
  }
}

// Two copies of one game: the issuer changes its interface when the order is issued, both
// execute the orders; job ids must agree.
TEST_F(Queue, JobIdsAgreeBetweenTheIssuingCopyAndTheOthers) {
  // A copy gives the second queue a ship record of its own, with the same owner.
  FakeShip otherShip = m_ship;
  BuildQueue other(otherShip.ship());
  queue().UpdateWhatJobsCanBeDone();
  other.UpdateWhatJobsCanBeDone();
  queue().restrictBuildableItem(id("SMALL"));
  other.restrictBuildableItem(id("SMALL"));
  queue().UpdateWhatJobsCanBeDone();
  other.UpdateWhatJobsCanBeDone();
  // Issued: BIG, SMALL (not offered), BIG cancelled in the interface, GUN; then executed.
  const uint32_t orders[] = {id("BIG"), id("SMALL"), id("BIG"), id("GUN")};
  UIBuildJob* ui = nullptr;
  // The third argument limits the add to the interface, which is why getJobs() is still empty
  // below. SMALL is not offered but takes id 2 all the same.
  for (uint32_t order : orders) ASSERT_TRUE(queue().addJobToBuildQueue(order, false, true, &ui, false));
  // Id 3 is the second BIG. Only its interface entry goes, and the executed order still creates
  // the job.
  EXPECT_TRUE(queue().cancelBuildJob(3, true));
  EXPECT_FALSE(queue().addJobToBuildQueue(id("GUN"), false, true, &ui, false)) << "the gun is shown already";
  EXPECT_EQ(ui, nullptr);
  EXPECT_TRUE(queue().getJobs().empty());
  for (uint32_t order : orders) {
    ASSERT_TRUE(queue().addJobToBuildQueue(order, false, false, nullptr, false));
    ASSERT_TRUE(other.addJobToBuildQueue(order, false, false, nullptr, false));
  }
  add({"BIG"});
  ASSERT_TRUE(other.addJobToBuildQueue(id("BIG"), false, false, nullptr, false));
  auto ids = [](const BuildQueue& q) {
    std::vector<uint32_t> out;
    for (const auto& job : q.getJobs()) out.push_back(job->m_id);
    return out;
  };
  // Id 2 is missing because SMALL made no job, and the late BIG takes 5. A copy that skipped the
  // number for SMALL would give every later job a different id.
  EXPECT_EQ(ids(queue()), (std::vector<uint32_t>{1, 3, 4, 5}));
  EXPECT_EQ(ids(queue()), ids(other));
  EXPECT_EQ(queue().getTotalJobs(), other.getTotalJobs());
  // Jobs 1, 4 and 5 are shown; executing order 3 must not bring its entry back.
  EXPECT_EQ(queue().getUIJobs().size(), 3u) << "the interface-cancelled job has no entry";
}

}  // namespace
