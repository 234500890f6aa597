// Debug drawing: channels and their flags, the shapes stored as lines, batching, texts by font,
// the state the display leaves, and what the queue refuses or mends.
#include <cmath>
#include <numbers>

#include "debugrender_fixture.h"
#include "render/texture.h"
#include "support/allocation_count.h"

namespace {

// Its green is 0 where the default white of line2D has 1, so the green component tells which
// element a drawn vertex came from.
const vector4 kRed(1, 0, 0, 1);

// ---- channels ------------------------------------------------------------------------------

TEST_F(DebugRenderTest, AQueuedElementMakesItsChannelShownAndAutoClearingAndIsDrawnOnce) {
  proxy.Draw(line2D(1), "ai");
  EXPECT_TRUE(proxy.GetDisplay("ai"));
  EXPECT_TRUE(proxy.GetAutoClear("ai"));
  proxy.Display();
  // One line is one draw of two vertices; each entry is primitive, vertex count and vertex mask.
  EXPECT_EQ(draws(), (std::vector<std::vector<double>>{{lineList, 2, 0x5}}));
  clear();
  proxy.Display();
  EXPECT_TRUE(draws().empty());
  // Clearing after the display empties the channel's lists but leaves the channel itself, so find
  // still returns it.
  ASSERT_NE(proxy.find("ai"), nullptr);
  EXPECT_TRUE(proxy.find("ai")->line2D.empty());
}

// List replaces what the vector held, hence the stale entry at the start. The getters answer false
// for an unknown channel without making it, which the second List call confirms.
TEST_F(DebugRenderTest, ReadingFlagsCreatesNothingSettingThemDoesAndListOmitsTheEmptyName) {
  std::vector<std::string> names{"stale"};
  proxy.List(names);
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(proxy.GetDisplay("none"));
  EXPECT_FALSE(proxy.GetAutoClear("none"));
  proxy.List(names);
  EXPECT_TRUE(names.empty());

  proxy.SetDisplay("none", false);
  proxy.SetAutoClear("zeta", false);
  proxy.Draw(line2D(1), "alpha");
  proxy.Draw(line2D(1), "");
  proxy.List(names);
  // The names come back sorted, not in the order of creation (none, zeta, the empty name last).
  // Setting one flag creates the channel with the other flag true, as the checks below show for
  // both setters.
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "none", "zeta"}));
  EXPECT_FALSE(proxy.GetDisplay("none"));
  EXPECT_TRUE(proxy.GetAutoClear("none"));
  EXPECT_TRUE(proxy.GetDisplay("zeta"));
  EXPECT_FALSE(proxy.GetAutoClear("zeta"));
  // The unnamed channel exists and is shown even though List leaves it out.
  EXPECT_TRUE(proxy.GetDisplay(""));
}

// Runs all four flag combinations through two displays. The second display tells kept elements
// from cleared ones: with auto-clear off and display on, the same line is drawn again, giving 1
// and 1.
TEST_F(DebugRenderTest, TheFlagsDecideWhatIsDrawnAndWhatIsKept) {
  const struct {
    bool display, autoClear;
    int drawsFirst, drawsSecond;
    std::size_t keptAfter;
  } cases[] = {
      {true, true, 1, 0, 0},
      {false, true, 0, 0, 0},  // hidden channels still empty themselves
      {true, false, 1, 1, 1},
      {false, false, 0, 0, 1},
  };
  for (const auto& c : cases) {
    // A fresh back end for each case keeps flags and leftover lines of one combination out of the
    // next.
    DebugRenderProxyImp imp;
    imp.SetDisplay("ch", c.display);
    imp.SetAutoClear("ch", c.autoClear);
    imp.Draw(line2D(1), "ch");
    clear();
    imp.Display();
    EXPECT_EQ(int(draws().size()), c.drawsFirst) << c.display << c.autoClear;
    clear();
    imp.Display();
    EXPECT_EQ(int(draws().size()), c.drawsSecond) << c.display << c.autoClear;
    EXPECT_EQ(imp.find("ch")->line2D.size(), c.keptAfter) << c.display << c.autoClear;
  }
}

TEST_F(DebugRenderTest, ClearOfNoNameEmptiesEveryChannelAndKeepsTheFlags) {
  proxy.SetAutoClear("a", false);
  proxy.SetDisplay("b", false);
  proxy.Draw(line2D(1), "a");
  proxy.Draw(line2D(1), "b");
  proxy.Draw(line2D(1), "");
  proxy.Clear("a");
  EXPECT_TRUE(proxy.find("a")->line2D.empty());
  EXPECT_EQ(proxy.find("b")->line2D.size(), 1u);
  // Clearing an unknown name must not create a channel, so the list below still holds just a and
  // b.
  proxy.Clear("unknown");
  std::vector<std::string> names;
  proxy.List(names);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));

  // Channel a was emptied by name above, so it is filled again; otherwise the null clear would
  // prove nothing for it.
  proxy.Draw(line2D(1), "a");
  proxy.Clear(nullptr);
  for (const char* name : {"a", "b", ""}) EXPECT_TRUE(proxy.find(name)->line2D.empty()) << name;
  EXPECT_FALSE(proxy.GetAutoClear("a"));
  EXPECT_FALSE(proxy.GetDisplay("b"));
}

// Covers the whole life of the front end's pointer to its back end: none, registered,
// unregistered. Between Register and Unregister the calls must arrive in proxy, whose channels are
// inspected directly.
TEST_F(DebugRenderTest, TheFrontEndForwardsToItsBackEndAndDoesNothingWithoutOne) {
  // Without a back end every call does nothing (and nothing fails).
  DebugRender::Draw(line2D(1), "x");
  DebugRender::SetDisplay("y", true);
  DebugRender::SetAutoClear("y", true);
  DebugRender::Clear("x");
  DebugRender::Display();
  EXPECT_TRUE(recorder.calls.empty());

  DebugRender::Register(&proxy);
  DebugRender::Draw(line2D(1), "x");
  DebugRender::Draw(text2D("t"), "x");
  DebugRender::SetAutoClear("y", false);
  DebugRender::SetDisplay("z", false);
  EXPECT_EQ(proxy.find("x")->line2D.size(), 1u);
  EXPECT_FALSE(proxy.GetAutoClear("y"));
  EXPECT_FALSE(proxy.GetDisplay("z"));
  // The empty name is every channel, as the game start passes it.
  DebugRender::Clear("");
  EXPECT_TRUE(proxy.find("x")->line2D.empty());
  EXPECT_TRUE(proxy.find("x")->text2D.empty());

  // Unregistering resets the shared pointer to null, so the line drawn next is dropped and channel
  // x stays as the clear left it.
  DebugRender::Unregister(&proxy);
  EXPECT_EQ(DebugRender::s_pProxy, nullptr);
  DebugRender::Draw(line2D(1), "x");
  EXPECT_TRUE(proxy.find("x")->line2D.empty());
}

// ---- shapes --------------------------------------------------------------------------------

TEST_F(DebugRenderTest, ACubeIsTwelveEdgesInTheirOrder) {
  // Each corner's x is its own index, so the x of a line's end names the corner it came from.
  DebugRender::Cube cube;
  for (int i = 0; i < 8; ++i) cube.corners[i] = vector3(float(i), 0, 0);
  cube.colour = kRed;
  proxy.Draw(cube, "c");
  const auto& lines = proxy.find("c")->line;
  // The first four edges join corners 0 to 3, the next four corners 4 to 7, and the last four join
  // corner i to corner i + 4.
  const int expected[12][2] = {{0, 1}, {0, 3}, {2, 1}, {2, 3}, {4, 5}, {4, 7},
                               {6, 5}, {6, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  ASSERT_EQ(lines.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(lines[i].p0.x, float(expected[i][0])) << i;
    EXPECT_EQ(lines[i].p1.x, float(expected[i][1])) << i;
    EXPECT_EQ(lines[i].colour, kRed);
  }
}

TEST_F(DebugRenderTest, ACylinderIsThreeLinesASegmentAndNoneWithoutSegments) {
  // Centre (1, 2, 3), radii 1 along x and 2 along z, height 5 and 4 segments. Each segment stores
  // an upright, a base edge and a top edge in that order, so 4 segments make 12 lines.
  DebugRender::Cylinder cylinder{1, 2, 3, 1, 2, 5, kRed, 4};
  proxy.Draw(cylinder, "c");
  const auto& lines = proxy.find("c")->line;
  ASSERT_EQ(lines.size(), 12u);
  // Rim points at 0, 90, 180, 270 degrees: (x + rx sin a, y, z + rz cos a).
  const vector3 rim[5] = {{1, 2, 5}, {2, 2, 3}, {1, 2, 1}, {0, 2, 3}, {1, 2, 5}};
  const vector3 lift(0, 5, 0);
  // The rim comes from float sines and cosines, which are not exact at multiples of 90 degrees, so
  // the points are compared with a tolerance.
  auto near = [](const vector3& a, const vector3& b) {
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
  };
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(near(lines[3 * i].p0, rim[i] + lift) && near(lines[3 * i].p1, rim[i])) << "vertical " << i;
    EXPECT_TRUE(near(lines[3 * i + 1].p0, rim[i]) && near(lines[3 * i + 1].p1, rim[i + 1])) << "base " << i;
    EXPECT_TRUE(near(lines[3 * i + 2].p0, rim[i] + lift) && near(lines[3 * i + 2].p1, rim[i + 1] + lift))
        << "top " << i;
  }
  // The cylinder is turned into lines when it is queued; its own list stays empty.
  EXPECT_TRUE(proxy.find("c")->cylinder.empty());

  // Without segments the channel is still made, since find is dereferenced below, but nothing is
  // stored in it.
  cylinder.segments = 0;
  proxy.Draw(cylinder, "none");
  EXPECT_TRUE(proxy.find("none")->line.empty());
}

TEST_F(DebugRenderTest, OvalsAndRectanglesBecomeScreenLines) {
  // An oval is always 16 lines, a step of pi / 8 each. It starts at the centre plus the y radius,
  // 0.5 + 0.1 = 0.6, and the last line must end there again, to within float error.
  proxy.Draw(DebugRender::OvalOutline{0.5f, 0.5f, 0.2f, 0.1f, kRed, 3}, "o");
  const auto& oval = proxy.find("o")->line2D;
  ASSERT_EQ(oval.size(), 16u);
  const float s = std::sin(std::numbers::pi_v<float> / 8), c = std::cos(std::numbers::pi_v<float> / 8);
  EXPECT_FLOAT_EQ(oval[0].x0, 0.5f);
  EXPECT_FLOAT_EQ(oval[0].y0, 0.6f);
  EXPECT_FLOAT_EQ(oval[0].x1, 0.5f + 0.2f * s);
  EXPECT_FLOAT_EQ(oval[0].y1, 0.5f + 0.1f * c);
  EXPECT_NEAR(oval[15].x1, 0.5f, 1e-6);
  EXPECT_NEAR(oval[15].y1, 0.6f, 1e-6);
  for (const auto& l : oval) EXPECT_EQ(l.width, 3.0f);

  // The width is left out here and must come out as 1 on each of the four lines.
  proxy.Draw(DebugRender::RectOutline{0.1f, 0.2f, 0.3f, 0.4f, kRed}, "r");
  const auto& rect = proxy.find("r")->line2D;
  ASSERT_EQ(rect.size(), 4u);
  const float expected[4][4] = {{0.1f, 0.2f, 0.3f, 0.2f}, {0.1f, 0.2f, 0.1f, 0.4f}, {0.3f, 0.2f, 0.3f, 0.4f},
                                {0.1f, 0.4f, 0.3f, 0.4f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rect[i].x0, expected[i][0]);
    EXPECT_EQ(rect[i].y0, expected[i][1]);
    EXPECT_EQ(rect[i].x1, expected[i][2]);
    EXPECT_EQ(rect[i].y1, expected[i][3]);
    EXPECT_EQ(rect[i].width, 1.0f);
    EXPECT_EQ(rect[i].colour, kRed);
  }
}

// ---- batches -------------------------------------------------------------------------------

TEST_F(DebugRenderTest, WorldElementsAreDrawnInBatchesBelowTheScratchArraysSize) {
  // 700 lines are 1400 vertices, drawn as 1278 + 122; 30 spheres of 48 vertices are 1440, drawn as
  // 26 spheres (1248) and 4 (192). A batch ends between elements, never inside one: one more line
  // would have made 1280 vertices, one more sphere 1296.
  for (int i = 0; i < 700; ++i) proxy.Draw(DebugRender::Line{{0, 0, 0}, {1, 1, 1}, kRed}, "");
  for (int i = 0; i < 30; ++i) proxy.Draw(DebugRender::Sphere{{0, 0, 0}, 1, kRed}, "");
  proxy.Display();
  EXPECT_EQ(draws(), (std::vector<std::vector<double>>{
                         {lineList, 1278, 0x5}, {lineList, 122, 0x5}, {triangleList, 1248, 0x5}, {triangleList, 192, 0x5}}));
}

TEST_F(DebugRenderTest, ASphereIsADiscFacingTheViewer) {
  // A view turned a quarter about y: the viewer's right is world -z and up is world y.
  matrix4 view;
  view.m[0] = 0;
  view.m[2] = 1;
  view.m[8] = -1;
  view.m[10] = 0;
  state.modelview.back() = view;
  proxy.Draw(DebugRender::Sphere{{1, 2, 3}, 2, kRed}, "");
  proxy.Display();
  ASSERT_EQ(state.primitives.size(), 1u);
  const auto& v = state.primitives[0];
  // The disc is 16 triangles, each made of the centre and two neighbouring rim points.
  ASSERT_EQ(v.size(), 48u);
  EXPECT_FLOAT_EQ(v[0].position[0], 1);
  EXPECT_FLOAT_EQ(v[1].position[1], 4);  // the first rim point: centre + r up
  // A quarter of the way round: centre + r right.
  EXPECT_NEAR(v[3 * 3 + 2].position[2], 1.0f, 1e-5);
  EXPECT_NEAR(v[3 * 3 + 2].position[0], 1.0f, 1e-5);
  EXPECT_NEAR(v[3 * 3 + 2].position[1], 2.0f, 1e-5);
  for (const FatVertex& p : v) EXPECT_FLOAT_EQ(p.position[3], 1.0f);
}

TEST_F(DebugRenderTest, ScreenLinesAreGroupedByWidthWithSmoothingOnlyWhileTheyDraw) {
  // A width that neither line uses, so that the restoring call can be told from the drawing ones.
  state.lineWidth = 2;
  proxy.Draw(line2D(3, kRed), "");
  proxy.Draw(line2D(1), "");
  proxy.Display();
  // The wider red line is queued first but drawn second: groups go by rising width, not by queue
  // order.
  EXPECT_EQ(draws(), (std::vector<std::vector<double>>{{lineList, 2, 0x5}, {lineList, 2, 0x5}}));
  EXPECT_EQ(state.primitives[0][0].colour[1], 1.0f);  // the white width-1 line first
  EXPECT_EQ(state.primitives[1][0].colour[1], 0.0f);
  std::vector<double> widths;
  for (const RndCall& call : callsTo("setLineWidth")) widths.push_back(call.args[0]);
  // Widths 1 and 3 for the two groups, then 2 to put back the width found at the start.
  EXPECT_EQ(widths, (std::vector<double>{1, 3, 2}));
  const auto caps = callsTo("setCap");
  std::vector<double> smoothing;
  for (const RndCall& call : caps)
    if (call.args[0] == double(linesmoothCap)) smoothing.push_back(call.args[1]);
  // Smoothing goes on once and off once, around both groups and not around each width.
  EXPECT_EQ(smoothing, (std::vector<double>{1, 0}));
  EXPECT_FALSE(state.caps[linesmoothCap]);
  EXPECT_EQ(state.lineWidth, 2.0f);
}

TEST_F(DebugRenderTest, TexturedQuadsGroupByTextureInTheOrderTheyFirstAppear) {
  Texture* a = TextureRegistry::instance()->createBlank("quadA", texture2DTarget, true, "def");
  Texture* b = TextureRegistry::instance()->createBlank("quadB", texture2DTarget, true, "def");
  // B is made second but queued first in one test of the order: the grouping ignores addresses.
  for (Texture* t : {b, a, b, a}) proxy.Draw(DebugRender::Texture2D{0.1f, 0.2f, 0.3f, 0.4f, t, kRed}, "");
  clear();
  proxy.Display();
  // Four quads of two triangles each, alternating between two textures, become two draws of 12
  // vertices, with one bind for each texture.
  EXPECT_EQ(draws(), (std::vector<std::vector<double>>{{triangleList, 12, 0xD}, {triangleList, 12, 0xD}}));
  std::vector<double> bound;
  for (const RndCall& call : callsTo("bindTexture")) bound.push_back(call.args[0]);
  EXPECT_EQ(bound, (std::vector<double>{double(b->getName()), double(a->getName())}));
  // Corner order of the two triangles; the texture coordinates run in step with the positions,
  // from (0, 0) at the quad's first corner to (1, 1) at its opposite one.
  const float uv[6][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 0}};
  const float xy[6][2] = {{0.1f, 0.2f}, {0.3f, 0.2f}, {0.3f, 0.4f}, {0.3f, 0.4f}, {0.1f, 0.4f}, {0.1f, 0.2f}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(state.primitives[0][i].uv[0][0], uv[i][0]) << i;
    EXPECT_EQ(state.primitives[0][i].uv[0][1], uv[i][1]) << i;
    EXPECT_EQ(state.primitives[0][i].position[0], xy[i][0]) << i;
    EXPECT_EQ(state.primitives[0][i].position[1], xy[i][1]) << i;
  }
  EXPECT_EQ(callsTo("setTextureUnitMode").front().args[0], double(modulateMode));
  TextureRegistry::instance()->releaseTexture(a);
  TextureRegistry::instance()->releaseTexture(b);
}

// Queuing takes a reference of its own, making 2 with the creator's. The creator's release
// therefore returns false, the texture can still be bound by both displays, and only the clear
// lets it leave the registry.
TEST_F(DebugRenderTest, AQueuedQuadHoldsItsTextureUntilItIsCleared) {
  Texture* t = TextureRegistry::instance()->createBlank("held", texture2DTarget, true, "def");
  proxy.SetAutoClear("keep", false);
  proxy.Draw(DebugRender::Texture2D{0, 0, 1, 1, t, kRed}, "keep");
  clear();
  EXPECT_EQ(TextureRegistry::instance()->referenceCount(t), 2);
  // Its owner lets go; the channel still draws it.
  EXPECT_FALSE(TextureRegistry::instance()->releaseTexture(t));
  proxy.Display();
  proxy.Display();
  EXPECT_EQ(callsTo("bindTexture").size(), 2u);
  EXPECT_NE(TextureRegistry::instance()->keyOf(t), nullptr);
  proxy.Clear("keep");
  EXPECT_EQ(TextureRegistry::instance()->keyOf(t), nullptr);
}

TEST_F(DebugRenderTest, DupeVertexRecordsOwnTheirArraysAndRefuseBadIndices) {
  std::vector<FatVertex> vertices(4);
  for (int i = 0; i < 4; ++i) vertices[i].position[0] = float(i);
  // The fields are vertex count, vertices, index count and indices; the counts are stated apart
  // from the arrays, so they can disagree with them, as in the bad records below.
  DebugRender::Tris2DDupeVerts tris{4, vertices, 6, {0, 1, 2, 2, 3, 0}};
  DebugRender::Lines2DDupeVerts lines{4, vertices};
  proxy.Draw(tris, "");
  proxy.Draw(lines, "");
  // The caller's arrays change after queuing; the queued copies stay.
  tris.vertices[0].position[0] = 99;
  lines.vertices[0].position[0] = 99;

  const DebugRender::Tris2DDupeVerts bad[] = {
      {4, vertices, 3, {0, 1, 4}},   // index at the vertex count
      {4, vertices, 3, {0, -1, 2}},  // negative index
      {5, vertices, 3, {0, 1, 2}},   // more vertices than given
      {4, vertices, 4, {0, 1, 2}},   // more indices than given
  };
  for (const auto& b : bad) proxy.Draw(b, "");
  proxy.Draw(DebugRender::Lines2DDupeVerts{5, vertices}, "");
  // A bad record is refused whole, not trimmed to its valid part, so only the first record of each
  // kind is in the lists.
  EXPECT_EQ(proxy.find("")->tris2DDupeVerts.size(), 1u);
  EXPECT_EQ(proxy.find("")->lines2DDupeVerts.size(), 1u);

  proxy.Display();
  EXPECT_EQ(draws(), (std::vector<std::vector<double>>{{lineList, 4, 0x5}}));
  EXPECT_EQ(state.primitives[0][0].position[0], 0.0f);
  // Triangles with indices go through renderIndexedPrimitive, which draws() does not list. Both
  // first vertices still read 0, not the 99 written after queuing.
  EXPECT_EQ(callsTo("renderIndexedPrimitive").front().args, (std::vector<double>{triangleList, 6, 0x5}));
  EXPECT_EQ(debugState.indexed[0][0].position[0], 0.0f);
}

TEST_F(DebugRenderTest, LargeDupeVertexRecordsAreDrawnInWholePiecesBelowTheRenderersLimit) {
  // 5000 line vertices split as 2046 + 2046 + 908, and 4998 indices as 2046 + 2046 + 906. 2046
  // divides by both 2 and 3, so no piece cuts a line or a triangle in two.
  const int count = 5000;
  std::vector<FatVertex> vertices(count);
  std::vector<int32_t> indices(count - 2);  // 1666 triangles
  for (int i = 0; i < count - 2; ++i) indices[i] = i;
  proxy.Draw(DebugRender::Lines2DDupeVerts{count, vertices}, "");
  proxy.Draw(DebugRender::Tris2DDupeVerts{count, vertices, count - 2, indices}, "");
  proxy.Display();
  EXPECT_EQ(draws(), (std::vector<std::vector<double>>{{lineList, 2046, 0x5}, {lineList, 2046, 0x5}, {lineList, 908, 0x5}}));
  std::vector<double> pieces;
  for (const RndCall& call : callsTo("renderIndexedPrimitive")) pieces.push_back(call.args[1]);
  EXPECT_EQ(pieces, (std::vector<double>{2046, 2046, 906}));
}

// ---- texts ---------------------------------------------------------------------------------

TEST_F(DebugRenderTest, TextsAreGroupedByFontWithoutAFontFirstAsDefault) {
  loadFonts();
  // Each text is one letter, so one glyph stands for one text. The text without a font comes out
  // first although it was queued second; the named fonts follow in the order they first appear, b
  // before a, with both b texts together.
  proxy.Draw(text2D("b", "b"), "");
  proxy.Draw(text2D("d"), "");
  proxy.Draw(text2D("a", "a"), "");
  proxy.Draw(text2D("b", "b"), "");
  proxy.Display();
  EXPECT_EQ(glyphFonts(), (std::vector<std::string>{"default", "b", "b", "a"}));
}

TEST_F(DebugRenderTest, WideTextsSetTheirShadowAndPrintInTheirFont) {
  loadFonts();
  DebugRender::WText2D t;
  t.x = 0.5f;
  t.y = 0.5f;
  t.setText(L"x");
  t.colour = vector4(1, 1, 1, 1);
  t.font = "a";
  t.dropShadow = true;
  t.shadowDx = 0.01f;
  t.shadowDy = -0.02f;
  // A white shadow colour set beforehand makes the check on black below meaningful: black can then
  // only come from printing this text.
  fonts->setShadowColour(1, 1, 1, 1);
  proxy.Draw(t, "");
  proxy.Display();
  // The shadow and the text, both in "a".
  EXPECT_EQ(glyphFonts(), (std::vector<std::string>{"a", "a"}));
  ASSERT_EQ(state.primitives.size(), 2u);
  // The shadow is printed before the text, so the first quad lies shadowDx = 0.01 to the right of
  // the second.
  EXPECT_NEAR(state.primitives[0][0].position[0] - state.primitives[1][0].position[0], 0.01f, 2e-3);
  // The shadow in opaque black (the text's alpha), whatever shadow colour was set before.
  const auto colours = callsTo("setVertexColour");
  ASSERT_FALSE(colours.empty());
  EXPECT_EQ(colours[0].args, (std::vector<double>{0, 0, 0, 1}));
}

TEST_F(DebugRenderTest, WorldTextsPrintWhereTheyProjectAndNotFromBehindTheViewer) {
  loadFonts();
  // A projection that keeps w = -z: points ahead of the viewer have negative z.
  matrix4 projection;
  projection.m[11] = -1;
  projection.m[15] = 0;
  state.projection.back() = projection;
  DebugRender::Text3D ahead;
  // With w = -z this point has w = 5 and is printed, while its copy at z = 5 gets w = -5 and is
  // left out. That copy is queued first, so if it were printed the fonts would read default,
  // default, b.
  ahead.position = vector3(0, 0, -5);
  ahead.setText("x");
  ahead.colour = vector4(1, 1, 1, 1);
  ahead.offset = 0.1f;
  DebugRender::Text3D behind = ahead;
  behind.position = vector3(0, 0, 5);
  DebugRender::WText3D wide;
  wide.position = vector3(0, 0, -5);
  wide.setText(L"y");
  wide.font = "b";
  wide.colour = vector4(1, 1, 1, 1);
  proxy.Draw(behind, "");
  proxy.Draw(ahead, "");
  proxy.Draw(wide, "");
  proxy.Display();
  EXPECT_EQ(glyphFonts(), (std::vector<std::string>{"default", "b"}));
  ASSERT_FALSE(state.primitives.empty());
  // The point lies on the view axis and projects to the middle of the screen, 0.5 and 0.5; the
  // offset of 0.1 then raises y to 0.6.
  EXPECT_NEAR(state.primitives[0][0].position[0], 0.5f, 1e-3);
  EXPECT_NEAR(state.primitives[0][0].position[1], 0.6f, 1e-3);
}

TEST_F(DebugRenderTest, TextsAreCutToTheirBufferAndTheirFontNamesAreCopied) {
  const std::string longText(200, 'x');
  DebugRender::Text2D t = text2D(longText.c_str());
  EXPECT_EQ(std::strlen(t.text), 127u);
  // With the terminator overwritten, the queue cannot rely on finding one: the stored copy must be
  // cut and ended by Draw itself, which gives the length 127 below.
  std::memset(t.text, 'y', sizeof t.text);  // no terminator at all
  {
    std::string font = "a font name longer than any small-string buffer";
    t.font = font;
    proxy.Draw(t, "");
    // Overwrites the name before its string goes away, so a queued element that merely pointed at
    // it would show question marks instead of the name.
    font.assign(font.size(), '?');
  }
  t.font = "changed";
  const DebugRender::Text2D& kept = proxy.find("")->text2D.front();
  EXPECT_EQ(std::strlen(kept.text), 127u);
  EXPECT_EQ(kept.font, "a font name longer than any small-string buffer");
}

// ---- state ---------------------------------------------------------------------------------

TEST_F(DebugRenderTest, DisplayLeavesTheRenderersStateAsItFoundIt) {
  loadFonts();
  // The starting state is set away from what debug drawing uses, with capabilities on that it
  // turns off, so a value that is not put back shows up as a difference.
  state.caps = {{lightingCap, true}, {cullCap, true}, {gouraudCap, true}, {depthbufferCap, true},
                {texture0Cap, false}, {blendCap, false}, {linesmoothCap, false}};
  state.src = oneBlend;
  state.dst = zeroBlend;
  state.lineWidth = 2;
  state.colour = vector4(0.2f, 0.3f, 0.4f, 0.5f);
  state.unitMode = replaceMode;
  matrix4 view;
  view.m[12] = 3;
  state.modelview.back() = view;
  matrix4 projection;
  projection.m[0] = 2;
  state.projection.back() = projection;
  const TextFakeState before = state;
  const DebugFakeState depthBefore = debugState;

  Texture* t = TextureRegistry::instance()->createBlank("state", texture2DTarget, true, "def");
  // One element of many kinds, in world and screen space and over two channels, so that the
  // different drawing paths all get a chance to disturb the state.
  proxy.Draw(DebugRender::Point{{0, 0, -1}, kRed}, "");
  proxy.Draw(DebugRender::Tri{{0, 0, -1}, {1, 0, -1}, {0, 1, -1}, kRed}, "");
  proxy.Draw(DebugRender::Sphere{{0, 0, -1}, 1, kRed}, "");
  DebugRender::Text3D world;
  world.position = vector3(0, 0, -1);
  world.setText("x");
  proxy.Draw(world, "");
  proxy.Draw(DebugRender::Point2D{0.5f, 0.5f, kRed}, "");
  proxy.Draw(line2D(3), "");
  proxy.Draw(DebugRender::Tri2D{0, 0, 1, 0, 0, 1, kRed}, "");
  proxy.Draw(text2D("x", "a"), "");
  proxy.Draw(DebugRender::Texture2D{0, 0, 1, 1, t, kRed}, "other");
  proxy.Display();

  // The fake ensureCaps can add entries that are off to the capability map, so the comparison goes
  // through onCaps and not through the maps themselves.
  EXPECT_EQ(onCaps(state), onCaps(before));
  EXPECT_EQ(state.src, before.src);
  EXPECT_EQ(state.dst, before.dst);
  EXPECT_EQ(state.lineWidth, before.lineWidth);
  EXPECT_EQ(state.colour, before.colour);
  EXPECT_EQ(state.unitMode, before.unitMode);
  EXPECT_EQ(state.mode, before.mode);
  // The modelview and projection members are compared whole, not just their last matrix, so a push
  // without its pop would be noticed too.
  EXPECT_EQ(state.modelview, before.modelview);
  EXPECT_EQ(state.projection, before.projection);
  EXPECT_EQ(debugState.depthFunc, depthBefore.depthFunc);
  EXPECT_EQ(debugState.depthWrite, depthBefore.depthWrite);
  // While drawing, blending was the only capability on.
  ASSERT_FALSE(callsTo("ensureCaps").empty());
  TextureRegistry::instance()->releaseTexture(t);
}

// ---- queuing cost --------------------------------------------------------------------------

TEST_F(DebugRenderTest, QueuingIntoGrownListsAllocatesOnlyTheElementsOwnCopies) {
#if VR2_COUNT_ALLOCATIONS
  std::vector<FatVertex> vertices(6);
  const DebugRender::Lines2DDupeVerts lines{6, vertices};
  const DebugRender::Text2D text = text2D("steady", "a");
  proxy.SetAutoClear("steady", false);
  auto queue = [&] {
    for (int i = 0; i < 50; ++i) {
      proxy.Draw(line2D(1), "steady");
      proxy.Draw(DebugRender::Tri2D{0, 0, 1, 0, 0, 1, kRed}, "steady");
      proxy.Draw(text, "steady");
      proxy.Draw(DebugRender::Cube{}, "steady");
      proxy.Draw(lines, "steady");
    }
  };
  // The first, uncounted run grows the channel's lists; the clear then empties them but must keep
  // their room for the counted run.
  queue();
  proxy.Clear("steady");
  vr2test::g_allocations = 0;
  // Counting covers the second run alone; the vertices, the line record and the text were built
  // before it, so their allocations do not count.
  vr2test::g_countAllocations = true;
  queue();
  vr2test::g_countAllocations = false;
  // One vertex array for each dupe-vertex record; the rest fits the lists' kept room.
  EXPECT_EQ(vr2test::g_allocations, 50);
#else
  GTEST_SKIP() << "the sanitizer's allocator is not counted";
#endif
}

}  // namespace
