// The channels' state table over the recording device: fades, pauses, stops, playlists and
// silences, driven by hand-made timer ticks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"

namespace soundtest {
namespace {

// Every test starts with destination 4 holding three channels and one patch that plays there.
class ChannelTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    destination(4, 3);
    sound = patch("boom", 4);
  }
  // Unpacks a handle: the low five bits are the destination, the next seven the channel index, and
  // the play's serial sits above them. Handle 4100 is 4096 + 4, so it gives destination 4, channel
  // 0.
  seInterface::Channel& of(long handle) { return channel(handle & 31, static_cast<size_t>((handle >> 5) & 127)); }

  PatchID sound;
};

TEST_F(ChannelTest, PauseAtOnceOrAfterItsFade) {
  struct Case {
    float fade;
    int ticksBeforePause;
  };
  // Without a fade the device is paused inside the call. A fade of 1 s takes ten ticks, because
  // the timer runs at 10 Hz.
  for (const Case& c : {Case{0.0f, 0}, Case{1.0f, 10}}) {
    SCOPED_TRACE(c.fade);
    const long handle = play(sound);
    ASSERT_GT(handle, 0);
    device().ClearCalls();
    EXPECT_EQ(engine->ChannelPause(handle, c.fade), 0);
    // The channel counts as paused from the request on, even while it is still fading and the
    // device plays.
    EXPECT_TRUE(engine->ChannelIsPaused(handle));
    for (int tick = 0; tick < c.ticksBeforePause; ++tick) {
      // Looked at before each tick, so nine ticks must pass without a device pause and the tenth
      // must bring it.
      EXPECT_TRUE(device().CallsOf("ChannelPause").empty()) << "tick " << tick;
      device().Tick();
    }
    EXPECT_EQ(device().CallsOf("ChannelPause").size(), 1u);
    // A fade ends at volume 0, while a pause at once leaves the volume where it was.
    EXPECT_EQ(of(handle).Volume(), c.fade > 0.0f ? 0.0f : 1.0f);
    // The stop and the tick free the channel, so the next case starts from the same state.
    engine->ChannelStop(handle, 0.0f, false);
    device().Tick();
  }
}

TEST_F(ChannelTest, TwoPausesNeedTwoResumes) {
  const long handle = play(sound);
  seInterface::Channel& playing = of(handle);
  // Pauses nest. The first one acts and answers 0; the second answers -1 but still raises the
  // count to 2.
  EXPECT_EQ(playing.Pause(0.0f), 0);
  EXPECT_EQ(playing.Pause(0.0f), -1);
  EXPECT_EQ(playing.PauseCount(), 2);
  // This resume only lowers the count from 2 to 1, so it answers -1 and the channel stays paused.
  // The next one brings it to 0 and reaches the device.
  EXPECT_EQ(playing.Resume(0.0f), -1);
  EXPECT_TRUE(playing.IsPaused());
  EXPECT_EQ(playing.Resume(0.0f), 0);
  EXPECT_TRUE(playing.IsPlaying());
  EXPECT_EQ(playing.Resume(0.0f), -1);  // nothing left to resume
  EXPECT_EQ(device().CallsOf("ChannelResume").size(), 1u);
}

TEST_F(ChannelTest, FadingStopStepsATenthPerTickAndStopsOnTheTenth) {
  const long handle = play(sound);
  seInterface::Channel& playing = of(handle);
  ASSERT_EQ(playing.Volume(), 1.0f);
  EXPECT_EQ(playing.Stop(1.0f, false), 0);
  EXPECT_EQ(playing.GetState(), seInterface::Channel::ST_Stopping);
  EXPECT_EQ(playing.Stop(1.0f, false), -1);  // a second fading stop is refused
  float expected = 1.0f;
  // One second at 10 Hz gives a step of -0.1, so the volume is about 0.9 after the first tick and
  // 0.1 after the ninth. The expected value is summed in the same steps, and FLOAT_EQ absorbs the
  // rounding.
  for (int tick = 1; tick <= 9; ++tick) {
    device().Tick();
    expected += -1.0f / 10.0f;
    EXPECT_FLOAT_EQ(playing.Volume(), expected) << "tick " << tick;
    EXPECT_TRUE(device().CallsOf("ChannelStop").empty());
  }
  device().Tick();
  // Compared exactly: the last step must land on 0 itself, not on the small remainder that
  // repeated float sums can leave.
  EXPECT_EQ(playing.Volume(), 0.0f);
  EXPECT_EQ(device().CallsOf("ChannelStop").size(), 1u);
  EXPECT_EQ(playing.GetState(), seInterface::Channel::ST_Stopped);
  // Stopping and freeing are separate steps. The tenth tick stops the device channel, and the next
  // tick sees it finished, frees the channel and clears its handle.
  device().Tick();
  EXPECT_TRUE(playing.IsFree());
  EXPECT_EQ(playing.Handle(), -1);
}

TEST_F(ChannelTest, StopAtOnceDuringAFadeStopsAtOnce) {
  seInterface::Channel& playing = of(play(sound));
  playing.Stop(1.0f, false);
  device().Tick(3);
  // A running fade turns away another fading stop, but a stop without a fade is accepted and skips
  // the seven ticks that were left.
  EXPECT_EQ(playing.Stop(0.0f, false), 0);
  EXPECT_EQ(device().CallsOf("ChannelStop").size(), 1u);
  EXPECT_EQ(playing.GetState(), seInterface::Channel::ST_Stopped);
}

TEST_F(ChannelTest, StopAtLoopEndPlaysOnOnlyWhenTheLoopHasAnEnd) {
  struct Case {
    long loopEnd;
    const char* call;
  };
  // With a loop end of -1 there is nothing to play on to, so the device is stopped. With 300 the
  // device is moved to sample position 300 and plays the rest.
  for (const Case& c : {Case{-1, "ChannelStop"}, Case{300, "ChannelSetSamplePosition 300"}}) {
    SCOPED_TRACE(c.loopEnd);
    sound->m_samples[0]->m_loopEnd = c.loopEnd;
    const long handle = play(sound);
    device().ClearCalls();
    EXPECT_EQ(engine->ChannelStop(handle, 0.0f, true), 0);
    ASSERT_FALSE(device().CallsOf(c.call).empty());
    // The state is stopped in both cases, even where the device still plays the tail. The channel
    // is freed on a tick after the device reports the end.
    EXPECT_EQ(of(handle).GetState(), seInterface::Channel::ST_Stopped);
    device().Finish(of(handle).DeviceChannel());
    device().Tick();
    EXPECT_TRUE(of(handle).IsFree());
  }
}

TEST_F(ChannelTest, FailedStartLeavesTheChannelFree) {
  device().failNextChannelStart = true;
  seInterface::Channel& first = channel(4, 0);
  // Calls the channel directly, so the result is this channel's own answer and not that of a
  // search through the destination's channels.
  EXPECT_EQ(first.Play(sound, sound->m_samples[0], 1.0f, 0.0f, 0, 0, 0, -1, -1, 0.0f, false), -1);
  EXPECT_TRUE(first.IsFree());
  EXPECT_EQ(first.Handle(), -1);
  // A failed start must not leave its play counted, or it would use up the patch's polyphony for
  // good.
  EXPECT_EQ(sound->m_activePlays, 0);
  EXPECT_EQ(device().CallsOf("ChannelReset").size(), 1u);
}

TEST_F(ChannelTest, SetVolumeWhilePausedKeepsTheValueAsGiven) {
  sound->m_volume = 0.5f;
  seInterface::Channel& playing = of(play(sound));
  EXPECT_FLOAT_EQ(playing.Volume(), 0.5f);
  playing.Pause(0.0f);
  EXPECT_EQ(playing.SetVolume(1.7f, 0.0f), 0);
  // While paused the volume is just stored, neither clamped to 1 nor multiplied by the patch's
  // 0.5, and the resume below applies it in that form.
  EXPECT_FLOAT_EQ(playing.SavedVolume(), 1.7f);
  playing.Resume(0.0f);
  EXPECT_FLOAT_EQ(playing.Volume(), 1.7f);
  // Playing, a volume is clamped and scaled by the patch's.
  playing.SetVolume(1.7f, 0.0f);
  // 1.7 is clamped to 1, and 1 times the patch's 0.5 gives 0.5.
  EXPECT_FLOAT_EQ(playing.Volume(), 0.5f);
}

TEST_F(ChannelTest, PlayOfferedToAFinishedStoppedChannelFreesItAndMovesOn) {
  const long first = play(sound);
  engine->ChannelStop(first, 0.0f, false);
  ASSERT_EQ(channel(4, 0).GetState(), seInterface::Channel::ST_Stopped);
  // The device finished; no tick came yet.
  const long second = play(sound);
  // The offer used up channel 0's finished play and freed the channel, but the new sound went to
  // channel 1.
  EXPECT_TRUE(channel(4, 0).IsFree());
  EXPECT_EQ((second >> 5) & 127, 1);
}

TEST_F(ChannelTest, PlaylistsEndOrWrapAfterTheirLastEntry) {
  struct Case {
    short mode;
    bool endsFree;
    long positionAfter;
  };
  // Mode 16 ends the play after the last entry; mode 8 goes on from position 0.
  for (const Case& c : {Case{16, true, 0}, Case{8, false, 0}}) {
    SCOPED_TRACE(c.mode);
    PatchID list = patch(c.mode == 16 ? "list16" : "list8", 4, 3);
    list->m_playlistMode = c.mode;
    const long handle = play(list);
    ASSERT_GT(handle, 0);
    seInterface::Channel& playing = of(handle);
    // A play begins at position 1, so a list of three plays positions 1 and 2 and comes to
    // position 0 by wrapping.
    EXPECT_EQ(playing.PlaylistPosition(), 1);
    device().Finish(playing.DeviceChannel());
    device().Tick();
    EXPECT_EQ(playing.PlaylistPosition(), 2);
    EXPECT_EQ(playing.Handle(), handle);  // the whole playlist keeps the first handle
    // A playlist counts as one play, however many entries it has gone through.
    EXPECT_EQ(list->m_activePlays, 1);
    device().Finish(playing.DeviceChannel());
    device().Tick();
    EXPECT_EQ(playing.IsFree(), c.endsFree);
    if (!c.endsFree) {
      EXPECT_EQ(playing.PlaylistPosition(), c.positionAfter);
      EXPECT_EQ(playing.Handle(), handle);
      // A wrapping list does not end by itself, so it is stopped here before the count is expected
      // to be 0.
      engine->ChannelStop(handle, 0.0f, false);
      device().Tick();
    }
    EXPECT_EQ(list->m_activePlays, 0);
  }
}

TEST_F(ChannelTest, ContinuationStartsAtTheStartOffset) {
  PatchID list = patch("offsets", 4, 3);
  list->m_playlistMode = 16;
  for (const SampleID& sample : list->m_samples) {
    sample->m_startOffset = 40;
    sample->m_loopStart = 7;
  }
  const long handle = engine->ChannelPlay(list, 1.0f, 0.0f, 0, 0, 0, -1, nullptr, -1, 0.0f, true);
  // With the last argument true the first entry starts at its loop start, 7. The entry that
  // follows ignores that and uses the start offset, 40.
  EXPECT_EQ(device().StartPosition(of(handle).DeviceChannel()), 7);
  device().Finish(of(handle).DeviceChannel());
  device().Tick();
  EXPECT_EQ(device().StartPosition(of(handle).DeviceChannel()), 40);
}

TEST_F(ChannelTest, SilenceBetweenEntriesCountsElapsedTime) {
  PatchID list = patch("quiet", 4, 3);
  list->m_playlistMode = 16;
  list->m_silenceBreak = 2.0f;
  list->m_silenceRandom = 4.0f;
  host.rands = {0.5f};
  const long handle = play(list);
  seInterface::Channel& playing = of(handle);
  device().Finish(playing.DeviceChannel());
  device().Tick();
  EXPECT_EQ(playing.GetState(), seInterface::Channel::ST_Silent);
  // The draw of 0.5 lands halfway between 2 and 4, which gives 3 seconds.
  EXPECT_FLOAT_EQ(playing.Silence(), 3.0f);
  // Update takes the elapsed seconds, so one late call of 2.5 s leaves 0.5 s. At 0.1 s a tick,
  // four more ticks are too few and the fifth starts the next entry.
  EXPECT_EQ(playing.Update(2.5f), 0);
  EXPECT_EQ(playing.GetState(), seInterface::Channel::ST_Silent);
  EXPECT_FLOAT_EQ(playing.Silence(), 0.5f);
  device().Tick(4);
  EXPECT_EQ(playing.GetState(), seInterface::Channel::ST_Silent);
  device().Tick();
  EXPECT_TRUE(playing.IsPlaying());
  EXPECT_EQ(playing.PlaylistPosition(), 2);
  EXPECT_EQ(playing.Handle(), handle);
}

TEST_F(ChannelTest, EntryThatDoesNotStartEndsThePlay) {
  PatchID list = patch("broken", 4, 3);
  list->m_playlistMode = 16;
  list->m_silenceBreak = 1.0f;
  const long handle = play(list);
  device().Finish(of(handle).DeviceChannel());
  device().Tick();
  ASSERT_EQ(of(handle).GetState(), seInterface::Channel::ST_Silent);
  device().failNextChannelStart = true;
  // Ten ticks cover the 1 s silence, so the refused start happens when the second entry is due.
  // The whole play then ends, and its count is given back.
  device().Tick(10);
  EXPECT_TRUE(channel(4, 0).IsFree());
  EXPECT_EQ(list->m_activePlays, 0);
}

}  // namespace
}  // namespace soundtest
