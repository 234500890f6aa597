// The overlay of a selection of resources: which members draw, their resource texts, their
// flags and the order's colour.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/gamesettings.h"
#include "core/md5.h"
#include "game/players/playersmodules.h"
#include "game/sensors/overlay/atisobs.h"
#include "game/sensors/overlay/orderfeedback.h"
#include "game/view/gamerender.h"
#include "game/world/sob/visibility.h"
#include "game/world/upcalls.h"
#include "lua/luaconfig.h"
#include "render/rndtable.h"
#include "support/looking_camera.h"
#include "tests/game/sensors/overlay/fake_graphics.h"
#include "tests/game/ships/resource_fixture.h"

namespace {

using overlaytest::FakeGraphic2D;
using overlaytest::FakeText2D;
using overlaytest::FakeGraphic3D;

// Adds an overlay's needs to the resource fixture: fake graphics, a fixed 800 by 600 window,
// silent matrix calls and a local player in slot 0. TearDown undoes them before the base fixture
// ends the game.
class ATIResourceTest : public restest::ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    // Static because only its address is handed over, and that address stays in use after SetUp
    // returns until TearDown passes null.
    static const ATIGraphicMakers makers{overlaytest::makeFake2D, overlaytest::makeFakeText, overlaytest::makeFake2D,
                                         overlaytest::makeFake3D};
    atiSetGraphicMakersForTests(&makers);
    ATIPossibleVisFlagsAdd(ATIVisibilityFlags);
    savedWidth = g_windowWidth;
    savedHeight = g_windowHeight;
    g_windowWidth = 800;
    g_windowHeight = 600;
    savedGl = gl;
    gl.pushMatrix = [] {};
    gl.popMatrix = [] {};
    gl.multMatrix = [](const matrix4&) {};
    // The local player, slot 0, made by the players' own maker.
    savedWorld = worldUpCalls();
    // Starts from a copy of the fixture's table, so the entries that the players' module does not
    // fill stay as they were.
    WorldUpCalls world = savedWorld;
    playersFillUpCalls(world);
    setWorldUpCalls(world);
    // One SlotInfo makes one player. The table with the players' maker has to be set before this
    // call, or the player would come from the fixture's own maker.
    ASSERT_TRUE(universe->allocateAndAddPlayers(std::vector<Universe::SlotInfo>(1)));
    const uint8_t rules[16] = {1};
    ASSERT_TRUE(GameSettings::Restart(MD5Hash(rules)));
    GameSettings::Instance()->setLevel(MD5Hash(), 1);
    ASSERT_TRUE(GameSettings::Instance()->addPlayer(0, 0, PST_Human, L"me"));
    // A fatal failure in SetUp skips the test body, so the tests can rely on a current player.
    ASSERT_NE(universe->getCurrentPlayer(), nullptr);
  }
  void TearDown() override {
    // TearDown runs even when an assertion stopped SetUp before the settings were started, hence
    // the question.
    if (GameSettings::Started()) GameSettings::Shutdown();
    gl = savedGl;
    // The universe deletes the players the players' maker made when the fixture ends the game.
    WorldUpCalls restored = savedWorld;
    // Read from the table in use before the next statement replaces it: the player has to be
    // destroyed by the module that made it, while the other entries go back to the fixture's.
    restored.destroyPlayer = worldUpCalls().destroyPlayer;
    setWorldUpCalls(restored);
    ATIPossibleVisFlagsRemove(ATIVisibilityFlags);
    atiSetGraphicMakersForTests(nullptr);
    g_windowWidth = savedWidth;
    g_windowHeight = savedHeight;
    // Last, because the steps above still work on what the base fixture set up.
    ResourceTest::TearDown();
  }
  template <typename T>
  static T& item(const ATITemplateSobs& overlay, const char* name) {
    // The overlay is const, but that does not extend to the graphic behind the item's pointer, so
    // the tests can clear and read its recordings.
    for (const ATIItem2D& i : overlay.items2D())
      if (i.name == name) return *dynamic_cast<T*>(i.graphic.get());
    throw std::runtime_error(name);
  }
  Sob& Placed(Sob* sob, float x) {
    sob->setPosition(vector3(x, 0.0f, 0.0f));
    return *sob;
  }

  unsigned savedWidth = 0, savedHeight = 0;
  rndTable savedGl;
  WorldUpCalls savedWorld;
};

TEST_F(ATIResourceTest, EachResourceDrawsItsUnitsFlagsAndTheOrdersColourAndOthersAreSkipped) {
  LuaConfig config("ATIResourceTest");
  ASSERT_TRUE(config.RunString(
      "r = { RUFormatString = '%1% RU', unknownRUFormatString = '? RU', totalRUFormatString = 'all %1%',"
      " unknownTotalRUFormatString = 'all ?', commandColourScalar = 0.5,"
      " own = { stringParam = 8, placement2D = { factorWidth = 1, visibility = { 'AVF_Resources' } }, text = {} },"
      " total = { stringParam = 13, placement2D = { factorWidth = 1, visibility = { 'AVF_SquadLeader' } }, text = {} },"
      " selecting = { placement2D = { factorWidth = 1, visibility = { 'AVF_Selecting' } }, mesh = {} },"
      " seen = { placement2D = { factorWidth = 1, visibility = { 'AVF_Visible' } }, mesh = {} },"
      " ring = { colourParam = 20, placement3D = { visibility = { 'AVF_Resources' } }, mesh = {} } }",
      false));
  // The slots bound in the table are 8 for a member's own text, 13 for the total and 20 for the
  // order's colour. The visibility flags then split the items: own and ring draw for each
  // resource, total only for the leading one.
  const ATITemplateSobs overlay(config, "r");
  Sob& rock = Placed(Rock(), -20.0f);
  Sob& crate = Placed(SpawnSalvage("Crate", vector3(0, 0, 0), vector3(0, 0, 0), matrix3(), vector3(0, 0, 0), 150,
                                   false, false),
                      0.0f);
  // This rock and the next must not draw. If either did, own would record a third text and ring a
  // third draw.
  Sob& unselectable = Placed(Rock(), 20.0f);
  unselectable.setLocalFlag(Sob::LocalNotSelectable, true);
  Sob& outside = Placed(Rock(), 40.0f);
  outside.setLocalFlag(Sob::LocalOutsideView, true);
  Ship& ship = Collector(nullptr, vector3(60.0f, 0.0f, 0.0f));
  // Slot 0 has spotted the rock from the start, so its 1001 units are known in each case; the
  // crate waits for the loop.
  rock.getVisibility()->visualSpot(0);
  rock.setLocalFlag(Sob::LocalSelecting, true);
  Selection list;
  // The order matters: the rock comes first and so leads and carries the total. The collector sits
  // in the middle to show that a ship is passed over without ending the walk. The cast gives the
  // braced list a single element type.
  for (Sob* sob : {&rock, static_cast<Sob*>(&ship), &crate, &unselectable, &outside}) list.push_back(sob);

  const vr2test::LookingCamera camera({0, 0, -500}, {0, 0, 1});
  OrderFeedbackValue value;
  // commandColourScalar 0.5 multiplies all four components, alpha included: (1, 0.5, 0, 1) becomes
  // (0.5, 0.25, 0, 0.5).
  value.headColour = {1.0f, 0.5f, 0.0f, 1.0f};
  struct Case {
    bool crateSeen;
    const OrderFeedbackValue* value;
    std::vector<std::wstring> own, total;
    vector4 ring;
  };
  // One unknown member makes the whole sum unknown. Once the crate is seen the total is 1001 + 150
  // = 1151.
  const Case cases[] = {
      // The crate unseen: its units and the total are unknown.
      {false, &value, {L"1001 RU", L"? RU"}, {L"all ?"}, {0.5f, 0.25f, 0.0f, 0.5f}},
      {true, &value, {L"1001 RU", L"150 RU"}, {L"all 1151"}, {0.5f, 0.25f, 0.0f, 0.5f}},
      // Without an order's look the colour is none.
      {true, nullptr, {L"1001 RU", L"150 RU"}, {L"all 1151"}, {0.0f, 0.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    // Spotting is not taken back between cases, so the unseen case has to stay first.
    if (c.crateSeen) crate.getVisibility()->visualSpot(0);
    auto& own = item<FakeText2D>(overlay, "own");
    auto& total = item<FakeText2D>(overlay, "total");
    auto& selecting = item<FakeGraphic2D>(overlay, "selecting");
    auto& seen = item<FakeGraphic2D>(overlay, "seen");
    auto& ring = *dynamic_cast<FakeGraphic3D*>(overlay.items3D().at(0).graphic.get());
    // The cases share one overlay and its graphics keep recording, so each case starts from empty
    // lists.
    own.texts.clear(), total.texts.clear(), selecting.draws.clear(), seen.draws.clear(), ring.draws.clear();
    overlay.display(list, c.value, &camera, 0u, 0.0f);
    EXPECT_EQ(own.texts, c.own) << c.crateSeen;
    // Only the first drawn leads; only the rock is being selected.
    EXPECT_EQ(total.texts, c.total) << c.crateSeen;
    EXPECT_EQ(selecting.draws.size(), 1u);
    EXPECT_EQ(seen.draws.size(), c.crateSeen ? 2u : 1u);
    // The ring draws for both resources even without an order; only its colour drops to zeros
    // then.
    EXPECT_EQ(ring.draws.size(), 2u);
    EXPECT_EQ(ring.colour, c.ring) << c.crateSeen;
    // The texts were the call's: the graphics keep none of them.
    EXPECT_EQ(own.text, nullptr);
  }
}

// A format the placeholder syntax refuses is dropped at the load: the resource then shows no
// text rather than a wrong one.
TEST_F(ATIResourceTest, AMalformedFormatIsDroppedAtTheLoad) {
  // The formats get one value. '%2%' asks for a second one and '%1 open' lacks the closing percent
  // sign, so both are dropped, while a text without a placeholder is valid and kept.
  LuaConfig config("ATIResourceTest");
  ASSERT_TRUE(config.RunString("r = { RUFormatString = '%2% RU', totalRUFormatString = '%1 open',"
                               " unknownRUFormatString = 'plain' }",
                               false));
  const ATITemplateSobs overlay(config, "r");
  EXPECT_EQ(overlay.RUFormatString, L"");
  EXPECT_EQ(overlay.totalRUFormatString, L"");
  EXPECT_EQ(overlay.unknownRUFormatString, L"plain");
}

}  // namespace
