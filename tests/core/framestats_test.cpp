/*
 * Checks StatMonitor, whose named channels time work and keep one value per frame in a ring of
 * STATMONITOR_HISTORY slots. Starting a timer creates its channel on first use, repeated starts
 * and stops add up, a report stores the sum in the current frame's slot, and nextFrame moves to
 * the next slot. The clock is a variable that tests advance by hand, so expected times are exact.
 * Time source and overhead are global, so the fixture saves and restores them.
 */
#include "core/framestats.h"

#include <gtest/gtest.h>

namespace {

int64_t g_now = 1000;
int64_t fakeClock() { return g_now; }

// Drives the stopwatches from a hand-set clock without overhead correction.
class FrameStats : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    m_previous = tkSetTimeSource(fakeClock);
    m_overhead = Timer::s_overheadTicks;
    // With a correction left in place, the measured times would differ from the steps added to
    // g_now.
    Timer::s_overheadTicks = 0;
  }
  void TearDown() override {
    tkSetTimeSource(m_previous);
    Timer::s_overheadTicks = m_overhead;
  }

  StatMonitor monitor{"test", 0.1f, 0.2f, 0.3f, 0.4f};

 private:
  TKTimeSource m_previous = nullptr;
  int64_t m_overhead = 0;
};

TEST_F(FrameStats, DefaultColoursCycleEveryTenChannels) {
  // Eleven channels, c0 to c10, so index 10 is the first to wrap round to the colour of index 0.
  for (int i = 0; i < 11; ++i) monitor.startChannelTimer(("c" + std::to_string(i)).c_str(), 0, 1, false, nullptr);
  const auto& channels = monitor.channels();
  ASSERT_EQ(channels.size(), 11u);
  const float red[4] = {1, 0, 0, 1};
  const float pink[4] = {1, 0.5f, 0.5f, 1};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(channels[0]->colour[c], red[c]);
    EXPECT_EQ(channels[10]->colour[c], red[c]);
    EXPECT_EQ(channels[7]->colour[c], pink[c]);
  }
}

TEST_F(FrameStats, ReportStoresMillisecondsAndClearsTheTimer) {
  monitor.startChannelTimer("Render", 0, 10, false, nullptr);
  g_now += 1500;
  monitor.stopChannelTimer("render");
  g_now += 700;  // stopped: not counted
  monitor.startChannelTimer("RENDER", 0, 10, false, nullptr);
  g_now += 1000;
  // Read while the timer runs: 1500 + 1000 ticks, without the 700 in between. The report divides
  // by 1000 and stores 2.5.
  EXPECT_FLOAT_EQ(monitor.getChannelTime("Render"), 2500.0f);
  monitor.reportChannelTimer("Render");
  EXPECT_FLOAT_EQ(monitor.channels()[0]->history[0], 2.5f);
  // No time has passed since the first report and the frame is the same, so 0 replaces the 2.5.
  monitor.reportChannelTimer("Render");
  EXPECT_EQ(monitor.channels()[0]->history[0], 0.0f);
  EXPECT_EQ(monitor.getChannelTime("missing"), 0.0f);
}

TEST_F(FrameStats, ParentIsFoundByNameAtCreation) {
  monitor.startChannelTimer("frame", 0, 1, false, nullptr);
  monitor.startChannelTimer("draw", 0, 1, true, "FRAME");
  // An unknown parent leaves hasParent true with a null pointer, so hasParent alone does not allow
  // following parent.
  monitor.startChannelTimer("orphan", 0, 1, true, "nobody");
  const auto& channels = monitor.channels();
  EXPECT_EQ(channels[1]->parent, channels[0].get());
  EXPECT_TRUE(channels[2]->hasParent);
  EXPECT_EQ(channels[2]->parent, nullptr);
}

TEST_F(FrameStats, LaterStartsKeepTheFirstSettings) {
  monitor.startChannelTimer("a", 1, 2, false, nullptr);
  monitor.startChannelTimer("a", 5, 9, false, nullptr);
  ASSERT_EQ(monitor.channels().size(), 1u);
  EXPECT_EQ(monitor.channels()[0]->min, 1.0f);
  EXPECT_EQ(monitor.channels()[0]->max, 2.0f);
}

TEST_F(FrameStats, IndexCallsOutOfRangeDoNothing) {
  monitor.startChannelTimer("a", 1, 2, false, nullptr);
  // With one channel, index 1 is just past the end; such calls must not create a channel either.
  monitor.setChannelName(1, "b");
  monitor.logValue(1, 3.0f);
  monitor.setChannelMin(1, 9.0f);
  monitor.setChannelActive(1, false);
  EXPECT_EQ(monitor.channels().size(), 1u);
  EXPECT_EQ(monitor.channels()[0]->name, "a");
  monitor.setChannelName(0, "b");
  EXPECT_EQ(monitor.channels()[0]->name, "b");
}

TEST_F(FrameStats, ClearTouchesOnlyActiveChannelsCurrentSlot) {
  monitor.startChannelTimer("a", 0, 1, false, nullptr);
  monitor.startChannelTimer("b", 0, 1, false, nullptr);
  monitor.logValue(0, 4.0f);
  monitor.logValue(1, 5.0f);
  monitor.setChannelActive(1, false);
  monitor.clearThisFrameTimes();
  EXPECT_EQ(monitor.channels()[0]->history[0], 0.0f);
  EXPECT_EQ(monitor.channels()[1]->history[0], 5.0f);
}

// Runs one full pass over the history with value stored in the given slot of channel 0.
void fillAndWrap(StatMonitor& monitor, uint32_t slot, float value) {
  // Expects the monitor at frame 0. The ASSERT leaves only this helper, not the calling test.
  for (uint32_t frame = 0; frame < STATMONITOR_HISTORY; ++frame) {
    ASSERT_EQ(monitor.frame(), frame);
    if (frame == slot) monitor.logValue(0, value);
    monitor.nextFrame();
  }
}

TEST_F(FrameStats, AutomaticRangeAfterAFullHistory) {
  // The peak is rounded up to a step: 3 gives 5, 5 stays 5, 5.5 gives 10. A history of zeroes gets
  // 0.00001 so the range is not empty, and 7000 is held at 5000.
  struct Case {
    float value;
    float expectedMax;
  } cases[] = {
      {0.0f, 0.00001f}, {0.00001f, 0.00001f}, {3.0f, 5.0f}, {5.0f, 5.0f},
      {5.5f, 10.0f},    {1999.0f, 2000.0f},   {7000.0f, 5000.0f},
  };
  for (const Case& c : cases) {
    StatMonitor m("m", 0, 0, 1, 1);
    m.startChannelTimer("a", 3, 4, false, nullptr);
    m.startChannelTimer("off", 3, 4, false, nullptr);
    m.setChannelActive(1, false);
    // If this value counted, the maximum of channel 0 would come out at 5000 in each case.
    m.logValue(1, 100000.0f);  // inactive channels neither count nor change
    // A range set by hand is replaced once the history wraps to frame 0.
    m.setChannelMax(0, 77.0f);
    fillAndWrap(m, 123, c.value);
    EXPECT_EQ(m.frame(), 0u);
    EXPECT_EQ(m.channels()[0]->min, 0.0f) << c.value;
    EXPECT_FLOAT_EQ(m.channels()[0]->max, c.expectedMax) << c.value;
    EXPECT_EQ(m.channels()[1]->max, 4.0f);
  }
}

}  // namespace
