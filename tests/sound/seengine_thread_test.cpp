// The engine's channels between the main thread and a destination's real timer thread (built
// alone in the thread-sanitizer flavour too): requests and ticks meet under each channel's lock,
// and removing a timer joins its thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine_fixture.h"

namespace soundtest {
namespace {

class EngineThreads : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RecordingDevice::NextSetup().realTimers = true;
  }
};

TEST_F(EngineThreads, TheRealTenHertzTimerEndsAFinishedPlay) {
  destination(4, 2);
  PatchID sound = patch("boom", 4);
  const long handle = play(sound, 0.0f, 0.0f);
  ASSERT_GT(handle, 0);
  device().Finish(channel(4, 0).DeviceChannel());
  // The timer thread frees the channel on one of its next ticks; nothing else would.
  while (!channel(4, 0).IsFree()) std::this_thread::yield();
  EXPECT_FALSE(engine->ChannelIsPlaying(handle));
  EXPECT_EQ(sound->m_activePlays, 0);
}

TEST_F(EngineThreads, TenThousandPlaysAndStopsAgainstTheTimer) {
  RecordingDevice::NextSetup().realTimerFrequency = 2000;
  destination(4, 8);
  device().recording = false;
  PatchID sound = patch("boom", 4);
  sound->m_priority = -1;
  PatchID list = patch("list", 4, 3);
  list->m_playlistMode = 8;
  int played = 0;
  for (int i = 0; i < 10000; ++i) {
    const long handle = play(i % 3 == 0 ? list : sound, i % 2 == 0 ? 0.1f : 0.0f);
    if (handle <= 0) continue;
    ++played;
    engine->ChannelSetVolume(handle, 0.5f, 0.1f);
    if (i % 5 == 0) engine->ChannelPause(handle, 0.1f);
    if (i % 7 == 0) device().Finish(channel(4, static_cast<size_t>((handle >> 5) & 127)).DeviceChannel());
    engine->ChannelStop(handle, i % 4 == 0 ? 0.1f : 0.0f, false);
    engine->ChannelIsPlaying(handle);
    engine->Update(0.0f);
  }
  EXPECT_GT(played, 0);
  engine->DestinationStop(4, 0.0f);
  for (size_t i = 0; i < 8; ++i) EXPECT_TRUE(channel(4, i).IsFree()) << i;
  EXPECT_EQ(sound->m_activePlays, 0);
  EXPECT_EQ(list->m_activePlays, 0);
  // Shutdown removes the timer, which joins: nothing ticks on the destroyed channels.
  seInterface::Shutdown();
  EXPECT_EQ(seInterface::s_instance, nullptr);
  ASSERT_EQ(seInterface::Initialize("root", 0, &mode, &host, nullptr), 0);
  engine = seInterface::s_instance;
}

}  // namespace
}  // namespace soundtest

namespace {

std::atomic<int> g_ticks{0};
std::atomic<bool> g_inTick{false};
void countTick(unsigned long user) {
  g_inTick = true;
  g_ticks += static_cast<int>(user);
  g_inTick = false;
}

TEST(SoundTimerThread, DeletingTheTimerJoinsItsThread) {
  g_ticks = 0;
  TKThread* timer = seStartTimerThread(&countTick, 1000, 1);
  ASSERT_NE(timer, nullptr);
  while (g_ticks.load() < 3) std::this_thread::yield();
  delete timer;
  // Joined: no tick is under way, and none comes later.
  EXPECT_FALSE(g_inTick.load());
  const int after = g_ticks.load();
  std::this_thread::yield();
  EXPECT_EQ(g_ticks.load(), after);
  tkFailNextThreadStarts(1);
  EXPECT_EQ(seStartTimerThread(&countTick, 10, 1), nullptr);
}

}  // namespace
