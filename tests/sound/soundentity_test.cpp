// The emitter list over the running engine and the recording device: which emitters get
// channels, the handles' checks, restarts of looping sounds, the strict range test and the
// allocation-free steady state.

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "engine_fixture.h"
#include "sound/soundentity.h"
#include "support/allocation_count.h"
#include "support/report_capture.h"

namespace {

using soundtest::EngineTest;

constexpr long kEffects = 4;

// Gives the tests one looping patch and one emitter list over the running engine. The patch's
// fields are set directly, so range, polyphony and looping are known numbers rather than values
// read from parameter files.
class Emitters : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    destination(kEffects, 48);
    hum = patch("hum", kEffects);
    hum->m_maxDistance = 100.0f;
    // The square is stored beside the distance and has to agree with it: 100 * 100 = 10000.
    hum->m_maxDistanceSq = 10000.0f;
    // Above the 30 emitters the tests play of this one patch, so a missing channel comes from the
    // list's choice and not from the patch's own limit.
    hum->m_maxPolyphony = 48;
    hum->m_samples[0].GetInfo()->sample->m_looping = true;
    hum->m_samples[0].GetInfo()->sample->m_loopCount = 0;
  }
  void TearDown() override {
    // Both members live until the fixture object is destroyed, which is after TearDown. They are
    // emptied here so that neither still refers to the engine's objects when the base fixture
    // takes its part down.
    list.Clear();
    hum = PatchID();
    EngineTest::TearDown();
  }
  // Emitters at x = 1, 2, ... count on the x axis.
  std::vector<SoundEntityHandle> row(int count, const PatchID& sound) {
    // Handle i stands at x = i + 1, so seen from the origin the index is also the rank by
    // distance, nearest first.
    std::vector<SoundEntityHandle> handles;
    for (int i = 1; i <= count; ++i) handles.push_back(list.AddEntity(sound, {static_cast<float>(i), 0.0f, 0.0f}));
    return handles;
  }
  // Find's result is used unchecked, so the handle must name a live emitter.
  long channelOf(const SoundEntityHandle& handle) const { return list.Find(handle)->channel; }

  PatchID hum;
  SoundEntityList list;
};

TEST_F(Emitters, OnlyTheNearestAudibleOnesGetChannels) {
  const std::vector<SoundEntityHandle> handles = row(30, hum);
  list.UpdateCamera(vector3::zero, 30, 1.0f);
  std::vector<long> channels;
  // The numbers are copied now because a stopped emitter's channel goes back to -1, and the checks
  // below still need the old number to ask the engine about it.
  for (const SoundEntityHandle& handle : handles) channels.push_back(channelOf(handle));
  for (long channel : channels) EXPECT_NE(channel, -1);

  // With room for 24, the six farthest are stopped (fading out) and left without a channel.
  list.UpdateCamera(vector3::zero, 24, 1.0f);
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    if (i < 24) {
      // The same number as before: an emitter that stays among the nearest keeps playing and is
      // not restarted.
      EXPECT_EQ(channelOf(handles[i]), channels[i]);
    } else {
      EXPECT_EQ(channelOf(handles[i]), -1);
      EXPECT_FALSE(engine->ChannelIsPlaying(channels[i]));
    }
  }
  // Muting one of the near ones lets the 25th nearest start.
  EXPECT_EQ(list.SetMute(handles[3], true), 0);
  list.UpdateCamera(vector3::zero, 24, 1.0f);
  // Without the muted one at x = 4, the 24 nearest are indices 0 to 24 except 3. Index 24 (x = 25)
  // therefore gains a channel and index 25 (x = 26) still has none.
  EXPECT_EQ(channelOf(handles[3]), -1);
  EXPECT_NE(channelOf(handles[24]), -1);
  EXPECT_EQ(channelOf(handles[25]), -1);
  // Muted emitters carry the same distance mark as those out of range.
  EXPECT_EQ(list.Find(handles[3])->distance, FLT_MAX);
}

TEST_F(Emitters, RangeIsStrictAndMovesReachThePlayingChannel) {
  const SoundEntityHandle inside = list.AddEntity(hum, {0.0f, 99.0f, 0.0f});
  // Exactly at the maximum distance of 100, which already counts as out of range; 99 is within it.
  const SoundEntityHandle edge = list.AddEntity(hum, {100.0f, 0.0f, 0.0f});
  list.UpdateCamera(vector3::zero, 24, 1.0f);
  EXPECT_NE(channelOf(inside), -1);
  EXPECT_EQ(channelOf(edge), -1);
  EXPECT_EQ(list.Find(edge)->distance, FLT_MAX);

  device().ClearCalls();
  EXPECT_EQ(list.SetPosition(inside, {0.0f, 50.0f, 0.0f}), 0);
  EXPECT_EQ(list.SetVelocity(inside, {1.0f, 0.0f, 0.0f}), 0);
  EXPECT_EQ(list.SetHeading(inside, {0.0f, 0.0f, 1.0f}), 0);
  EXPECT_EQ(device().CallsOf("ChannelSetPosition").size(), 1u);
  EXPECT_EQ(device().CallsOf("ChannelSetVelocity").size(), 1u);
  // The position before the move is kept beside the new one.
  EXPECT_EQ(list.Find(inside)->previous, (vector3{0.0f, 99.0f, 0.0f}));
  // A silent emitter keeps what it is given for later.
  EXPECT_EQ(list.SetPosition(edge, {0.0f, 10.0f, 0.0f}), 0);
  // Still the one call made for the emitter in range. This one is now only 10 away, but it has no
  // channel to move until an UpdateCamera gives it one.
  EXPECT_EQ(device().CallsOf("ChannelSetPosition").size(), 1u);
}

TEST_F(Emitters, ALoopingSoundRestartsAndAOneShotWaitsUntilItLeftTheNearestSet) {
  PatchID once = patch("once", kEffects);
  // Only the square is set here, and that is enough to bring the emitter at distance 2 into range.
  once->m_maxDistanceSq = 10000.0f;
  const SoundEntityHandle looping = list.AddEntity(hum, {1.0f, 0.0f, 0.0f});
  const SoundEntityHandle oneShot = list.AddEntity(once, {2.0f, 0.0f, 0.0f});
  list.UpdateCamera(vector3::zero, 2, 1.0f);
  const long loopChannel = channelOf(looping);
  const long onceChannel = channelOf(oneShot);
  ASSERT_NE(loopChannel, -1);
  ASSERT_NE(onceChannel, -1);

  // Both device channels reach their end; the engine notices on its timer.
  for (const auto& channel : engine->GetDestination(kEffects)->channelList)
    if (channel->DeviceChannel() != -1) device().Finish(channel->DeviceChannel());
  device().Tick(2);
  ASSERT_FALSE(engine->ChannelIsPlaying(loopChannel));
  ASSERT_FALSE(engine->ChannelIsPlaying(onceChannel));

  list.UpdateCamera(vector3::zero, 2, 1.0f);
  EXPECT_NE(channelOf(looping), -1);
  // A restart shows as a new channel number, which is how the test tells it from a sound merely
  // left alone.
  EXPECT_NE(channelOf(looping), loopChannel);
  // The finished one-shot keeps its old number. Being other than -1, it marks the sound as already
  // played, so the update doesn't start it again.
  EXPECT_EQ(channelOf(oneShot), onceChannel);

  // Out of the nearest set once, the one-shot plays again when it returns.
  list.UpdateCamera(vector3::zero, 1, 1.0f);
  // The single place goes to the looping emitter at x = 1. Leaving the set puts the one-shot's
  // channel back to -1, and so it may start again on its return.
  EXPECT_EQ(channelOf(oneShot), -1);
  list.UpdateCamera(vector3::zero, 2, 1.0f);
  EXPECT_NE(channelOf(oneShot), -1);
  EXPECT_NE(channelOf(oneShot), onceChannel);
  // The local patch ID ends with this test body, before TearDown runs, so the emitters that use it
  // are cleared first.
  list.Clear();
}

TEST_F(Emitters, HandlesThatNoLongerNameTheirEntityAreRefused) {
  vr2test::ReportCapture reports;
  const SoundEntityHandle removed = list.AddEntity(hum, vector3::zero);
  list.RmvEntity(removed, false);
  const SoundEntityHandle reused = list.AddEntity(hum, vector3::zero);  // the same entry, a new serial
  const SoundEntityHandle cleared = list.AddEntity(hum, vector3::zero);
  list.Clear();
  const SoundEntityHandle afterClear = list.AddEntity(hum, vector3::zero);  // the same slot again
  SoundEntityHandle foreign = afterClear;
  // Each forged handle differs from a valid one in a single field, so only that field can cause
  // the refusal.
  foreign.tag = 7;
  SoundEntityHandle outside = afterClear;
  outside.entry = 999;

  struct Case {
    const char* name;
    SoundEntityHandle handle;
    bool valid;
    // Whether the refusal is reported. Stale handles and Invalid are refused silently; a wrong tag
    // or a slot outside the table leaves a trace.
    bool traced;
  };
  const Case cases[] = {
      {"removed", removed, false, false},       {"reused before clear", reused, false, false},
      {"cleared", cleared, false, false},       {"after clear", afterClear, true, false},
      {"foreign tag", foreign, false, true},    {"slot outside the table", outside, false, true},
      {"invalid", SoundEntityHandle::Invalid, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, or a report from an earlier one would count for the next.
    reports.clear();
    EXPECT_EQ(list.IsValid(c.handle), c.valid);
    const int answer = c.valid ? 0 : -1;
    EXPECT_EQ(list.SetMute(c.handle, false), answer);
    EXPECT_EQ(list.SetPosition(c.handle, vector3::zero), answer);
    EXPECT_EQ(list.SetHeading(c.handle, vector3::zero), answer);
    EXPECT_EQ(list.SetVelocity(c.handle, vector3::zero), answer);
    EXPECT_EQ(reports.contains("SoundEntity -- refused"), c.traced);
  }
  // The number form keeps the handle.
  EXPECT_TRUE(list.IsValid(SoundEntityHandle::FromInt(afterClear.ToInt())));
  EXPECT_EQ(SoundEntityHandle::Invalid.ToInt(), -1);
  EXPECT_FALSE(list.IsValid(SoundEntityHandle::FromInt(-1)));
  list.RmvEntity(removed, false);  // refused: nothing freed twice
  // Only the emitter added after Clear is left. The old handle did not free it, although the slot
  // was used again.
  EXPECT_EQ(list.GetMemory().inUse, 1);
  EXPECT_EQ(list.AddEntity(PatchID(), vector3::zero), SoundEntityHandle::Invalid);
}

TEST_F(Emitters, AddingRemovingAndTheSteadyFrameAllocateNothing) {
  std::vector<SoundEntityHandle> handles;
  // Room is taken up front, and clear() keeps it, so the test's own vector adds nothing to the
  // count.
  handles.reserve(1000);
  auto cycle = [&] {
    for (int i = 0; i < 1000; ++i) handles.push_back(list.AddEntity(hum, {static_cast<float>(i % 200), 0.0f, 0.0f}));
    for (const SoundEntityHandle& handle : handles) list.RmvEntity(handle, false);
    handles.clear();
  };
  // An uncounted first round lets the list grow to 1000 entries; the counted round must then
  // manage with what it has.
  cycle();
  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  cycle();
  vr2test::g_countAllocations = false;
  EXPECT_EQ(vr2test::g_allocations, 0);

  // The positions run five times over x = 0 to 199. Those below 100 are in range, so 500 emitters
  // compete for 24 places.
  for (int i = 0; i < 1000; ++i) list.AddEntity(hum, {static_cast<float>(i % 200), 0.0f, 0.0f});
  // This update starts the 24 sounds and is not counted. The next one, with nothing moved, is the
  // steady frame.
  list.UpdateCamera(vector3::zero, 24, 1.0f);
  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  list.UpdateCamera(vector3::zero, 24, 1.0f);
  vr2test::g_countAllocations = false;
  EXPECT_EQ(vr2test::g_allocations, 0);
  long playing = 0;
  for (const SoundEntityList::Entry* entry : list.Entries()) playing += entry->channel != -1 ? 1 : 0;
  EXPECT_EQ(playing, 24);
}

}  // namespace
