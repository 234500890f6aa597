#include "game/view/autolod.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/task.h"
#include "support/allocation_counters.h"
#include "tests/game/ships/ship_fixture.h"

namespace {

// Frames of t seconds until the state machine leaves the stable state; 0 when it never does.
int FramesUntilMoving(AutoLOD& lod, float t, int limit = 1000) {
  for (int frame = 1; frame <= limit; ++frame) {
    lod.Adjust(t);
    if (lod.state().state() != AutoLODState::S_Stable) return frame;
  }
  return 0;
}

TEST(AutoLODTest, SteadyFrameRatesStartMovingAfterTheirAccumulatorPassesItsLimit) {
  struct Case {
    float fps;
    int first, last;  // the frame the machine starts moving, within [first, last]; 0: never
    int state;
  } const cases[] = {
      {9.0f, 89, 92, AutoLODState::S_ReducingGeometry},     // 10 s of slow frames
      {20.0f, 60, 62, AutoLODState::S_IncreasingGeometry},  // more than 3 s of fast ones
      {13.0f, 0, 0, AutoLODState::S_Stable},                // needs speed: no limit there
      {17.0f, 0, 0, AutoLODState::S_Stable},                // sufficient
  };
  for (const Case& c : cases) {
    AutoLOD lod;
    lod.SetDesiredFPS(15.0f);
    const int frame = FramesUntilMoving(lod, 1.0f / c.fps);
    if (c.first == 0) {
      EXPECT_EQ(frame, 0) << c.fps;
    } else {
      EXPECT_GE(frame, c.first) << c.fps;
      EXPECT_LE(frame, c.last) << c.fps;
    }
    EXPECT_EQ(lod.state().state(), c.state) << c.fps;
  }
}

// No frame is slow enough for a wanted rate of 5 or less: the scale never grows.
TEST(AutoLODTest, AWantedRateOf5OrLessNeverChangesTheScale) {
  for (const float desired : {5.0f, 0.0f, -3.0f}) {
    AutoLOD lod;
    lod.SetDesiredFPS(desired);
    for (int frame = 0; frame < 2000; ++frame) {
      lod.Adjust(frame < 1000 ? 2.0f : 0.001f);
      ASSERT_EQ(lod.scale(), 1.0f) << desired << " frame " << frame;
    }
  }
}

TEST(AutoLODTest, TheScaleGrowsWhileSlowAndStaysInsideItsLimits) {
  AutoLOD lod;
  lod.SetDesiredFPS(15.0f);
  float highest = 0.0f;
  for (int frame = 0; frame < 2000; ++frame) {
    lod.Adjust(0.5f);
    highest = std::max(highest, lod.scale());
    ASSERT_GE(lod.scale(), 1.0f);
  }
  EXPECT_EQ(highest, 50.0f);
  // Fast frames bring it down again, faster at large scales, never below 1.
  for (int frame = 0; frame < 4000; ++frame) lod.Adjust(0.001f);
  EXPECT_EQ(lod.scale(), 1.0f);
}

TEST(AutoLODTest, LongFramesAreIgnoredAndDisabledFramesCountAsZero) {
  AutoLOD lod;
  lod.Adjust(0.1f);
  EXPECT_FLOAT_EQ(lod.averageFrameTime(), 0.1f);
  lod.Adjust(5.0f);  // a load or a dialog
  EXPECT_FLOAT_EQ(lod.averageFrameTime(), 0.1f);
  lod.Adjust(4.0f);  // not above 4 s: it counts
  EXPECT_FLOAT_EQ(lod.averageFrameTime(), 2.05f);
  lod.SetEnabled(false);
  lod.Adjust(0.3f);
  EXPECT_FLOAT_EQ(lod.averageFrameTime(), 4.1f / 3.0f);
}

TEST(AutoLODTest, TheAverageCoversTheLast512Frames) {
  AutoLOD lod;
  for (int frame = 0; frame < 512; ++frame) lod.Adjust(1.0f);
  for (int frame = 0; frame < 256; ++frame) lod.Adjust(0.0f);
  EXPECT_FLOAT_EQ(lod.averageFrameTime(), 0.5f);
  for (int frame = 0; frame < 256; ++frame) lod.Adjust(0.0f);
  EXPECT_FLOAT_EQ(lod.averageFrameTime(), 0.0f);
}

// While the task system runs on a fixed frame time (a scripted play, a movie being recorded), a
// frame counts as that long however fast it really was: the detail drawn does not follow the
// machine's speed or load.
TEST(AutoLODTest, AFixedFrameTimeCountsInPlaceOfTheRealOne) {
  AutoLOD lod;
  const float before = taskSetFixedTimeElapsed(0.25f);
  for (int frame = 0; frame < 10; ++frame) lod.EndFrame();
  taskSetFixedTimeElapsed(before);
  EXPECT_FLOAT_EQ(lod.averageFrameTime(), 0.25f);
  lod.EndFrame();
  EXPECT_LT(lod.averageFrameTime(), 0.25f) << "real time again";
}

TEST(AutoLODTest, AFrameAllocatesNothing) {
  AutoLOD lod;
  lod.SetDesiredFPS(15.0f);
  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  for (int frame = 0; frame < 2000; ++frame) lod.Adjust(frame % 3 == 0 ? 0.2f : 0.01f);
  vr2test::g_countAllocations = false;
  EXPECT_EQ(vr2test::g_allocations, 0);
}

TEST(AutoLODTest, TheDebugStringNamesScaleTimeZoneStateAndAccumulators) {
  AutoLOD lod;
  lod.SetDesiredFPS(15.0f);
  lod.Adjust(0.25f);
  char text[256];
  lod.GetDebugString(text, sizeof text);
  EXPECT_STREQ(text, "  scale(1.00000), rendertime(0.25000), Zone = Z_Min, State = S_Stable, minAccum = 0.25, maxAccum = 0");
  char small[8];
  lod.GetDebugString(small, sizeof small);  // cut, never overrun
  EXPECT_EQ(std::strlen(small), 7u);
}

TEST(AutoLODTest, StartupMakesOneInstanceAndTheOptionsChooseItsDefaults) {
  AutoLODOption::SetScalingEnable(false);
  AutoLODOption::SetGoblinEnable(false);
  ASSERT_TRUE(AutoLOD::Startup());
  EXPECT_FALSE(AutoLOD::Startup());
  // Scaling disabled at creation: slow frames never raise the scale.
  for (int frame = 0; frame < 1000; ++frame) AutoLOD::Instance()->Adjust(2.0f);
  EXPECT_EQ(AutoLOD::Instance()->scale(), 1.0f);
  EXPECT_TRUE(AutoLOD::Shutdown());
  EXPECT_EQ(AutoLOD::Instance(), nullptr);
  AutoLODOption::SetScalingEnable(true);
  AutoLODOption::SetGoblinEnable(true);
}

class AutoLODShipTest : public shiptest::ShipTest {};

TEST_F(AutoLODShipTest, LevelsScaleTheDistanceUnlessDisabledOrLocked) {
  DefineShip("Far", "");
  ShipStatic* type = Type("Far");
  ASSERT_NE(type, nullptr);
  type->addUpLOD(1000.0f);
  type->addDownLOD(900.0f);
  Ship& ship = NewShip("Far");
  AutoLOD lod;
  for (int frame = 0; frame < 2000; ++frame) lod.Adjust(0.5f);  // scale 50
  ASSERT_EQ(lod.scale(), 50.0f);
  EXPECT_EQ(lod.GetLOD(ship, 100.0f, 0), 1u);
  lod.SetEnabled(false);
  EXPECT_EQ(lod.GetLOD(ship, 100.0f, 0), 0u);
  EXPECT_EQ(lod.GetLOD(ship, 1500.0f, 0), 1u);
  ship.setLocalFlag(Sob::LocalLODLocked, true);
  EXPECT_EQ(lod.GetLOD(ship, 1500.0f, 0), 0u);
}

TEST_F(AutoLODShipTest, ACloakedShipFadesAndItsGoblinNeverOutshinesIt) {
  DefineShip("Ghost", "");
  ShipStatic* type = Type("Ghost");
  ASSERT_NE(type, nullptr);
  type->m_goblinsStartFade = 100.0f;
  type->m_goblinsOff = 300.0f;
  Ship& ship = NewShip("Ghost");
  AutoLOD lod;
  float mesh = 0.0f, goblin = 0.0f;
  lod.GetRenderAlphas(ship, 50.0f, mesh, goblin);
  EXPECT_EQ(mesh, 1.0f);
  EXPECT_EQ(goblin, 1.0f);
  ship.getVisibility()->cloakByPlayer(0, 1.0f);
  lod.GetRenderAlphas(ship, 50.0f, mesh, goblin);
  EXPECT_FLOAT_EQ(mesh, 0.2f);
  EXPECT_FLOAT_EQ(goblin, 0.2f);
  lod.SetAllowGoblins(false);
  lod.GetRenderAlphas(ship, 50.0f, mesh, goblin);
  EXPECT_EQ(goblin, 0.0f);
}

}  // namespace
