// Capture, repair and salvage through real latching, in matches on the bundled data: the
// grapples, tenders and haulers fly to the latch points of the lancers' models, latch on and
// work there; the tests read the managers and commands between world steps.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/commands/capturecommand.h"
#include "game/commands/repaircommand.h"
#include "game/commands/salvagecommand.h"
#include "game/players/player.h"
#include "game/ships/capturemanager.h"
#include "game/ships/repairmanager.h"
#include "game/ships/salvagemanager.h"
#include "game/ships/ship.h"
#include "game/squadrons/squadron.h"
#include "game/world/itweak.h"
#include "game/world/universe.h"
#include "scenario.h"
#include "simmatch.h"
#include "support/run_paths.h"
#include "support/temp_dir.h"

namespace {

class LatchingMatch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(SimMatch::startHeadless()); }
  static void TearDownTestSuite() { SimMatch::stopHeadless(); }

  /// Starts a two-player match of the fleets and orders (the scenario's Lua tables' bodies).
  void Start(const std::string& fleets, const std::string& orders) {
    const std::string text = "Steps = 5000\nPlayers = { { race = 1, resources = 0 }, { race = 2 } }\nFleets = {\n" +
                             fleets + "}\nOrders = {\n" + orders + "}\n";
    const std::string path = m_dir.write("latching.lua", text).string();
    std::string error;
    ASSERT_TRUE(LoadScenario(path.c_str(), m_scenario, error)) << error;
    m_match = std::make_unique<SimMatch>(m_scenario, vr2test::RunDataPath());
    ASSERT_TRUE(m_match->started());
  }
  void TearDown() override { m_match.reset(); }

  /// The squadron of the 1-based fleet (named "fleet<n>" by the match).
  static Squadron* Fleet(int n) {
    const std::string name = "fleet" + std::to_string(n);
    for (const auto& [id, squadron] : universe->getSquadronsById())
      if (squadron->getName() == name) return squadron;
    return nullptr;
  }
  static Ship* Lead(int n) {
    Squadron* squadron = Fleet(n);
    return squadron != nullptr ? squadron->getFirstShip() : nullptr;
  }
  /// Steps until done holds (checked after each step), at most limit steps; whether it held.
  bool StepUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (!m_match->step()) return false;
      if (done()) return true;
    }
    return false;
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(m_match->step());
  }

  vr2test::TempDir m_dir;
  Scenario m_scenario;
  std::unique_ptr<SimMatch> m_match;
};

TEST_F(LatchingMatch, ALatchedCaptureProgressesAndAnInterruptionReleasesTheGrapple) {
  Start("{ player = 0, type = \"Tarn_Grapple\", position = { 0, 0, 0 } },\n"
        "{ player = 1, type = \"Velic_Lancer\", count = 1, position = { 400, 0, 2500 } },\n",
        "{ frame = 2, kind = \"capture\", player = 0, fleets = { 1 }, targets = { 2 } },\n");
  Ship* grapple = Lead(1);
  Ship* lancer = Lead(2);
  ASSERT_NE(grapple, nullptr);
  ASSERT_NE(lancer, nullptr);
  CaptureManager* manager = CaptureManager::of(lancer);
  ASSERT_NE(manager, nullptr) << "the lancer's model has capture points";
  ASSERT_TRUE(StepUntil([&] { return grapple->isLatched() && manager->m_captureProgess > 0.0f; }, 800));
  EXPECT_EQ(grapple->getWhatWeAreLatchedTo(), lancer);
  EXPECT_TRUE(manager->getRegisteredShips().contains(grapple));
  EXPECT_NE(manager->getPointFor(grapple), nullptr);
  const auto* capture = dynamic_cast<const CaptureCommand*>(Fleet(1)->getActiveCommand());
  ASSERT_NE(capture, nullptr);
  EXPECT_EQ(capture->getState(), CaptureCommand::CaptureLatched);
  const float before = manager->m_captureProgess;
  Steps(1);
  EXPECT_GT(manager->m_captureProgess, before) << "one latched capturer adds progress each step";

  // A move order interrupts the capture: the grapple lets go, its point is free and the
  // progress falls back to 0; the lancer stays with its owner.
  Fleet(1)->orderMoveCommand(vector3(0, 0, 0), 0, false, Command::CO_Player);
  Steps(2);
  EXPECT_FALSE(grapple->isLatched());
  EXPECT_TRUE(manager->getRegisteredShips().empty());
  EXPECT_EQ(manager->getPointFor(grapple), nullptr);
  EXPECT_EQ(manager->m_captureProgess, 0.0f);
  EXPECT_EQ(lancer->getPlayerOwner()->getPlayerIndex(), 1);
}

TEST_F(LatchingMatch, WithEveryPointTakenAGrappleWaitsNearbyAndTakesThePointADeadOneFrees) {
  std::string fleets;
  for (int i = 0; i < 5; ++i)
    fleets += "{ player = 0, type = \"Tarn_Grapple\", position = { " + std::to_string(-1200 + 600 * i) + ", 0, 0 } },\n";
  fleets += "{ player = 1, type = \"Velic_Lancer\", count = 1, position = { 0, 0, 2500 } },\n";
  Start(fleets, "{ frame = 2, kind = \"capture\", player = 0, fleets = { 1, 2, 3, 4, 5 }, targets = { 6 } },\n");
  Ship* lancer = Lead(6);
  ASSERT_NE(lancer, nullptr);
  CaptureManager* manager = CaptureManager::of(lancer);
  ASSERT_NE(manager, nullptr);
  auto latched = [&] {
    int n = 0;
    for (int f = 1; f <= 5; ++f)
      if (Ship* ship = Lead(f); ship != nullptr && ship->getWhatWeAreLatchedTo() == lancer) ++n;
    return n;
  };
  ASSERT_TRUE(StepUntil([&] { return latched() == 4; }, 800));
  EXPECT_EQ(manager->getFreeSlotCount(), 0);
  Steps(20);
  ASSERT_EQ(lancer->getPlayerOwner()->getPlayerIndex(), 1) << "still boarding";
  int waiting = 0;
  for (int f = 1; f <= 5; ++f) {
    Ship* ship = Lead(f);
    ASSERT_NE(ship, nullptr);
    if (ship->getWhatWeAreLatchedTo() == lancer) continue;
    waiting = f;
    const auto* capture = dynamic_cast<const CaptureCommand*>(Fleet(f)->getActiveCommand());
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->getState(), CaptureCommand::CaptureTakingPoint);
    EXPECT_LT((ship->getPosition() - lancer->getPosition()).length(), 800.0f);
  }
  ASSERT_NE(waiting, 0);

  // A latched grapple dies: its point comes free and the waiting grapple takes it.
  Ship* doomed = Lead(waiting == 1 ? 2 : 1);
  doomed->makeDead(Sob::Retired, 0);
  ASSERT_TRUE(StepUntil([&] { return Lead(waiting)->getWhatWeAreLatchedTo() == lancer; }, 400));
  EXPECT_NE(manager->getPointFor(Lead(waiting)), nullptr);
}

TEST_F(LatchingMatch, ATenderStaysLatchedForTheWaitAfterFullHealthAndFreshDamageRestartsIt) {
  Start("{ player = 0, type = \"Tarn_Lancer\", count = 1, position = { 0, 0, 1500 }, health = 0.9 },\n"
        "{ player = 0, type = \"Tarn_Tender\", position = { -800, 0, 0 } },\n"
        "{ player = 0, type = \"Tarn_Lancer\", count = 1, position = { 900, 0, 1500 } },\n",
        "{ frame = 2, kind = \"repair\", player = 0, fleets = { 2 }, targets = { 1 } },\n");
  Ship* lancer = Lead(1);
  Ship* tender = Lead(2);
  ASSERT_NE(lancer, nullptr);
  ASSERT_NE(tender, nullptr);
  ASSERT_NE(RepairManager::of(lancer), nullptr);
  ASSERT_TRUE(StepUntil([&] { return tender->getWhatWeAreLatchedTo() == lancer; }, 800));
  const float max = lancer->getMaxHealth();
  ASSERT_TRUE(StepUntil([&] { return lancer->getCurrentHealth() >= max; }, 400)) << "mended to full health";
  Command* repair = Fleet(2)->getActiveCommand();
  ASSERT_NE(dynamic_cast<RepairByLatchingCommand*>(repair), nullptr);

  // A second order naming the current target among others keeps the running command and the latch.
  Selection both;
  both.push_back(Lead(3));
  both.push_back(lancer);
  Fleet(2)->orderRepairCommand(both, 0, Command::CO_Player, vector3::zero);
  EXPECT_EQ(Fleet(2)->getActiveCommand(), repair);
  EXPECT_EQ(tender->getWhatWeAreLatchedTo(), lancer);

  const float wait = ITweak::i()->repairInfo.timeToWaitAfterLastDamageBeforeUnlatching;
  const int waitSteps = static_cast<int>(wait / 0.1f);
  ASSERT_GT(waitSteps, 2);
  Steps(waitSteps - 2);
  EXPECT_EQ(tender->getWhatWeAreLatchedTo(), lancer) << "still within the wait";
  // Fresh damage (more than a step mends): mended again, then the whole wait again before
  // letting go.
  lancer->setCurrentHealth(max - 200.0f);
  ASSERT_TRUE(StepUntil([&] { return lancer->getCurrentHealth() >= max; }, 50));
  // Steps from full health to letting go: the whole wait, not the two steps left of the first.
  int stepsToLetGo = 0;
  ASSERT_TRUE(StepUntil(
      [&] {
        ++stepsToLetGo;
        return tender->getWhatWeAreLatchedTo() != lancer;
      },
      10 * waitSteps));
  EXPECT_GE(stepsToLetGo, waitSteps) << "the wait began again at the fresh damage";
}

TEST_F(LatchingMatch, ASalvagedLancerPassesToTheHaulersOwnerOnceDockedAndSleeps) {
  Start("{ player = 0, type = \"Tarn_Carrier\", count = 1, position = { 0, 0, 0 } },\n"
        "{ player = 0, type = \"Tarn_Hauler\", position = { 1200, 0, -1500 } },\n"
        "{ player = 1, type = \"Velic_Lancer\", count = 1, position = { 3000, 0, -4000 }, health = 0.2 },\n",
        "{ frame = 2, kind = \"salvage\", player = 0, fleets = { 2 }, targets = { 3 } },\n");
  Ship* hauler = Lead(2);
  Ship* lancer = Lead(3);
  ASSERT_NE(hauler, nullptr);
  ASSERT_NE(lancer, nullptr);
  ASSERT_NE(SalvageManager::of(lancer), nullptr);
  // The hauler latches onto the lancer and at once turns the latch round: it carries the lancer.
  ASSERT_TRUE(StepUntil([&] { return lancer->getWhatWeAreLatchedTo() == hauler; }, 800));
  EXPECT_FALSE(hauler->isLatched());
  EXPECT_EQ(lancer->getPlayerOwner()->getPlayerIndex(), 1) << "not before the hauler docks";
  ASSERT_TRUE(StepUntil([&] { return lancer->getPlayerOwner()->getPlayerIndex() == 0; }, 1500));
  EXPECT_TRUE(Fleet(3)->isSleeping());
}


TEST_F(LatchingMatch, ASecondHaulerOnALancerAlreadyInTowEndsItsSalvageAfterTheLatchStep) {
  Start("{ player = 0, type = \"Tarn_Carrier\", count = 1, position = { 0, 0, 0 } },\n"
        "{ player = 0, type = \"Tarn_Hauler\", position = { 1200, 0, -1500 } },\n"
        "{ player = 1, type = \"Velic_Lancer\", count = 1, position = { 3000, 0, -4000 }, health = 0.2 },\n"
        "{ player = 0, type = \"Tarn_Hauler\", position = { 4500, 0, -5500 } },\n",
        "{ frame = 2, kind = \"salvage\", player = 0, fleets = { 2 }, targets = { 3 } },\n");
  Ship* first = Lead(2);
  Ship* lancer = Lead(3);
  Ship* second = Lead(4);
  ASSERT_TRUE(StepUntil([&] { return lancer->getWhatWeAreLatchedTo() == first; }, 800));
  Fleet(4)->orderSalvageCommand(lancer->getSobID(), 0, Command::CO_Player);
  ASSERT_NE(Fleet(4)->getActiveCommand(), nullptr);
  bool latching = false;
  ASSERT_TRUE(StepUntil(
      [&] {
        const auto* salvage = dynamic_cast<const SalvageCommand*>(Fleet(4)->getActiveCommand());
        if (salvage == nullptr) return true;
        latching = latching || salvage->getState() == SalvageCommand::LatchingToTarget;
        return false;
      },
      800))
      << "the second salvage ends";
  EXPECT_TRUE(latching) << "it ended at the latch step, not before";
  EXPECT_EQ(lancer->getWhatWeAreLatchedTo(), first) << "the tow goes on";
  Steps(5);
  EXPECT_NE(second->getWhatWeAreLatchedTo(), lancer) << "the second hauler does not hang on the towed lancer";
}

}  // namespace
