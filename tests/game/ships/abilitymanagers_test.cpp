// The ship ability managers: the cloak's and the defense field's budgets, the field's decisions
// on projectiles, the sensor ping's radius, the capture's progress and the latch points.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/players/gameevents.h"
#include "app/appcalls.h"
#include "app/unitcaps.h"
#include "game/players/gamerandom.h"
#include "game/players/player.h"
#include "game/ships/capturemanager.h"
#include "game/ships/cloakmanager.h"
#include "game/ships/defensefield.h"
#include "game/ships/defensefieldmanager.h"
#include "game/ships/repairmanager.h"
#include "game/ships/sensorpingmanager.h"
#include "game/world/sob/visibility.h"
#include "game/world/upcalls.h"
#include "tests/game/ships/ship_fixture.h"

namespace {

using shiptest::ShipTest;

// The status events of the cloak and the field, and the special speech, by kind.
class StatusLog : public GameEventSys::Listener {
 public:
  StatusLog() { GameEventSys::Instance()->RegisterClient(this); }
  ~StatusLog() { GameEventSys::Instance()->UnregisterClient(this); }
  void OnEvent(const GameEventSys::Event& event) override {
    if (event.m_type == GE_CloakingStatusChange)
      kinds.push_back(static_cast<const GameEvent_CloakingStatusChange&>(event).m_kind);
    if (event.m_type == GE_DefenseFieldStatusChange)
      kinds.push_back(static_cast<const GameEvent_DefenseFieldStatusChange&>(event).m_kind);
    if (event.m_type == GE_SpecialSpeech) speech.push_back(static_cast<const GameEvent_SpecialSpeech&>(event).m_kind);
  }
  std::vector<int32_t> kinds;
  std::vector<int32_t> speech;
};

// The step (1-based) on which an update published kind, 0 when none did.
struct Budget {
  float usagePerStep, activationCost, timeFactor;
  int warnStep, offStep, recoverySteps;
};

template <class Manager>
void RunBudget(Ship& ship, Manager& manager, bool (Manager::*on)() const, const Budget& c, const char* what) {
  StatusLog log;
  int warn = 0, off = 0, step = 0;
  for (step = 1; step <= 400 && on && (manager.*on)(); ++step) {
    const size_t before = log.kinds.size();
    manager.update(0.1f);
    for (size_t i = before; i < log.kinds.size(); ++i) {
      if (log.kinds[i] == 3 && warn == 0) warn = step;
      if (log.kinds[i] == 2 && off == 0) off = step;
    }
  }
  EXPECT_EQ(warn, c.warnStep) << what << " " << c.usagePerStep;
  EXPECT_EQ(off, c.offStep) << what << " " << c.usagePerStep;
  int recovery = 0;
  while (manager.getUsage() > 0.0f && recovery < 1000) {
    manager.update(0.1f);
    ++recovery;
  }
  EXPECT_EQ(recovery, c.recoverySteps) << what << " " << c.usagePerStep;
  (void)ship;
}

// maxUsage 100, recovery 0.5 per step, minimum to activate 0; multipliers 1 but the time factor.
const Budget kBudgets[] = {
    {3.0f, 0.0f, 1.0f, 27, 34, 200},   // 78 -> 81 warns, 99 -> 102 runs out
    {1.0f, 0.0f, 1.0f, 0, 101, 200},   // 79 -> 80 -> 81 never lies strictly across 80
    {3.0f, 150.0f, 1.0f, 0, 1, 200},   // the activation cost overdraws: off at the next update
    {3.0f, 0.0f, 2.0f, 14, 17, 400},   // twice the spending, half the recovery
};

std::string CloakLine(const Budget& c) {
  return "addAbility(s, 'CloakAbility', 1, 1, 0, 100, " + std::to_string(c.usagePerStep) + ", " +
         std::to_string(c.activationCost) + ", 0.5, 0)";
}

TEST_F(ShipTest, CloakBudgetWarnsRunsOutAndRecoversPerStep) {
  int n = 0;
  for (const Budget& c : kBudgets) {
    const std::string name = "Cloaker" + std::to_string(n++);
    DefineShip(name, CloakLine(c));
    Ship& ship = NewShip(name);
    ship.getMultipliers().setBaseMultiplier(MT_CloakingTime, c.timeFactor);
    CloakManager* cloak = CloakManager::of(&ship);
    ASSERT_NE(cloak, nullptr);
    ASSERT_TRUE(cloak->canActivateCloaking());
    cloak->activateCloaking();
    ASSERT_TRUE(cloak->cloakingActive());
    EXPECT_FALSE(cloak->canActivateCloaking());
    RunBudget(ship, *cloak, &CloakManager::cloakingActive, c, "cloak");
    EXPECT_FALSE(cloak->cloakingActive());
  }
}

TEST_F(ShipTest, CloakOffByOrderByLostAbilityAndByDestruction) {
  DefineShip("Cloaker", "addAbility(s, 'CloakAbility', 1, 1, 0, 100, 3, 0, 0.5, 20)");
  StatusLog log;
  Ship& ship = NewShip("Cloaker");
  CloakManager* cloak = CloakManager::of(&ship);
  cloak->activateCloaking();
  cloak->shutDownCloaking();
  EXPECT_FALSE(cloak->cloakingActive());  // the off state reads off whatever the data pairs
  // Less than minToActivate left: no switch-on.
  cloak->activateCloaking();
  for (int i = 0; i < 27; ++i) cloak->update(0.1f);
  cloak->shutDownCloaking();
  EXPECT_GT(cloak->getUsage(), 80.0f);
  EXPECT_FALSE(cloak->canActivateCloaking());
  // The ability taken for the step switches it off at the next update.
  while (cloak->getUsage() > 0.0f) cloak->update(0.1f);
  cloak->activateCloaking();
  ship.setTemporaryAbility(AB_Cloak, false);
  cloak->update(0.1f);
  EXPECT_FALSE(cloak->cloakingActive());
  ship.removeTemporaryAbilities();
  cloak->activateCloaking();
  log.kinds.clear();
  ships.clear();  // a cloaked ship leaving the game publishes its switch-off
  EXPECT_EQ(log.kinds, std::vector<int32_t>{1});
}

std::string FieldLine(const Budget& c, float minToShutDown) {
  return "addAbility(s, 'DefenseFieldAbility', 1, 0, 500, 100, " + std::to_string(minToShutDown) + ", " +
         std::to_string(c.usagePerStep) + ", 0.5, 100, 'fx')";
}

TEST_F(ShipTest, DefenseFieldBudgetMatchesTheCloaksAndAFreshFieldStaysUpUntilItsMinimum) {
  int n = 0;
  for (const Budget& c : kBudgets) {
    if (c.activationCost != 0.0f) continue;  // the field has no activation cost
    const std::string name = "Fielder" + std::to_string(n++);
    DefineShip(name, FieldLine(c, 0.0f));
    Ship& ship = NewShip(name);
    ship.getMultipliers().setBaseMultiplier(MT_DefenseFieldTime, c.timeFactor);
    DefenseFieldManager* field = DefenseFieldManager::of(&ship);
    ASSERT_NE(field, nullptr);
    field->activateField();
    ASSERT_TRUE(field->fieldActive());
    RunBudget(ship, *field, &DefenseFieldManager::fieldActive, c, "field");
  }
  DefineShip("Stubborn", FieldLine(kBudgets[0], 30.0f));
  Ship& ship = NewShip("Stubborn");
  DefenseFieldManager* field = DefenseFieldManager::of(&ship);
  field->activateField();
  field->shutDownField();
  ship.setTemporaryAbility(AB_DefenseField, false);
  field->update(0.1f);
  EXPECT_TRUE(field->fieldActive());  // below 30 it may not be switched off
  EXPECT_EQ(field->getUsage(), 3.0f);
  for (int i = 0; i < 9; ++i) field->update(0.1f);
  EXPECT_TRUE(field->fieldActive());
  EXPECT_EQ(field->getUsage(), 30.0f);
  field->update(0.1f);  // 30 reached: off, and the step's usage is still added
  EXPECT_FALSE(field->fieldActive());
  EXPECT_EQ(field->getUsage(), 33.0f);
}

TEST_F(ShipTest, AnEmptyBudgetGivesAShareOfZeroAndAFieldPartLeftOfOne) {
  DefineShip("Nothing", "addAbility(s, 'CloakAbility', 1, 1, 0, 0, 3, 0, 0.5, 0)\n"
                        "addAbility(s, 'DefenseFieldAbility', 1, 0, 500, 0, 0, 3, 0.5, 100, 'fx')");
  Ship& ship = NewShip("Nothing");
  EXPECT_EQ(CloakManager::of(&ship)->getCloakingUsage(), 0.0f);
  EXPECT_EQ(DefenseFieldManager::of(&ship)->getCurrentUsage(), 1.0f);
}

TEST_F(ShipTest, SensorPingGrowsForItsExpansionTimeAndEndsWithItsPingTime) {
  struct Case {
    const char* line;
    float range;  // the ship's secondary sensor range
    int steps;
    float radius;
    bool pinging;
  } cases[] = {
      {"addAbility(s, 'SensorPing', 1, 0, 10, 5)", 1000.0f, 51, 5000.0f, true},
      {"addAbility(s, 'SensorPing', 1, 0, 10, 5)", 1000.0f, 100, 5000.0f, false},
      {"addAbility(s, 'SensorPing', 1, 0, 2, 5)", 1000.0f, 40, 2000.0f, false},  // stops growing with the ping
      {"addAbility(s, 'SensorPing', 1, 1, 10, 5)", 1000.0f, 10, 100000.0f, true},  // fixed: 100000 per second
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "Pinger" + std::to_string(n++);
    DefineShip(name, "s.secSensorRange = " + std::to_string(c.range) + "\n" + c.line);
    Ship& ship = NewShip(name);
    SensorPingManager* ping = SensorPingManager::of(&ship);
    ASSERT_NE(ping, nullptr);
    EXPECT_TRUE(ship.isCurrentlyAble(AB_SensorPing));
    ASSERT_TRUE(ping->onPing());
    EXPECT_FALSE(ship.isCurrentlyAble(AB_SensorPing));
    ping->update(0.1f);
    if (n == 1) {
      EXPECT_NEAR(ping->getPingRadius(), 100.0f, 0.01f);
    }
    for (int i = 1; i < c.steps; ++i) ping->update(0.1f);
    EXPECT_NEAR(ping->getPingRadius(), c.radius, c.radius * 1e-6f) << n;
    if (n == 1) {
      EXPECT_EQ(ping->getPingRadius(), 5000.0f);
    }
    EXPECT_EQ(ping->isPinging(), c.pinging) << n;
    if (c.pinging) {
      EXPECT_EQ(ship.getPingedPrimarySensorsRange(), ping->getPingRadius());
    }
  }
}


// ---- the field's decisions -------------------------------------------------------------------

std::vector<Sob*> g_dying;

class FieldTest : public ShipTest {
 protected:
  void SetUp() override {
    ShipTest::SetUp();
    g_dying.clear();
    Sob::setZombieListForTests([](Sob* sob) { g_dying.push_back(sob); });
    randomStreams = &m_streams;
    DefineShip("Fielder", "addAbility(s, 'DefenseFieldAbility', 1, 0, 500, 100, 0, 3, 0.5, 100, 'fx')");
    DefineShip("Shot", "");
  }
  void TearDown() override {
    randomStreams = nullptr;
    Sob::setZombieListForTests(nullptr);
    ShipTest::TearDown();
  }
  // Whether the next draw of stream 7 would come next (the stream was not drawn).
  uint32_t sobStreamState() {
    uint32_t x, y, z, c, n;
    m_streams.m_randySob.parametersGet(x, y, z, c, n);
    return x ^ y ^ z ^ c ^ n;
  }
  GameRandomStreams m_streams;
};

TEST_F(FieldTest, FriendsAlwaysPassAndEachProjectileIsDecidedOnce) {
  Ship& ship = NewShip("Fielder");
  DefenseField field(ship.getSobID(), vector3(0, 0, 0), 500.0f);
  field.setPlayerIndex(0);
  Collision::Point at;
  at.position = vector3(0, 0, 500);
  struct Case {
    int32_t player;
    float penetration;
    bool stopped;
    bool draws;
  } cases[] = {
      {0, 0.0f, false, false},    // own shots pass without a roll
      {1, 100.0f, false, true},   // a roll is below 100 always
      {1, 0.0f, true, true},      // passes only on a roll of exactly 0
  };
  for (const Case& c : cases) {
    Ship& shot = NewShip("Shot");
    const DefenseField::Shot projectile{&shot, c.player, c.penetration, nullptr};
    const uint32_t before = sobStreamState();
    EXPECT_EQ(field.doCollision(projectile, DefenseField::Kind::InstantHit, at), c.stopped) << c.player;
    EXPECT_EQ(sobStreamState() != before, c.draws) << c.player;
    EXPECT_EQ(field.isBlocked(&shot), c.stopped);
    EXPECT_EQ(field.isIgnored(&shot), !c.stopped);
    // Decided once: the same answer again, without a roll, whatever the weapon says now.
    const uint32_t again = sobStreamState();
    const DefenseField::Shot changed{&shot, c.player, 100.0f - c.penetration, nullptr};
    EXPECT_EQ(field.doCollision(changed, DefenseField::Kind::InstantHit, at), c.stopped);
    EXPECT_EQ(sobStreamState(), again);
  }
  EXPECT_TRUE(g_dying.empty());  // an instant hit is not killed
  Ship& bullet = NewShip("Shot");
  EXPECT_TRUE(field.doCollision({&bullet, 1, 0.0f, nullptr}, DefenseField::Kind::Bullet, at));
  EXPECT_EQ(g_dying, std::vector<Sob*>{&bullet});
}

TEST_F(FieldTest, AFieldThatIsNotItsManagersCurrentOneKillsItself) {
  Ship& ship = NewShip("Fielder");
  DefenseField stray(ship.getSobID(), vector3(0, 0, 0), 500.0f);
  stray.update(0.1f);
  EXPECT_EQ(g_dying, std::vector<Sob*>{&stray});
  DefenseField orphan(SobID(), vector3(0, 0, 0), 500.0f);
  orphan.update(0.1f);
  EXPECT_EQ(g_dying.back(), &orphan);
}

// ---- in a world: the cloak's cover and the field's speech ------------------------------------

// Players 0 and 1 are allied, 2 is their enemy; a ship's owner is its player.
class AbilityWorldTest : public shiptest::ShipSaveGame {
 protected:
  void SetUp() override {
    ShipSaveGame::SetUp();
    m_saved = worldUpCalls();
    WorldUpCalls calls = m_saved;
    calls.ownerOf = [](const Sob* sob, int* index) {
      const Ship* ship = const_cast<Sob*>(sob)->getShipPtr();
      if (ship == nullptr || ship->getPlayerOwner() == nullptr) return false;
      *index = static_cast<int>(ship->getPlayerOwner()->getPlayerIndex());
      return true;
    };
    calls.isAllied = [](int a, int b) { return a != b && a <= 1 && b <= 1; };
    setWorldUpCalls(calls);
    for (int p = 0; p < 3; ++p) m_players.push_back(std::make_unique<Player>(p, 1));
    randomStreams = &m_streams;
  }
  void TearDown() override {
    randomStreams = nullptr;
    setWorldUpCalls(m_saved);
    ShipSaveGame::TearDown();
    m_players.clear();
  }
  Ship& At(const std::string& type, int player, const vector3& position) {
    Ship& ship = WorldShip(type, m_players[static_cast<size_t>(player)].get());
    ship.setPosition(position);
    ship.SetBoundingSphere(Collision::Sphere(position, 10.0f));
    return ship;
  }
  WorldUpCalls m_saved;
  std::vector<std::unique_ptr<Player>> m_players;
  GameRandomStreams m_streams;
};

TEST_F(AbilityWorldTest, TheCloakCoversOwnAndAlliedShipsWithinItsRadiusOnly) {
  struct Case {
    float radius;
    bool self, own, ally, enemy, outside;
  } cases[] = {
      {0.0f, true, false, false, false, false},    // radius 0: the ship alone
      {1000.0f, true, true, true, false, false},   // its own and allied ships within 1000
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    const std::string type = "Cloaker" + std::to_string(n++);
    DefineShip(type, "addAbility(s, 'CloakAbility', 1, 2, " + std::to_string(c.radius) + ", 100, 1, 0, 0.5, 0)");
    DefineShip("Plain", "");
    Ship& cloaker = At(type, 0, vector3(0, 0, 0));
    Ship* covered[] = {&cloaker, &At("Plain", 0, vector3(500, 0, 0)), &At("Plain", 1, vector3(0, 500, 0)),
                       &At("Plain", 2, vector3(0, 0, 500)), &At("Plain", 0, vector3(3000, 0, 0))};
    const bool expected[] = {c.self, c.own, c.ally, c.enemy, c.outside};
    CloakManager* cloak = CloakManager::of(&cloaker);
    ASSERT_NE(cloak, nullptr);
    cloak->applyCloakEffect();  // off: covers nothing
    for (Ship* ship : covered) EXPECT_FALSE(ship->getVisibility()->isCloaked());
    cloak->activateCloaking();
    cloak->applyCloakEffect();
    for (size_t i = 0; i < std::size(covered); ++i) {
      EXPECT_EQ(covered[i]->getVisibility()->isCloaked(), expected[i]) << "ship " << i;
      covered[i]->getVisibility()->clearCloaking();
    }
    NewGame();
    ASSERT_TRUE(Universe::Startup());
  }
}

// A shot the field stops makes its shooter speak (kind 1) only on the steps where the step
// number plus the shooter's id number is a multiple of ten: one shooter firing every step
// speaks on every tenth step, and never for shots of the field's own player.
TEST_F(AbilityWorldTest, AShooterSpeaksOfStoppedShotsOnOneStepInTen) {
  DefineShip("Fielder", "addAbility(s, 'DefenseFieldAbility', 1, 0, 500, 100, 0, 3, 0.5, 100, 'fx')");
  DefineShip("Shot", "");
  Ship& ship = At("Fielder", 0, vector3(0, 0, 0));
  // The world owns what it lists, and the game's deletion takes every object left.
  auto* made = new DefenseField(ship.getSobID(), vector3(0, 0, 0), 500.0f);
  universe->addAwakeSob(made);
  DefenseField& field = *made;
  field.setPlayerIndex(0);
  Ship& enemy = At("Shot", 2, vector3(0, 0, 2000));
  Ship& own = At("Shot", 0, vector3(0, 0, -2000));
  Collision::Point at;
  at.position = vector3(0, 0, 500);
  StatusLog log;
  std::vector<uint32_t> spoke;
  for (int step = 0; step < 40; ++step) {
    universe->incrementFrameCount();
    for (Ship* shooter : {&enemy, &own}) {
      Ship& shot = WorldShip("Shot");  // a fresh instant hit each step, never to pass (penetration 0)
      const size_t before = log.speech.size();
      field.doCollision({&shot, static_cast<int32_t>(shooter->getPlayerOwner()->getPlayerIndex()), 0.0f, shooter},
                        DefenseField::Kind::InstantHit, at);
      if (log.speech.size() > before) {
        EXPECT_EQ(shooter, &enemy) << "the field's own player's shot";
        EXPECT_EQ(log.speech.back(), 1);
        spoke.push_back(universe->getFrameCount());
      }
    }
  }
  ASSERT_EQ(spoke.size(), 4u);
  for (uint32_t frame : spoke) EXPECT_EQ((frame + enemy.getSobID().getNumberPartOfID()) % 10, 0u) << frame;
}

// ---- latch points and capture -------------------------------------------------------------

// Every managed ship allows passive actions; the ships of g_latching fly a latch command onto
// g_latchTarget.
std::vector<const Ship*> g_latching;
Sob* g_latchTarget = nullptr;

class LatchTest : public ShipTest {
 protected:
  void SetUp() override {
    ShipTest::SetUp();
    g_latching.clear();
    g_latchTarget = nullptr;
    ShipsUpCalls hooks;
    hooks.squadronAllowsPassiveActions = [](const Ship&) { return true; };
    hooks.latchCommandTarget = [](const Ship& ship) -> Sob* {
      for (const Ship* s : g_latching)
        if (s == &ship) return g_latchTarget;
      return nullptr;
    };
    setShipsUpCalls(hooks);
    DefineShip("Tug", "");
  }

  /// A managed ship of a type with the ability line whose data gets points at the positions;
  /// it stands in a squadron the ship layer never reaches into.
  Ship& Managed(const std::string& name, const std::string& line, const std::vector<vector3>& at) {
    DefineShip(name, line);
    ShipConfig& config = Type(name)->m_config;
    LatchPointManagerStatic* data = config.captureStatic ? static_cast<LatchPointManagerStatic*>(config.captureStatic.get())
                                                         : static_cast<LatchPointManagerStatic*>(config.repairManagerStatic.get());
    for (const vector3& p : at) data->points.push_back(std::make_unique<LatchPointManagerStatic::Point>(p, matrix3()));
    Ship& ship = NewShip(name);
    ship.setSquadron(reinterpret_cast<Squadron*>(&m_squadron));
    return ship;
  }

  Ship& Capturer(Ship& target, bool latched) {
    Ship& tug = NewShip("Tug");
    if (latched) tug.setLatched(target.getSobID());
    return tug;
  }

  int m_squadron = 0;
};

// The step on which the capture completes (the ship is then disabled, as no player takes it).
int StepsToCapture(CaptureManager& capture) {
  for (int step = 1; step <= 200; ++step) {
    capture.update(0.1f);
    if (capture.m_disabledTime > 0.0f) return step;
  }
  return 0;
}

TEST_F(LatchTest, CaptureProgressAddsInSinglePrecisionAndResetsWithoutCapturers) {
  struct Case {
    int latched, unlatched, steps;
  } cases[] = {{1, 0, 101}, {2, 0, 91}, {1, 1, 101}};
  int n = 0;
  for (const Case& c : cases) {
    Ship& prize = Managed("Prize" + std::to_string(n++), "addAbility(s, 'CanBeCaptured', 10, 0.5)",
                          {vector3(0, 0, 10), vector3(0, 0, -10), vector3(10, 0, 0)});
    g_latchTarget = &prize;
    CaptureManager* capture = CaptureManager::of(&prize);
    ASSERT_NE(capture, nullptr);
    // The unlatched ship registers first: it does not count, but it is the capturer.
    for (int i = 0; i < c.unlatched; ++i) {
      Ship& flying = Capturer(prize, false);
      g_latching.push_back(&flying);
      ASSERT_TRUE(capture->registerShip(&flying));
    }
    for (int i = 0; i < c.latched; ++i) ASSERT_TRUE(capture->registerShip(&Capturer(prize, true)));
    StatusLog log;
    EXPECT_EQ(StepsToCapture(*capture), c.steps) << n;
    EXPECT_EQ(log.speech, (std::vector<int32_t>{4, 5})) << n;  // halfway, then no unit caps left
    EXPECT_TRUE(capture->getRegisteredShips().empty());
    capture->update(0.1f);
    EXPECT_EQ(capture->m_captureProgess, 0.0f);
  }
}

// A completed capture looks at the capturer's player's unit caps for the prize's type: with none
// left the capturer's player hears kind 5; either way a prize that does not change hands (here
// every one: these prizes stand in no squadron its player lists, and m_captureAlwaysDisables
// keeps any) stays with its owner, disabled for 2 s, and the latched ships are let go.
TEST_F(LatchTest, ACompletedCaptureWeighsTheCapturersUnitCaps) {
  AppCall::UnitCapsFamilyIndex.install([](const char*) { return 0; });
  AppCall::RaceGetRaceCount.install([] { return 4; });
  struct Case {
    unsigned cap;  // 0: the family has no cap, so nothing is left
    bool alwaysDisables;
    bool noCapsSpeech;
  } cases[] = {{0, false, true}, {3, false, false}, {3, true, false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    UnitCaps caps;
    if (c.cap > 0) {
      ASSERT_TRUE(caps.UnitCapsFamily("Frigates", c.cap));
    }
    Player::setUnitCapsForTests(&caps);
    Player owner(0, 1), taker(1, 1);
    Ship& prize = Managed("Prize" + std::to_string(n++), "addAbility(s, 'CanBeCaptured', 1, 0.5)", {vector3(0, 0, 10)});
    Type(prize.getStatic()->getName())->m_unitCapsFamily = 0;
    prize.setPlayerOwner(&owner);
    CaptureManager* capture = CaptureManager::of(&prize);
    capture->m_captureAlwaysDisables = c.alwaysDisables;
    Ship& tug = Capturer(prize, true);
    tug.setPlayerOwner(&taker);
    ASSERT_TRUE(capture->registerShip(&tug));
    StatusLog log;
    const int steps = StepsToCapture(*capture);
    EXPECT_EQ(steps, 10);  // 0.1 per step: ten of them add up to just above 1 in single precision
    EXPECT_EQ(std::count(log.speech.begin(), log.speech.end(), 5), c.noCapsSpeech ? 1 : 0);
    EXPECT_EQ(prize.getPlayerOwner(), &owner);
    EXPECT_EQ(capture->m_disabledTime, 2.0f);
    EXPECT_TRUE(capture->getRegisteredShips().empty());
    prize.setPlayerOwner(nullptr);
    tug.setPlayerOwner(nullptr);
    Player::setUnitCapsForTests(nullptr);
  }
}

TEST_F(LatchTest, CaptureSpeedFactorCountsShipsAndStaysWithinItsBounds) {
  Ship& prize = Managed("Prize", "addAbility(s, 'CanBeCaptured', 10, 0.5)", {vector3(0, 0, 10)});
  EXPECT_FLOAT_EQ(CaptureManager::speedFactor(prize, 1), 1.0f);
  EXPECT_FLOAT_EQ(CaptureManager::speedFactor(prize, 6), 1.4f);
  prize.getMultipliers().setBaseMultiplier(MT_Capture, 100.0f);
  EXPECT_EQ(CaptureManager::speedFactor(prize, 6), 2.0f);
  prize.getMultipliers().setBaseMultiplier(MT_Capture, 0.0001f);
  EXPECT_EQ(CaptureManager::speedFactor(prize, 1), 0.1f);
}

TEST_F(LatchTest, PointsGoToTheNearestFreeOneAndComeBackWhenTheirShipLeaves) {
  // Two points at the same distance from a tug at the origin, and a third further away.
  Ship& prize = Managed("Prize", "addAbility(s, 'CanBeCaptured', 10, 0.5)",
                        {vector3(0, 0, 50), vector3(0, 0, -50), vector3(0, 0, 10)});
  CaptureManager* capture = CaptureManager::of(&prize);
  Ship& a = NewShip("Tug");
  a.setPosition(vector3(0, 0, 200));
  ASSERT_TRUE(capture->registerShip(&a));
  EXPECT_EQ(capture->getPointFor(&a)->first, vector3(0, 0, 50));
  Ship& b = NewShip("Tug");
  ASSERT_TRUE(capture->registerShip(&b));  // 0, 0, 10 is nearest to the origin
  EXPECT_EQ(capture->getPointFor(&b)->first, vector3(0, 0, 10));
  Ship& c = NewShip("Tug");
  ASSERT_TRUE(capture->registerShip(&c));
  EXPECT_FALSE(capture->registerShip(&NewShip("Tug")));  // full
  EXPECT_EQ(capture->getFreeSlotCount(), 0);
  capture->unRegisterShip(&c);
  EXPECT_EQ(capture->getPointFor(&c), nullptr);
  EXPECT_EQ(capture->getFreeSlotCount(), 1);
  // A registered ship that goes frees its point.
  ships.erase(ships.begin() + 1);  // a, after the prize
  EXPECT_EQ(capture->getFreeSlotCount(), 2);
  EXPECT_EQ(capture->getRegisteredShips().size(), 1u);
  // A dead managed ship takes no one.
  prize.setDead(true);
  EXPECT_FALSE(capture->registerShip(&NewShip("Tug")));
}

TEST_F(LatchTest, TieGoesToTheLowerIndex) {
  Ship& prize = Managed("Prize", "addAbility(s, 'CanBeCaptured', 10, 0.5)",
                        {vector3(10, 0, 0), vector3(-10, 0, 0)});
  Ship& tug = NewShip("Tug");
  ASSERT_TRUE(CaptureManager::of(&prize)->registerShip(&tug));
  EXPECT_EQ(CaptureManager::of(&prize)->getPointFor(&tug)->first, vector3(10, 0, 0));
}

TEST_F(LatchTest, RepairSlowsOnlyADamagedShip) {
  Ship& patient = Managed("Patient", "s.maxhealth = 100\naddAbility(s, 'CanBeRepaired')", {vector3(0, 0, 10)});
  RepairManager* repair = RepairManager::of(&patient);
  ASSERT_NE(repair, nullptr);
  ASSERT_TRUE(repair->registerShip(&Capturer(patient, true)));
  repair->applySlowDown(patient);
  EXPECT_EQ(patient.getMultiplier(MT_MaxSpeed), 1.0f);
  patient.setCurrentHealth(patient.getMaxHealth() * 0.5f);
  repair->applySlowDown(patient);
  EXPECT_FLOAT_EQ(patient.getMultiplier(MT_MaxSpeed), 0.7f);
}

}  // namespace
