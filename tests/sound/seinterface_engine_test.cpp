// The engine's destinations, device choice, plays by handle, sample choice, callbacks, and its
// patch and sample records, over the recording device and a scripted host.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"

namespace soundtest {
namespace {

// Compares whole lines, so the expected text must match the engine's message exactly, with its
// closing newline.
bool traced(const ScriptedHost& host, const std::string& line) {
  for (const std::string& trace : host.traces)
    if (trace == line) return true;
  return false;
}

TEST_F(EngineTest, InitializeRefusesASecondStartAndEndsThePathWithASeparator) {
  // Refused because an engine is already running; the check below shows that the first one keeps
  // its root path.
  EXPECT_EQ(seInterface::Initialize("other", 0, &mode, &host, nullptr), -1);
  EXPECT_STREQ(engine->RootPath(), "root/");
  seInterface::Shutdown();
  struct Case {
    const char* path;
    const char* root;
  };
  // A slash is added only where the path ends in neither kind of separator, so a closing backslash
  // stays as it is.
  for (const Case& c : {Case{"R", "R/"}, Case{"R/", "R/"}, Case{"R\\", "R\\"}}) {
    ASSERT_EQ(seInterface::Initialize(c.path, 0, &mode, &host, nullptr), 0);
    EXPECT_STREQ(seInterface::s_instance->RootPath(), c.root);
    seInterface::Shutdown();
  }
  // Path, mode and host are each required. The last argument is null in the successful calls too,
  // so it may be left out.
  EXPECT_EQ(seInterface::Initialize(nullptr, 0, &mode, &host, nullptr), -1);
  EXPECT_EQ(seInterface::Initialize("R", 0, nullptr, &host, nullptr), -1);
  EXPECT_EQ(seInterface::Initialize("R", 0, &mode, nullptr, nullptr), -1);
  ASSERT_EQ(seInterface::Initialize("root", 0, &mode, &host, nullptr), 0);
  // The fixture's pointer still named the engine that was shut down above, so it has to be set
  // again.
  engine = seInterface::s_instance;
}

TEST_F(EngineTest, DeviceListHoldsTheStreamedAudioDevice) {
  ASSERT_EQ(engine->Devices().size(), 1u);
  EXPECT_STREQ(engine->Devices()[0]->name, "NMAudio");
  EXPECT_STREQ(engine->Devices()[0]->library, "seNMAudio.dll");
  // Being listed does not open a device. The pointer stays null until a provider is looked for.
  EXPECT_EQ(engine->Devices()[0]->device, nullptr);
}

TEST_F(EngineTest, ProbeClosesAndDropsADeviceThatSaysNo) {
  // Compared as a difference, so devices released by earlier tests do not matter.
  const int released = RecordingDevice::Released();
  EXPECT_EQ(engine->FindProvider("Miles Fast 2D Positional Audio"), nullptr);
  EXPECT_EQ(RecordingDevice::Released(), released + 1);
  // The device said no, so it was released and the entry is empty again. The next lookup opens a
  // new one.
  EXPECT_EQ(engine->Devices()[0]->device, nullptr);
  seDevice* chosen = engine->FindProvider("fake");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(engine->FindProvider("nmaudio"), chosen);  // opened once while held
  // Four calls for two lookups: the second name costs one query, without another Open or
  // FuncSetup. The refused probe is absent because it went to a device that is gone.
  EXPECT_EQ(device().Calls(), (std::vector<std::string>{"Open 16 2 44100", "ProviderQuery fake", "FuncSetup",
                                                        "ProviderQuery nmaudio"}));
  EXPECT_TRUE(engine->DestinationSupported("nmx streamer"));
  EXPECT_FALSE(engine->DestinationSupported("Miles Fast 2D Positional Audio"));
}

TEST_F(EngineTest, DestinationsAndTheirFailures) {
  RecordingDevice& fake = destination(4, 3);
  // The provider comes first, then the listener and the three channels, and the timer last, so a
  // tick finds every channel in place.
  EXPECT_EQ(fake.Calls(), (std::vector<std::string>{"Open 16 2 44100", "ProviderQuery fake", "FuncSetup",
                                                    "ProviderCreate fake 4", "ListenerCreate", "ChannelCreate 4",
                                                    "ChannelCreate 4", "ChannelCreate 4", "TimerAddFreq 10 4"}));
  EXPECT_TRUE(traced(host, "SOUND -- created destination [ fake ], handle [ 4 ] with [ 3 ] channels created\n"));
  // The same number again: refused, the first untouched.
  EXPECT_EQ(engine->CreateDestination(4, "fake", 8, 0, &mode, false), -1);
  // Still 3 and not 8: the refused request did not resize the destination that was there.
  EXPECT_EQ(engine->GetDestination(4)->channelCount, 3);
  // Out of a handle's five bits, and a provider no device offers.
  EXPECT_EQ(engine->CreateDestination(32, "fake", 8, 0, &mode, false), -1);
  EXPECT_EQ(engine->CreateDestination(1, "Miles Fast 2D Positional Audio", 8, 0, &mode, false), -1);
  EXPECT_TRUE(traced(host, "seInteface ERROR - failed to create destination [ Miles Fast 2D Positional Audio ]\n"));
  // A number without a destination gives null here and a count of 0 below, so callers may ask
  // before creating.
  EXPECT_EQ(engine->GetDestination(1), nullptr);
  EXPECT_EQ(engine->DestinationChansInUse(1), 0);
}

TEST_F(EngineTest, ProviderThatFailsGivesNoDestination) {
  // The setup is read by a device that is yet to be created, so it has to be changed before
  // CreateDestination.
  RecordingDevice::NextSetup().failProviderCreate = true;
  EXPECT_EQ(engine->CreateDestination(4, "fake", 3, 0, &mode, false), -1);
  EXPECT_TRUE(traced(host, "seInteface ERROR - failed to create destination [ fake ]\n"));
  EXPECT_EQ(engine->GetDestination(4), nullptr);
}

TEST_F(EngineTest, ChannelThatFailsIsNotKept) {
  // The third of three creations fails. The destination is still made, with the two channels that
  // worked, and both its count and the trace say 2.
  RecordingDevice::NextSetup().failChannelCreateAt = 3;
  EXPECT_EQ(engine->CreateDestination(4, "fake", 3, 0, &mode, false), 4);
  EXPECT_EQ(engine->GetDestination(4)->channelCount, 2);
  EXPECT_TRUE(traced(host, "Error creating channel\n"));
  EXPECT_TRUE(traced(host, "SOUND -- created destination [ fake ], handle [ 4 ] with [ 2 ] channels created\n"));
}

TEST_F(EngineTest, RefusedTimerThreadGivesNoDestination) {
  RecordingDevice::NextSetup().realTimers = true;
  // Losing the timer thread is treated more strictly than losing a channel: without ticks no fade
  // or finished play would be dealt with, so the whole destination is given up.
  tkFailNextThreadStarts(1);
  EXPECT_EQ(engine->CreateDestination(4, "fake", 3, 0, &mode, false), -1);
  EXPECT_EQ(engine->GetDestination(4), nullptr);
}

TEST_F(EngineTest, PatchOnAMissingDestinationDoesNotPlay) {
  destination(4, 2);
  // Only destination 4 exists, so patches that name 0 to 3 find nowhere to play and get -1, just
  // like the invalid patch below.
  for (long number : {0L, 1L, 2L, 3L}) {
    PatchID sound = patch(("d" + std::to_string(number)).c_str(), number);
    EXPECT_EQ(play(sound), -1) << number;
  }
  EXPECT_EQ(play(PatchID::ID_Invalid), -1);
}

TEST_F(EngineTest, PerPlayCallOrder) {
  struct Case {
    long frequency;
    short type3D;
    bool effects;
    std::vector<std::string> calls;
  };
  // The rows differ in what a patch asks for. A frequency of -1 sends no ChannelSetRate, while the
  // second row's rate, 3D type and pitch shift add ChannelSetRate, ChannelSetEffects and
  // ChannelSetCardiod. In both, the volume is set to 0 and then to its value before the start.
  const std::vector<Case> cases = {
      {-1, 8, false,
       {"ChannelSetData 1 64 s0_0", "ChannelSetLoop 1 0 -1", "ChannelSetDistances", "ChannelSetCone",
        "ChannelSetPosition 3.00", "ChannelSetReverb", "ChannelSetVolume 0.00", "ChannelSetVolume 1.00",
        "ChannelSetEnvelope 5", "ChannelSetDopplerFactor", "ChannelStart 0"}},
      {11025, 2, true,
       {"ChannelSetData 1 64 s1_0", "ChannelSetLoop 1 0 -1", "ChannelSetRate 11025", "ChannelSetDistances",
        "ChannelSetCone", "ChannelSetPosition 3.00", "ChannelSetReverb", "ChannelSetVolume 0.00",
        "ChannelSetVolume 1.00", "ChannelSetEnvelope 5", "ChannelSetEffects", "ChannelSetCardiod",
        "ChannelSetDopplerFactor", "ChannelStart 0"}},
  };
  // With one channel both rows use the same device channel, so the lists can name channel 1.
  destination(4, 1);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    PatchID sound = patch(("s" + std::to_string(i)).c_str(), 4);
    sound->m_frequency = c.frequency;
    // Without a random bound the rate sent is exactly the patch's, 11025.
    sound->m_frequencyRandBound = 0;
    sound->m_type3D = c.type3D;
    if (c.effects) sound->m_effects.pitchShift = 2.0f;
    device().ClearCalls();
    const long handle = play(sound, 0.0f, 3.0f);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(device().Calls(), c.calls);
    // Frees the only channel; otherwise the next row would find no place to play.
    engine->ChannelStop(handle, 0.0f, false);
    device().Tick();
  }
}

TEST_F(EngineTest, HandlesNameTheirPlayOnly) {
  destination(4, 2);
  PatchID sound = patch("boom", 4);
  const long handle = play(sound);
  // Serial 1, channel 0 and destination 4 give 4100.
  EXPECT_EQ(handle, 1 * 4096 + 0 * 32 + 4);
  EXPECT_TRUE(engine->ChannelIsPlaying(handle));
  EXPECT_EQ(engine->ChannelGetMSPosition(handle), 250);
  EXPECT_EQ(engine->ChannelGetMSLength(handle), 1000);
  device().Finish(channel(4, 0).DeviceChannel());
  device().Tick();
  // The play ended; the next on the same channel has a new serial.
  const long next = play(sound);
  // Same channel and destination with serial 2, so 8196. The old handle differs from it in the
  // serial alone, which is how the engine tells an ended play from the current one.
  EXPECT_EQ(next, 2 * 4096 + 4);
  device().ClearCalls();
  // In order: an ended play, the value a failed play returns, a destination that does not exist,
  // and channel 5 of a destination that has two.
  for (long stale : {handle, -1L, 4096L + 31, 4096L + 5 * 32 + 4}) {
    // Stopping a play that is gone counts as done and returns 0. The queries answer false or -1.
    EXPECT_EQ(engine->ChannelStop(stale, 0.0f, false), 0);
    EXPECT_FALSE(engine->ChannelIsPlaying(stale));
    EXPECT_FALSE(engine->ChannelIsPaused(stale));
    EXPECT_FALSE(engine->ChannelIsLooping(stale));
    EXPECT_EQ(engine->ChannelGetMSPosition(stale), -1);
    EXPECT_EQ(engine->ChannelGetMSLength(stale), -1);
  }
  // A stale handle must not reach the device, where it would act on the play that now owns the
  // channel.
  EXPECT_TRUE(device().Calls().empty());
  EXPECT_TRUE(engine->ChannelIsPlaying(next));
}

TEST_F(EngineTest, WrappedSerialSkipsSerialsInUseAndStaysPositive) {
  destination(4, 2);
  PatchID sound = patch("boom", 4);
  // Leaves room for several plays at once, so the held play is not stolen while the serials wrap.
  sound->m_maxPolyphony = 10;
  const long held = play(sound);  // serial 1 on channel 0
  ASSERT_EQ(held >> 12, 1);
  // Moves the counter to its end by hand: the next play takes this serial, and the one after it
  // has to wrap.
  engine->GetDestination(4)->playSerial = seInterface::kMaxSerial;
  const long last = play(sound);
  EXPECT_EQ(last >> 12, seInterface::kMaxSerial);
  EXPECT_GT(last, 0);
  // The largest serial shifted up by twelve bits still fits in 31 bits, so a handle stays positive
  // where long has 32 bits.
  EXPECT_LE(last, 0x7FFFFFFFL);
  engine->ChannelStop(last, 0.0f, false);
  device().Tick();
  const long wrapped = play(sound);
  // The count starts again at 1, finds it in use on channel 0 and takes 2. Reusing 1 could give
  // two live plays the same handle.
  EXPECT_EQ(wrapped >> 12, 2);  // 1 still names the held play
  EXPECT_NE(wrapped, held);
  EXPECT_TRUE(engine->ChannelIsPlaying(held));
}

TEST_F(EngineTest, PolyphonyStealsTheFarthestOfTheSamePatch) {
  destination(4, 4);
  PatchID sound = patch("boom", 4);
  PatchID other = patch("other", 4);
  // Two plays fill the patch, so each further one must either replace a play or be refused.
  sound->m_maxPolyphony = 2;
  const long otherPlay = play(other, 0.0f, 500.0f);  // another patch is never stolen
  const long far = play(sound, 0.0f, 50.0f);
  const long farther = play(sound, 0.0f, 80.0f);
  ASSERT_GT(farther, 0);
  EXPECT_EQ(sound->m_activePlays, 2);
  // Full and every play nearer than the new one: nothing plays.
  EXPECT_EQ(play(sound, 0.0f, 100.0f), -1);
  // Full: the lowest-index channel playing it farther away fades out over 0.1 s.
  const long near = play(sound, 0.0f, 20.0f);
  // Channels 0 to 2 hold the other patch and the two plays, so the new one takes channel 3. The
  // stolen play still needs its own channel while it fades.
  EXPECT_EQ((near >> 5) & 127, 3);
  // The plays at 50 on channel 1 and at 80 on channel 2 are both farther than 20. The first match
  // is taken, so channel 1 gives way although channel 2 is farther.
  EXPECT_EQ(channel(4, 1).GetState(), seInterface::Channel::ST_Stopping);
  EXPECT_TRUE(engine->ChannelIsPlaying(farther));
  EXPECT_TRUE(engine->ChannelIsPlaying(otherPlay));
  // A fade of 0.1 s is a single tick long. The second tick below finds the device finished and
  // frees the channel.
  device().Tick();
  EXPECT_EQ(channel(4, 1).GetState(), seInterface::Channel::ST_Stopped);
  EXPECT_EQ(device().CallsOf("ChannelStop").size(), 1u);
  device().Tick();
  EXPECT_FALSE(engine->ChannelIsPlaying(far));
  EXPECT_TRUE(channel(4, 1).IsFree());
}

TEST_F(EngineTest, NegativePriorityNeverStealsAndPlaysBeyondItsPolyphony) {
  destination(4, 3);
  PatchID sound = patch("boom", 4);
  sound->m_maxPolyphony = 1;
  sound->m_priority = -1;
  const long first = play(sound, 0.0f, 50.0f);
  const long second = play(sound, 0.0f, 10.0f);
  EXPECT_GT(second, 0);
  EXPECT_TRUE(engine->ChannelIsPlaying(first));
  // Two plays sound, yet the count stays at 1: the play beyond the limit is not added to it.
  EXPECT_EQ(sound->m_activePlays, 1);
}

TEST_F(EngineTest, NothingPlaysIsMinusOneEvenWhenTheLastChannelOnlyReleased) {
  destination(4, 2);
  PatchID sound = patch("boom", 4);
  sound->m_priority = -1;
  const long first = play(sound);
  const long second = play(sound);
  engine->ChannelStop(second, 0.0f, false);  // stopped and finished, no tick yet
  // Channel 0 refuses; channel 1 only releases the finished play and answers 0.
  EXPECT_EQ(play(sound), -1);
  EXPECT_TRUE(channel(4, 1).IsFree());
  EXPECT_TRUE(engine->ChannelIsPlaying(first));
  // The refused attempt left channel 1 free, so the same request now succeeds.
  EXPECT_GT(play(sound), 0);
}

TEST_F(EngineTest, WeightedChoiceSkipsTheLastChosen) {
  destination(4, 1);
  PatchID sound = patch("three", 4, 3);
  struct Case {
    long last;
    unsigned long draw;
    int chosen;
  };
  // A draw of 7 gives sample 1 after sample 0, but sample 2 after sample 1, because the last one
  // is not repeated. After sample 2 a draw of 14 goes round to sample 0.
  for (const Case& c : {Case{1, 7, 2}, Case{0, 7, 1}, Case{2, 14, 0}, Case{1, 0, 0}}) {
    sound->m_lastChosenIndex = c.last;
    host.ranges = {c.draw};
    host.rangeCalls.clear();
    const SampleID chosen = engine->PatchSelectSample(sound, -1, -1);
    EXPECT_EQ(chosen.m_index, c.chosen) << c.last << " " << c.draw;
    // The choice is remembered in the patch, so that the next draw can avoid it.
    EXPECT_EQ(sound->m_lastChosenIndex, c.chosen);
    ASSERT_EQ(host.rangeCalls.size(), 1u);
    // The upper end is 14 in each row, whichever sample is barred, so the range is not narrowed by
    // the skipped one.
    EXPECT_EQ(host.rangeCalls[0].second, 14u);
  }
  // By index, out of range, one sample, and a total weight of 0.
  EXPECT_EQ(engine->PatchSelectSample(sound, 1, -1).m_index, 1);
  EXPECT_FALSE(engine->PatchSelectSample(sound, 3, -1).IsValid());
  PatchID single = patch("single", 4, 1);
  // With a single sample the index is not checked: 5 still gives sample 0, while index 3 of three
  // samples above gives nothing.
  EXPECT_EQ(engine->PatchSelectSample(single, 5, -1).m_index, 0);
  sound->m_totalWeight = 0;
  sound->m_lastChosenIndex = 0;
  host.rangeCalls.clear();
  EXPECT_EQ(engine->PatchSelectSample(sound, -1, -1).m_index, 0);
  // A total weight of 0 leaves no range to draw from, so the host is not asked for a number.
  EXPECT_TRUE(host.rangeCalls.empty());
  // By playlist position: only the samples there take part; none there gives nothing.
  EXPECT_EQ(engine->PatchSelectSample(sound, -1, 2).m_index, 2);
  EXPECT_FALSE(engine->PatchSelectSample(sound, -1, 9).IsValid());
}

// The callback is a plain function without a user pointer, so it reports through these globals,
// and a test resets the count before it plays.
long g_calledHandle = -1;
int g_calls = 0;
void onEnd(long handle) {
  g_calledHandle = handle;
  ++g_calls;
}

TEST_F(EngineTest, CallbackRunsOnceAfterTheLastPlaylistEntry) {
  destination(4, 1);
  PatchID list = patch("list", 4, 3);
  list->m_playlistMode = 16;
  g_calls = 0;
  const long handle = play(list, 0.0f, 0.0f, &onEnd);
  // Positions 1 and 2 play; the first entry's end is no end of the play.
  device().Finish(channel(4, 0).DeviceChannel());
  device().Tick();
  engine->Update(0.1f);
  // Update ran, but the play goes on with its next entry, so the callback must not have been
  // called.
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(channel(4, 0).PlaylistPosition(), 2);
  device().Finish(channel(4, 0).DeviceChannel());
  device().Tick();
  EXPECT_TRUE(channel(4, 0).IsFree());
  engine->Update(0.1f);
  EXPECT_EQ(g_calls, 1);
  // The callback gets the play's handle although the channel is already free by then.
  EXPECT_EQ(g_calledHandle, handle);
  // A further Update must not report the same end again.
  engine->Update(0.1f);
  EXPECT_EQ(g_calls, 1);
}

TEST_F(EngineTest, DestinationStopWaitsForTheTimerThenResetsByForce) {
  destination(4, 2);
  PatchID sound = patch("boom", 4);
  const long fading = play(sound);
  // The test gives no tick here. DestinationStop itself waits out the fade, so the channel must be
  // free when it returns.
  EXPECT_EQ(engine->DestinationStop(4, 1.0f), 0);
  EXPECT_TRUE(channel(4, 0).IsFree());
  EXPECT_FALSE(engine->ChannelIsPlaying(fading));
  // A device whose channels never finish: the wait ends and the channels are reset.
  device().stuck = true;
  play(sound);
  // The stop is asked for without a fade, but the device never reports the end. The wait has a
  // limit, after which the channel is reset, and the call still answers 0.
  EXPECT_EQ(engine->DestinationStop(4, 0.0f), 0);
  EXPECT_TRUE(channel(4, 0).IsFree());
  EXPECT_TRUE(traced(host, "seInterface: channel [ 0 ] of destination [ 4 ] did not stop; reset\n"));
  // A forced reset must give back the play's count too, or the patch would look busy from then on.
  EXPECT_EQ(sound->m_activePlays, 0);
}

TEST_F(EngineTest, AllAndDestinationWideRequests) {
  destination(4, 2);
  PatchID sound = patch("boom", 4);
  const long a = play(sound);
  const long b = play(sound);
  engine->ChannelPauseAll(0.0f);
  EXPECT_TRUE(engine->ChannelIsPaused(a) && engine->ChannelIsPaused(b));
  // Requests for all and for one destination act on the same pauses, so each can undo the other: a
  // pause of all is resumed by destination here, and the reverse follows.
  engine->ChannelResumeDestination(4, 0.0f);
  EXPECT_TRUE(engine->ChannelIsPlaying(a) && engine->ChannelIsPlaying(b));
  engine->ChannelPauseDestination(4, 0.0f);
  engine->ChannelResumeAll(0.0f);
  EXPECT_TRUE(engine->ChannelIsPlaying(a));
  engine->ChannelStopAll(0.0f);
  // Stopped channels stay in use until a tick sees them finished.
  device().Tick();
  EXPECT_FALSE(engine->ChannelIsPlaying(a) || engine->ChannelIsPlaying(b));
  EXPECT_EQ(engine->DestinationChansInUse(4), 0);
  EXPECT_EQ(engine->ListenerSetPosition(4, 1, 2, 3), 0);
  EXPECT_EQ(device().CallsOf("ListenerSetPosition").back(), "ListenerSetPosition 1104 1.00 2.00 3.00");
}

TEST_F(EngineTest, ShutdownOrder) {
  destination(4, 1);
  PatchID sound = patch("boom", 4);
  const long handle = play(sound);
  ASSERT_GT(handle, 0);
  // Drops the calls made while setting up, so the record starts with the shutdown.
  device().ClearCalls();
  seInterface::Shutdown();
  EXPECT_EQ(seInterface::s_instance, nullptr);
  // A reference that outlives the engine keeps its name, plays nothing, and frees its record
  // as it goes (the leak checker watches that).
  EXPECT_FALSE(sound.IsValid());
  EXPECT_STREQ(sound.GetFileName(), "boom");
  std::vector<std::string> order;
  // The device is gone by now, so its calls are read from the copy kept when it was released.
  for (const std::string& call : RecordingDevice::ReleasedCalls())
    if (call.rfind("Channel", 0) != 0 || call.rfind("ChannelRelease", 0) == 0) order.push_back(call);
  // The timer goes first, so no tick can run while the objects it uses are taken down. The device
  // is closed and released after everything made from it.
  EXPECT_EQ(order, (std::vector<std::string>{"TimerRemove", "ListenerRelease 1104", "ProviderRelease 104",
                                             "ChannelRelease 1", "Close", "Release"}));
  // The play was stopped at once first.
  EXPECT_EQ(RecordingDevice::ReleasedCalls().front(), "ChannelStop");
  ASSERT_EQ(seInterface::Initialize("root", 0, &mode, &host, nullptr), 0);
  engine = seInterface::s_instance;
}

TEST_F(EngineTest, SampleLoadingFollowsTheSoundDataSwitch) {
  seInterface::Shutdown();
  // Changed between the shutdown and the new start, so that the engine runs with sound data off
  // from its first call.
  mode.soundData = 0;
  ASSERT_EQ(seInterface::Initialize("root", 0, &mode, &host, nullptr), 0);
  engine = seInterface::s_instance;
  SampleID sample;
  long rate = 0;
  short bits = 0;
  long channels = 0;
  long codec = 0;
  engine->LoadSampleID(sample, "s", 4, false, rate, bits, channels, codec);
  // With the switch off, loading leaves the reference invalid, so callers must test it before use.
  EXPECT_FALSE(sample.IsValid());
  // The mode belongs to the fixture and the running engine was given its address, so the switch is
  // put back.
  mode.soundData = 1;
}

TEST_F(EngineTest, FlushDestroysOnlyWhatNobodyHolds) {
  PatchID kept = patch("kept", 4, 2);
  { PatchID dropped = patch("dropped", 4, 1); }
  // The dropped patch's last reference is gone, but its record stays listed until Flush.
  ASSERT_EQ(engine->Patches().size(), 2u);
  engine->Flush();
  ASSERT_EQ(engine->Patches().size(), 1u);
  EXPECT_STREQ(engine->Patches()[0]->fileName.c_str(), "kept");
  // The two left are the samples of the kept patch; both lists and the host's counts must agree on
  // what was destroyed.
  EXPECT_EQ(engine->Samples().size(), 2u);  // the dropped patch's sample went with it
  EXPECT_EQ(host.patchesDestroyed, 1);
  EXPECT_EQ(host.samplesDestroyed, 1);
}

TEST_F(EngineTest, ReloadKeepsReferencesValid) {
  destination(4, 1);
  PatchID sound = patch("boom", 4, 2);
  PatchID shared;
  engine->LoadPatchID(shared, "boom");
  // The second reference found the loaded patch by its name, so the host was asked just once.
  EXPECT_EQ(host.patchesMade, 1);
  const long handle = play(sound);
  engine->Reload();
  EXPECT_FALSE(engine->ChannelIsPlaying(handle));  // nothing plays across a reload
  // The reload asked the host for a second patch under the same name.
  EXPECT_EQ(host.patchesMade, 2);
  EXPECT_TRUE(sound.IsValid());
  EXPECT_TRUE(shared.IsValid());
  // Both references lead to the same new object, because they share a record whose patch was
  // replaced. A raw pointer kept from before the reload would not follow.
  EXPECT_EQ(sound.operator->(), shared.operator->());
  // The two samples were added by the test, and PlainPatch reads nothing when opened, so the new
  // patch has none and the sample list is empty.
  EXPECT_EQ(sound->GetSampleTotal(), 0);  // the new patch is the host's, made afresh
  EXPECT_TRUE(engine->Samples().empty());
}

}  // namespace
}  // namespace soundtest
