/*
 * Checks the debug shapes by putting a table of recording slots in place of the global gl. Each
 * primitive a shape draws becomes one entry in s_drawn, holding its vertices and the state in
 * force when it was drawn. The fixture starts from switches and blend factors the shapes would not
 * choose, so a shape that fails to put the state back shows up in ExpectStateKept. The tests then
 * compare counts, corner positions and colours with values worked out by hand.
 */
#include "game/view/debug/renderdebug.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/view/scenesetup.h"
#include "game/view/upcalls.h"
#include "game/world/sob/volume.h"
#include "render/rndtable.h"
#include "support/render/rndrecorder.h"
#include "tests/game/view/passes/kept_state.h"
#include "tests/game/world/universe_test.h"

namespace {

using passtest::KeptState;

// One drawn primitive: its kind, its vertices, and the colour, fill and switches in force.
struct Drawn {
  unsigned type = 0;
  std::vector<vector3> vertices;
  std::vector<vector4> colours;
  vector4 current;
  unsigned fill = 0;
  bool blend = false, depth = false, texture = false;
};
std::vector<Drawn> s_drawn;

// Copies the state at the moment of drawing, because a shape changes colour, fill and switches
// between its primitives. The vertices and their colours are left empty for the caller to fill.
Drawn now(unsigned type) {
  Drawn d;
  d.type = type;
  d.current = KeptState::now().vertexColour;
  d.fill = KeptState::now().polyFill;
  d.blend = KeptState::now().caps[blendCap];
  d.depth = KeptState::now().caps[depthbufferCap];
  d.texture = KeptState::now().caps[texture0Cap];
  return d;
}

// The table keeps the state the shapes touch and records every primitive.
class DebugShapes : public vr2test::UniverseGame {
 protected:
  void SetUp() override {
    UniverseGame::SetUp();
    KeptState::keepIn(table);
    // Whole primitives arrive here in one call. Colours are kept only when the mask has vcColour,
    // so an empty colours list means the primitive was drawn in the current colour.
    table.renderPrimitive = [](PrimitiveType type, int count, const FatVertex* v, unsigned mask) {
      Drawn d = now(type);
      for (int i = 0; i < count; ++i) {
        d.vertices.emplace_back(v[i].position[0], v[i].position[1], v[i].position[2]);
        if (mask & vcColour) d.colours.emplace_back(v[i].colour[0], v[i].colour[1], v[i].colour[2], v[i].colour[3]);
      }
      s_drawn.push_back(d);
    };
    // Primitives sent vertex by vertex open an entry at begin, and the matching end adds nothing.
    // The vertex slot below appends to the newest entry, so a vertex must come after a begin.
    table.rawPrimitive = [](bool begin, PrimitiveType type) {
      if (begin) s_drawn.push_back(now(type));
    };
    table.rawVertexv = [](const vector3& v) { s_drawn.back().vertices.push_back(v); };
    saved = gl;
    // The table is copied into gl, so the slots must be filled before this line; later changes to
    // table would not reach the shapes.
    gl = table;
    s_drawn.clear();
    // A state unlike the one the shapes set.
    KeptState& state = KeptState::now();
    state.caps[texture0Cap] = true;
    state.caps[lightingCap] = true;
    state.caps[depthbufferCap] = true;
    state.src = oneBlend;
    state.dest = zeroBlend;
    state.noteAllCaps();
    // The baseline is taken after the changes above, so it holds exactly what a shape finds when
    // it starts.
    before = state;
  }
  void TearDown() override {
    gl = saved;
    g_bShowShipDebug = false;
    setSceneFrameUpCalls({});
    UniverseGame::TearDown();
  }
  // Compares the switches, both blend factors and the polygon fill with the baseline. The vertex
  // colour is not compared, so a shape may leave its own behind.
  void ExpectStateKept() const {
    const KeptState& after = KeptState::now();
    EXPECT_EQ(after.caps, before.caps);
    EXPECT_EQ(after.src, before.src);
    EXPECT_EQ(after.dest, before.dest);
    EXPECT_EQ(after.polyFill, before.polyFill);
  }

  // Must be declared before recorder, which takes a reference to it when it is constructed.
  rndTable table;
  RndRecorder recorder{table};
  rndTable saved;
  KeptState before;
};

// A fan has one pole and one more ring point than there are slices: 14 slices give 1 + 15
// vertices. 40 slices give 1 + 32, so they are cut to 31, and 40 stacks give two fans and 29
// strips, again 31. One slice, no stacks or a negative radius draw nothing, while a zero radius
// still draws.
TEST_F(DebugShapes, SpheresClampTheirSlicesAndSkipDegenerateInput) {
  struct Case {
    float radius;
    int slices, stacks;
    size_t primitives, fanVertices;
  } const cases[] = {
      {5.0f, 40, 8, 2 + 6, 1 + 32},  {5.0f, 14, 40, 2 + 29, 1 + 15}, {5.0f, 1, 8, 0, 0},
      {5.0f, 14, 0, 0, 0},           {-1.0f, 14, 8, 0, 0},           {0.0f, 3, 2, 2, 1 + 4},
  };
  for (const Case& c : cases) {
    s_drawn.clear();
    const vector3 centre(1, 2, 3);
    glSphere(c.radius, c.slices, c.stacks, centre);
    ASSERT_EQ(s_drawn.size(), c.primitives) << c.slices << " " << c.stacks << " " << c.radius;
    if (c.primitives == 0) continue;
    EXPECT_EQ(s_drawn[0].type, unsigned(triangleFan));
    EXPECT_EQ(s_drawn[0].vertices.size(), c.fanVertices);
    for (const Drawn& d : s_drawn)
      for (const vector3& v : d.vertices) EXPECT_NEAR((v - centre).length(), c.radius, 1e-4f);
  }
  ExpectStateKept();
}

// Each pass sends six faces of four corners, 24 vertices. With an alpha of 1 passed in, the filled
// pass has alpha 0.1 and the outline 0.7.
TEST_F(DebugShapes, ANiceBoxFillsFaintlyAndOutlinesStronger) {
  renderNiceAABB({0, 0, 0}, {1, 2, 3}, {1, 0, 0, 1});
  ASSERT_EQ(s_drawn.size(), 2u);
  for (const Drawn& d : s_drawn) {
    EXPECT_EQ(d.type, unsigned(quadList));
    EXPECT_EQ(d.vertices.size(), 24u);
    EXPECT_TRUE(d.blend);
  }
  EXPECT_EQ(s_drawn[0].current, vector4(1, 0, 0, 0.1f));
  EXPECT_EQ(s_drawn[0].fill, unsigned(solidFill));
  EXPECT_EQ(s_drawn[1].current, vector4(1, 0, 0, 0.7f));
  EXPECT_EQ(s_drawn[1].fill, unsigned(lineFill));
  ExpectStateKept();
}

TEST_F(DebugShapes, LevelVolumesDrawByTheirShape) {
  universe->addAwakeSob(new Sphere("Field", {10, 0, 0}, 50.0f, false));
  universe->addAwakeSob(new AxisAlignBox("Box", 0, 4, 0, 5, 0, 6, false));
  universe->addAwakeSob(new PointNamespace::Point("Start", {7, 8, 9}, false));
  renderLevelVolumes();
  ExpectStateKept();
  // The sphere: a fan, a fan and six strips filled, then the same outlined.
  ASSERT_EQ(s_drawn.size(), 16u + 2u + 1u);
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_FALSE(s_drawn[i].depth);
    EXPECT_FALSE(s_drawn[i].texture);
    // Entries 0 to 7 are the filled sphere at alpha 0.23, and 8 to 15 its outline at 0.7.
    EXPECT_EQ(s_drawn[i].current, vector4(0, 0.1f, 0.9f, i < 8 ? 0.23f : 0.7f)) << i;
  }
  EXPECT_EQ(s_drawn[16].current, vector4(0, 0.1f, 0.9f, 0.1f));
  // The box's filled pass starts at its low corner, and vertex 6 of the outline is the opposite
  // one.
  EXPECT_EQ(s_drawn[16].vertices.front(), vector3(0, 0, 0));
  EXPECT_EQ(s_drawn[17].vertices[6], vector3(4, 5, 6));
  const Drawn& axes = s_drawn[18];
  EXPECT_EQ(axes.type, unsigned(lineList));
  ASSERT_EQ(axes.vertices.size(), 6u);
  // Vertices come in pairs, start then end, so the odd ones are the tips. Each axis is 1500 long
  // from the point: 7 + 1500 = 1507 along x.
  EXPECT_EQ(axes.vertices[1], vector3(1507, 8, 9));
  EXPECT_EQ(axes.vertices[3], vector3(7, 1508, 9));
  EXPECT_EQ(axes.vertices[5], vector3(7, 8, 1509));
  EXPECT_EQ(axes.colours[0], vector4(1, 0, 0, 1));
  EXPECT_EQ(axes.colours[2], vector4(0, 1, 0, 1));
  EXPECT_EQ(axes.colours[4], vector4(0, 0, 1, 1));
}

TEST_F(DebugShapes, LineSpheresAndLinesKeepTheirColour) {
  const vector4 colour(0.5f, 0.25f, 1.0f, 0.5f);
  renderLineSphere({1, 1, 1}, 2.0f, colour);
  renderLine({0, 0, 0}, {1, 1, 1}, colour);
  // Three circles for the line sphere and one list for the line.
  ASSERT_EQ(s_drawn.size(), 4u);
  for (int circle = 0; circle < 3; ++circle) {
    EXPECT_EQ(s_drawn[circle].type, unsigned(lineLoop));
    ASSERT_EQ(s_drawn[circle].vertices.size(), 32u);
    for (const vector3& v : s_drawn[circle].vertices) EXPECT_NEAR((v - vector3(1, 1, 1)).length(), 2.0f, 1e-5f);
  }
  // Point 8 lies a quarter turn from the first axis of each plane towards the second.
  EXPECT_NEAR(s_drawn[0].vertices[8].z, 3.0f, 1e-5f);
  // The second circle starts on the y axis, so its point 0 already lies at centre plus radius, 1 +
  // 2 = 3. With 32 points to a circle, a quarter turn is 8 points.
  EXPECT_NEAR(s_drawn[1].vertices[0].y, 3.0f, 1e-5f);
  EXPECT_NEAR(s_drawn[2].vertices[8].y, 3.0f, 1e-5f);
  EXPECT_EQ(s_drawn[3].type, unsigned(lineList));
  // The line carries its colour in both vertices, so it is found in colours and not in current.
  EXPECT_EQ(s_drawn[3].colours, std::vector<vector4>(2, colour));
}

}  // namespace
