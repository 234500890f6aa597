// The sensors blobs over real ships of two enemy players: the battles the sweep announces with
// their status events and pings, the blob under the mouse, the click targets of blobs and
// pings, and the equators, before a camera at the origin looking down -z.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/players/gameevents.h"
#include "game/players/player.h"
#include "game/sensors/blobs/sensorsblobs.h"
#include "game/sensors/pings/pings.h"
#include "game/sensors/selector.h"
#include "game/sensors/upcalls.h"
#include "game/ships/ship.h"
#include "game/view/camera.h"
#include "game/world/universe.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace {

// Every published battle status, with its balance, count and flag.
class BattleEvents : public GameEventSys::Listener {
 public:
  // Registers its own address with the event system, so it hears only what is published during its
  // lifetime. Create it after the ships are set up and before the frames run, and keep it in scope
  // until the checks are done.
  BattleEvents() { GameEventSys::Instance()->RegisterClient(this); }
  ~BattleEvents() { GameEventSys::Instance()->UnregisterClient(this); }
  void OnEvent(const GameEventSys::Event& event) override {
    // The cast below holds only for battle status events; other event types reach the same
    // listener and have to be dropped first.
    if (event.m_type != GE_BattleStatus) return;
    const auto& status = static_cast<const NDGameEvent_BattleStatus&>(event);
    seen.push_back(status);
  }
  std::vector<NDGameEvent_BattleStatus> seen;
};

// What the interfaceState call hands out, copied anew on each request. Its mouseOver is a pointer
// to a Selection of the test, so later changes to that Selection show without setting it again.
SensorsInterfaceState s_ui;
// Fixed sizes make the blobs predictable: ships 20 apart with radius 50 overlap into one blob,
// ships 200 apart leave a gap of 100 and stay separate.
float shipRadius(Sob* sob) { return sob->getSobType() == SobType::Ship ? 50.0f : 0.0f; }

class BlobBattleTest : public SquadronTest {
 protected:
  void SetUp() override {
    SquadronTest::SetUp();
    DefineShip("Fighter", "s.SquadronSize = 1\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                          "s.passiveFormation = 'delta'\n");
    // Each mask holds just the player's own bit, so the two players are enemies, which a battle
    // needs.
    PlayerAt(0)->setAllies(0x1);
    PlayerAt(1)->setAllies(0x2);
    // The scripts have to be written before the startup calls below. The ping's priority is 0 in
    // the main view and 30 in the sensors view, which lets a test tell the two views apart.
    m_dir.write("UI/Pings/Pings.lua",
                "templates = { battle = { maxGrowSize = 40, minWorldSize = 10, metaSelPriority = 0,"
                " metaSelPrioritySM = 30 } }\n");
    // A sweep of 2 s is 20 frames of 0.1 s. The near and far equator colours are the same, so the
    // colour of an equator does not depend on its distance.
    m_dir.write("UI/SensorsManager/Blobs.lua",
                "sbBattlePingSweepTime = 2\n"
                "friendlies = { protrude = 1, clickable = 1, bandboxable = 1, metaSelPriority = 20,\n"
                "               colourEquatorNear = { 0, 1, 0, 1 },\n"
                "               colourEquatorFar = { 0, 1, 0, 1 }, equatorScale = 2 }\n"
                "allies = { metaSelPriority = 0 }\n"
                "battle = { borderPadding = 30 }\n");
    ASSERT_TRUE(PingManager::Startup());
    ASSERT_TRUE(sensorsBlobsStartup());
    s_ui = SensorsInterfaceState();
    SensorsUpCalls calls;
    calls.interfaceState = [](SensorsInterfaceState* out) {
      *out = s_ui;
      return true;
    };
    calls.drawEquators = [](const std::vector<SensorsEquator>& circles) { s_drawn = circles.size(); };
    setSensorsUpCalls(calls);
  }
  // Goes backwards through the set-up. The array is emptied first, while the ships its blobs list
  // and the templates they point to still exist.
  void TearDown() override {
    array.Clear();
    setSensorsUpCalls({});
    sensorsBlobsShutdown();
    PingManager::Shutdown();
    SquadronTest::TearDown();
  }
  Ship* At(int player, const vector3& position) {
    auto* ship = new Ship("Fighter", PlayerAt(player));
    universe->addAwakeSob(ship);
    ship->resetTransform(position, matrix3::ident);
    // No world update runs in these tests, so the interpolated data is brought up to date by hand
    // after the ship is placed.
    ship->getInterpolData().update(false, 0.0f);
    all.push_back(ship);
    return ship;
  }
  // The blobs of every ship, as the command interface builds them each frame.
  void Build(const Camera* view) {
    // Drops the blobs of the last frame, among them a battle blob that renderPrepare added;
    // without this the count would grow from frame to frame.
    array.Clear();
    const Selection* lists[] = {&all};
    array.AddObjects(view, PlayerAt(0), shipRadius, 1, lists, sbTemplates()->friendlies.params());
  }

  Selection all;
  SensorsBlobArray array;
  Camera camera;
  static inline size_t s_drawn = 0;
};

TEST_F(BlobBattleTest, TheSweepAnnouncesABattleOncePerSweepWithItsBalanceAndPing) {
  Ship* own = At(0, vector3(0.0f, 0.0f, -500.0f));
  Ship* enemy = At(1, vector3(20.0f, 0.0f, -500.0f));
  // The enemy is the aggressor here: it is listed as an attacker of the own ship and marked as
  // attacking player 0.
  own->addAttacker(enemy);
  enemy->attackingPlayer(0);
  own->m_damageDone = 10.0f, own->m_recentHealthChanges = -30.0f;
  enemy->m_damageDone = 30.0f, enemy->m_recentHealthChanges = -10.0f;
  BattleEvents events;
  PingManager& pings = *PingManager::Instance();
  int framesWithBattleBlob = 0;
  for (int frame = 0; frame < 40; ++frame) {  // two sweeps of 2 s at 0.1 s a frame
    Build(nullptr);
    ASSERT_EQ(array.size(), 1u) << "both ships are one blob";
    array.renderPrepare(0.1f, nullptr);
    // The battle blob is appended behind the ships' blob only in the frame in which the sweep
    // front passes it. The next Build removes it, so two sweeps give two such frames.
    if (array.size() == 2) {
      ++framesWithBattleBlob;
      EXPECT_EQ(array.blobs()[1]->blobTemplate, &sbTemplates()->battle);
      EXPECT_EQ(array.blobs()[1]->objects.size(), 2u);
    }
  }
  EXPECT_EQ(framesWithBattleBlob, 2);
  // Damage balance A = 30 - 10, health balance B = 10 - 30: |B / A| x (B - A) = -40.
  ASSERT_EQ(events.seen.size(), 2u);
  for (const NDGameEvent_BattleStatus& status : events.seen) {
    EXPECT_FLOAT_EQ(status.m_balance, -40.0f);
    EXPECT_EQ(status.m_count, 2);
    EXPECT_FALSE(status.m_flag) << "no attack command was newly reported";
    EXPECT_EQ(status.m_player, PlayerAt(0));
  }
  // One ping for each sweep, carrying the same balance as the event.
  ASSERT_EQ(pings.pings().size(), 2u);
  for (const auto& [id, ping] : pings.pings()) {
    EXPECT_EQ(ping->getType(), PingBase::SelectionPing);
    EXPECT_FLOAT_EQ(ping->parameter(), -40.0f);
    EXPECT_TRUE(ping->marks(enemy)) << "the ping goes on the enemies";
    EXPECT_FALSE(ping->marks(own));
  }
}

// The balances are A = enemy damage - own damage and B = own health change - enemy health change.
// In the first case B = -5 - (-20) = 15 and A is 0, so B alone is the ping's value; in the second
// A = 12 - 0 = 12 stands alone. With neither, the value is 1. A ping is still made each time, but
// no event.
TEST_F(BlobBattleTest, WithoutBothBalancesNoEventIsSentAndTheValueFallsBack) {
  struct Case {
    const char* what;
    float ownDamage, enemyDamage, ownHealth, enemyHealth;
    float value;
  };
  const Case cases[] = {
      {"only health changes: B", 0.0f, 0.0f, -5.0f, -20.0f, 15.0f},
      {"only damage: A", 0.0f, 12.0f, 0.0f, 0.0f, 12.0f},
      {"nothing: 1", 0.0f, 0.0f, 0.0f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The ships of the earlier cases stay in the world; taking them off this list keeps them out
    // of the blobs.
    all.clear();
    Ship* own = At(0, vector3(0.0f, 0.0f, -500.0f));
    Ship* enemy = At(1, vector3(20.0f, 0.0f, -500.0f));
    // The roles are the reverse of the test above: the own ship attacks, and a battle is still
    // found.
    enemy->addAttacker(own);
    own->attackingPlayer(1);
    own->m_damageDone = c.ownDamage, own->m_recentHealthChanges = c.ownHealth;
    enemy->m_damageDone = c.enemyDamage, enemy->m_recentHealthChanges = c.enemyHealth;
    BattleEvents events;
    // A fresh manager has no pings, so the loop below can stop at the first one and the count of 1
    // belongs to this case.
    PingManager::Shutdown();
    ASSERT_TRUE(PingManager::Startup());
    // Within one sweep the front passes the blob.
    for (int frame = 0; frame < 25 && PingManager::Instance()->pings().empty(); ++frame) {
      Build(nullptr);
      array.renderPrepare(0.1f, nullptr);
    }
    EXPECT_TRUE(events.seen.empty());
    ASSERT_EQ(PingManager::Instance()->pings().size(), 1u);
    EXPECT_FLOAT_EQ(PingManager::Instance()->pings().begin()->second->parameter(), c.value);
  }
}

TEST_F(BlobBattleTest, BlobsAndSelectionPingsAreClickTargetsAndTheMouseOverFollowsTheSelector) {
  Ship* own = At(0, vector3(0.0f, 0.0f, -500.0f));
  Ship* far = At(0, vector3(200.0f, 0.0f, -500.0f));
  Ship* enemy = At(1, vector3(-200.0f, 0.0f, -500.0f));
  Build(&camera);
  ASSERT_EQ(array.size(), 3u);
  Selection over;
  over.push_back(far);
  s_ui.mouseOver = &over;
  array.renderPrepare(0.0f, &camera);
  ASSERT_NE(array.mouseOver(), nullptr);
  EXPECT_TRUE(array.mouseOver()->objects.contains(far));
  // The enemy's blob has no template: neither drawn nor a target. The two own blobs are, with
  // the friendly template's flags (clickable 8, bandboxable 16) and priority.
  Selection enemies;
  enemies.push_back(enemy);
  PingManager& pings = *PingManager::Instance();
  pings.addSelectionPing(L"there", "battle", enemies);
  Selector selector;
  Selection visible;
  // The last argument chooses the view: false is the main view, where the ping is left out, and
  // true further down is the sensors view.
  selector.updateSelTargs(&camera, visible, &array, false);
  ASSERT_EQ(selector.getNumMetaSelTarg(), 2u) << "the main view's ping priority is 0";
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(selector.getMetaSelTarg(i)->kind, 24u);
    EXPECT_EQ(selector.getMetaSelTarg(i)->priority, 20.0f);
  }
  // The order of the two blobs is not part of the test, so the own ship may be in either target.
  EXPECT_TRUE(selector.getMetaSelTarg(0)->members.contains(own) || selector.getMetaSelTarg(1)->members.contains(own));
  selector.updateSelTargs(&camera, visible, &array, true);
  // Two blobs and then the ping, which comes last. Its kind is 8 without the 16: it can be clicked
  // but not caught by a band box.
  ASSERT_EQ(selector.getNumMetaSelTarg(), 3u);
  const MetaSelTarg* ping = selector.getMetaSelTarg(2);
  EXPECT_EQ(ping->kind, 8u);
  EXPECT_EQ(ping->priority, 30.0f);
  EXPECT_TRUE(ping->members.contains(enemy));
  EXPECT_GT(ping->radius, 0.0f);

  // A ping marking a moused-over object is the one drawn under the mouse.
  over.clear();
  over.push_back(enemy);
  pings.render(&camera, 1.0f);
  // The first ping of a manager has id 1; 0 means that no ping is under the mouse.
  EXPECT_EQ(pings.mouseOverID(), 1u);
  over.clear();
  // Both the moused-over object and the mouse position are taken away before 0 is expected.
  s_ui.mouseX = s_ui.mouseY = -1.0f;
  pings.render(&camera, 1.0f);
  EXPECT_EQ(pings.mouseOverID(), 0u);
}

// A sphere of radius 50 whose centre is 30 above the plane y = 0 cuts it in a circle of radius
// sqrt(2500 - 900) = 40, and equatorScale 2 makes that 80. The second centre is 80 above, more
// than the radius, so that sphere has no equator.
TEST_F(BlobBattleTest, AnEquatorIsWhereTheSphereCutsTheWorldPlane) {
  At(0, vector3(0.0f, 30.0f, -500.0f));   // cuts the plane: radius 40, doubled by the scale
  At(0, vector3(400.0f, 80.0f, -500.0f));  // above it
  Build(nullptr);
  ASSERT_EQ(array.size(), 2u);
  // The counter is static and outlives a test, so it is cleared before the drawing that is to be
  // counted.
  s_drawn = 0;
  array.renderPrepare(0.0f, nullptr);
  array.render(1.0f, &camera);
  ASSERT_EQ(array.equators().size(), 1u);
  EXPECT_EQ(s_drawn, 1u);
  const SensorsEquator& e = array.equators()[0];
  EXPECT_FLOAT_EQ(e.radius, 80.0f);
  // The circle lies in the plane, not at the ship's height of 30, while z stays that of the ship.
  EXPECT_EQ(e.centre.y, 0.0f);
  EXPECT_EQ(e.centre.z, -500.0f);
  EXPECT_EQ(e.colour.y, 1.0f);
}

}  // namespace
}  // namespace squadtest
