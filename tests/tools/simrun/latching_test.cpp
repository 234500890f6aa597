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
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/ships/salvagemanager.h"
#include "game/ships/ship.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/squadron.h"
#include "game/world/itweak.h"
#include "game/world/sob/madstate.h"
#include "game/world/universe.h"
#include "scenario.h"
#include "simmatch.h"
#include "support/run_paths.h"
#include "support/temp_dir.h"

namespace {

// The boarding effects the ships' effect slot was asked to start and stop while a recorder
// stood in it.
int g_boardingStarts = 0;
int g_boardingStops = 0;

// Stands in the ships' effect slot, counting the boarding effects, for as long as it lives.
class BoardingRecorder {
 public:
  BoardingRecorder() : m_saved(shipsUpCalls()) {
    g_boardingStarts = g_boardingStops = 0;
    ShipsUpCalls calls = m_saved;
    calls.effect = [](Ship&, Ship::Effect effect, bool on) {
      if (effect == Ship::Effect::Boarding) ++(on ? g_boardingStarts : g_boardingStops);
    };
    setShipsUpCalls(calls);
  }
  ~BoardingRecorder() { setShipsUpCalls(m_saved); }
  BoardingRecorder(const BoardingRecorder&) = delete;
  BoardingRecorder& operator=(const BoardingRecorder&) = delete;

 private:
  ShipsUpCalls m_saved;
};

// The events of one kind published while it listens.
struct EventCount : GameEventSys::Listener {
  explicit EventCount(int32_t kind) : kind(kind) { GameEventSys::Instance()->RegisterClient(this); }
  ~EventCount() { GameEventSys::Instance()->UnregisterClient(this); }
  void OnEvent(const GameEventSys::Event& event) override {
    if (event.m_type == kind) ++count;
  }
  int32_t kind;
  int count = 0;
};

bool StateOn(const Ship* ship, int32_t state) { return ship->getMadState() != nullptr && ship->getMadState()->getState(state); }

class LatchingMatch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(SimMatch::startHeadless()); }
  static void TearDownTestSuite() { SimMatch::stopHeadless(); }

  /// Starts a two-player match of the fleets and orders (the scenario's Lua tables' bodies).
  void Start(const std::string& fleets, const std::string& orders) {
    const std::string text = "Steps = 5000\nPlayers = { { race = 1, resources = 0 }, { race = 2 } }\nFleets = {\n" +
                             fleets + "}\nOrders = {\n" + orders + "}\n";
    m_match.reset();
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
  const BoardingRecorder boarding;
  ASSERT_TRUE(StepUntil([&] { return grapple->isLatched() && manager->m_captureProgess > 0.0f; }, 800));
  EXPECT_EQ(grapple->getWhatWeAreLatchedTo(), lancer);
  EXPECT_TRUE(manager->getRegisteredShips().contains(grapple));
  EXPECT_NE(manager->getPointFor(grapple), nullptr);
  const auto* capture = dynamic_cast<const CaptureCommand*>(Fleet(1)->getActiveCommand());
  ASSERT_NE(capture, nullptr);
  EXPECT_EQ(capture->getState(), CaptureCommand::CaptureLatched);
  EXPECT_EQ(g_boardingStarts, 1) << "boarding starts once the grapple is latched";
  EXPECT_EQ(g_boardingStops, 0);
  const float before = manager->m_captureProgess;
  Steps(1);
  EXPECT_GT(manager->m_captureProgess, before) << "one latched capturer adds progress each step";

  // A move order interrupts the capture: the grapple lets go, stops boarding and shows its
  // capture gear as inactive (the hull has no handlers for the state: only its flag is set),
  // its point is free and the progress falls back to 0; the lancer stays with its owner.
  Fleet(1)->orderMoveCommand(vector3(0, 0, 0), 0, false, Command::CO_Player);
  EXPECT_EQ(g_boardingStops, 1);
  EXPECT_TRUE(StateOn(grapple, MADS_CaptureInActive));
  EXPECT_FALSE(StateOn(grapple, MADS_CaptureActive));
  Steps(2);
  EXPECT_TRUE(StateOn(grapple, MADS_CaptureInActive)) << "nothing switches it back on";
  EXPECT_FALSE(grapple->isLatched());
  EXPECT_TRUE(manager->getRegisteredShips().empty());
  EXPECT_EQ(manager->getPointFor(grapple), nullptr);
  EXPECT_EQ(manager->m_captureProgess, 0.0f);
  EXPECT_EQ(lancer->getPlayerOwner()->getPlayerIndex(), 1);
}

// A lancer that slips out of the grapple's sensor range while it closes in: a player's capture
// flies to where it was last seen and, not finding it there, fails and ends; a script's capture
// keeps following it unseen.
TEST_F(LatchingMatch, ACaptureTargetSlippingOutOfSightIsSearchedForOnlyByAPlayersOrder) {
  for (const Command::CommandOrigin origin : {Command::CO_Player, Command::CO_Script}) {
    SCOPED_TRACE(origin == Command::CO_Script ? "script" : "player");
    Start("{ player = 0, type = \"Tarn_Grapple\", position = { 0, 0, 0 } },\n"
          "{ player = 1, type = \"Velic_Lancer\", count = 1, position = { 400, 0, 2500 } },\n",
          "");
    Ship* lancer = Lead(2);
    ASSERT_NE(lancer, nullptr);
    // The fog of war refreshes each player's view every eighth step.
    ASSERT_TRUE(StepUntil([&] { return lancer->getVisibility()->getLevel(0) != 0; }, 10)) << "in sight at first";
    Fleet(1)->orderCaptureCommand(lancer->getSobID(), 0, origin);
    auto capture = [&] { return dynamic_cast<const CaptureCommand*>(Fleet(1)->getActiveCommand()); };
    auto inState = [&](int32_t state) { return capture() != nullptr && capture()->getState() == state; };
    ASSERT_TRUE(StepUntil([&] { return inState(CaptureCommand::CaptureClosing); }, 5));

    // Far beyond the grapple's 6,000 sensor range.
    const vector3 away(0, 0, 12000);
    lancer->setPosition(away);
    if (origin == Command::CO_Script) {
      ASSERT_TRUE(StepUntil([&] { return lancer->getVisibility()->getLevel(0) == 0; }, 10));
      Steps(20);
      ASSERT_NE(capture(), nullptr);
      EXPECT_EQ(capture()->getState(), CaptureCommand::CaptureClosing);
      EXPECT_EQ(lancer->getVisibility()->getLevel(0), 0);
      EXPECT_EQ(capture()->getDestinationDtrm(), lancer->getPosition()) << "still tracking the lancer";
      continue;
    }
    ASSERT_TRUE(StepUntil([&] { return capture() == nullptr || inState(CaptureCommand::CaptureSearching); }, 20));
    ASSERT_NE(capture(), nullptr);
    const vector3 lastSeen = capture()->getDestinationDtrm();
    EXPECT_LT((lastSeen - away).length(), 300.0f) << "the search leads to where the lancer was when it was lost";
    // Gone again before the grapple gets there: it arrives, finds nothing and gives up.
    lancer->setPosition(vector3(-12000, 0, 0));
    const EventCount failures(GE_ShipCaptureFailed);
    ASSERT_TRUE(StepUntil([&] { return capture() == nullptr; }, 1200));
    EXPECT_EQ(failures.count, 1);
    EXPECT_LT((Lead(1)->getPosition() - lastSeen).length(), 600.0f) << "it gave up at the last known position";
  }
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

// From behind the carrier, and from ahead of it with the towed lancer between the hauler and the
// dock path's last point (the hull in tow is no obstacle to the hauler's path).
TEST_F(LatchingMatch, ASalvagedLancerPassesToTheHaulersOwnerOnceDockedAndSleeps) {
  const struct {
    const char* layout;
    const char* hauler;
    const char* lancer;
  } kLayouts[] = {
      {"behind", "1200, 0, -1500", "3000, 0, -4000"},
      {"ahead", "600, 0, 800", "1500, 0, 2500"},
  };
  for (const auto& row : kLayouts) {
    SCOPED_TRACE(row.layout);
    Start("{ player = 0, type = \"Tarn_Carrier\", count = 1, position = { 0, 0, 0 } },\n"
          "{ player = 0, type = \"Tarn_Hauler\", position = { " + std::string(row.hauler) + " } },\n"
          "{ player = 1, type = \"Velic_Lancer\", count = 1, position = { " + std::string(row.lancer) +
              " }, health = 0.2 },\n",
          "{ frame = 2, kind = \"salvage\", player = 0, fleets = { 2 }, targets = { 3 } },\n");
    Ship* hauler = Lead(2);
    Ship* lancer = Lead(3);
    ASSERT_NE(hauler, nullptr);
    ASSERT_NE(lancer, nullptr);
    ASSERT_NE(SalvageManager::of(lancer), nullptr);
    // The hauler latches onto the lancer and, once the latch has brought it into place (latchStep
    // of the way a step), turns the latch round: it carries the lancer.
    int latchedSteps = 0;
    ASSERT_TRUE(StepUntil(
        [&] {
          if (hauler->getWhatWeAreLatchedTo() == lancer) ++latchedSteps;
          return lancer->getWhatWeAreLatchedTo() == hauler;
        },
        800));
    const float latchStep = ITweak::i()->docking.latchStep;
    ASSERT_GT(latchStep, 0.0f);
    EXPECT_GE(latchedSteps, static_cast<int>(0.99f / latchStep) - 1) << "not before the hauler is in place";
    EXPECT_FALSE(hauler->isLatched());
    EXPECT_EQ(lancer->getPlayerOwner()->getPlayerIndex(), 1) << "not before the hauler docks";
    ASSERT_TRUE(StepUntil([&] { return lancer->getPlayerOwner()->getPlayerIndex() == 0; }, 1500));
    EXPECT_TRUE(Fleet(3)->isSleeping());
  }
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
