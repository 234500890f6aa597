/*
 * Checks the stopwatch and the tick count against a counter that the tests move by hand. The
 * fixture installs fakeClock, so elapsed time is exactly what a test adds to s_now, in
 * microseconds. Stopping adds the interval to a running sum; a reading adds the interval still
 * open, takes off the overhead and scales the result. The last test goes without the fixture and
 * reads the system's counter.
 */
#include "base/tktimer.h"

#include <gtest/gtest.h>

namespace {

int64_t s_now = 0;
int64_t fakeClock() { return s_now; }

// Puts the counter under the test's control and the overhead at a known value.
class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_oldSource = tkSetTimeSource(fakeClock);
    m_oldOverhead = Timer::s_overheadTicks;
    // The overhead is static and shared by all timers. Left at its old value it would shift the
    // exact readings expected below, so it is saved, zeroed and put back.
    Timer::s_overheadTicks = 0;
    // A stopped timer holds a start time of 0, so the clock begins well away from zero.
    s_now = 1000000;
  }
  void TearDown() override {
    tkSetTimeSource(m_oldSource);
    Timer::s_overheadTicks = m_oldOverhead;
  }

 private:
  TKTimeSource m_oldSource = nullptr;
  int64_t m_oldOverhead = 0;
};

TEST_F(TimerTest, CounterFrequencyAndTickCount) {
  LARGE_INTEGER value;
  ASSERT_TRUE(QueryPerformanceFrequency(&value));
  EXPECT_EQ(value.QuadPart, 1000000);
  s_now = 123456789;
  ASSERT_TRUE(QueryPerformanceCounter(&value));
  EXPECT_EQ(value.QuadPart, 123456789);
  EXPECT_EQ(Timer::getCurrentTime(), 123456789);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));

  // Microseconds are divided by 1000 and the remainder dropped, so 999 gives 0. The last row is
  // 2^32 + 5 milliseconds, whose low 32 bits are 5.
  struct {
    int64_t micro;
    uint32_t ticks;
  } cases[] = {{0, 0}, {999, 0}, {1000, 1}, {1000000, 1000}, {2500000, 2500},
               // the millisecond count wraps at 32 bits
               {(int64_t{1} << 32) * 1000 + 5000, 5}};
  for (const auto& c : cases) {
    s_now = c.micro;
    EXPECT_EQ(GetTickCount(), c.ticks) << c.micro;
  }
}

TEST_F(TimerTest, ResolutionsConvertTheSameTicks) {
  // 2500 ticks at a million per second are 2.5 ms or 0.0025 s. The bare 7 reads like eTicks,
  // unscaled.
  struct {
    int32_t resolution;
    float expected;
  } cases[] = {{Timer::eMicroseconds, 2500.0f}, {Timer::eMilliseconds, 2.5f}, {Timer::eSeconds, 0.0025f},
               {Timer::eTicks, 2500.0f}, {7, 2500.0f}};
  for (const auto& c : cases) {
    Timer timer(c.resolution);
    timer.start();
    s_now += 2500;
    EXPECT_FLOAT_EQ(timer.getElapsedTimeReal(), c.expected) << c.resolution;
    timer.stop();
    s_now += 1000;  // stopped: no longer counted
    EXPECT_FLOAT_EQ(timer.getElapsedTimeReal(), c.expected) << c.resolution;
  }
}

TEST_F(TimerTest, NeverStartedReadsZeroInEveryResolution) {
  for (int32_t resolution : {0, 1, 2, 3}) {
    Timer timer(resolution);
    s_now += 5000;
    EXPECT_EQ(timer.getElapsedTimeReal(), 0.0f) << resolution;
  }
}

TEST_F(TimerTest, OverheadIsSubtractedButNeverBelowZero) {
  Timer::s_overheadTicks = 10;
  Timer timer(Timer::eMicroseconds);
  timer.start();
  // 4 - 10 would be negative and reads as 0; after 26 more ticks the reading is 30 - 10 = 20.
  s_now += 4;
  EXPECT_EQ(timer.getElapsedTimeReal(), 0.0f);
  s_now += 26;
  EXPECT_FLOAT_EQ(timer.getElapsedTimeReal(), 20.0f);
  timer.stop();
  EXPECT_EQ(timer.m_accumulated, 30) << "the overhead only corrects the reading";
}

TEST_F(TimerTest, IntervalsAccumulateAndNeverGoNegative) {
  Timer timer(Timer::eMilliseconds);
  timer.start();
  s_now += 3000;
  timer.stop();
  timer.start();
  s_now += 2000;
  // 3000 stored plus 2000 still running make 5000 microseconds, read as 5 ms.
  EXPECT_FLOAT_EQ(timer.getElapsedTimeReal(), 5.0f) << "the running interval counts too";
  timer.stop();
  EXPECT_EQ(timer.m_accumulated, 5000);
  EXPECT_EQ(timer.m_startTime, 0);
  timer.stop();  // stopping a stopped stopwatch changes nothing
  EXPECT_EQ(timer.m_accumulated, 5000);

  timer.start();
  s_now -= 4000;  // a counter that went back must not take time away
  timer.stop();
  EXPECT_EQ(timer.m_accumulated, 5000);

  timer.reset();
  EXPECT_EQ(timer.m_accumulated, 0);
  EXPECT_EQ(timer.getElapsedTimeReal(), 0.0f);
}

TEST_F(TimerTest, ChangingTheResolutionClearsOnlyOnAChange) {
  Timer timer(Timer::eMicroseconds);
  timer.start();
  s_now += 100;
  timer.setResolution(Timer::eMicroseconds);
  s_now += 100;
  EXPECT_FLOAT_EQ(timer.getElapsedTimeReal(), 200.0f) << "the same resolution keeps it running";
  // A real change stops the timer as well as clearing it, so the second added below is not
  // counted.
  timer.setResolution(Timer::eSeconds);
  EXPECT_EQ(timer.m_startTime, 0);
  EXPECT_EQ(timer.m_accumulated, 0);
  s_now += 1000000;
  EXPECT_EQ(timer.getElapsedTimeReal(), 0.0f);
}

TEST_F(TimerTest, CallersMayDriveTheFieldsThemselves) {
  Timer timer(Timer::eSeconds);
  timer.m_accumulated = 0;
  // Setting the start time by hand has the same effect as start().
  timer.m_startTime = Timer::getCurrentTime();
  s_now += 1500000;
  EXPECT_FLOAT_EQ(timer.getElapsedTimeReal(), 1.5f);
}

TEST(TimerClock, SystemCounterNeverGoesBack) {
  LARGE_INTEGER first, second;
  QueryPerformanceCounter(&first);
  QueryPerformanceCounter(&second);
  EXPECT_GT(first.QuadPart, 0);
  // Equality is allowed, as both reads may fall within one tick.
  EXPECT_GE(second.QuadPart, first.QuadPart);
  EXPECT_GE(Timer::s_overheadTicks, 0);
}

}  // namespace
