// The named count-down timers and the frame time they give DefaultTimer.

#include "game/players/timermap.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/appcalls.h"
#include "game/world/universe.h"
#include "base/defaulttimer.h"
#include "tests/game/players/players_fixture.h"

namespace {

// The counter in microseconds, moved by the test; the stopwatch's own cost is left out.
struct Counter {
  // Carries on from test to test without being reset, so tests may rely only on differences.
  // advanceMs(500) adds 500,000 to it.
  static inline int64_t now = 1'000'000;
  static int64_t Now() { return now; }
  static void advanceMs(double ms) { now += static_cast<int64_t>(ms * 1000.0); }
};

// Swaps the time source and the stopwatch overhead for the length of a test and puts the saved
// values back afterwards. With an overhead of zero, elapsed times come out as exactly what the
// test advanced.
class Timers : public vr2test::PlayersTest {
 protected:
  void SetUp() override {
    PlayersTest::SetUp();
    m_previous = tkSetTimeSource(&Counter::Now);
    m_overhead = Timer::s_overheadTicks;
    Timer::s_overheadTicks = 0;
    ASSERT_TRUE(TimerMap::Initialize());
    timers = TimerMap::Instance();
    timers->Pause(false);
  }
  void TearDown() override {
    // Only some tests make a world; for the others the pointer is null and the delete does
    // nothing.
    delete universe;
    universe = nullptr;
    TimerMap::Shutdown();
    Timer::s_overheadTicks = m_overhead;
    tkSetTimeSource(m_previous);
    PlayersTest::TearDown();
  }
  TimerMap* timers = nullptr;
  TKTimeSource m_previous = nullptr;
  int64_t m_overhead = 0;
};

TEST_F(Timers, CountDownInRealTimeAndEnd) {
  const uint32_t id = Wait_Start(2.5f);
  EXPECT_EQ(id, 1u);
  EXPECT_FLOAT_EQ(timers->GetRemainingTime(id), 2500.0f);
  // Five steps of 500 ms use up the 2500 ms exactly. The timer first reads as ended here, and the
  // update after that drops it.
  for (int i = 0; i < 5; ++i) {
    Counter::advanceMs(500.0);
    AppCall::TimerMapUpdate();
  }
  EXPECT_FLOAT_EQ(timers->GetRemainingTime(id), 0.0f);
  EXPECT_TRUE(Wait_End(id));
  Counter::advanceMs(1.0);
  AppCall::TimerMapUpdate();
  EXPECT_TRUE(Wait_End(id)) << "an ended timer is gone and still reads as ended";
  EXPECT_EQ(timers->GetRemainingTime(id), 0.0f);
  EXPECT_EQ(timers->StartTimer(1.0f), 2u) << "ids are never reused";
  EXPECT_EQ(timers->GetRemainingTime(77), 0.0f);
  // The delta is in seconds and covers the last update only, which was 1 ms.
  EXPECT_NEAR(DefaultTimer().GetDelta(), 0.001f, 1e-6f);
}

TEST_F(Timers, PausedTimeDoesNotCount) {
  const uint32_t id = timers->StartTimer(1.0f);
  Counter::advanceMs(200.0);
  AppCall::TimerMapUpdate();
  AppCall::TimerMapPause(true);
  Counter::advanceMs(10000.0);
  // Updating while paused must swallow the 10 seconds: 1000 - 200 leaves 800 ms and the frame
  // delta is zero. After resuming, only the next 300 ms count, which leaves 500.
  AppCall::TimerMapUpdate();
  EXPECT_FLOAT_EQ(timers->GetRemainingTime(id), 800.0f);
  EXPECT_EQ(DefaultTimer().GetDelta(), 0.0f);
  AppCall::TimerMapPause(false);
  Counter::advanceMs(300.0);
  AppCall::TimerMapUpdate();
  EXPECT_FLOAT_EQ(timers->GetRemainingTime(id), 500.0f);
  EXPECT_FALSE(timers->CheckTimer(id));
}

TEST_F(Timers, PausingTheWorldPausesTheTimers) {
  universe = new Universe();
  EXPECT_FALSE(timers->isPaused()) << "the world's default settings run the timers";
  universe->pauseUniverse(true);
  EXPECT_TRUE(timers->isPaused());
  universe->pauseUniverse(false);
  EXPECT_FALSE(timers->isPaused());
}

TEST_F(Timers, SkippingEndsEveryWaitAtOnce) {
  universe = new Universe();
  const uint32_t id = timers->StartTimer(5.0f);
  universe->setSkipping(true);
  // While skipping, no timer is made and id 0 comes back, which reads as ended, so a script
  // waiting on it goes straight on. The running 5 second timer ends too, although the clock has
  // not moved.
  EXPECT_EQ(Wait_Start(3.0f), 0u);
  EXPECT_TRUE(Wait_End(0));
  EXPECT_TRUE(timers->CheckTimer(id));
  universe->setSkipping(false);
  EXPECT_TRUE(timers->CheckTimer(id)) << "the skipped timer was dropped";
}

TEST_F(Timers, SaveAndRestore) {
  timers->StartTimer(1.0f);
  timers->StartTimer(2.0f);
  Counter::advanceMs(250.0);
  timers->Update();
  const std::vector<uint8_t> image = vr2test::saveAlone(*timers, ST_Normal);
  TimerMap restored;
  // Takes id 1 before the restore, so reading 750 ms there afterwards proves that the image
  // replaced it. The id counter is restored as well: two timers were saved, so the next is 3.
  restored.StartTimer(9.0f);
  ASSERT_TRUE(vr2test::restoreAlone(restored, image));
  EXPECT_FLOAT_EQ(restored.GetRemainingTime(1), 750.0f);
  EXPECT_FLOAT_EQ(restored.GetRemainingTime(2), 1750.0f);
  EXPECT_FALSE(restored.isPaused());
  EXPECT_FLOAT_EQ(restored.getCurrentTime(), 250.0f);
  EXPECT_EQ(restored.StartTimer(1.0f), 3u);
  EXPECT_TRUE(vr2test::saveAlone(*timers, ST_Deterministic).size() < image.size())
      << "a deterministic save leaves the timers out";
}

}  // namespace
