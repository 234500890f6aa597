// The overlay of a subsystem: when it draws, its health, owner and type parameters, its flags,
// and the template the subsystem's relation chooses through the ships' slots.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/gamesettings.h"
#include "core/md5.h"
#include "game/players/player.h"
#include "game/players/playersmodules.h"
#include "game/sensors/overlay/atisobs.h"
#include "game/view/gamerender.h"
#include "game/world/sob/visibility.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "lua/luaconfig.h"
#include "render/rndtable.h"
#include "support/looking_camera.h"
#include "tests/game/sensors/overlay/fake_graphics.h"
#include "tests/game/ships/hardpoint_fixture.h"

namespace {

using overlaytest::FakeGraphic2D;
using overlaytest::FakeText2D;

// Items with an empty visibility list carry no condition and draw whenever the overlay does; the
// others name the flags they depend on. The parameter numbers choose the value an item shows, as
// the first test reads them back: floatParam 2 is the remaining health as a fraction, colourParam
// 1 the health colour, stringParam 7 the type name and stringParam 5 the owner's name.
constexpr const char* kTemplate =
    "sub = { healthColourOK = { 0, 1, 0, 1 }, healthColourHurt = { 1, 1, 0, 1 }, healthColourDying = { 1, 0, 0, 1 },"
    " health = { floatParam = 2, colourParam = 1, placement2D = { factorWidth = 1, visibility = {} }, mesh = {} },"
    " name = { stringParam = 7, placement2D = { factorWidth = 1, visibility = {} }, text = {} },"
    " owner = { stringParam = 5, placement2D = { factorWidth = 1, visibility = {} }, text = {} },"
    " seen = { placement2D = { factorWidth = 1, visibility = { 'AVF_Visible' } }, mesh = {} },"
    " selected = { placement2D = { factorWidth = 1, visibility = { 'AVF_Selected' } }, mesh = {} },"
    " selecting = { placement2D = { factorWidth = 1, visibility = { 'AVF_Selecting', 'AVF_Visible' } }, mesh = {} } }";

class ATISubSystemTest : public shiptest::HardPointTest {
 protected:
  void SetUp() override {
    shiptest::HardPointTest::SetUp();
    ASSERT_TRUE(Universe::Startup());
    // The second maker produces text fakes, so items with a text table are read as FakeText2D and
    // those with a mesh as FakeGraphic2D. The table is static because only its address is handed
    // over, and it has to be set before a template is built, since the graphics already exist once
    // the constructor returns.
    static const ATIGraphicMakers makers{overlaytest::makeFake2D, overlaytest::makeFakeText, overlaytest::makeFake2D,
                                         overlaytest::makeFake3D};
    atiSetGraphicMakersForTests(&makers);
    // The templates refer to visibility flags by name, so the names must be registered before a
    // template is read.
    ATIPossibleVisFlagsAdd(ATIVisibilityFlags);
    savedWidth = g_windowWidth;
    savedHeight = g_windowHeight;
    g_windowWidth = 800;
    g_windowHeight = 600;
    savedWorld = worldUpCalls();
    WorldUpCalls world = savedWorld;
    playersFillUpCalls(world);
    setWorldUpCalls(world);
    ASSERT_TRUE(universe->allocateAndAddPlayers(std::vector<Universe::SlotInfo>(2)));
    const uint8_t rules[16] = {5};
    ASSERT_TRUE(GameSettings::Restart(MD5Hash(rules)));
    GameSettings::Instance()->setLevel(MD5Hash(), 2);
    ASSERT_TRUE(GameSettings::Instance()->addPlayer(0, 0, PST_Human, L"me"));
    ASSERT_NE(universe->getCurrentPlayer(), nullptr);
    universe->getPlayer(0)->setName(L"me");

    std::vector<VodJoint> joints{Joint("Root", "")};
    AddFrame(joints, "P0", {0, 10, 5});
    models()["PROBE"] = joints;
    // The first test depends on both numbers: 150 damage out of 200 leaves 50, a quarter, and 1000
    // is the distance at which the overlay stops drawing.
    DefineSubSystem("SENSOR", "t.maxhealth = 200\nt.selectionLimit = 1000");
    DefineShip("PROBE", "LoadModel(s)\nStartShipHardPointConfig(s, 'P0', 'P0', 'System', 'Sensors', 'Damageable', "
                        "'SENSOR', 'SENSOR')\n");
    ASSERT_NE(Type("PROBE"), nullptr) << solLoadFailure();
    SubType("SENSOR")->m_preciseATILimit = 0.1f;
  }
  // The ships go before the universe they live in, and the universe shuts down while the player
  // calls from SetUp are still installed.
  void TearDown() override {
    if (GameSettings::Started()) GameSettings::Shutdown();
    ships.clear();
    Universe::Shutdown();
    WorldUpCalls restored = savedWorld;
    // This one slot keeps the call that is installed now; the rest of the table returns to what
    // SetUp saved.
    restored.destroyPlayer = worldUpCalls().destroyPlayer;
    setWorldUpCalls(restored);
    ATIPossibleVisFlagsRemove(ATIVisibilityFlags);
    atiSetGraphicMakersForTests(nullptr);
    g_windowWidth = savedWidth;
    g_windowHeight = savedHeight;
    shiptest::HardPointTest::TearDown();
  }
  // Finds an item by its name in the template and returns its fake, so a test can read what was
  // recorded. T must be the type the maker made for that item, because a failed cast yields null
  // and is dereferenced. An unknown name throws, which fails the test.
  template <typename T>
  static T& item(const ATITemplate& overlay, const char* name) {
    for (const ATIItem2D& i : overlay.items2D())
      if (i.name == name) return *dynamic_cast<T*>(i.graphic.get());
    throw std::runtime_error(name);
  }
  // Throws unless exactly one subsystem is mounted, so a failed hardpoint setup shows up here and
  // not as a wrong draw count later.
  SubSystem& Sensor(Ship& ship) {
    std::vector<SubSystem*> mounted;
    ship.getHardPointManager().getSubSystems(mounted);
    if (mounted.size() != 1) throw std::runtime_error("no sensor");
    return *mounted[0];
  }

  unsigned savedWidth = 0, savedHeight = 0;
  WorldUpCalls savedWorld;
};

TEST_F(ATISubSystemTest, ASubsystemShowsItsHealthTypeAndOwnerWithinItsSelectionLimit) {
  LuaConfig config("ATISubSystemTest");
  ASSERT_TRUE(config.RunString(kTemplate, false));
  const ATITemplateSubsystem overlay(config, "sub");
  Ship& ship = NewShip("PROBE", universe->getPlayer(0));
  SubSystem& sensor = Sensor(ship);
  sensor.takeDamage(150.0f, "", 1, Sob::ByWeapon);
  const vr2test::LookingCamera camera({0, 0, -500}, {0, 0, 1});
  auto& health = item<FakeGraphic2D>(overlay, "health");
  auto& name = item<FakeText2D>(overlay, "name");
  auto& owner = item<FakeText2D>(overlay, "owner");
  auto& seen = item<FakeGraphic2D>(overlay, "seen");
  auto& selected = item<FakeGraphic2D>(overlay, "selected");
  struct Case {
    const char* what;
    float distance;
    bool shipSeen;
    bool drawn;
  };
  // The order of the rows matters: spotting the ship is not undone, so the seen case has to come
  // last. The second row shows that the limit itself is already out of range.
  const Case cases[] = {
      {"beyond the type's selection limit", 1500.0f, false, false},
      {"at the limit", 1000.0f, false, false},
      {"within it, the ship unseen", 500.0f, false, true},
      {"within it, the ship fully seen", 500.0f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.shipSeen) ship.getVisibility()->visualSpot(0);
    sensor.setDistanceToCamera(c.distance);
    // The fakes append to their lists, so without clearing, the counts would add up over the
    // cases.
    health.draws.clear(), name.texts.clear(), owner.texts.clear(), seen.draws.clear(), selected.draws.clear();
    overlay.display(sensor, &camera, 0u, 0.0f);
    if (!c.drawn) {
      EXPECT_TRUE(health.draws.empty());
      continue;
    }
    ASSERT_EQ(health.draws.size(), 1u);
    EXPECT_FLOAT_EQ(health.draws[0].fill, 0.25f);
    // A quarter left: below the default dying value.
    EXPECT_EQ(health.draws[0].colour, (vector4{1, 0, 0, 1}));
    EXPECT_EQ(name.texts, std::vector<std::wstring>{L"SENSOR"});
    EXPECT_EQ(owner.texts, std::vector<std::wstring>{L"me"});
    // Only this item depends on AVF_Visible; the health, name and owner items draw even while the
    // ship is unseen.
    EXPECT_EQ(seen.draws.size(), c.shipSeen ? 1u : 0u);
    EXPECT_TRUE(selected.draws.empty());
  }
  // A subsystem on no ship shows nothing.
  SubSystem loose("SENSOR", false, universe->getPlayer(0));
  // A distance of 10 is far inside the limit of 1000, so the missing ship is the only thing left
  // to suppress the draw.
  loose.setDistanceToCamera(10.0f);
  health.draws.clear();
  overlay.display(loose, &camera, 0u, 0.0f);
  EXPECT_TRUE(health.draws.empty());
}

// Through the ships' slots: the subsystem's relation picks the standard template, the ship's
// being selected shows, and the being-selected rectangle draws with its own flags.
TEST_F(ATISubSystemTest, TheShipsSlotsDrawTheRelationsTemplate) {
  LuaConfig config("ATISubSystemTest");
  ASSERT_TRUE(config.RunString(kTemplate, false));
  // The relation chooses between these global templates. Both are built from the same table, so
  // telling them apart relies on each having its own graphics with their own recordings.
  ATISubSystemFriendly = ATITemplateSubsystem(config, "sub");
  ATISubSystemEnemy = ATITemplateSubsystem(config, "sub");
  ShipsUpCalls ships = shipsUpCalls();
  atiFillShipsUpCalls(ships);
  setShipsUpCalls(ships);
  // Static, because a lambda without captures can only reach an object of static storage.
  static const vr2test::LookingCamera camera({0, 0, -500}, {0, 0, 1});
  ATISetCameraSource([]() -> const Camera* { return &camera; });
  Ship& own = NewShip("PROBE", universe->getPlayer(0));
  Ship& theirs = NewShip("PROBE", universe->getPlayer(1));
  universe->getPlayer(1)->setAllies(1u << 1);  // no ally of the local player
  // The flag is set on the ship and not on its subsystem; the subsystem's overlay has to look it
  // up through the ship.
  own.setLocalFlag(Sob::LocalSelected, true);
  for (Ship* ship : {&own, &theirs}) Sensor(*ship).setDistanceToCamera(500.0f);

  auto& friendly = item<FakeGraphic2D>(ATISubSystemFriendly, "selected");
  auto& enemy = item<FakeGraphic2D>(ATISubSystemEnemy, "health");
  auto& enemySelected = item<FakeGraphic2D>(ATISubSystemEnemy, "selected");
  Sensor(own).displayATI(nullptr, 0u);
  Sensor(theirs).displayATI(nullptr, 0u);
  EXPECT_EQ(friendly.draws.size(), 1u);  // its ship is selected
  EXPECT_EQ(enemy.draws.size(), 1u);
  EXPECT_TRUE(enemySelected.draws.empty());

  auto& selecting = item<FakeGraphic2D>(ATISubSystemFriendly, "selecting");
  auto& health = item<FakeGraphic2D>(ATISubSystemFriendly, "health");
  // The health item already drew once through displayATI, so it is cleared to count the next call
  // alone. The selecting item is not cleared, so its count of 1 covers both calls.
  health.draws.clear();
  Sensor(own).displaySelecting();
  EXPECT_EQ(selecting.draws.size(), 1u);
  EXPECT_EQ(health.draws.size(), 1u);

  // The camera source and the templates are global and would outlive this test, so they are
  // emptied while the fake makers are still installed.
  ATISetCameraSource(nullptr);
  ATISubSystemFriendly = ATITemplateSubsystem();
  ATISubSystemEnemy = ATITemplateSubsystem();
}

}  // namespace
