// The fog of war over a small world: a looking squadron of player 0 and lone ships placed
// around it; players see only through their own (or shared) formations' lead ships.

#include "game/sensors/fogofwar.h"

#include <gtest/gtest.h>

#include <string>

#include "app/appinit.h"
#include "app/gamemodules.h"
#include "game/players/player.h"
#include "game/ships/ship.h"
#include "game/squadrons/squadron.h"
#include "game/world/sob/visibility.h"
#include "game/world/universe.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace {

class FogOfWarTest : public squadtest::SquadronTest {
 protected:
  void SetUp() override {
    // The world's modules install into rows of the application's and the game's module
    // tables: keep both linked.
    static const void* volatile s_tables[] = {&initModuleList, &initGameModuleList};
    static_cast<void>(s_tables);
    SquadronTest::SetUp();
    const std::string common =
        "s.visualRange = 100\ns.prmSensorRange = 200\ns.secSensorRange = 400\ns.SquadronSize = 1\n"
        "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'\n";
    DefineShip("Scout", common + "s.detectionStrength = 1");
    DefineShip("Seeker", common + "s.detectionStrength = 10");
    // Enemies by default: each player sees only what it sees itself.
    for (int p : {0, 1}) PlayerAt(p)->setSharedVision(static_cast<uint16_t>(1u << p));
    FogOfWar::m_forceUpdate = false;
  }

  /// An awake one-ship squadron of the player at the position; its ship looks for the player.
  Ship* Looker(const char* type, int player, const vector3& at) {
    Squadron* squadron = NewSquadron(type, player, 1);
    squadron->ReformFormation(squadron->getFirstShip());
    squadron->rouse();
    Ship* ship = squadron->getFirstShip();
    Move(*ship, at);
    return ship;
  }
  /// An awake lone ship (no squadron, so it looks for nobody) of the player at the position.
  Ship& Lone(int player, const vector3& at) {
    auto* ship = new Ship("Scout", universe->getPlayer(player));
    universe->addAwakeSob(ship);
    Move(*ship, at);
    return *ship;
  }
  static void Move(Ship& ship, const vector3& at) {
    ship.getRigidBody()->setPosition(at);
    ship.changedPosition();
  }
  static void ForceFog() {
    FogOfWar::m_forceUpdate = true;
    FogOfWar::calculateFog(true);
  }
  static VisibilityLevel Level(Ship& ship, unsigned player) { return ship.getVisibility()->getLevel(player); }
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

}  // namespace
