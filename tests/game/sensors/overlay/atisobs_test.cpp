/*
 * Checks how a squadron's or missile's state becomes overlay parameters and flags, and through
 * them draws. The tests define ship types in script, spawn squadrons, set the state of the lead
 * ship and call either computeTOParams or one of the display calls on a template read from Lua.
 * The fake graphics then tell which items were shown, where, and with which fill, colour or text.
 * The fixture holds the shared template and the icon registry, and both have to be released before
 * the squadron fixture goes down.
 */
#include "game/sensors/overlay/atisobs.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/players/player.h"
#include "game/sensors/overlay/tacticaloverlay.h"
#include "game/ships/capturemanager.h"
#include "game/ships/cloakmanager.h"
#include "game/view/cursor/cursor.h"
#include "game/view/gamerender.h"
#include "lua/luaconfig.h"
#include "render/rndtable.h"
#include "support/looking_camera.h"
#include "tests/game/sensors/overlay/fake_graphics.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace {

using overlaytest::FakeGraphic2D;

class ATISobsTest : public squadtest::SquadronTest {
 protected:
  void SetUp() override {
    SquadronTest::SetUp();
    ATIPossibleVisFlagsAdd(ATIVisibilityFlags);
    savedWidth = g_windowWidth;
    savedHeight = g_windowHeight;
    g_windowWidth = 800;
    g_windowHeight = 600;
    // Near: gone within 100, fading in to 200; far: fading out from 1,000 to 3,000.
    DefineShip("Scout", "s.SquadronSize = 1\ns.TOIcon = 'Dart'\ns.TODistanceDisappear0 = 100\n"
                        "s.TODistanceFade0 = 200\ns.TODistanceDisappear1 = 10\ns.TODistanceFade1 = 20\n"
                        "s.TODistanceDisappear2 = 1000\ns.TODistanceFade2 = 3000\ns.preciseATILimit = 0.05\n"
                        "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'");
    // Three ships and no TOIcon: the counterpart to the Scout, for larger squadrons and for types
    // without an icon.
    DefineFighter("Fighter", 3);
    TacticalOverlay::i()->addTacticalIcon(
        "Dart", std::make_unique<TacticalIcon>("Dart", "Dart", std::make_unique<FakeGraphic2D>(),
                                               std::make_unique<FakeGraphic2D>()));
    // Added as "Dart" and found as "dart", so the lookup does not depend on case. The registry
    // owns the icon; this pointer is good until TearDown destroys the registry.
    icon = TacticalOverlay::i()->getTacticalIcon("dart");
    LuaConfig config("ATISobsTest");
    // The near and far icon colours differ only in alpha, 0.8 and 0.2, so alpha alone tells how
    // far a blend has gone. The leader item needs two flags at once, the squadron leader's and the
    // tactical overlay's.
    ASSERT_TRUE(config.RunString(
        "t = { tacticalIconColour = { 1, 1, 1, 0.8 }, tacticalIconColourFar = { 1, 1, 1, 0.2 },"
        " healthColourOK = { 0, 1, 0, 1 }, healthColourDying = { 1, 0, 0, 1 }, clampATIWidth = 0.1,"
        " bar = { floatParam = 2, colourParam = 1, placement2D = { factorWidth = 1, factorHeight = 1,"
        "   visibility = { 'AVF_MainGameView' } }, mesh = {} },"
        " leader = { placement2D = { factorWidth = 1, factorHeight = 1,"
        "   visibility = { 'AVF_SquadLeader', 'AVF_TacticalOverlay' } }, mesh = {} } }",
        false));
    overlay = std::make_unique<ATITemplateSobs>(config, "t");
  }
  void TearDown() override {
    // Released by hand because a member is otherwise destroyed only after the base fixture's
    // TearDown has run.
    overlay.reset();
    TacticalOverlay::destroy();
    ATIPossibleVisFlagsRemove(ATIVisibilityFlags);
    g_windowWidth = savedWidth;
    g_windowHeight = savedHeight;
    SquadronTest::TearDown();
  }
  FakeGraphic2D& item(const char* name) {
    for (ATIItem2D& i : overlay->items2D())
      if (i.name == name) return *dynamic_cast<FakeGraphic2D*>(i.graphic.get());
    throw std::runtime_error(name);
  }

  overlaytest::FakeMakers makers;
  std::unique_ptr<ATITemplateSobs> overlay;
  TacticalIcon* icon = nullptr;
  unsigned savedWidth = 0, savedHeight = 0;
};

// Near, alpha rises linearly from the disappear distance to the fade distance: at 150 between 100
// and 200 it is half of 0.8. Far, the colour blends between the two template colours: at 2000,
// half way from 1000 to 3000, alpha is 0.5, and at 2999 it is 0.8 - 0.6 * 0.9995 = 0.2003. At 3000
// the icon is gone. With AVF_MouseOver or AVF_NearTOs the near pair is 10 and 20, so 15 gives 0.4.
TEST_F(ATISobsTest, ATacticalIconFadesInNearAndBlendsToTheFarColourBeyondTheFarDistance) {
  Squadron* squadron = NewSquadron("Scout", 0, 1);
  Ship& ship = *squadron->getLeadShip();
  const vector3 at = ship.getInterpolatedGeometricCenter();
  struct Case {
    float distance;
    uint32_t flags;
    float alpha;  // below 0: no icon
  };
  const Case cases[] = {
      {50.0f, 0, -1.0f},         // within the disappear distance
      {100.0f, 0, -1.0f},        // at it
      {150.0f, 0, 0.4f},         // half way into the fade
      {200.0f, 0, 0.8f},         // the near colour
      {999.0f, 0, 0.8f},
      {1000.0f, 0, 0.8f},
      {2000.0f, 0, 0.5f},        // half way between the far distances: the blend
      {2999.0f, 0, 0.2003f},
      {3000.0f, 0, -1.0f},       // beyond the far fade
      {15.0f, AVF_MouseOver, 0.4f},  // under the mouse the near pair is the second
      {15.0f, AVF_NearTOs, 0.4f},
      {15.0f, 0, -1.0f},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so an icon parameter left by the case before cannot pass for this
    // one's.
    ATIParameter parameters[ATIS_Count];
    // Nines lie outside the range of the expected alphas, so a colour the call failed to write
    // would be noticed.
    vector4 colour{9, 9, 9, 9};
    // The second argument is the point the distance is measured from, here straight along z from
    // the ship's centre. The result is the flag word to add: the tactical overlay's flag with an
    // icon, 0 without.
    const uint32_t shown = overlay->computeTOParams(ship, at + vector3{0, 0, c.distance}, c.flags, parameters, colour);
    if (c.alpha < 0.0f) {
      EXPECT_EQ(shown, 0u) << c.distance;
      EXPECT_EQ(parameters[ATIS_TOIcon].type, ATIP_None) << c.distance;
      continue;
    }
    EXPECT_EQ(shown, static_cast<uint32_t>(AVF_TacticalOverlay)) << c.distance;
    EXPECT_NEAR(colour.w, c.alpha, 1e-3f) << c.distance;
    ASSERT_EQ(parameters[ATIS_TOIcon].type, ATIP_Graphic2D) << c.distance;
    // Only AVF_MouseOver swaps the graphic; AVF_NearTOs shortens the near distances but keeps the
    // normal one.
    EXPECT_EQ(parameters[ATIS_TOIcon].value.graphic2D,
              (c.flags & AVF_MouseOver) != 0 ? icon->getMouseOverGraphic() : icon->getGraphic());
    // The parameter points at the caller's colour and holds no copy, so that variable must live as
    // long as the parameters are used.
    EXPECT_EQ(parameters[ATIS_TOColour].value.colour, &colour);
  }
  // An object outside the view, or a type without an icon, has none.
  ATIParameter parameters[ATIS_Count];
  vector4 colour;
  // At 500 the icon would have its full near colour, so the 0 below comes from this flag and not
  // from the distance.
  ship.setLocalFlag(Sob::LocalOutsideView, true);
  EXPECT_EQ(overlay->computeTOParams(ship, at + vector3{0, 0, 500}, 0, parameters, colour), 0u);
  Squadron* plain = NewSquadron("Fighter", 0, 3);
  EXPECT_EQ(overlay->computeTOParams(*plain->getLeadShip(), at + vector3{0, 0, 500}, 0, parameters, colour), 0u);
}

TEST_F(ATISobsTest, ASquadronOfOneDrawsInItsRectangleAndALargerOneOnEachShip) {
  Squadron* one = NewSquadron("Scout", 0, 1);
  // A fifth of the health lies in the dying band and is also the fill expected of the bar.
  one->getLeadShip()->forceCurrentHealthTo(one->getLeadShip()->getMaxHealth() * 0.2f);
  // Wider than the template's clampATIWidth of 0.1, so the clamp has to act. The centre is 0.4 +
  // 0.15 = 0.55, and 0.1 about it begins at 0.5.
  one->screenRectangle() = {0.4f, 0.4f, 0.3f, 0.1f};
  const vr2test::LookingCamera camera(one->getLeadShip()->getInterpolatedGeometricCenter() + vector3{0, 0, -500},
                                      {0, 0, 1});
  // Only the main view's flag is passed. The leader item also needs the tactical overlay's flag,
  // which the display call has to add itself because the Scout's icon is in sight.
  overlay->display(*one, &camera, AVF_MainGameView, 0.0f);
  ASSERT_EQ(item("bar").draws.size(), 1u);
  // Clamped to 0.1 wide about the rectangle's centre; the dying colour and the health as value.
  EXPECT_NEAR(item("bar").draws[0].rect.width, 0.1f, 2.0f / 800);
  EXPECT_NEAR(item("bar").draws[0].rect.x, 0.5f, 2.0f / 800);
  EXPECT_EQ(item("bar").draws[0].colour, (vector4{1, 0, 0, 1}));
  EXPECT_NEAR(item("bar").draws[0].fill, 0.2f, 1e-5f);
  // The single ship leads, and its icon is in sight at 500.
  EXPECT_EQ(item("leader").draws.size(), 1u);

  Squadron* three = NewSquadron("Fighter", 0, 3);
  // Both display calls go through the same template, so the first squadron's draws are dropped
  // before counting the second's.
  item("bar").draws.clear();
  item("leader").draws.clear();
  const vr2test::LookingCamera far(three->getLeadShip()->getInterpolatedGeometricCenter() + vector3{0, 0, -3000},
                                   {0, 0, 1});
  // The Fighter has no icon that could add the tactical overlay's flag, so the caller passes it
  // here. That leaves the leader's flag as the one thing that picks one ship out of three.
  overlay->display(*three, &far, AVF_MainGameView | AVF_TacticalOverlay, 0.0f);
  EXPECT_EQ(item("bar").draws.size(), 3u);
  // Only the lead ship carries the leader's flag.
  EXPECT_EQ(item("leader").draws.size(), 1u);
}

// The lead ship's own state as the squadron overlay shows it: a collector's load, the capture
// progress, the power left to its defense field or cloak, its EMP state and what forming a
// gate would cost. Each case names the one bar it draws (none: nothing).
TEST_F(ATISobsTest, TheLeadShipsLoadCapturePowerAndGateCostFillTheirParameters) {
  // Replaces the fixture's makers before the template is read, so that the cost item gets a text
  // fake. Static because the pointer stays set after the test body returns.
  static const ATIGraphicMakers withText{overlaytest::makeFake2D, overlaytest::makeFakeText, overlaytest::makeFake2D,
                                         overlaytest::makeFake3D};
  atiSetGraphicMakersForTests(&withText);
  LuaConfig config("ATISobsTest");
  // The Lua function writes four bars that differ in their float slot and flag and share colour
  // slot 23. Power and EMP also share slot 22, so only their flags decide which of the two shows
  // the value.
  ASSERT_TRUE(config.RunString(
      "function bar(parameter, flag) return { floatParam = parameter, colourParam = 23,"
      "  placement2D = { factorWidth = 1, factorHeight = 1, visibility = { flag } }, mesh = {} } end\n"
      "t = { cloakColour = { 0, 0, 1, 1 }, defenseFieldColour = { 0, 1, 1, 1 }, EMPColour = { 1, 1, 0, 1 },"
      " EMPLevelIgnore = 20, gateCostFormatString = '%1% RU',"
      " load = bar(3, 'AVF_Resources'), capture = bar(10, 'AVF_Capture'), power = bar(22, 'AVF_AuxiliaryPower'),"
      " emp = bar(22, 'AVF_EMPShield'),"
      " cost = { stringParam = 21, placement2D = { factorWidth = 1, factorHeight = 1,"
      "   visibility = { 'AVF_GateCost' } }, text = {} } }",
      false));
  const ATITemplateSobs state(config, "t");
  const auto bar = [&](const char* name) -> FakeGraphic2D& {
    for (const ATIItem2D& i : state.items2D())
      if (i.name == name) return *dynamic_cast<FakeGraphic2D*>(i.graphic.get());
    throw std::runtime_error(name);
  };
  overlaytest::FakeText2D* cost = nullptr;
  for (const ATIItem2D& i : state.items2D())
    if (i.name == "cost") cost = dynamic_cast<overlaytest::FakeText2D*>(i.graphic.get());
  ASSERT_NE(cost, nullptr);

  CursorNamespace::Cursor cursor;
  // Puts the former cursor back on every way out, including the return of a failed assertion. It
  // is declared after the cursor and so destroyed before it, and the global never points at a dead
  // object.
  struct Installed {
    explicit Installed(CursorNamespace::Cursor* c) : saved(g_pCursor) { g_pCursor = c; }
    ~Installed() { g_pCursor = saved; }
    CursorNamespace::Cursor* saved;
  } installed(&cursor);
  // Each case's type has a squadron size of one, so the lead ship is the whole squadron and draws
  // in the squadron's rectangle.
  const std::string one = "s.SquadronSize = 1\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                          "s.passiveFormation = 'delta'\n";
  const std::string cloak = "addAbility(s, 'CloakAbility', 1, 1, 0, 100, 3, 0, 0.5, 0)";
  const std::string gate = "addAbility(s, 'FormHyperspaceGateCommand', 1, 500, 700, 100, 30)";
  struct Case {
    const char* what;
    std::string definition;
    // A plain function pointer, so the preparing lambdas cannot capture and work only on the ship
    // they are given.
    void (*prepare)(Ship& ship);
    int cursorType;
    const char* bar;  // null: no bar
    float fill;
    vector4 colour;
    const wchar_t* cost;  // null: no cost shown
    float empShield = 0.0f;  // the type's EMP shield
  };
  const vector4 none;
  // The fills are shares of a maximum: 25 of 100 resources is 0.25, and a shield of 10 that took 4
  // is 6 / 10 = 0.6. An EMP bar appears for a disabled ship, at 0, or for a damaged shield below
  // EMPLevelIgnore. The same hit on a shield of exactly 20 shows nothing, and neither does an
  // untouched shield of 10.
  const Case cases[] = {
      {"a plain ship", "", [](Ship&) {}, 0, nullptr, 0, none, nullptr},
      {"an empty collector", "addAbility(s, 'Harvest', 1, 100, 4, 0)", [](Ship&) {}, 0, "load", 0.0f, none, nullptr},
      {"a quarter-full collector", "addAbility(s, 'Harvest', 1, 100, 4, 0)",
       [](Ship& ship) { ship.increaseResources(Ship::RU::fromFloat(25.0f), PRT_Harvest); }, 0, "load", 0.25f, none,
       nullptr},
      {"a capturable ship nobody takes", "addAbility(s, 'CanBeCaptured', 10, 0.5)", [](Ship&) {}, 0, nullptr, 0, none,
       nullptr},
      {"a ship being taken", "addAbility(s, 'CanBeCaptured', 10, 0.5)",
       [](Ship& ship) { CaptureManager::of(&ship)->m_captureProgess = 0.4f; }, 0, "capture", 0.4f, none, nullptr},
      {"an unused cloak", cloak, [](Ship&) {}, 0, "power", 1.0f, {0, 0, 1, 1}, nullptr},
      {"a cloak on for ten steps", cloak,
       [](Ship& ship) {
         CloakManager::of(&ship)->activateCloaking();
         // Ten updates bring the power from 1.0 to the expected 0.7.
         for (int i = 0; i < 10; ++i) CloakManager::of(&ship)->update(0.1f);
       },
       0, "power", 0.7f, {0, 0, 1, 1}, nullptr},
      {"an unused defense field", "addAbility(s, 'DefenseFieldAbility', 1, 0, 500, 100, 0, 3, 0.5, 100, 'fx')",
       [](Ship&) {}, 0, "power", 1.0f, {0, 1, 1, 1}, nullptr},
      {"a disabled ship", "", [](Ship& ship) { ship.m_disabledTime = 5.0f; }, 0, "emp", 0.0f, {1, 1, 0, 1}, nullptr},
      {"a thin EMP shield just hit", "", [](Ship& ship) { ship.takeDamageToShield(ShieldType::EMP, 4.0f); }, 0,
       "emp", 0.6f, {1, 1, 0, 1}, nullptr, 10.0f},
      {"a thin EMP shield untouched", "", [](Ship&) {}, 0, nullptr, 0, none, nullptr, 10.0f},
      {"an EMP shield at the template's level", "",
       [](Ship& ship) { ship.takeDamageToShield(ShieldType::EMP, 4.0f); }, 0, nullptr, 0, none, nullptr, 20.0f},
      {"a gate ship under the gate cursor", gate, [](Ship&) {}, CursorNamespace::kCursorFormHyperspaceGate, nullptr, 0,
       none, L"100 RU"},
      {"a gate ship under another cursor", gate, [](Ship&) {}, 0, nullptr, 0, none, nullptr},
      {"a plain ship under the gate cursor", "", [](Ship&) {}, CursorNamespace::kCursorFormHyperspaceGate, nullptr, 0,
       none, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new type name for each case keeps its abilities and shield apart from those of the cases
    // before.
    const std::string type = "Kind" + std::to_string(n++);
    DefineShip(type, one + c.definition);
    // The shield's maximum belongs to the type and not to the ship, and it is written before the
    // squadron is made so that the ship is created with it in place.
    Type(type)->m_shieldMax[static_cast<int32_t>(ShieldType::EMP)] = c.empShield;
    Squadron* squadron = NewSquadron(type.c_str(), 0, 1);
    ASSERT_NE(squadron, nullptr);
    c.prepare(*squadron->getLeadShip());
    squadron->screenRectangle() = {0.4f, 0.4f, 0.1f, 0.1f};
    // The gate's cost depends on both the ship's ability and the cursor: the last three cases
    // change one of them at a time, and only the pair of them gives "100 RU".
    cursor.setType(c.cursorType);
    for (const char* name : {"load", "capture", "power", "emp"}) bar(name).draws.clear();
    cost->texts.clear();
    // The camera is null, and the lead ship's bars and cost still draw, since the squadron's
    // rectangle was set by hand. Only the main view's flag goes in, so the flags that the items
    // wait for come from the ship's state.
    state.display(*squadron, nullptr, AVF_MainGameView, 0.0f);
    for (const char* name : {"load", "capture", "power", "emp"}) {
      const std::vector<overlaytest::Draw2D>& draws = bar(name).draws;
      // The other bars must stay empty, so a state that raises a second flag fails the case too.
      if (c.bar == nullptr || std::string(c.bar) != name) {
        EXPECT_TRUE(draws.empty()) << name;
        continue;
      }
      ASSERT_EQ(draws.size(), 1u) << name;
      EXPECT_NEAR(draws[0].fill, c.fill, 1e-5f) << name;
      // Cases that do not look at the colour carry none, whose w is not above zero.
      if (c.colour.w > 0.0f) {
        EXPECT_EQ(draws[0].colour, c.colour) << name;
      }
    }
    if (c.cost == nullptr) {
      EXPECT_TRUE(cost->texts.empty());
    } else {
      ASSERT_EQ(cost->texts.size(), 1u);
      EXPECT_EQ(cost->texts[0], c.cost);
    }
  }
}

}  // namespace

namespace {

// At namespace scope because the multMatrix replacement is a lambda without captures and has
// nowhere else to leave the matrix.
matrix4 s_placed;

TEST_F(ATISobsTest, AMissileDrawsInASquareRectangleOnItAndItsThreeDItemsAtItsScaledSize) {
  LuaConfig config("ATISobsTest");
  ASSERT_TRUE(config.RunString("m = { mark = { placement2D = { factorWidth = 1, factorHeight = 1 }, mesh = {},"
                               "  visibility = {} }, ring = { placement3D = {}, mesh = {} } }",
                               false));
  const ATITemplateSobs missileOverlay(config, "m");
  ASSERT_EQ(missileOverlay.items2D().size(), 1u);
  ASSERT_EQ(missileOverlay.items3D().size(), 1u);
  // A Scout stands in for the missile. Its type sets preciseATILimit to 0.05, the width expected
  // below.
  Squadron* squadron = NewSquadron("Scout", 0, 1);
  Ship& missile = *squadron->getLeadShip();
  missile.SetBoundingSphere(Collision::Sphere(missile.getInterpolatedGeometricCenter(), 12.0f));
  // Looks straight at the centre from 500 away, which puts the projection in the middle of the
  // screen.
  const vr2test::LookingCamera camera(missile.getInterpolatedGeometricCenter() + vector3{0, 0, -500}, {0, 0, 1});
  const rndTable saved = gl;
  gl.pushMatrix = [] {};
  gl.popMatrix = [] {};
  gl.multMatrix = [](const matrix4& m) { s_placed = m; };
  missileOverlay.displayMissile(missile, &camera, ~0u, 0.0f);
  // Put back before the first assertion on the draws, so a failure there cannot leave the replaced
  // functions behind.
  gl = saved;
  auto& flat = *dynamic_cast<FakeGraphic2D*>(missileOverlay.items2D()[0].graphic.get());
  ASSERT_EQ(flat.draws.size(), 1u);
  EXPECT_NEAR(flat.draws[0].rect.width, 0.05f, 2.0f / 800);
  // Square in pixels, not in fractions: 0.05 of 800 is 40 pixels, and 40 of 600 is about 0.067.
  EXPECT_NEAR(flat.draws[0].rect.height, 0.05f * 800 / 600, 2.0f / 600);
  // Centred where it projects: the middle of the screen.
  EXPECT_NEAR(flat.draws[0].rect.x + flat.draws[0].rect.width / 2, 0.5f, 2.0f / 800);
  auto& ring = *dynamic_cast<overlaytest::FakeGraphic3D*>(missileOverlay.items3D()[0].graphic.get());
  ASSERT_EQ(ring.draws.size(), 1u);
  // The size grows with the level of detail in use: a radius of 12 gives 12 at level 0 and 24 at
  // level 1.
  const float radius = missile.GetBoundingSphere().radius * static_cast<float>(missile.getCurrentLOD() + 1);
  EXPECT_GE(radius, 12.0f);
  // The ring's placement is empty and adds no scale, so the first diagonal element is the
  // missile's scaled radius alone.
  EXPECT_FLOAT_EQ(s_placed(0, 0), radius);
  EXPECT_EQ((vector3{s_placed(3, 0), s_placed(3, 1), s_placed(3, 2)}), missile.getInterpolatedGeometricCenter());
}

}  // namespace
