#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/task.h"
#include "game/world/billboardrender.h"
#include "game/world/interpolator.h"
#include "model/loader_fixture.h"
#include "model/mesh/meshloader.h"
#include "tests/model/hierarchy/hierarchy_fixture.h"

namespace {

constexpr float kPi = 3.14159265f;

void ExpectNear(const vector3& a, const vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-3f);
  EXPECT_NEAR(a.y, b.y, 1e-3f);
  EXPECT_NEAR(a.z, b.z, 1e-3f);
}

// A view whose eye axes in world space are right = -z, up = y, back = x (looking along -x).
matrix4 SideView() {
  matrix4 view = matrix4::ident;
  // Column c of the view holds eye axis c in world coordinates.
  const vector3 axes[3] = {vector3(0, 0, -1), vector3(0, 1, 0), vector3(1, 0, 0)};
  for (int c = 0; c < 3; ++c) {
    view(0, c) = axes[c].x;
    view(1, c) = axes[c].y;
    view(2, c) = axes[c].z;
  }
  return view;
}

TEST(BillboardRender, TheTransformFacesTheCameraSpinsInTheScreenPlaneDriftsAndScales) {
  const vector3 at(100.0f, 200.0f, 300.0f);
  struct Case {
    const char* what;
    float rotation, phase, driftPeriod, driftRadius, clock, size, bonus;
    vector3 row0, row2, translation;
  };
  const Case cases[] = {
      {"facing, no spin, no drift", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, vector3(0, 0, -1), vector3(1, 0, 0), at},
      {"a drift period of 0 gives no drift whatever the radius", 0.0f, 1.0f, 0.0f, 500.0f, 7.0f, 1.0f, 0.0f,
       vector3(0, 0, -1), vector3(1, 0, 0), at},
      // MakeRotateZ's first row is (c, -s, 0): a quarter turn lays the model's x along the
      // camera's down, in the screen plane, the face still towards the camera.
      {"a quarter turn of spin stays in the screen plane", kPi / 2, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
       vector3(0, -1, 0), vector3(1, 0, 0), at},
      {"the drift follows the render clock", 0.0f, 0.0f, 2.0f, 50.0f, kPi, 1.0f, 0.0f, vector3(0, 0, -1),
       vector3(1, 0, 0), at + vector3(0.0f, 50.0f, 0.0f)},
      {"a size bonus of 0.5 draws 1.5 times the size", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 0.5f,
       vector3(0, 0, -15), vector3(15, 0, 0), at},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const matrix4 m = BillboardTransform(SideView(), c.rotation, c.phase, c.driftPeriod, c.driftRadius, c.clock, at,
                                         c.size, c.bonus);
    ExpectNear(m.GetRow(0), c.row0);
    ExpectNear(m.GetRow(2), c.row2);
    ExpectNear(m.GetRow(3), c.translation);
  }
}

// A billboard drawn as the game draws it: inside a once-per-frame task of 0.1 s frames, with a
// one-box model on its root joint, the drawn transforms recorded.
class BillboardDraw : public ModelTest {
 protected:
  struct Frame : Task {
    std::function<void()> draw;
    int32_t taskFunction(float) override {
      draw();
      return 0;
    }
  };

  void SetUp() override {
    ModelTest::SetUp();
    AddBlock("ship");
    AddBlock("shipAdditiveLight");
    AddBlock("shipLight");
    VodModel model;
    VodMaterial hull;
    hull.name = "hull";
    hull.shader = "ship";
    model.materials = {hull};
    model.subMeshes.push_back({"Hull", "", {BoxMesh(1.0f)}});
    mesh = LoadBytes(vodBytes(model));
    ASSERT_TRUE(mesh) << MeshLoader::lastError();
    tree = ImportTree({Joint("Root", "")});
    tree.hierarchy->setParentMesh(mesh.get());
    ASSERT_TRUE(taskStartup());
    taskSetFixedTimeElapsed(0.1f);
    ASSERT_TRUE(frame.startTask("billboard", 0.0f, TaskType_OncePerFrame));
    saved = {Interpolator::m_bPaused, Interpolator::m_timeDistortion, Interpolator::m_realTimeDistortion,
             Interpolator::m_oldTime, Interpolator::m_renderTime};
    // A fixed render clock.
    Interpolator::m_oldTime = 3.0f;
    Interpolator::m_renderTime = 0.05f;
  }
  void TearDown() override {
    frame.stopTask();
    taskSetFixedTimeElapsed(0.0f);
    taskShutdown();
    Interpolator::m_bPaused = saved.paused;
    Interpolator::m_timeDistortion = saved.speed;
    Interpolator::m_realTimeDistortion = saved.slowDown;
    Interpolator::m_oldTime = saved.oldTime;
    Interpolator::m_renderTime = saved.renderTime;
    ModelTest::TearDown();
  }

  /// One frame's drawing of billboard at position; the transform it drew with.
  matrix4 Draw(BillboardRender& billboard, const vector3& position, float size, float bonus) {
    proxy.calls.clear();
    frame.draw = [&] {
      billboard.Render(nullptr, proxy, vector4(1, 1, 1, 1), vector4(0, 0, 0, 0), tree.hierarchy.get(), position, size,
                       bonus, nullptr);
    };
    taskDispatch();
    EXPECT_EQ(proxy.calls.size(), 1u);
    return proxy.calls.empty() ? matrix4::ident : proxy.calls[0].transform;
  }

  struct {
    bool paused;
    float speed, slowDown, oldTime, renderTime;
  } saved{};
  ModelPtr mesh;
  ImportedTree tree;
  RecordingProxy proxy;
  Frame frame;
};

TEST_F(BillboardDraw, SpinFollowsGameSpeedAndSlowDownAndStopsWhilePausedAndDriftFollowsTheRenderClock) {
  const vector3 at(10.0f, 20.0f, 30.0f);
  struct Case {
    const char* what;
    bool paused;
    float speed, slowDown, driftPeriod, driftRadius, bonus;
    float turn;  ///< the spin's advance over one frame at 1 radian per second
  };
  const Case cases[] = {
      {"full speed", false, 1.0f, 1.0f, 2.0f, 50.0f, 0.0f, 0.1f},
      {"paused: neither spin nor drift moves", true, 1.0f, 1.0f, 2.0f, 50.0f, 0.0f, 0.0f},
      {"speed multiple 0.5 spins at half rate", false, 0.5f, 1.0f, 2.0f, 50.0f, 0.0f, 0.05f},
      {"script slow-down 0 stops the spin", false, 1.0f, 0.0f, 2.0f, 50.0f, 0.0f, 0.0f},
      {"a drift period of 0 gives no drift whatever the radius", false, 1.0f, 1.0f, 0.0f, 500.0f, 0.0f, 0.1f},
      {"a size bonus of 0.5 draws 1.5 times the size", false, 1.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Interpolator::m_bPaused = c.paused;
    Interpolator::m_timeDistortion = c.speed;
    Interpolator::m_realTimeDistortion = c.slowDown;
    BillboardRender billboard(c.driftPeriod, c.driftRadius);
    billboard.m_spin = 1.0f;
    billboard.m_rotation = 0.25f;
    billboard.m_phase = 0.5f;
    const matrix4 first = Draw(billboard, at, 10.0f, c.bonus);
    const matrix4 second = Draw(billboard, at, 10.0f, c.bonus);
    EXPECT_NEAR(billboard.m_rotation, 0.25f + 2.0f * c.turn, 1e-5f);
    // On a fixed render clock the drift stays where it is from frame to frame.
    ExpectNear(second.GetRow(3), first.GetRow(3));
    const float clock = Interpolator::m_oldTime + Interpolator::m_renderTime;
    const vector3 drift = c.driftPeriod > 0.0f ? vector3(std::cos(0.5f + clock / c.driftPeriod) * c.driftRadius,
                                                         std::sin(0.5f + clock / c.driftPeriod) * c.driftRadius, 0.0f)
                                               : vector3::zero;
    ExpectNear(second.GetRow(3), at + drift);
    EXPECT_NEAR(second.GetRow(0).length(), 10.0f * (1.0f + c.bonus), 1e-3f);
  }
}

}  // namespace
