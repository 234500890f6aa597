#include "game/session/productionorders.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/appcalls.h"
#include "game/defs/familylistmgr.h"
#include "game/players/buildqueue.h"
#include "game/players/buildrules.h"
#include "game/session/order.h"
#include "game/ships/commandstaticinfo.h"
#include "game/ships/shipbuildqueue.h"
#include "game/ships/shiphold.h"
#include "game/squadrons/squadronhold.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace {

// Two players' carriers that build fighters (three to a squadron, 100 RU in 1 second) and
// hold them; player 0 has 1000 RU and the build table offering the fighter.
class ProductionOrders : public squadtest::SquadronTest {
 protected:
  void SetUp() override {
    SquadronTest::SetUp();
    FamilyListMgr::shutdown();
    m_dir.write("scripts/FamilyList.lua",
                "attackFamily = { { name = \"Fighter\" }, }\n"
                "buildFamily = { { name = \"Fighter_Build\" }, { name = \"Carrier_Build\" }, }\n"
                "unitcapsFamily = { { name = \"Fighter\" }, }\n");
    AppCall::UnitCapsFamilyIndex.install(
        [](const char* name) { return static_cast<int>(FamilyListMgr::instance()->unitcapsFamily().FindFamilyIndex(name)); });
    AppCall::RaceGetRaceCount.install([] { return 1; });
    ASSERT_TRUE(universe->getUnitCaps().UnitCapsFamily("Fighter", 10));
    ASSERT_TRUE(ShipHold::install());
    squadronHoldHooksInstall();
    ShipBuildQueue::install();
    productionOrdersInstall();
    DefineShip("Fighter", "s.SquadronSize = 3\ns.buildCost = 100\ns.buildTime = 1\ns.BuildFamily = 'Fighter_Build'\n"
                          "s.UnitCapsFamily = 'Fighter'\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'");
    DefineShip("Carrier", "s.BuildFamily = 'Carrier_Build'");
    ShipStatic* carrier = Type("Carrier");
    ASSERT_NE(carrier, nullptr);
    ASSERT_NE(Type("Fighter"), nullptr);
    auto queue = std::make_unique<BuildQueueStatic>();
    ASSERT_TRUE(queue->addBuildableFamily("Fighter_Build"));
    carrier->m_config.buildQueueStatic = std::move(queue);
    carrier->m_config.initialAbilities[AB_Builder] = true;
    carrier->m_config.initialAbilities[AB_Scuttle] = true;
    carrier->m_config.setShipHoldStatic(std::make_unique<ShipHoldStatic>());
    m_dir.write("build.lua", "build = { { Type = 0, ThingToBuild = 'Fighter' } }\n");
    ASSERT_TRUE(PlayerAt(0)->getBuildManager()->LoadScripts("data:build.lua"));
    PlayerAt(0)->setNumResourceUnits(BuildQueue::RU::fromInt(1000));
    for (int player = 0; player < 2; ++player) {
      Squadron* squadron = NewSquadron("Carrier", player, 1);
      ASSERT_NE(squadron, nullptr);
      squadron->rouse();
      m_carriers.push_back(squadron->getFirstShip());
      ASSERT_NE(ShipBuildQueue::of(m_carriers.back()), nullptr);
    }
  }
  void TearDown() override {
    productionOrdersUninstall();
    ShipBuildQueue::uninstall();
    ShipHold::setSquadronHooks({});
    ShipHold::uninstall();
    SquadronTest::TearDown();
  }

  BuildQueue& Queue(int player) { return *ShipBuildQueue::of(m_carriers[player]); }
  ShipHold& Hold(int player) {
    return *static_cast<ShipHold*>(m_carriers[player]->getCompanion(ShipCompanionKind::ShipHold));
  }
  static uint32_t FighterId() { return Vr2Identify::GetSobStaticId("Fighter"); }
  // Ships of the type in the world, and the squadron of the last one.
  static int CountShips(const char* type, Squadron** squadron = nullptr) {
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

  std::vector<Ship*> m_carriers;
};

TEST_F(ProductionOrders, BuildOrdersActOnlyOnALiveFacilityOfTheOrdersPlayer) {
  Queue(0).UpdateWhatJobsCanBeDone();
  ASSERT_TRUE(Queue(0).canBuild(FighterId()));
  // Another player's order for this facility, and this player's order for another's facility.
  BuildOrder(1, m_carriers[0]->getSobID(), FighterId(), true).Execute();
  BuildOrder(0, m_carriers[1]->getSobID(), FighterId(), true).Execute();
  EXPECT_EQ(Queue(0).getTotalJobs(), 0u);
  EXPECT_EQ(Queue(1).getTotalJobs(), 0u);

  BuildOrder(0, m_carriers[0]->getSobID(), FighterId(), true).Execute();
  ASSERT_EQ(Queue(0).getJobs().size(), 1u);
  const uint32_t job = Queue(0).getJobs()[0]->m_id;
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
  PauseQueueOrder(0, facility, BT_Ship).Execute();
  EXPECT_TRUE(Queue(0).m_QueuePaused[BT_Ship]);
  EXPECT_FALSE(Queue(0).m_QueuePaused[BT_SubSystem]);
  PauseQueueOrder(1, facility, BT_Ship).Execute();
  EXPECT_TRUE(Queue(0).m_QueuePaused[BT_Ship]);
  PauseQueueOrder(0, facility, BT_Ship).Execute();
  EXPECT_FALSE(Queue(0).m_QueuePaused[BT_Ship]);
  PauseQueueOrder(0, facility, 7u).Execute();  // no such build type
  EXPECT_FALSE(Queue(0).m_QueuePaused[BT_Ship] || Queue(0).m_QueuePaused[BT_SubSystem]);

  Hold(0).setAutoLaunch(ShipHoldStayDockedAlways);
  std::vector<int> modes;
  for (int i = 0; i < 3; ++i) {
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
  m_dir.write("more.lua", "build = { { Type = 0, ThingToBuild = 'Scout' } }\n");
  ASSERT_TRUE(PlayerAt(0)->getBuildManager()->LoadScripts("data:more.lua"));
  Queue(0).UpdateWhatJobsCanBeDone();
  const SobID facility = m_carriers[0]->getSobID();
  BuildOrder(0, facility, FighterId(), true).Execute();
  BuildOrder(0, facility, scout, true).Execute();
  ASSERT_EQ(Queue(0).getJobs().size(), 2u);
  const uint32_t last = Queue(0).getJobs()[1]->m_id;
  MoveToTopOfBuildQueue(1, facility, last).Execute();
  EXPECT_NE(Queue(0).getJobs()[0]->m_id, last);
  MoveToTopOfBuildQueue(0, facility, last).Execute();
  EXPECT_EQ(Queue(0).getJobs()[0]->m_id, last);
}

TEST_F(ProductionOrders, ScuttleDestroysOnlyTheOrdersPlayersShips) {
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
  ASSERT_EQ(CountShips("Fighter", &built), 3);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->getFirstShip()->getPlayerOwner(), PlayerAt(0));
  EXPECT_LT((built->getFirstShip()->getPosition() - m_carriers[0]->getPosition()).length(), 1000.0f);
  EXPECT_EQ(PlayerAt(0)->getNumResourceUnits(), 900);
  EXPECT_TRUE(Queue(0).getJobs().empty());
}

}  // namespace
