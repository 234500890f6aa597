/*
 * Checks what a camera looks at: focal points built from positions or selections of ships, the
 * bounded history that holds them, and the tuning file that sets camera limits. A focal point's
 * update works out the target and the smallest useful distance from its selection, and returns how
 * many objects it used. That result depends on the global viewport and the command line, so both
 * are put into a known state around each fixture test.
 */
#include "game/view/camera/focalpoint.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/cmdline.h"
#include "game/view/camera/cameratuning.h"
#include "game/view/gamerender.h"
#include "support/temp_dir.h"
#include "tests/game/world/universe_test.h"

namespace {

using vr2test::WorldSob;

// Points the global viewport at a member, so that tests can change aspect and field of view
// freely, and restores the former pointer before the universe goes down. The command line is
// emptied at both ends because one test turns on a switch that would change every minimum distance
// after it.
class FocalPointTest : public vr2test::UniverseGame {
 protected:
  void SetUp() override {
    UniverseGame::SetUp();
    m_savedViewport = g_pViewportState;
    g_pViewportState = &m_viewport;
    CmdLine::Setup(0, nullptr);
  }
  void TearDown() override {
    g_pViewportState = m_savedViewport;
    CmdLine::Setup(0, nullptr);
    UniverseGame::TearDown();
  }
  WorldSob* Ship(const vector3& at, float radius = 10.0f) {
    WorldSob* sob = Awake(SobType::Ship, at);
    sob->SetBoundingSphere(Collision::Sphere(at, radius));
    // Sets the interpolated transform to the same place as the object itself, so the ship has a
    // settled position without any simulation step having run.
    sob->getInterpolData().resetTransform(at, matrix3::ident);
    sob->getInterpolData().update(false, 0.0f);
    return sob;
  }
  Selection Of(std::initializer_list<Sob*> sobs) {
    Selection s;
    for (Sob* sob : sobs) s.push_back(sob);
    return s;
  }

  viewportState m_viewport;
  viewportState* m_savedViewport = nullptr;
};

TEST_F(FocalPointTest, ATwentyFirstEntryDropsTheOldest) {
  CameraList list(20);
  // Appends x = 0 to 20, which is 21 points for 20 places. The point at x = 0 is dropped, the
  // front becomes x = 1 and the newest, x = 20, is current.
  for (int i = 0; i < 21; ++i) list.append(vector3(static_cast<float>(i), 0, 0));
  EXPECT_EQ(list.size(), 20u);
  EXPECT_EQ(list.points().front()->anchor(), vector3(1, 0, 0));
  EXPECT_EQ(list.getCurrent()->anchor(), vector3(20, 0, 0));
}

TEST_F(FocalPointTest, TheSameSelectionTwiceKeepsOneEntry) {
  CameraList list(20);
  WorldSob* a = Ship({0, 0, 0});
  WorldSob* b = Ship({100, 0, 0});
  FocalPoint* first = list.append(Of({a, b}));
  // Order does not matter when selections are compared: {b, a} matches {a, b}, and the existing
  // entry is returned instead of a new one.
  FocalPoint* second = list.append(Of({b, a}));
  EXPECT_EQ(first, second);
  EXPECT_EQ(list.size(), 1u);
}

TEST_F(FocalPointTest, SteppingBackOverAPointDeletesItAndFromTheFirstChangesNothing) {
  CameraList list(20);
  WorldSob* a = Ship({0, 0, 0});
  FocalPoint* ships = list.append(Of({a}));
  list.append(vector3(5, 5, 5));
  list.append(vector3(6, 6, 6));
  // The history is ships, (5,5,5), (6,6,6) with the last current. Stepping back passes over the
  // plain position (5,5,5), deletes it and stops at the ships, leaving ships and (6,6,6).
  list.previous(false);
  EXPECT_EQ(list.getCurrent(), ships);
  EXPECT_EQ(list.size(), 2u);  // the point passed is gone, the one after stays
  list.previous(false);
  EXPECT_EQ(list.getCurrent(), ships);
  // Appending after stepping back drops every entry after the current one.
  list.append(vector3(7, 7, 7));
  EXPECT_EQ(list.size(), 2u);
}

TEST_F(FocalPointTest, ADestroyedMemberLeavesTheFocus) {
  CameraList list(20);
  WorldSob* a = Ship({0, 0, 0});
  WorldSob* b = Ship({10, 0, 0});
  FocalPoint* point = list.append(Of({a, b}));
  // The selection must drop the object by itself when it is destroyed; otherwise the focal point
  // would keep a dangling pointer.
  delete b;
  EXPECT_EQ(point->getSelection().size(), 1u);
}

TEST_F(FocalPointTest, ASelectionAllInHyperspaceGivesZeroAndKeepsTheTarget) {
  WorldSob* a = Ship({100, 0, 0});
  a->setInHyperspace(true);
  FocalPoint point(Of({a}));
  point.param().target = vector3(1, 2, 3);
  // A negative start value cannot be mistaken for a computed distance, so it shows that update
  // left the output untouched.
  float minimum = -5.0f;
  EXPECT_EQ(point.update(&minimum), 0u);
  EXPECT_EQ(point.param().target, vector3(1, 2, 3));
  EXPECT_FLOAT_EQ(minimum, -5.0f);
}

TEST_F(FocalPointTest, TheMinimumDistanceFitsTheViewAtEitherAspect) {
  WorldSob* a = Ship({0, 0, 0}, 100.0f);
  const struct {
    float aspect, expected;
  } cases[] = {{1.333f, 174.3f}, {0.75f, 226.1f}};
  for (const auto& c : cases) {
    m_viewport.aspect = c.aspect;
    FocalPoint point(Of({a}));
    float minimum = 0.0f;
    EXPECT_EQ(point.update(&minimum), 1u);
    EXPECT_NEAR(minimum, c.expected, 0.1f) << c.aspect;
  }
  m_viewport.verticalFOV = 0.0f;
  FocalPoint point(Of({a}));
  float minimum = -1.0f;
  EXPECT_EQ(point.update(&minimum), 1u);
  EXPECT_FLOAT_EQ(minimum, -1.0f);  // no finite distance fits a view without an angle
}

TEST_F(FocalPointTest, SuperZoomMakesEveryMinimumTenthOfAUnit) {
  // The first argument stands for the program name, as in main. The switch overrides both the
  // distance computed from the ship's radius and the 40 read from the tuning file.
  std::vector<const char*> args = {"vr2", "-superZoom"};
  CmdLine::Setup(static_cast<int>(args.size()), args.data());
  WorldSob* a = Ship({0, 0, 0}, 100.0f);
  FocalPoint point(Of({a}));
  float minimum = 0.0f;
  point.update(&minimum);
  EXPECT_FLOAT_EQ(minimum, 0.1f);
  vr2test::TempDir dir;
  const std::string path = dir.write("camera.lua", "cameraDistanceMin = 40\n").string();
  CameraTuning::startup();
  EXPECT_TRUE(CameraTuning::i()->loadTuning(path.c_str()));
  EXPECT_FLOAT_EQ(CameraTuning::i()->distanceMin, 0.1f);
  CameraTuning::shutdown();
}

TEST_F(FocalPointTest, SeveralObjectsAreCentredInTheirBoxAndWaitingDropsTheMovers) {
  WorldSob* a = Ship({0, 0, 0});
  WorldSob* b = Ship({100, 0, 0});
  FocalPoint point(Of({a, b}));
  point.update(nullptr);
  // The ships have equal radii, so their common box runs from x = -10 to 110 and its centre is 50.
  EXPECT_EQ(point.param().target, vector3(50, 0, 0));
  point.unlock();
  b->setVelocity(vector3(10, 0, 0));
  // Once unlocked, the point leaves out the moving ship: only the one at the origin is counted,
  // and the target moves there from 50.
  EXPECT_EQ(point.update(nullptr), 1u);
  EXPECT_EQ(point.param().target, vector3(0, 0, 0));
  EXPECT_TRUE(point.isWaiting());
}

// Needs no universe, so it starts and shuts down the tuning itself. Keys are checked by kind:
// number, named constant, table and flag.
TEST(CameraTuningFile, KeysAbsentFromTheFileKeepTheirValues) {
  vr2test::TempDir dir;
  const std::string path =
      dir.write("camera.lua", "cameraDefaultMaxDistance = 12000\npanModel = PAN_VerticalGoesUp\n"
                              "panModifierAction = PMA_UpCamera\ncameraFloatAmplitude = { 7, 8 }\n"
                              "retainDistanceFocusCloser = 1\n")
          .string();
  CameraTuning::startup();
  CameraTuning& t = *CameraTuning::i();
  EXPECT_TRUE(t.loadTuning(path.c_str()));
  EXPECT_FLOAT_EQ(t.defaultMaxDistance, 12000.0f);
  EXPECT_EQ(t.panModel, CameraTuning::PAN_VerticalGoesUp);
  EXPECT_EQ(t.panModifierAction, CameraTuning::PMA_UpCamera);
  EXPECT_FLOAT_EQ(t.floatAmplitude[1], 8.0f);
  EXPECT_TRUE(t.retainDistanceFocusCloser);
  EXPECT_FLOAT_EQ(t.maxPanSpeed, 3.4028235e38f);  // no "cameraTwkMaxPanSpeed": unlimited
  EXPECT_GT(t.panAccelTime, 0.0f);                // values without a neutral one keep defaults
  // A file that cannot be opened makes the load fail without resetting anything, so the 12000 from
  // the earlier load is still there.
  EXPECT_FALSE(t.loadTuning((dir.path() / "missing.lua").string().c_str()));
  EXPECT_FLOAT_EQ(t.defaultMaxDistance, 12000.0f);
  t.SetState(4, 0);
  EXPECT_TRUE(mscrIsPanModifier());
  t.ResetPanStates();
  EXPECT_FALSE(mscrIsPanModifier());
  CameraTuning::shutdown();
  EXPECT_EQ(CameraTuning::i(), nullptr);
}

}  // namespace
