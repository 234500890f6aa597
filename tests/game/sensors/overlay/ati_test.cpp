/*
 * Checks how overlay templates read from Lua text turn into draws: which flag words show an item,
 * where a placement puts it, and which of the caller's parameters reach its graphic. The tests
 * build a template from a short Lua table, then either call a placement directly or run a whole
 * display call and read back what the fake graphics recorded. The window size, the visibility
 * switch, the visibility flags and the renderer's function table are process-wide, so they are
 * saved or reset around the tests.
 */
#include "game/sensors/overlay/ati.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "game/view/gamerender.h"
#include "lua/luaconfig.h"
#include "render/rndtable.h"
#include "support/report_capture.h"
#include "tests/game/sensors/overlay/fake_graphics.h"

namespace {

using overlaytest::FakeGraphic2D;
using overlaytest::FakeGraphic3D;

class ATITest : public ::testing::Test {
 protected:
  void SetUp() override {
    ATIPossibleVisFlagsAdd(ATIVisibilityFlags);
    savedWidth = g_windowWidth;
    savedHeight = g_windowHeight;
    setScreen(800, 600);
  }
  void TearDown() override {
    ATIPossibleVisFlagsRemove(ATIVisibilityFlags);
    // The display test switches the overlay off as its last step; switching it on here keeps that
    // from reaching the tests that run after it, even when an assertion ends a test early.
    ATISetVisible(true);
    g_windowWidth = savedWidth;
    g_windowHeight = savedHeight;
  }
  static void setScreen(unsigned w, unsigned h) {
    g_windowWidth = w;
    g_windowHeight = h;
  }
  /// The template of table "t" of the Lua text.
  ATITemplate make(const std::string& text) {
    // The config lives only for this call, so the returned template has to work without the Lua
    // state it was read from.
    LuaConfig config("ATITest");
    // EXPECT and not ASSERT: a fatal assertion returns void and does not compile in a function
    // that returns a value.
    EXPECT_TRUE(config.RunString(text.c_str(), false)) << text;
    return ATITemplate(config, "t");
  }
  static FakeGraphic2D& graphic(ATITemplate& t, size_t k = 0) {
    return *dynamic_cast<FakeGraphic2D*>(t.items2D().at(k).graphic.get());
  }
  static ATIItem3D& item3D(ATITemplate& t, const char* name) {
    for (ATIItem3D& item : t.items3D())
      if (item.name == name) return item;
    // googletest reports an escaping exception as a failure of the running test, so a misspelt
    // item name shows up by name.
    throw std::runtime_error(name);
  }
  /// The one item's placement of the text, read as a template item.
  ATIPlacement2D placement(const std::string& keys) {
    // The template dies when this returns, so the placement has to leave as a copy. The empty mesh
    // gives the item a graphic, and the keys go into placement2D unchanged.
    ATITemplate t = make("t = { item = { placement2D = { " + keys + " }, mesh = {} } }");
    return t.items2D().at(0).placement;
  }

  // Constructed before SetUp and destroyed after TearDown, so the fakes are there for each
  // template a test builds; the casts in the helpers depend on that.
  overlaytest::FakeMakers makers;
  unsigned savedWidth = 0, savedHeight = 0;
};

// A slot shows the item when the flag word holds all of its visibility bits and not its
// invisibility flag, and one such slot is enough. In the last two cases the word is Selected and
// Capture. Slot 0 is blocked by Capture both times; slot 1 asks for Capture alone and shows the
// item, until invisibility1 names Selected and blocks it too.
TEST_F(ATITest, VisibilityMasksDecideForEveryFlagWord) {
  struct Case {
    const char* keys;
    uint32_t flags;
    bool shown;
  };
  const Case cases[] = {
      // Without keys every bit must be set.
      {"", 0xFFFFFFFFu, true},
      {"", 0x7FFFFFFFu, false},
      {"", 0, false},
      // Only "visibility": its named flags, and none of slot 0's invisibility (none here).
      {"visibility = { 'AVF_Selected', 'AVF_SquadLeader' }", AVF_Selected | AVF_SquadLeader | AVF_Visible, true},
      {"visibility = { 'AVF_Selected', 'AVF_SquadLeader' }", AVF_Selected, false},
      // Numbers are or-ed in, unknown names ignored.
      {"visibility = { 4, 'AVF_NoSuchFlag' }", AVF_GroupNumber, true},
      {"visibility = { 'AVF_Selected' }, invisibility = { 'AVF_MouseOver' }", AVF_Selected | AVF_MouseOver, false},
      // "visibility0" is read after "visibility": it wins.
      {"visibility = { 'AVF_Selected' }, visibility0 = { 'AVF_MouseOver' }", AVF_MouseOver, true},
      {"visibility = { 'AVF_Selected' }, visibility0 = { 'AVF_MouseOver' }", AVF_Selected, false},
      // Another slot shows it on its own terms.
      {"visibility0 = { 'AVF_Selected' }, visibility1 = { 'AVF_Capture' }, invisibility0 = { 'AVF_Capture' }",
       AVF_Capture, true},
      {"visibility0 = { 'AVF_Selected' }, visibility1 = { 'AVF_Capture' }, invisibility0 = { 'AVF_Capture' }",
       AVF_Selected | AVF_Capture, true},
      {"visibility0 = { 'AVF_Selected' }, visibility1 = { 'AVF_Capture' }, invisibility0 = { 'AVF_Capture' }, "
       "invisibility1 = { 'AVF_Selected' }",
       AVF_Selected | AVF_Capture, false},
  };
  for (const Case& c : cases) EXPECT_EQ(placement(c.keys).visible(c.flags), c.shown) << c.keys << " / " << c.flags;
}

TEST_F(ATITest, PlacementsSizeAndPositionItemsInTheirRectangle) {
  // The calls below pass ~0u as flags because a placement without visibility keys needs every bit
  // set. The two numbers before the output are the screen's width and height in pixels, while
  // rectangles are fractions of the screen.
  const vector2 one{1.0f, 1.0f};
  PrimRectangle out;
  // "factorWidth" 0 with "plusWidth" 0.1: 0.1 wide whatever the rectangle.
  for (const PrimRectangle rect : {PrimRectangle{0.2f, 0.2f, 0.4f, 0.4f}, PrimRectangle{0.0f, 0.0f, 1.0f, 1.0f},
                                   PrimRectangle{0.5f, 0.5f, 0.01f, 0.01f}}) {
    // The width is factor times rectangle plus the constant: 0 * 0.4 + 0.1. On a 1000-pixel screen
    // that is exactly 100 pixels, so the snapping to whole pixels leaves it alone and the
    // tolerance can be tight.
    ASSERT_TRUE(placement("factorWidth = 0, plusWidth = 0.1").place(rect, one, {}, ~0u, 1000, 1000, out));
    EXPECT_NEAR(out.width, 0.1f, 1e-6f) << rect.width;
  }
  // "scaleToGraphic": a 64-pixel graphic is 64 pixels wide on any screen.
  for (const float w : {800.0f, 1600.0f}) {
    const ATIPlacement2D p = placement("factorWidth = 0.5, placementFlags = { 'SCALETOGRAPHIC' }");
    // The expected fraction halves as the screen doubles: 64 / 800 is 0.08 and 64 / 1600 is 0.04.
    // Taken from factorWidth, the item would be 0.5 * 0.2 of the screen, 80 and 160 pixels.
    ASSERT_TRUE(p.place({0.3f, 0.3f, 0.2f, 0.2f}, one, {64.0f, 32.0f}, ~0u, w, w * 0.75f, out));
    EXPECT_NEAR(out.width * w, 64.0f, 1e-3f) << w;
    EXPECT_NEAR(out.height * w * 0.75f, 32.0f, 1e-3f) << w;
  }
  // "clampCentre": an anchor on the right edge pulled left stops at the centre.
  const PrimRectangle rect{0.2f, 0.2f, 0.4f, 0.4f};
  // factorX counts half widths from the centre. The rectangle's centre is 0.2 + 0.2 = 0.4, so
  // factorX 1 puts the anchor on the right edge at 0.6, and plusX -1 would take it to -0.4. The
  // flag stops it at 0.4; the same keys without the flag, checked next, do reach -0.4.
  ASSERT_TRUE(placement("factorX = 1, plusX = -1, factorWidth = 0.5, placementFlags = { 'clampCentre' }")
                  .place(rect, one, {}, ~0u, 1000, 1000, out));
  EXPECT_NEAR(out.x + out.width / 2, 0.4f, 1e-3f);
  ASSERT_TRUE(placement("factorX = 1, plusX = -1, factorWidth = 0.5").place(rect, one, {}, ~0u, 1000, 1000, out));
  EXPECT_NEAR(out.x + out.width / 2, -0.4f, 2e-3f);
  // A push outwards is never limited.
  ASSERT_TRUE(placement("factorX = 1, plusX = 0.1, placementFlags = { 'clampCentre' }")
                  .place(rect, one, {}, ~0u, 1000, 1000, out));
  // The anchor goes from 0.6 to 0.7. No width keys are given, so the left edge is compared with
  // the anchor itself.
  EXPECT_NEAR(out.x, 0.7f, 1e-3f);
  // "orthogonal": the height follows the width through the screen's aspect.
  ASSERT_TRUE(placement("factorWidth = 0.25, factorHeight = 0.25, placementFlags = { 'orthogonal' }")
                  .place(rect, one, {}, ~0u, 800, 600, out));
  // The width is 0.25 * 0.4 = 0.1, or 80 pixels of 800, and the height must be 80 pixels of 600,
  // about 0.133, instead of the 0.1 factorHeight would give. Two pixels are allowed because both
  // edges are rounded.
  EXPECT_NEAR(out.height, out.width * 800.0f / 600.0f, 2.0f / 600.0f);
  // The item shows only while the rectangle's area lies in its range.
  EXPECT_FALSE(placement("minATIArea = 0.2").place(rect, one, {}, ~0u, 800, 600, out));
  // The rectangle's area is 0.4 * 0.4 = 0.16, which lies between 0.1 and 0.2 but below the minimum
  // of 0.2 above and over the maximum of 0.1 below.
  EXPECT_TRUE(placement("minATIArea = 0.1, maxATIArea = 0.2").place(rect, one, {}, ~0u, 800, 600, out));
  EXPECT_FALSE(placement("maxATIArea = 0.1").place(rect, one, {}, ~0u, 800, 600, out));
  // Edges land on whole pixels.
  ASSERT_TRUE(placement("factorWidth = 0.33, factorHeight = 0.33").place(rect, one, {}, ~0u, 800, 600, out));
  // The factors are chosen to miss the pixel grid: 0.33 * 0.4 is 0.132, which is 105.6 pixels
  // across and 79.2 down before rounding.
  for (const float edge : {out.x * 800, (out.x + out.width) * 800, out.y * 600, (out.y + out.height) * 600})
    EXPECT_NEAR(edge, std::round(edge), 1e-3f);
  // "attachToMouse" without a cursor places nothing.
  EXPECT_FALSE(placement("placementFlags = { 'attachToMouse' }").place(rect, one, {}, ~0u, 800, 600, out));
}

// With a sprite flag the y row is the normalised direction d, and the other rows come from cross
// products with the axis that is kept. For spriteXAxis and d = (0, 0, 5), x stays (1, 0, 0), y is
// (0, 0, 1) and z is x cross y, (0, -1, 0). The two cases with d along the kept axis pin down what
// happens when that product is zero.
TEST_F(ATITest, EachSpriteFlagGivesItsMatrixRows) {
  struct Case {
    const char* flag;
    vector3 d;
    vector3 x, y, z;
  };
  // The direction (5, 0, 5) of the sprite3Axis case normalises to (r, 0, r).
  const float r = std::sqrt(0.5f);
  const Case cases[] = {
      {"", {3, 4, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"spriteXAxis", {0, 0, 5}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {"spriteYAxis", {0, 0, 5}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {"spriteZAxis", {0, 5, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"sprite3Axis", {5, 0, 5}, {-r, 0, r}, {r, 0, r}, {0, 1, 0}},
      // Looking straight along the axis: the zero cross product normalises to (0, 0, 1).
      {"spriteXAxis", {7, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"spriteYAxis", {0, 7, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    // The lambda returns the placement by value, so p outlives the template it was read from.
    const ATIPlacement3D p = [&] {
      ATITemplate t = make(std::string("t = { item = { placement3D = { placementFlags = { '") + c.flag + "' } } } }");
      return t.items3D().at(0).placement;
    }();
    vector3 x, y, z;
    atiSpriteRows(p.placementFlags, c.d, x, y, z);
    for (const auto& [got, want, row] : {std::tuple{x, c.x, "x"}, std::tuple{y, c.y, "y"}, std::tuple{z, c.z, "z"}}) {
      EXPECT_NEAR(got.x, want.x, 1e-5f) << c.flag << " " << row;
      EXPECT_NEAR(got.y, want.y, 1e-5f) << c.flag << " " << row;
      EXPECT_NEAR(got.z, want.z, 1e-5f) << c.flag << " " << row;
    }
  }
  // The placement scales the rows and moves to the position; "absolute" ignores the caller's.
  ATITemplate t = make("t = { a = { placement3D = { position = { 1, 2, 3 }, scale = { 2, 2, 2 } } },"
                       " b = { placement3D = { position = { 1, 2, 3 }, placementFlags = { 'absolute' } } },"
                       " c = { placement3D = { position = { 1, 2, 3 }, placementFlags = { 'scaledPos' } } } }");
  matrix4 m;
  // The caller's position is 10 on each axis and its scale 3. The item's offset (1, 2, 3) is added
  // unscaled, and the translation sits in the matrix's row 3.
  ASSERT_TRUE(item3D(t, "a").placement.place({}, {10, 10, 10}, {3, 3, 3}, 0, ~0u, m));
  EXPECT_EQ((vector3{m(3, 0), m(3, 1), m(3, 2)}), (vector3{11, 12, 13}));
  // The item's scale and the caller's multiply: 2 * 3.
  EXPECT_EQ(m(0, 0), 6.0f);
  ASSERT_TRUE(item3D(t, "b").placement.place({}, {10, 10, 10}, {3, 3, 3}, 0, ~0u, m));
  EXPECT_EQ((vector3{m(3, 0), m(3, 1), m(3, 2)}), (vector3{1, 2, 3}));
  EXPECT_EQ(m(0, 0), 1.0f);
  ASSERT_TRUE(item3D(t, "c").placement.place({}, {10, 10, 10}, {3, 3, 3}, 0, ~0u, m));
  // With scaledPos the offset is multiplied by the caller's scale first: 10 + 3 * 1, 10 + 3 * 2
  // and 10 + 3 * 3.
  EXPECT_EQ((vector3{m(3, 0), m(3, 1), m(3, 2)}), (vector3{13, 16, 19}));
}

TEST_F(ATITest, HealthFractionsPickTheirColours) {
  LuaConfig config("ATITest");
  ASSERT_TRUE(config.RunString("t = { healthColourOK = { 0, 1, 0, 1 }, healthColourHurt = { 1, 1, 0, 1 },"
                               " healthColourDying = { 1, 0, 0, 1 }, healthColourBGOK = { 0, 0.5, 0, 1 },"
                               " b = { placement2D = {}, mesh = {} }, a = { placement2D = {}, mesh = {} } }",
                               false));
  const ATITemplateHealth health(config, "t");
  struct Case {
    float fraction;
    vector4 colour, background;
  };
  // The limits belong to the lower band: exactly 0.5 is already hurt and exactly 0.25 already
  // dying. Only the OK background is set in the table, so the other two bands give a background of
  // zeros.
  const Case cases[] = {
      {1.0f, {0, 1, 0, 1}, {0, 0.5f, 0, 1}}, {0.6f, {0, 1, 0, 1}, {0, 0.5f, 0, 1}},
      {0.5f, {1, 1, 0, 1}, {0, 0, 0, 0}},    {0.3f, {1, 1, 0, 1}, {0, 0, 0, 0}},
      {0.25f, {1, 0, 0, 1}, {0, 0, 0, 0}},   {0.1f, {1, 0, 0, 1}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    vector4 colour, background;
    health.ATIGetHealthColour(c.fraction, colour, background);
    EXPECT_EQ(colour, c.colour) << c.fraction;
    EXPECT_EQ(background, c.background) << c.fraction;
  }
  // The 2-D items of a health template are sorted by name.
  ASSERT_EQ(health.items2D().size(), 2u);
  // Lua does not define the order in which string keys are walked, so without the sort the index
  // of an item could not be relied on.
  EXPECT_EQ(health.items2D()[0].name, "a");
}

TEST_F(ATITest, DisplayAppliesTheBoundParametersAndIgnoresIndicesBeyondTheCallersArray) {
  ATITemplate t = make(
      "t = { bar = { floatParam = 2, colourParam = 1, placement2D = { factorWidth = 1, factorHeight = 1 }, mesh = {} },"
      " beyond = { floatParam = 9, placement2D = { factorWidth = 1, factorHeight = 1 }, mesh = {} },"
      " swapped = { graphicParam = 0, placement2D = { factorWidth = 1, factorHeight = 1 } },"
      " wrongType = { floatParam = 1, placement2D = { factorWidth = 1, factorHeight = 1 }, mesh = {} },"
      " notAnItem = { 1, 2, 3 } }");
  // Five keys give four items: notAnItem is a table without a placement and is left out without
  // failing the load.
  ASSERT_EQ(t.items2D().size(), 4u);
  FakeGraphic2D replacement;
  const vector4 red{1, 0, 0, 1};
  ATIParameter parameters[3];
  parameters[0].setGraphic2D(&replacement);
  // The parameter keeps a pointer to the colour, so red has to live until the last display call.
  parameters[1].setColour(&red);
  parameters[2].setFloat(0.25f);
  const PrimRectangle rect{0.25f, 0.25f, 0.5f, 0.5f};
  t.display2D(rect, parameters, 3, ~0u, 1.0f);
  auto find = [&](const char* name) -> FakeGraphic2D& {
    for (size_t k = 0; k < t.items2D().size(); ++k)
      if (t.items2D()[k].name == name) return graphic(t, k);
    throw std::runtime_error(name);
  };
  ASSERT_EQ(find("bar").draws.size(), 1u);
  // floatParam 2 picks the third slot, 0.25, in place of the fill of 1 that unbound items keep, as
  // the checks on the other items show.
  EXPECT_EQ(find("bar").draws[0].fill, 0.25f);
  EXPECT_EQ(find("bar").draws[0].colour, red);
  EXPECT_NEAR(find("bar").draws[0].rect.width, 0.5f, 1e-6f);
  EXPECT_EQ(find("bar").draws[0].v, rect.area());
  // Index 9 of an array of 3 is not read.
  ASSERT_EQ(find("beyond").draws.size(), 1u);
  EXPECT_EQ(find("beyond").draws[0].fill, 1.0f);
  // A slot of another type is ignored.
  EXPECT_EQ(find("wrongType").draws[0].fill, 1.0f);
  // The graphic parameter draws in the place of the item's (it has none of its own).
  EXPECT_EQ(replacement.draws.size(), 1u);
  // Switched off, nothing draws.
  ATISetVisible(false);
  t.display2D(rect, parameters, 3, ~0u, 1.0f);
  EXPECT_EQ(replacement.draws.size(), 1u);
}

TEST_F(ATITest, AThreeDItemBoundToATextIsSkippedWithAWarningNamingIt) {
  ATITemplate t = make("t = { label = { stringParam = 0, placement3D = {}, mesh = {} },"
                       " marker = { colourParam = 1, placement3D = { minArea = 1 }, mesh = {} } }");
  ASSERT_EQ(t.items3D().size(), 2u);
  rndTable saved = gl;
  // Static because a lambda without captures, which a plain function pointer requires, can still
  // reach it. It is set to zero again on the next line since a static keeps its count when the
  // test is repeated in one process.
  static int pushes = 0;
  pushes = 0;
  gl.pushMatrix = [] { ++pushes; };
  gl.popMatrix = [] {};
  gl.multMatrix = [](const matrix4&) {};
  const vector4 blue{0, 0, 1, 1};
  ATIParameter parameters[2];
  parameters[0].setText(L"name");
  parameters[1].setColour(&blue);
  vr2test::ReportCapture reports;
  // The 2.0f is the area: it passes the marker's minArea of 1 and is the number the fake records.
  // The later call with 0.5f falls below that limit.
  t.display3D(nullptr, {}, {1, 1, 1}, 2.0f, parameters, 2, ~0u, 0.0f);
  auto* label = dynamic_cast<FakeGraphic3D*>(item3D(t, "label").graphic.get());
  auto* marker = dynamic_cast<FakeGraphic3D*>(item3D(t, "marker").graphic.get());
  EXPECT_TRUE(label->draws.empty());
  EXPECT_TRUE(reports.contains("The overlay item label binds a text"));
  ASSERT_EQ(marker->draws.size(), 1u);
  EXPECT_EQ(marker->draws[0], 2.0f);
  EXPECT_EQ(marker->colour, blue);
  // One push for two items: the skipped label does not touch the matrix stack.
  EXPECT_EQ(pushes, 1);
  // Below its area the marker is not drawn.
  t.display3D(nullptr, {}, {1, 1, 1}, 0.5f, parameters, 2, ~0u, 0.0f);
  EXPECT_EQ(marker->draws.size(), 1u);
  gl = saved;
}

}  // namespace
