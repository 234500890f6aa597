#include "game/view/passes/hyperspaceclip.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/ships/dockpath.h"
#include "game/squadrons/squadron.h"
#include "model/mesh/gfxoptions.h"
#include "game/view/viewer.h"
#include "tests/game/view/passes/kept_state.h"
#include "tests/game/view/passes/pass_fixture.h"

namespace {

using passtest::PassTest;
using Plane = std::array<float, 4>;

class HyperspaceClip : public PassTest {
 protected:
  void TearDown() override {
    for (auto& ship : ships) ship->setSquadron(nullptr);
    PassTest::TearDown();
  }
  // A ship of the squadron whose window stands 100 along z with its offset 1 along z.
  Ship& Jumping(float distance = 100.0f) {
    Ship& ship = NewShip("Hull");
    ship.setDistanceToCamera(distance);
    ship.setSquadron(&squadron);
    OpenWindow(ship, matrix4(matrix3(), vector3(0.0f, 0.0f, 100.0f)), vector3(0.0f, 0.0f, 1.0f));
    return ship;
  }
  Squadron squadron{Selection(), "jump"};
};

TEST_F(HyperspaceClip, AJumpOutKeepsTheOtherSideThanAnArrivalAndReverseSwapsThem) {
  Ship& ship = Jumping();
  struct Case {
    bool entering, reverse;
    Plane plane;
  };
  // The plane through the window, moved by the offset along its normal.
  const Case cases[] = {
      {true, false, {0, 0, -1, 101}},
      {true, true, {0, 0, 1, -101}},
      {false, false, {0, 0, 1, -101}},
      {false, true, {0, 0, -1, 101}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entering " << c.entering << " reverse " << c.reverse);
    squadron.setHyperspaceEntering(c.entering);
    n.planes.clear();
    recorder.calls.clear();
    EXPECT_TRUE(enableHyperspaceClipPlane(&ship, c.reverse));
    EXPECT_EQ(n.planes, (std::vector<Plane>{c.plane}));
    // The capability is switched off and on so the back end takes the plane.
    ASSERT_EQ(recorder.calls.size(), 3u);
    EXPECT_EQ(recorder.calls[1], (RndCall{"setCap", {clipPlane0Cap, 0}}));
    EXPECT_EQ(recorder.calls[2], (RndCall{"setCap", {clipPlane0Cap, 1}}));
  }
  // With "noHSClip" the ship still counts as clipped but no plane is set.
  const char* argv[] = {"test", "-noHSClip"};
  CmdLine::Setup(2, argv);
  recorder.calls.clear();
  EXPECT_TRUE(enableHyperspaceClipPlane(&ship, false));
  CmdLine::Setup(0, nullptr);
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(HyperspaceClip, ShipsWithoutASquadronOrALiveWindowGetNoPlane) {
  Ship& ship = Jumping();
  Ship& plain = NewShip("Hull");
  plain.setSquadron(&squadron);
  Ship& alone = NewShip("Hull");
  OpenWindow(alone, matrix4(), vector3(0.0f, 0.0f, 1.0f));
  n.windows[1].dead = true;  // the first ship's window has finished
  for (Ship* s : {&ship, &plain, &alone}) EXPECT_FALSE(enableHyperspaceClipPlane(s, false));
  EXPECT_FALSE(enableLaunchingClipPlane(&plain));
  EXPECT_TRUE(n.planes.empty());
}

TEST(DockClipPoints, TheMarkedPointAndItsNeighbourOutsideTheHull) {
  struct Case {
    const char* name;
    int points, marked;
    bool latch, docking;
    bool plane;
    int j;
  };
  const Case cases[] = {
      {"docking past the marked point", 4, 2, false, true, true, 1},
      {"launching past the marked point", 4, 2, false, false, true, 3},
      {"no marked point", 4, 4, false, true, false, 0},
      {"docking, marked first point", 4, 0, false, true, false, 0},
      {"launching, marked last point", 4, 3, false, false, false, 0},
      {"launching, marked first point", 4, 0, false, false, true, 1},
      {"a latch path", 4, 2, true, true, false, 0},
      {"a single point", 1, 0, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockPathStatic path;
    for (int k = 0; k < c.points; ++k)
      path.m_points.push_back(DockPathPointStatic::create(vector3(0, 0, float(k)), matrix3(), false, 5, 0, false, false));
    path.m_markedPoint = c.marked;
    path.m_latch = c.latch;
    int i = -1, j = -1;
    EXPECT_EQ(dockClipPoints(path, c.docking, i, j), c.plane);
    if (c.plane) {
      EXPECT_EQ(i, c.marked);
      EXPECT_EQ(j, c.j);
    }
  }
}

TEST_F(HyperspaceClip, ThePlainWindowIsTheBackFacesThroughThePlaneInTheSecondPhase) {
  Textures();
  ASSERT_TRUE(gfxOptionsManager::startup(&gl));
  gfxOptionsManager::instance()->setReducedHyperspace(true);
  Ship& ship = Jumping();
  drawHyperspaceClip(&camera, {&ship});
  gfxOptionsManager::shutdown();
  // One plane, set for the drawing of phase 2; no off-screen image.
  EXPECT_EQ(n.planes.size(), 1u);
  EXPECT_EQ(Count("applyContext"), 0);
  EXPECT_EQ(Count("bindAsTexture"), 0);
  EXPECT_EQ(recorder.calls.back(), (RndCall{"setStencilFunc", {alwaysFunc, 0, 0xFFFFFFFFu}}));
}

TEST_F(HyperspaceClip, TheSeventeenthTexturedWindowIsDrawnAfterTheFirstSixteenAreFlushed) {
  Textures();
  std::vector<Ship*> jumping;
  for (int k = 0; k < 17; ++k) jumping.push_back(&Jumping(100.0f + float(k)));
  // A ship only partly in view gets no window.
  Ship& outside = Jumping();
  outside.setLocalFlag(Sob::LocalOutsideView, true);
  jumping.push_back(&outside);
  Type("Hull")->m_localBox.extents = vector3(10.0f, 5.0f, 20.0f);
  drawHyperspaceClip(&camera, jumping);
  // Two off-screen passes, each drawn as windows from the texture.
  EXPECT_EQ(Count("applyContext"), 2);
  EXPECT_EQ(Count("unapplyContext"), 2);
  EXPECT_EQ(Count("bindAsTexture"), 2);
  // Each window: the ship's cross-section reversed, then not reversed.
  EXPECT_EQ(n.planes.size(), 34u);
  // Without extent there is no cross-section.
  Type("Hull")->m_localBox.extents = vector3(0.0f, 0.0f, 0.0f);
  n.planes.clear();
  recorder.calls.clear();
  drawHyperspaceClip(&camera, {jumping[0]});
  EXPECT_TRUE(n.planes.empty());
  EXPECT_EQ(Count("applyContext"), 0);
}

TEST_F(HyperspaceClip, WindowPlanesAreDrawnFarthestFirst) {
  Textures();
  Type("Hull")->m_localBox.extents = vector3(10.0f, 5.0f, 20.0f);
  // Each window stands at its own offset along z, so a plane's transform names its ship.
  const float distances[] = {300.0f, 100.0f, 500.0f, 200.0f, 400.0f};
  std::vector<Ship*> jumping;
  for (int k = 0; k < 5; ++k) {
    Ship& ship = Jumping(distances[k]);
    n.windows[n.next - 1].offset = vector3(0.0f, 0.0f, float(k + 1));
    jumping.push_back(&ship);
  }
  // The planes are the transforms multiplied on while the window image is bound.
  gl.multMatrix = [](const matrix4& m) { RndRecorder::current->calls.push_back({"multMatrix", {m.m[14]}}); };
  drawHyperspaceClip(&camera, jumping);
  std::vector<double> planes;
  bool bound = false;
  for (const RndCall& call : recorder.calls) {
    bound = bound || call == RndCall{"bindAsTexture", {ePBufferColour, 1}};
    if (bound && call.slot == "multMatrix") planes.push_back(call.args.at(0));
  }
  // By distance 500, 400, 300, 200, 100: the windows of ships 3, 5, 1, 4, 2.
  EXPECT_EQ(planes, (std::vector<double>{3, 5, 1, 4, 2}));
}

TEST_F(HyperspaceClip, TheShipPassWithShadowsAndWindowsLeavesTheRenderStateAsItFoundIt) {
  using passtest::KeptState;
  Textures();
  ASSERT_TRUE(viewStartup());
  KeptState::keepIn(gl);
  // A shadowed ship, and a shadowed ship jumping out through a textured window.
  Ship& shadowed = Shadowed(100.0f, 0.05f);
  Ship& jumping = Jumping(200.0f);
  jumping.computeSelTarg(&camera);
  jumping.setSelectionTargetRadius(0.03f);
  Type("Hull")->m_localBox.extents = vector3(10.0f, 5.0f, 20.0f);
  for (Ship* ship : {&shadowed, &jumping}) g_pViewer->getRenderListType(SobType::Ship).push_back(ship);
  KeptState& state = KeptState::now();
  state.caps = {{blendCap, true}, {lightingCap, true}, {depthbufferCap, true}, {cullCap, true}, {texture0Cap, true}};
  state.src = srcalphaBlend;
  state.dest = invsrcalphaBlend;
  state.unit = 1;
  state.polygonOffset = {0.5f, 1.0f};
  state.vertexColour = vector4(0.5f, 0.25f, 1.0f, 1.0f);
  state.noteAllCaps();
  const KeptState before = state;
  renderShips(&camera);
  // Both passes ran: two shadow records lit from the depth image, one window drawn from the
  // hyperspace image.
  EXPECT_EQ(g_numShipShadows, 2);
  int depth = 0, colour = 0;
  for (const RndCall& call : recorder.calls) {
    depth += call == RndCall{"bindAsTexture", {ePBufferDepth, 0}};
    colour += call == RndCall{"bindAsTexture", {ePBufferColour, 1}};
  }
  EXPECT_EQ(depth, 2);
  EXPECT_EQ(colour, 1);
  state.noteAllCaps();
  for (const auto& [cap, on] : before.caps) EXPECT_EQ(state.caps.at(cap), on) << "cap " << cap;
  EXPECT_EQ(state.colourWrite, before.colourWrite);
  EXPECT_EQ(state.src, before.src);
  EXPECT_EQ(state.dest, before.dest);
  EXPECT_EQ(state.unit, before.unit);
  EXPECT_EQ(state.stencil, before.stencil);
  EXPECT_EQ(state.polygonOffset, before.polygonOffset);
  EXPECT_EQ(state.viewport, before.viewport);
  EXPECT_EQ(state.vertexColour, before.vertexColour);
  viewShutdown();
}

}  // namespace
