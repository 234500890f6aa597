#include "game/view/passes/shippass.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <map>
#include <string>
#include <vector>

#include "game/view/upcalls.h"
#include "game/view/viewer.h"
#include "game/world/sob/selection.h"
#include "model/hierarchy/meshrenderproxy.h"
#include "render/rndheadless.h"
#include "render/rndtable.h"
#include "support/allocation_counters.h"
#include "tests/game/view/passes/kept_state.h"
#include "tests/game/view/test_camera.h"
#include "tests/game/view/visuals/ship_drawing_fixture.h"

namespace {

using viewtest::ShipDrawingTest;

class ShipPassTest : public ShipDrawingTest {
 protected:
  void SetUp() override {
    ShipDrawingTest::SetUp();
    DefineShip("Hull", "");
  }
  // Ships at the given camera distances, in that order.
  Selection Ships(const std::vector<float>& distances) {
    Selection list;
    for (float d : distances) {
      Ship& ship = NewShip("Hull");
      ship.setDistanceToCamera(d);
      list.push_back(&ship);
    }
    return list;
  }
  static std::vector<float> Distances(const std::vector<Ship*>& ships) {
    std::vector<float> out;
    for (const Ship* ship : ships) out.push_back(ship->getDistanceToCamera());
    return out;
  }
};

TEST_F(ShipPassTest, ShipsWithoutAMatteMeshAreDrawnFarthestFirstAndShipsOutsideTheViewNotAtAll) {
  Selection list = Ships({300.0f, 900.0f, 100.0f, 600.0f, 50.0f});
  // The viewer marked the one at 600 outside the view.
  list[3]->setLocalFlag(Sob::LocalOutsideView, true);
  std::vector<Ship*> opaque{nullptr}, transparent{nullptr};
  GetSortedShipList(list, opaque, transparent);
  // No ship here has a mesh with the matte alpha shader, so none is batched as opaque.
  EXPECT_TRUE(opaque.empty());
  EXPECT_EQ(Distances(transparent), (std::vector<float>{900.0f, 300.0f, 100.0f, 50.0f}));
}

TEST_F(ShipPassTest, SortingAgainAllocatesNothingOnceTheListsHaveGrown) {
  Selection list = Ships({300.0f, 900.0f, 100.0f, 600.0f});
  std::vector<Ship*> opaque, transparent;
  GetSortedShipList(list, opaque, transparent);
  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  for (int frame = 0; frame < 3; ++frame) GetSortedShipList(list, opaque, transparent);
  vr2test::g_countAllocations = false;
  EXPECT_EQ(vr2test::g_allocations, 0);
  EXPECT_EQ(transparent.size(), 4u);
}

TEST_F(ShipPassTest, WithoutAViewerOrCameraThePassDoesNothing) {
  g_numShipsProcessedBatch = g_numShipsProcessedDirect = 5;
  renderShips(nullptr);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(g_numShipsProcessedBatch, 5);  // not even the statistics are reset
}

// The pass over the viewer's ship list, each ship's drawing noted as "<distance> <style>/<pass>".
class ShipPassFrame : public ShipPassTest {
 protected:
  void SetUp() override {
    ShipPassTest::SetUp();
    ASSERT_TRUE(viewStartup());
    drawn().clear();
    nearest().clear();
    ShipsUpCalls ships = shipsUpCalls();
    // The recorder passes each call on to the view's own drawing.
    static decltype(ships.renderSection) draw("ShipPassFrame.draw");
    draw = ships.renderSection;
    ships.renderSection = [](Ship& ship, const Camera* camera, Ship::RenderStyle style, MeshRenderProxy& proxy,
                                 bool hyperspace, int pass) {
      drawn().push_back(std::to_string(static_cast<int>(ship.getDistanceToCamera())) + " " +
                        std::to_string(static_cast<int>(style)) + "/" + std::to_string(pass));
      draw(ship, camera, style, proxy, hyperspace, pass);
    };
    setShipsUpCalls(ships);
    SceneFrameUpCalls scene;
    scene.batchProxy = [] { return static_cast<MeshRenderProxy*>(&s_proxy); };
    scene.directProxy = [] { return static_cast<MeshRenderProxy*>(&s_proxy); };
    scene.executeLights = [](uint32_t, unsigned, unsigned, const vector3&) { return 3u; };
    setSceneFrameUpCalls(scene);
    ViewUpCalls view = viewUpCalls();
    // The ship at 200 is partly transparent.
    view.renderAlphas = [](const Sob* sob, float* first, float* second) {
      *first = 1.0f;
      *second = sob->getDistanceToCamera() == 200.0f ? 0.5f : 1.0f;
    };
    view.setNearestEntity = [](float distance, bool fighting) {
      const std::string at = distance == FLT_MAX ? "none" : std::to_string(static_cast<int>(distance));
      nearest().push_back(at + (fighting ? " fighting" : " quiet"));
    };
    setViewUpCalls(view);
  }
  void TearDown() override {
    setSceneFrameUpCalls({});
    viewShutdown();
    ShipPassTest::TearDown();
  }
  void List(const std::vector<float>& distances) {
    Selection list = Ships(distances);
    for (Sob* sob : list) g_pViewer->getRenderListType(SobType::Ship).push_back(sob);
  }
  static std::vector<std::string>& drawn() {
    static std::vector<std::string> s_drawn;
    return s_drawn;
  }
  static std::vector<std::string>& nearest() {
    static std::vector<std::string> s_nearest;
    return s_nearest;
  }
  class NoProxy : public MeshRenderProxy {
   public:
    void Render(SubMesh*, const matrix4&, const MeshInstance*, unsigned int, float, const vector4&, bool) override {}
  };
  static inline NoProxy s_proxy;
  vr2test::TestCamera camera;
};

TEST_F(ShipPassFrame, TransparentShipsAreDrawnOneByOneFarthestFirstAfterTheirDotStep) {
  List({100.0f, 300.0f, 200.0f, 600.0f});
  g_pViewer->getRenderListType(SobType::Ship)[3]->setLocalFlag(Sob::LocalOutsideView, true);
  renderShips(&camera);
  // The dot step of the group in its order, then each ship directly; the partly transparent
  // one in two passes. The ship outside the view is not touched.
  EXPECT_EQ(drawn(), (std::vector<std::string>{"300 0/3", "200 0/3", "100 0/3", "300 1/3", "200 1/1", "200 1/2",
                                               "100 1/3"}));
  EXPECT_EQ(g_numShipsProcessedDirect, 3);
  EXPECT_EQ(g_numShipsProcessedBatch, 0);
  EXPECT_EQ(nearest(), (std::vector<std::string>{"100 quiet"}));
}

TEST_F(ShipPassFrame, PlainOpaqueShipsShareTheBatchAndTheOthersAreDrawnDirectlyAfterThem) {
  const std::map<std::string, std::string> states = {{"skin", "simple p() {\n lineWidth 1.0\n}\ncompound skin() {\n addPass p\n}\n"}};
  DefineShip("Matte", "");
  DefineShip("Plain", "");
  GiveMesh("Matte", states, {{"skin"}}, true);
  GiveMesh("Plain", states, {{"skin"}}, false);
  s.shadows = 0;  // no shadows, as in the program until they are drawn
  ViewUpCalls view = viewUpCalls();
  view.meshAlpha = [](SobWithMesh* mesh) { return mesh->getDistanceToCamera() == 300.0f ? 0.999f : 1.0f; };
  setViewUpCalls(view);
  SceneFrameUpCalls scene = sceneFrameUpCalls();
  // The ship at x = 1 is lit by a point light besides the three standard lights.
  scene.executeLights = [](uint32_t, unsigned, unsigned, const vector3& at) { return at.x == 1.0f ? 4u : 3u; };
  setSceneFrameUpCalls(scene);
  struct Listed {
    const char* type;
    float distance, x;
    bool outside;
  };
  // A matte ship under the standard lights; the nearest ship, of a mesh without the matte alpha
  // shader; a matte ship under a point light; a matte ship of mesh alpha 0.999; and a matte
  // ship outside the view.
  const Listed listed[] = {{"Matte", 100.0f, 0.0f, false}, {"Plain", 50.0f, 0.0f, false}, {"Matte", 400.0f, 1.0f, false},
                           {"Matte", 300.0f, 0.0f, false}, {"Matte", 500.0f, 0.0f, true}};
  for (const Listed& l : listed) {
    Ship& ship = NewShip(l.type);
    ASSERT_NE(ship.getMeshInstance(), nullptr);
    ship.setDistanceToCamera(l.distance);
    ship.getInterpolData().resetTransform(vector3(l.x, 0.0f, 0.0f), ship.getInterpolData().getInterpolCoordSys());
    ship.setLocalFlag(Sob::LocalOutsideView, l.outside);
    g_pViewer->getRenderListType(SobType::Ship).push_back(&ship);
  }
  renderShips(&camera);
  // The opaque group in list order: the plain one into the batch at once, the lit one after the
  // group's dot step and batch; then the transparent group, farthest first, each directly.
  EXPECT_EQ(drawn(), (std::vector<std::string>{"100 1/3", "100 0/3", "400 0/3", "400 1/3", "300 0/3", "50 0/3", "300 1/3",
                                               "50 1/3"}));
  EXPECT_EQ(g_numShipsProcessedBatch, 1);
  EXPECT_EQ(g_numShipsProcessedDirect, 3);
  // The nearest ship over both groups is in the second.
  EXPECT_EQ(nearest(), (std::vector<std::string>{"50 quiet"}));
}

TEST_F(ShipPassFrame, AFrameAllocatesNothingOnceThePassListsHaveGrown) {
  // The view's own drawing over a table that draws nothing, without the notes this fixture and
  // the recording table keep.
  setupHeadlessTable(gl);
  ShipsUpCalls ships = shipsUpCalls();
  shipDrawingFillUpCalls(ships);
  setShipsUpCalls(ships);
  ViewUpCalls view = viewUpCalls();
  view.setNearestEntity = [](float, bool) {};
  setViewUpCalls(view);
  // Opaque, transparent and partly transparent ships, and one outside the view.
  List({100.0f, 200.0f, 300.0f, 600.0f});
  g_pViewer->getRenderListType(SobType::Ship)[3]->setLocalFlag(Sob::LocalOutsideView, true);
  renderShips(&camera);
  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  for (int frame = 0; frame < 3; ++frame) renderShips(&camera);
  vr2test::g_countAllocations = false;
  EXPECT_EQ(vr2test::g_allocations, 0);
  EXPECT_EQ(g_numShipsProcessedDirect, 3);
}

TEST_F(ShipPassFrame, NoShipsDrawnReportTheLargestDistance) {
  renderShips(&camera);
  List({400.0f});
  g_pViewer->getRenderListType(SobType::Ship)[0]->setLocalFlag(Sob::LocalOutsideView, true);
  renderShips(&camera);
  EXPECT_TRUE(drawn().empty());
  EXPECT_EQ(nearest(), (std::vector<std::string>{"none quiet", "none quiet"}));
}

using passtest::KeptState;

class ShipPassState : public ShipPassFrame {
 protected:
  void SetUp() override {
    ShipPassFrame::SetUp();
    KeptState::keepIn(gl);
  }
  static KeptState& kept() { return KeptState::now(); }
};

TEST_F(ShipPassState, TheRenderStateAfterThePassIsTheStateBefore) {
  // Plain ships, a partly transparent one (at 200) and one far enough to be a dot.
  List({100.0f, 200.0f, 300.0f});
  DefineShip("Far", "s.meshRenderLimit = 1000\ns.dotRenderLimit = 5000");
  Ship& far = NewShip("Far");
  far.setDistanceToCamera(3000.0f);
  far.setSelectionTargetRadius(0.01f);
  g_pViewer->getRenderListType(SobType::Ship).push_back(&far);
  // The scene hands in blending on, lighting off, the second texture unit and a wide point.
  KeptState& state = kept();
  state.caps = {{blendCap, true}, {lightingCap, false}, {depthbufferCap, true}, {cullCap, true}, {texture0Cap, true}};
  state.src = srcalphaBlend;
  state.dest = invsrcalphaBlend;
  state.unit = 1;
  state.pointSize = 3.0f;
  // Looked-up caps show up as off: note them first so the two pictures compare like for like.
  for (unsigned cap = 0; cap < 64; ++cap) state.caps.try_emplace(cap, false);
  const KeptState before = state;
  renderShips(&camera);
  ASSERT_FALSE(drawn().empty());
  // The dot was drawn, so the dot step's own state changes are among those undone.
  int points = 0;
  for (const RndCall& call : recorder.calls) points += call.slot == "renderPrimitive";
  ASSERT_EQ(points, 1);
  for (unsigned cap = 0; cap < 64; ++cap) state.caps.try_emplace(cap, false);
  for (const auto& [cap, on] : before.caps) EXPECT_EQ(kept().caps.at(cap), on) << "cap " << cap;
  EXPECT_EQ(kept().colourWrite, before.colourWrite);
  EXPECT_EQ(kept().src, before.src);
  EXPECT_EQ(kept().dest, before.dest);
  EXPECT_EQ(kept().unit, before.unit);
  EXPECT_EQ(kept().pointSize, before.pointSize);
  EXPECT_EQ(kept().stencil, before.stencil);
}

}  // namespace
