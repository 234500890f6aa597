// The fog of war over small worlds: looking squadrons and lone ships, asteroids, salvage and
// missiles placed around them; players see only through their own (or shared) formations'
// lead ships.

#include "game/sensors/fogofwar.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/appinit.h"
#include "app/gamemodules.h"
#include "game/players/player.h"
#include "game/ships/ship.h"
#include "game/squadrons/squadron.h"
#include "game/world/sob/attackability.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/visibility.h"
#include "game/world/universe.h"
#include "support/allocation_count.h"
#include "tests/game/sensors/fog_fixture.h"

namespace {

class FogOfWarTest : public fogtest::FogWorld {
 protected:
  void SetUp() override {
    // The world's modules install into rows of the application's and the game's module
    // tables, whose files declare those rows: reading both tables keeps the files linked (a
    // table only named, never read, is dropped by an optimising compiler, and the rows with it).
    ASSERT_NE(initModuleList[0].name, nullptr);
    ASSERT_NE(initGameModuleList[0].name, nullptr);
    FogWorld::SetUp();
    // Every record of the new world is uncloaked: each test's cloaks are the first the fog
    // finalises or clears, as in a match's first cloak.
    Visibility::forgetRaisedCloaksForTests();
  }

 public:
  /// Mostly packed within 300 of the origin, one in six anywhere within 5000.
  static vector3 Somewhere(std::mt19937& random) {
    std::uniform_real_distribution<float> packed(-300.0f, 300.0f);
    std::uniform_real_distribution<float> wide(-5000.0f, 5000.0f);
    return random() % 6 == 0 ? vector3(wide(random), wide(random), wide(random))
                             : vector3(packed(random), packed(random), packed(random));
  }
  /// A random field: lookers of every kind (with cloaks, one in eight, and pinging), lone ships,
  /// rocks and mines; the objects that may be moved.
  std::vector<Sob*> Field(std::mt19937& random, bool cloaks) {
    const char* kLookers[] = {"Scout", "Seeker", "Wing", "Blind"};
    std::vector<Sob*> movable;
    for (int i = 0; i < 60; ++i) {
      s_cloak = random() % 8 == 0 ? fogtest::Cloak{random() % 2 == 0 ? 0.0f : 120.0f, random() % 2 == 0 ? 5.0f : 10.0f}
                                  : fogtest::Cloak{};
      if (!cloaks) s_cloak = {};
      s_ping = random() % 8 == 0 ? 450.0f : 0.0f;
      movable.push_back(Looker(kLookers[random() % 4], static_cast<int>(random() % 2), Somewhere(random)));
    }
    s_cloak = {};
    s_ping = 0.0f;
    for (int i = 0; i < 150; ++i) movable.push_back(&Lone(static_cast<int>(random() % 2), Somewhere(random)));
    for (int i = 0; i < 30; ++i) movable.push_back(&Rock(Somewhere(random)));
    for (int i = 0; i < 8; ++i) movable.push_back(&Missile(static_cast<int>(random() % 2), Somewhere(random), i % 2 == 0));
    return movable;
  }

  /// A scout of player 0 at `at` looking at player 1's lone ship distance away along x, whose
  /// sensor distortion is g.
  Sob& Distorted(const vector3& at, float distance, float g) {
    Looker("Scout", 0, at);
    Ship& target = Lone(1, at + vector3(distance, 0, 0));
    target.getMultipliers().setBaseMultiplier(MT_SensorDistortion, g);
    return target;
  }
};

TEST_F(FogOfWarTest, RangesDecideWhatALeadShipSees) {
  struct Case {
    float distance;
    bool sensorsHidden;
    VisibilityLevel level;
  };
  const Case cases[] = {
      {50, false, 2},   // visual
      {150, false, 2},  // primary sensors
      {300, false, 1},  // secondary sensors: a contact
      {400, false, 0},  // exactly at the secondary range: not below it
      {500, false, 0},  // beyond every range
      {50, true, 2},    // hidden sensors do not hide it from the eye
      {150, true, 0},   // ... but from the sensors
      {300, true, 0},
  };
  Looker("Scout", 0, {0, 0, 0});
  for (const Case& c : cases) {
    Ship& target = Lone(1, {c.distance, 0, 0});
    if (c.sensorsHidden) target.setSensorsHidden();
    ForceFog();
    EXPECT_EQ(Level(target, 0), c.level) << c.distance << (c.sensorsHidden ? " hidden" : "");
    // The owner always sees its own ship; the other side's lone ship does not look.
    EXPECT_EQ(Level(target, 1), 2) << c.distance;
    universe->anesthetizeSob(&target);
  }
  EXPECT_FALSE(FogOfWar::m_forceUpdate);
}

TEST_F(FogOfWarTest, ARefreshNotesOnlyTheObjectsWhoseLevelItTurned) {
  Looker("Scout", 0, {0, 0, 0});
  Ship& near = Lone(1, {150, 0, 0});
  Ship& far = Lone(1, {5000, 0, 0});
  // Attacked only by a type's attack family: these have one.
  const_cast<SobStatic*>(static_cast<Sob&>(near).getStatic())->m_attackFamily = 0;
  ASSERT_EQ(static_cast<Sob&>(far).getStatic()->m_attackFamily, 0);
  auto changedSince = [](uint64_t since) {
    std::span<const uint32_t> ids;
    EXPECT_TRUE(AttackabilityChanges::changedSince(since, ids));
    return std::set<uint32_t>(ids.begin(), ids.end());
  };
  ForceFog();
  ASSERT_EQ(Level(near, 0), 2);
  ASSERT_EQ(Level(far, 0), 0);
  // Every level is cleared and spotted again, and none ends where it did not start.
  uint64_t before = AttackabilityChanges::count();
  ForceFog();
  EXPECT_EQ(changedSince(before), std::set<uint32_t>{});
  // The far ship comes into sight, the near one goes out of it.
  Move(far, {100, 0, 0});
  Move(near, {6000, 0, 0});
  before = AttackabilityChanges::count();
  ForceFog();
  EXPECT_EQ(Level(far, 0), 2);
  EXPECT_EQ(Level(near, 0), 0);
  EXPECT_EQ(changedSince(before), (std::set<uint32_t>{near.getSobID().getID(), far.getSobID().getID()}));
}

TEST_F(FogOfWarTest, SharedVisionSeesThroughTheAllysShips) {
  Ship* looker = Looker("Scout", 0, {0, 0, 0});
  Ship& stranger = Lone(-1, {50, 0, 0});
  ForceFog();
  EXPECT_EQ(Level(*looker, 1), 0);
  EXPECT_EQ(Level(stranger, 1), 0);
  EXPECT_EQ(Level(stranger, 0), 2);
  // Player 1 takes player 0's vision: player 0's ships, and what they see.
  PlayerAt(1)->setSharedVision(0b11);
  ForceFog();
  EXPECT_EQ(Level(*looker, 1), 2);
  EXPECT_EQ(Level(stranger, 1), 2);
  // Sharing is one-way: player 0 still does not see player 1's ships.
  Ship& far = Lone(1, {5000, 0, 0});
  ForceFog();
  EXPECT_EQ(Level(far, 0), 0);
}

TEST_F(FogOfWarTest, ADefeatedPlayerSeesEveryShipAndLooksForNobody) {
  Looker("Scout", 1, {0, 0, 0});
  Ship& stranger = Lone(-1, {50, 0, 0});
  Ship& far = Lone(0, {5000, 0, 0});
  PlayerAt(0)->setSharedVision(0b11);
  PlayerAt(1)->KillPlayer();
  ForceFog();
  EXPECT_EQ(Level(far, 1), 2);
  // Player 1's ships no longer look for those that shared its vision.
  EXPECT_EQ(Level(stranger, 0), 0);
}

TEST_F(FogOfWarTest, PlayersAreRefreshedOnStaggeredSteps) {
  struct Case {
    unsigned players, player, step;
    bool due;
  };
  const Case cases[] = {
      {1, 0, 0, true}, {1, 0, 8, true},  {1, 0, 4, false}, {2, 0, 0, true},  {2, 1, 4, true},
      {2, 1, 0, false}, {3, 0, 8, true}, {3, 1, 6, true},  {3, 2, 3, true},  {3, 2, 11, true},
      {3, 1, 3, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FogOfWar::isRefreshDue(c.player, c.players, c.step), c.due) << c.players << " " << c.player << " " << c.step;

  // In the world of two players: player 1 looks at steps 4, 12, ...; player 0 at 0, 8, ...
  Looker("Scout", 1, {0, 0, 0});
  Ship& target = Lone(0, {50, 0, 0});
  for (uint32_t n = 0; n < 12; ++n) {
    ASSERT_EQ(universe->getFrameCount(), n);
    FogOfWar::calculateFog(false);
    EXPECT_EQ(Level(target, 1), n >= 4 ? 2 : 0) << n;
    // Results stand between refreshes.
    if (n == 8) Move(target, {5000, 0, 0});
    universe->incrementFrameCount();
  }
  EXPECT_EQ(Level(target, 1), 2);
  FogOfWar::calculateFog(false);  // step 12
  EXPECT_EQ(Level(target, 1), 0);
  // Forced without a pending request: nobody.
  Move(target, {50, 0, 0});
  FogOfWar::calculateFog(true);
  EXPECT_EQ(Level(target, 1), 0);
  ForceFog();
  EXPECT_EQ(Level(target, 1), 2);
}

TEST_F(FogOfWarTest, ACloakedShipIsSeenOnlyWhenDetected) {
  for (const char* type : {"Scout", "Seeker"}) {
    SCOPED_TRACE(type);
    Looker(type, 0, {0, 0, 0});
    Ship& cloaked = Lone(1, {50, 0, 0});
    // Player 0 alone is refreshed at step 0, so player 1's cloak stands.
    cloaked.getVisibility()->cloakByPlayer(1, 5.0f);
    FogOfWar::calculateFog(false);
    const bool detects = std::string(type) == "Seeker";
    EXPECT_EQ(Level(cloaked, 0), detects ? 2 : 0);
    // Only the eye detects cloaks: inside the primary range but beyond sight it is not even a
    // contact, whatever the detection strength.
    Move(cloaked, {150, 0, 0});
    FogOfWar::calculateFog(false);
    EXPECT_EQ(Level(cloaked, 0), 0);
    universe->anesthetizeSob(&cloaked);
    PlayerAt(0)->getAwakeSquadrons()->at(0)->anesthetize();
  }
}

// Each row is one small scene, far from the others: what it places around `at` and how well
// players 0 and 1 see its target after a refresh of both. Player 0's squadrons look; the
// targets are player 1's (cloaked ones in squadrons, whose cloaks player 1's refresh renews).
TEST_F(FogOfWarTest, SpottingScenes) {
  using Build = Sob& (*)(FogOfWarTest& world, const vector3& at);
  struct Scene {
    const char* what;
    Build build;
    VisibilityLevel seenBy0, seenBy1;
  };
  static const vector3 kX{1, 0, 0};
  const Scene scenes[] = {
      {"the lead ship of a formation looks",
       [](FogOfWarTest& w, const vector3& at) -> Sob& {
         w.Looker("Wing", 0, at);
         return w.Lone(1, at + kX * 50);
       },
       2, 2},
      {"its wingmen do not",
       [](FogOfWarTest& w, const vector3& at) -> Sob& {
         Ship* lead = w.Looker("Wing", 0, at);
         for (Sob* ship : lead->getSquadron()->getShips())
           if (ship != lead) Move(*ship, at + kX * 1000);
         return w.Lone(1, at + kX * 1050);
       },
       0, 2},
      {"a cloak above the detection level hides in sight",
       [](FogOfWarTest& w, const vector3& at) -> Sob& {
         w.Looker("Scout", 0, at);
         s_cloak = {0.0f, 5.0f};
         return *w.Looker("Scout", 1, at + kX * 50);
       },
       0, 2},
      {"a detection level at the cloak's strength sees it",
       [](FogOfWarTest& w, const vector3& at) -> Sob& {
         w.Looker("Seeker", 0, at);
         s_cloak = {0.0f, 10.0f};
         return *w.Looker("Scout", 1, at + kX * 50);
       },
       2, 2},
      {"a cloak manager hides its side's neighbour",
       [](FogOfWarTest& w, const vector3& at) -> Sob& {
         w.Looker("Scout", 0, at);
         s_cloak = {60.0f, 5.0f};
         w.Looker("Scout", 1, at + kX * 90);
         s_cloak = {};
         return *w.Looker("Scout", 1, at + kX * 50);
       },
       0, 2},
      {"a ping wider than the primary range extends it",
       [](FogOfWarTest& w, const vector3& at) -> Sob& {
         s_ping = 300.0f;
         w.Looker("Scout", 0, at);
         return w.Lone(1, at + kX * 250);
       },
       2, 2},
      {"but not the secondary range",
       [](FogOfWarTest& w, const vector3& at) -> Sob& {
         s_ping = 300.0f;
         w.Looker("Scout", 0, at);
         return w.Lone(1, at + kX * 350);
       },
       1, 2},
      {"sensor distortion 0.5 halves the primary range",
       [](FogOfWarTest& w, const vector3& at) -> Sob& { return w.Distorted(at, 150, 0.5f); },
       1, 2},
      {"and the secondary range",
       [](FogOfWarTest& w, const vector3& at) -> Sob& { return w.Distorted(at, 250, 0.5f); },
       0, 2},
      {"a negative distortion leaves no sensor range",
       [](FogOfWarTest& w, const vector3& at) -> Sob& { return w.Distorted(at, 150, -1.0f); },
       0, 2},
      {"ranges below 0 from the definition see nothing",
       [](FogOfWarTest& w, const vector3& at) -> Sob& {
         const Ship* blind = w.Looker("Blind", 0, at);
         EXPECT_LT(blind->getVisualRange(), 0.0f);
         EXPECT_LT(blind->getMaxSensorRange(), 0.0f);
         return w.Lone(1, at + kX * 50);
       },
       0, 2},
      {"an asteroid far from every ship is a contact",
       [](FogOfWarTest&, const vector3& at) -> Sob& { return Rock(at); }, 1, 1},
      {"an asteroid in sight is seen",
       [](FogOfWarTest& w, const vector3& at) -> Sob& {
         w.Looker("Scout", 0, at);
         return Rock(at + kX * 50);
       },
       2, 1},
      {"salvage far from every ship is a contact",
       [](FogOfWarTest&, const vector3& at) -> Sob& { return Crate(at); }, 1, 1},
      {"a mine is hidden from those who do not share its owner's vision",
       [](FogOfWarTest&, const vector3& at) -> Sob& { return Missile(1, at, true); }, 0, 2},
      {"until they spot it",
       [](FogOfWarTest& w, const vector3& at) -> Sob& {
         w.Looker("Scout", 0, at);
         return Missile(1, at + kX * 150, true);
       },
       2, 2},
      {"every other missile is in plain view",
       [](FogOfWarTest&, const vector3& at) -> Sob& { return Missile(1, at, false); }, 2, 2},
  };
  std::vector<Sob*> targets;
  float offset = 0.0f;
  for (const Scene& scene : scenes) {
    s_cloak = {};
    s_ping = 0.0f;
    targets.push_back(&scene.build(*this, {offset, 0, 0}));
    offset += 100000.0f;
  }
  s_cloak = {};
  s_ping = 0.0f;
  ForceFog();
  for (size_t i = 0; i < std::size(scenes); ++i) {
    SCOPED_TRACE(scenes[i].what);
    EXPECT_EQ(Level(*targets[i], 0), scenes[i].seenBy0);
    EXPECT_EQ(Level(*targets[i], 1), scenes[i].seenBy1);
  }
}

// A cloaked enemy in sight and in primary range may show on secondary sensors, which ignore
// cloaks; the finalisation hides it again from whoever has not detected the cloak.
TEST_F(FogOfWarTest, ACloakedContactIsHiddenAgainByTheFinalisation) {
  Looker("Scout", 0, {0, 0, 0});
  s_cloak = {0.0f, 5.0f};
  Ship& cloaked = *Looker("Scout", 1, {50, 0, 0});
  s_cloak = {};
  ForceFog();
  Visibility& record = *cloaked.getVisibility();
  EXPECT_EQ(record.getCloakLevel(0), 5.0f);
  record.clearVisibilityAndDetectionBy(0);
  FogOfWar::doSpottingForPlayer(0);
  EXPECT_EQ(Level(cloaked, 0), 1);
  EXPECT_EQ(record.getDetectionLevel(0), 1.0f);
  record.finaliseVisibilityForThisUpdate();
  EXPECT_EQ(Level(cloaked, 0), 0);
  EXPECT_EQ(Level(cloaked, 1), 2);
}

// A cloaked ship that attacks gives its cloak away at the finalisation: whoever spotted it
// keeps seeing it, and until its cloak manager cloaks it again at its owner's refresh.
TEST_F(FogOfWarTest, ACloakedShipThatAttacksStaysVisible) {
  s_cloak = {0.0f, 5.0f};
  Ship& raider = *Looker("Scout", 1, {0, 0, 0});
  s_cloak = {};
  Ship& quiet = Lone(1, {1000, 0, 0});
  quiet.getVisibility()->cloakByPlayer(1, 5.0f);
  raider.attackingPlayer(0);
  ForceFog();
  // Attacked, player 0 sees the raider without a sensor.
  EXPECT_EQ(Level(raider, 0), 2);
  EXPECT_EQ(raider.getVisibility()->getCloakLevel(0), 0.0f);
  EXPECT_EQ(raider.getVisibility()->getCloakLevel(1), 0.0f);
  EXPECT_EQ(quiet.getVisibility()->getCloakLevel(0), 5.0f);
}

TEST_F(FogOfWarTest, ForcedRefreshes) {
  FogOfWar::install();
  Looker("Scout", 1, {0, 0, 0});
  Ship& target = Lone(0, {50, 0, 0});
  universe->incrementFrameCount();  // step 1: nobody is due
  FogOfWar::calculateFog(false);
  EXPECT_EQ(Level(target, 1), 0);
  // The script's entry refreshes every player at once, whatever the step, and clears the flag.
  FogOfWar::FOW_ForceUpdate();
  EXPECT_EQ(Level(target, 1), 2);
  EXPECT_EQ(Level(target, 0), 2);
  EXPECT_FALSE(FogOfWar::m_forceUpdate);

  // While the world stands still, its pause update refreshes only when asked to.
  Move(target, {5000, 0, 0});
  universe->SetSlowDownSpeed(0.0f, 0.0f);
  universe->UpdateUniversePause();
  EXPECT_EQ(Level(target, 1), 2);
  FogOfWar::m_forceUpdate = true;
  universe->UpdateUniversePause();
  EXPECT_EQ(Level(target, 1), 0);
  EXPECT_FALSE(FogOfWar::m_forceUpdate);

  // The world step never forces: at step 1 nobody is refreshed, and the request is dropped.
  universe->SetSlowDownSpeed(1.0f, 0.0f);
  Move(target, {50, 0, 0});
  FogOfWar::m_forceUpdate = true;
  universe->simulate();
  ASSERT_EQ(universe->getFrameCount(), 1u);
  EXPECT_EQ(Level(target, 1), 0);
  EXPECT_FALSE(FogOfWar::m_forceUpdate);
}

// The candidate list keeps its storage: once every player has been refreshed, steps and
// forced refreshes allocate nothing.
TEST_F(FogOfWarTest, AStepAllocatesNothingAfterTheFirst) {
  for (int i = 0; i < 6; ++i) Looker(i % 2 == 0 ? "Scout" : "Wing", i % 2, {150.0f * static_cast<float>(i), 0, 0});
  s_cloak = {50.0f, 5.0f};
  Looker("Scout", 1, {0, 100, 0});
  s_cloak = {};
  s_ping = 500.0f;
  Looker("Seeker", 0, {0, -100, 0});
  s_ping = 0.0f;
  for (int i = 0; i < 20; ++i) Rock({100.0f * static_cast<float>(i), 300, 0});
  Missile(1, {0, -200, 0}, true);
  Missile(0, {0, -300, 0}, false);
  FogOfWar::FOW_ForceUpdate();
  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  for (int n = 0; n < 16; ++n) {
    universe->incrementFrameCount();
    FogOfWar::calculateFog(false);
  }
  FogOfWar::FOW_ForceUpdate();
  vr2test::g_countAllocations = false;
  EXPECT_EQ(vr2test::g_allocations, 0);
}

// Every record's levels, detection and cloak levels for players 0 and 1, in awake-list order.
std::vector<float> Records() {
  std::vector<float> out;
  for (Sob* sob : universe->getAwakeSobs()) {
    const Visibility* record = sob->getVisibility();
    if (record == nullptr) continue;
    for (unsigned j = 0; j < 2; ++j) {
      out.push_back(static_cast<float>(record->getLevel(j)));
      out.push_back(record->getDetectionLevel(j));
      out.push_back(record->getCloakLevel(j));
    }
  }
  return out;
}

// Over random packed fields (lookers of every kind, cloaked, pinging, lone ships, rocks and
// mines, moved between refreshes, many candidates fully seen early so that the grid drops
// them), spotting through the grid leaves every record as visiting the whole list does.
TEST_F(FogOfWarTest, GridSpottingLeavesTheRecordsOfTheWholeListVisit) {
  std::mt19937 random(2026);
  std::vector<Sob*> movable = Field(random, true);
  auto somewhere = [&]() { return Somewhere(random); };
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 40; ++i) Move(*movable[random() % movable.size()], somewhere());
    // Both refreshes start from the same records: a refresh builds on the levels before it.
    std::vector<Visibility> before;
    for (Sob* sob : universe->getAwakeSobs()) before.push_back(*sob->getVisibility());
    FogOfWar::s_wholeListForTests = true;
    ForceFog();
    const std::vector<float> expected = Records();
    for (size_t k = 0; k < before.size(); ++k) *universe->getAwakeSobs()[static_cast<uint32_t>(k)]->getVisibility() = before[k];
    FogOfWar::s_wholeListForTests = false;
    ForceFog();
    ASSERT_EQ(Records(), expected);
  }
}

// The forced refresh of every player as the walks one after another did it: each record's
// level and detection cleared, the cloaks cleared and cast, what is seen without sensors marked,
// the candidates listed and spotted, and every record finalised.
void RefreshByWalks() {
  for (unsigned j = 0; j < universe->playerCount(); ++j) {
    for (Sob* sob : universe->getAwakeSobs()) {
      Visibility* record = sob->getVisibility();
      if (record != nullptr && j < record->getPlayerCount()) record->clearVisibilityAndDetectionBy(j);
    }
    if (Player* player = universe->getPlayer(static_cast<int>(j))) {
      for (Sob* ship : player->getAwakeShips()) ship->getVisibility()->clearCloaking();
    }
    FogOfWar::calculateCloakingForPlayer(j);
    FogOfWar::doAutoSpottingForPlayer(j);
    FogOfWar::doSpottingForPlayer(j);
  }
  for (Sob* sob : universe->getAwakeSobs()) {
    if (Visibility* record = sob->getVisibility()) record->finaliseVisibilityForThisUpdate();
  }
}

class FogFieldTest : public FogOfWarTest, public ::testing::WithParamInterface<bool> {};

// Over random fields moved between refreshes, with cloak managers and without (where the fog
// neither finalises nor clears cloaks), a forced refresh's one walk over the objects leaves
// every record as the walks one after another do.
TEST_P(FogFieldTest, ARefreshLeavesTheRecordsOfTheWalksOneAfterAnother) {
  const bool cloaks = GetParam();
  std::mt19937 random(cloaks ? 77 : 78);
  std::vector<Sob*> movable = Field(random, cloaks);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 40; ++i) Move(*movable[random() % movable.size()], Somewhere(random));
    std::vector<Visibility> before;
    for (Sob* sob : universe->getAwakeSobs()) before.push_back(*sob->getVisibility());
    RefreshByWalks();
    const std::vector<float> expected = Records();
    for (size_t k = 0; k < before.size(); ++k) *universe->getAwakeSobs()[static_cast<uint32_t>(k)]->getVisibility() = before[k];
    ForceFog();
    ASSERT_EQ(Records(), expected);
    EXPECT_EQ(Visibility::cloaksRaised(), cloaks);
  }
}

INSTANTIATE_TEST_SUITE_P(Cloaks, FogFieldTest, ::testing::Bool());

}  // namespace
