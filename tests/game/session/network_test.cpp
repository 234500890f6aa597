/*
 * Drives the DummyNetwork and PlaybackNetwork transports frame by frame. A handler for research
 * orders logs the item and the world's frame counter at the moment it runs, so the log shows both
 * order and timing. Orders go in through SendOrder and run in a later Execute; a FakeRecorder
 * stands in for the recording, either storing what is sent or feeding scripted orders back.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "fake_recorder.h"
#include "game/session/network.h"
#include "session_fixture.h"

namespace vr2test {
namespace {

// (research item, frame counter when it ran)
std::vector<std::pair<uint32_t, uint32_t>> g_networkRan;

class Transports : public SessionWorld {
 protected:
  void SetUp() override {
    SessionWorld::SetUp();
    // The log is a global that outlives a test, so it is emptied before the handler can write to
    // it.
    g_networkRan.clear();
    SetOrderHandler(OT_Research, [](const Order& o) {
      g_networkRan.emplace_back(static_cast<const ResearchOrder&>(o).getItem(), universe->getFrameCount());
    });
  }
  void TearDown() override {
    SetOrderHandler(OT_Research, nullptr);
    SessionWorld::TearDown();
  }
};

TEST_F(Transports, OrdersSentBetweenStepsRunAtTheNextInTheOrderSent) {
  DummyNetwork net;
  EXPECT_EQ(net.GetSimLoopCount(), 1);
  EXPECT_FALSE(net.IsPlayerLagging(1));
  ASSERT_TRUE(net.Execute());  // frame 0 runs with the counter at 1
  for (uint32_t item = 1; item <= 3; ++item) net.SendOrder(std::make_unique<ResearchOrder>(0, item));
  ASSERT_NE(net.PeekNextFrameOrders(), nullptr);
  EXPECT_EQ(net.PeekNextFrameOrders()->getOrders().size(), 3u);
  ASSERT_TRUE(net.Execute());
  // All three ran in the second Execute, when the counter stood at 2.
  EXPECT_EQ(g_networkRan, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}, {2, 2}, {3, 2}}));
  EXPECT_TRUE(net.PeekNextFrameOrders()->empty());
  ASSERT_TRUE(net.Execute());
  EXPECT_EQ(g_networkRan.size(), 3u);
  EXPECT_EQ(universe->getFrameCount(), 3u);
}

TEST_F(Transports, ARecordingTransportStoresEveryOrderFirst) {
  FakeRecorder recorder(true, false);
  DummyNetwork net;
  net.SendOrder(std::make_unique<ResearchOrder>(0, 1u));
  net.SendOrder(std::make_unique<PauseOrder>(0));
  // Both orders are stored by SendOrder itself; no Execute has run.
  EXPECT_EQ(recorder.m_saved, (std::vector<int>{OT_Research, OT_Pause}));
}

TEST_F(Transports, PlaybackRunsTheRecordingsOrdersAndStopsAtItsEnd) {
  FakeRecorder recorder(false, true);
  PlaybackNetwork net;
  recorder.m_send = [&](std::unique_ptr<Order> o) { net.SendOrder(std::move(o)); };
  // Frame 1 is the second Execute, so the order runs with the counter at 2.
  recorder.m_script[1] = {[] { return std::make_unique<ResearchOrder>(1, 10u); }};
  recorder.m_endFrame = 2;
  ASSERT_TRUE(net.Execute());
  ASSERT_TRUE(net.Execute());
  EXPECT_EQ(g_networkRan, (std::vector<std::pair<uint32_t, uint32_t>>{{10, 2}}));
  net.SendOrder(std::make_unique<ResearchOrder>(1, 11u));
  // At the end frame Execute returns false before running anything: item 11 is not logged and the
  // counter stays at 2, although the recorder was still asked for frame 2.
  EXPECT_FALSE(net.Execute());
  EXPECT_EQ(universe->getFrameCount(), 2u);
  EXPECT_EQ(g_networkRan.size(), 1u);
  EXPECT_EQ(recorder.m_playedFrames, (std::vector<uint32_t>{0, 1, 2}));
}

}  // namespace
}  // namespace vr2test
