// The sound manager over a data folder under the alias "Data", the game's host services and
// the recording device as the streamed-audio device: start-up and its failures, the settings
// files, the listener, the switches, one-shot plays and the music.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cmdline.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "recording_device.h"
#include "sound/seinterface.h"
#include "sound/soundhost.h"
#include "sound/soundmanager.h"
#include "sound_files.h"
#include "soundmanager_fixture.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

using soundtest::CodecFile;
using soundtest::kConfig;
using soundtest::kEngine;
using soundtest::RecordingDevice;
using soundtest::SoundManagerTest;

// The channel counts are the full 48 and 8 of the engine file, with the reserved ones still
// included. Tuning 0 takes its fade time of 2 from the settings file, while tuning 1 has no table
// there and shows the default of 5.
TEST_F(SoundManagerTest, StartsWithBothDestinationsAndTheSettingsFiles) {
  SoundManager& sound = start();
  EXPECT_NE(engine().GetDestination(4), nullptr);
  EXPECT_NE(engine().GetDestination(5), nullptr);
  EXPECT_EQ(engine().GetDestination(4)->channelCount, 48);
  EXPECT_EQ(engine().GetDestination(5)->channelCount, 8);
  const SoundManager::Data& data = sound.GetData();
  EXPECT_TRUE(data.soundActive);
  EXPECT_EQ(data.destMode.bits, 16);
  EXPECT_EQ(data.destMode.rate, 44100);
  EXPECT_EQ(data.destMode.reserved3, 1);
  EXPECT_EQ(data.destMode.soundData, 1);
  EXPECT_EQ(data.destMode.environment, 3);
  EXPECT_EQ(data.tuning[0].fadeTime, 2.0f);
  EXPECT_EQ(data.tuning[1].fadeTime, 5.0f);
  EXPECT_TRUE(data.feTrack.IsValid());
  // Music switched on at start plays the level track, which is none yet.
  EXPECT_EQ(data.musicChannel, -1);
  // Neither settings file names an effects volume, so this is the built-in default.
  EXPECT_EQ(data.sfxVolume, 0.75f);
  EXPECT_FALSE(SoundManager::DestinationFailed());
}

// Missing data is a hard failure: no manager and no engine instance remain afterwards. That
// differs from a failing destination, where the manager stays up but silent.
TEST_F(SoundManagerTest, MissingDataFailsTheStartWithItsMessage) {
  struct Case {
    const char* file;
    const char* text;  // null: the file goes
    const char* message;
  };
  // The last case gives the other required numbers and leaves out MaxAmbients, so that the message
  // can be pinned to that one name.
  const Case cases[] = {
      {"Sound/root.lua", nullptr, "Unable to set sound root path, missing root.lua in Data:Sound"},
      {"Soundscripts/SoundConfig.lua", nullptr, "File Data:soundscripts\\SoundConfig.lua not found"},
      {"Soundscripts/SoundConfig.lua", "SensorsVolFactor = 0.5\nCameraMaxVelocity = 1000\n",
       "Variable SpeechVolDuckingLevel not found in Data:soundscripts\\SoundConfig.lua"},
      {"Soundscripts/SoundConfig.lua",
       "SensorsVolFactor = 0.5\nCameraMaxVelocity = 1000\nSpeechVolDuckingLevel = 0.7\nFEmusicVol = 1\n"
       "EnableAmbient = 1\nEnableMusic = 1\nSpeechQueueTimeout = 5\nSpeechQueueInterruptPriority = 100\n",
       "Variable MaxAmbients not found in Data:soundscripts\\SoundConfig.lua"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Running the fixture's set-up again for each case rewrites the file that the case before
    // removed or replaced. The matching TearDown at the end of the loop means the framework's own
    // call comes on top, so TearDown has to tolerate being run twice in a row.
    SetUp();
    if (c.text == nullptr)
      std::filesystem::remove(dir.path() / c.file);
    else
      dir.write(c.file, c.text);
    vr2test::ReportCapture reports;
    EXPECT_FALSE(SoundManager::Initialize("Data:", true, nullptr));
    EXPECT_FALSE(SoundManager::IsInitialized());
    EXPECT_EQ(seInterface::s_instance, nullptr);
    EXPECT_TRUE(reports.contains(c.message));
    TearDown();
  }
}

TEST_F(SoundManagerTest, AFailingDestinationLeavesSoundOffAndTheFlagSet) {
  // The engine file asks for "nmx streamer" as its stream provider, and the device now offers only
  // "nmaudio". The setup has to change before Initialize, which opens the destinations.
  RecordingDevice::NextSetup().providers = {"nmaudio"};
  // The result is false although the manager exists afterwards, so callers have to ask
  // IsInitialized() to tell a silent manager from none at all.
  EXPECT_FALSE(SoundManager::Initialize("Data:", true, nullptr));
  ASSERT_TRUE(SoundManager::IsInitialized());
  EXPECT_TRUE(SoundManager::DestinationFailed());
  SoundManager& sound = *SoundManager::i();
  EXPECT_FALSE(sound.GetData().soundActive);
  EXPECT_EQ(sound.PlayPatch(PatchID(), -1, nullptr, -1, 0.0f), -1);
  // A resume does not wake it.
  sound.SoundPause(true, 0.0f);
  sound.SoundPause(false, 0.0f);
  EXPECT_FALSE(sound.GetData().soundActive);
  // Both calls are needed before the second start: the flag is cleared separately from the
  // shutdown, and a leftover one would spoil the check below.
  SoundManager::Shutdown();
  SoundManager::ClearDestinationFailed();

  // A build without the streamed-audio device runs silent with nothing to report.
  seSetDeviceLibrary("seNMAudio.dll", nullptr);
  EXPECT_FALSE(SoundManager::Initialize("Data:", true, nullptr));
  EXPECT_TRUE(SoundManager::IsInitialized());
  EXPECT_FALSE(SoundManager::DestinationFailed());
  EXPECT_FALSE(SoundManager::i()->GetData().soundActive);
}

// The switch is read at start-up, so the command line is set before start(). Unlike a failed
// destination, this start reports success and has both destinations, yet sound is inactive: an
// update moves no listener and even a valid patch answers -1.
TEST_F(SoundManagerTest, NoSoundStartsOnTheNullDeviceNameAndOnlyServicesSpeech) {
  const char* args[] = {"test", "-nosound"};
  CmdLine::Setup(2, args);
  SoundManager& sound = start();
  EXPECT_NE(engine().GetDestination(4), nullptr);
  EXPECT_NE(engine().GetDestination(5), nullptr);
  EXPECT_FALSE(sound.GetData().soundActive);
  device().ClearCalls();
  sound.Update(0.1f, false);
  EXPECT_TRUE(device().CallsOf("ListenerSetPosition").empty());
  EXPECT_EQ(sound.PlayPatch(load("Data:Sound/SFX/click"), -1, nullptr, -1, 0.0f), -1);
}

// Usable channels are the total less the reserved ones: 48 - 4 = 44 and 8 - 2 = 6. A reserve
// outside the range counts as none, so -1 of 48 leaves 48 and 9 of 8 leaves 8, not 0. An
// environment of 26 or -1 falls back to 0.
TEST_F(SoundManagerTest, EngineSettingsTakeDefaultsAndClampTheirCounts) {
  struct Case {
    const char* extra;
    long usable2D;
    long usableStream;
    int environment;
  };
  const Case cases[] = {
      {"", 44, 6, 3},
      {"ResChan2D = -1\nResChanSTRM = 9\n", 48, 8, 3},
      {"DefaultEnvType = 26\n", 44, 6, 0},
      {"DefaultEnvType = -1\n", 44, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    // The extra lines come after the same names in kEngine and so override them.
    dir.write("Soundscripts/SoundEngine.lua", std::string(kEngine) + c.extra);
    const SoundManager::EngineSettings settings = SoundManager::ReadEngineSettings("Data:Soundscripts\\SoundEngine.lua");
    EXPECT_TRUE(settings.complete);
    EXPECT_EQ(settings.usable2D, c.usable2D);
    EXPECT_EQ(settings.usableStream, c.usableStream);
    EXPECT_EQ(settings.environment, c.environment);
  }
  // An incomplete file is traced and its missing settings keep their defaults.
  dir.write("Soundscripts/SoundEngine.lua", "BitRate = 8\n");
  vr2test::ReportCapture reports;
  const SoundManager::EngineSettings partial = SoundManager::ReadEngineSettings("Data:Soundscripts\\SoundEngine.lua");
  // Reading still returns usable values when the file is incomplete: the 8 bits come from the
  // file, while 2 channels, a rate of 22050 and environment 0 are defaults.
  EXPECT_FALSE(partial.complete);
  EXPECT_EQ(partial.bits, 8);
  EXPECT_EQ(partial.channels, 2);
  EXPECT_EQ(partial.rate, 22050);
  EXPECT_EQ(partial.environment, 0);
  EXPECT_TRUE(reports.contains("lacks OutputChannels"));
}

// Tables fill the tunings in order from 0. With two given, tunings 2 and 3 keep the default fade
// of 5; with five, the first four are taken, the fifth is dropped and a message is traced.
TEST_F(SoundManagerTest, MusicTuningFillsOnlyTheTablesGivenAndAtMostFour) {
  struct Case {
    const char* tables;
    int filled;
    bool traced;
  };
  const Case cases[] = {
      {"{ fadeTime = 1 }, { fadeTime = 1 }", 2, false},
      {"{ fadeTime = 1 }, { fadeTime = 1 }, { fadeTime = 1 }, { fadeTime = 1 }, { fadeTime = 1 }", 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tables);
    SetUp();
    std::string config = kConfig;
    // The replacement stops before the newline, so the remaining settings still start on their own
    // line.
    config.replace(0, config.find('\n'), std::string("MusicTuning = { ") + c.tables + " }");
    dir.write("Soundscripts/SoundConfig.lua", config);
    vr2test::ReportCapture reports;
    SoundManager& sound = start();
    for (int i = 0; i < 4; ++i) {
      const SoundManager::MusicTuning& tuning = sound.GetData().tuning[i];
      EXPECT_EQ(tuning.fadeTime, i < c.filled ? 1.0f : 5.0f) << i;
      EXPECT_EQ(tuning.volMinActive, 0.3f) << i;  // a member not given keeps its value
    }
    EXPECT_EQ(reports.contains("more than four tables"), c.traced);
    TearDown();
  }
}

TEST_F(SoundManagerTest, TheListenerFollowsTheCamera) {
  SoundManager& sound = start();
  // Covering thousands of units in 0.1 seconds would be far faster than the CameraMaxVelocity of
  // 1000 in the settings, so the velocity is cut to that length. The listener's forward vector has
  // its z reversed against the camera's, and the manager keeps both.
  sound.SetCamera({10000.0f, 1000.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, 0.1f);
  const SoundManager::Data& data = sound.GetData();
  EXPECT_FLOAT_EQ(data.listenerVelocity.length(), 1000.0f);
  EXPECT_EQ(data.listenerForward, (vector3{0.0f, 0.0f, -1.0f}));
  EXPECT_EQ(data.cameraForward, (vector3{0.0f, 0.0f, 1.0f}));
  // A frame without time keeps the velocity.
  sound.SetCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, 0.0f);
  EXPECT_FLOAT_EQ(data.listenerVelocity.length(), 1000.0f);
  // The position still moves in a frame without time; only the velocity is held, as no speed can
  // be worked out from a zero step.
  EXPECT_EQ(data.listenerPosition, vector3::zero);
  // Calls made so far are dropped so that the counts below belong to this single update.
  device().ClearCalls();
  sound.Update(0.1f, false);
  EXPECT_EQ(device().CallsOf("ListenerSetPosition").size(), 1u);
  EXPECT_EQ(device().CallsOf("ListenerSetOrientation").size(), 1u);
}

// Pausing and losing focus are separate states. A pause holds the channels but leaves soundActive
// true, whereas losing focus clears it, and only when the sound is not already paused.
TEST_F(SoundManagerTest, SwitchesAndVolumes) {
  SoundManager& sound = start();
  const long track = sound.MusicPlay(load("Data:Sound/Music/level"), 0, 0.0f, -1);
  ASSERT_NE(track, -1);
  sound.SoundPause(true, 0.0f);
  EXPECT_TRUE(engine().ChannelIsPaused(track));
  device().ClearCalls();
  sound.SoundPause(true, 0.0f);
  // Pausing twice must not reach the device again.
  EXPECT_TRUE(device().Calls().empty());
  // Focus lost while paused changes nothing.
  sound.SoundLostFocus(true, 0.0f);
  EXPECT_TRUE(sound.GetData().soundActive);
  sound.SoundPause(false, 0.0f);
  sound.SoundLostFocus(true, 0.0f);
  EXPECT_FALSE(sound.GetData().soundActive);
  sound.SoundLostFocus(false, 0.0f);
  EXPECT_TRUE(sound.GetData().soundActive);

  struct Case {
    float value;
    float expected;
  };
  // Values outside 0 to 1 are ignored, not clamped: 1.5 leaves the 0.75 set before it instead of
  // becoming 1. The end value 1 itself is accepted.
  for (const Case& c : {Case{1.5f, 0.75f}, Case{-0.1f, 0.75f}, Case{0.25f, 0.25f}, Case{1.0f, 1.0f}}) {
    SCOPED_TRACE(c.value);
    // Each case starts from 0.75, or a refused value would show the result of the case before.
    sound.SFXSetVolume(0.75f);
    sound.MusicSetVolume(0.75f);
    sound.SpeechSetVolume(0.75f);
    sound.SFXSetVolume(c.value);
    sound.MusicSetVolume(c.value);
    sound.SpeechSetVolume(c.value);
    EXPECT_EQ(sound.SFXGetVolume(), c.expected);
    EXPECT_EQ(sound.MusicGetVolume(), c.expected);
    EXPECT_EQ(sound.SpeechGetVolume(), c.expected);
  }
}

// The last envelope point of boom lies at distance 100, and that is its range with the end
// excluded: 99 plays and 100 does not. The last argument set to true skips the test, so the play
// at 500 succeeds.
TEST_F(SoundManagerTest, PositionalPlaysTestTheirRange) {
  SoundManager& sound = start();
  sound.SetCamera(vector3::zero, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, 0.1f);
  const PatchID boom = load("Data:Sound/SFX/boom");
  ASSERT_TRUE(boom->m_is3D);
  EXPECT_NE(sound.PlayPatch(boom, {99.0f, 0.0f, 0.0f}, -1, -1, false), -1);
  EXPECT_EQ(sound.PlayPatch(boom, {100.0f, 0.0f, 0.0f}, -1, -1, false), -1);
  const long forced = sound.PlayPatch(boom, {500.0f, 0.0f, 0.0f}, -1, -1, true);
  EXPECT_NE(forced, -1);
  EXPECT_TRUE(sound.SetPatchPosition(forced, {1.0f, 0.0f, 0.0f}));
  EXPECT_FALSE(sound.SetPatchPosition(-1, vector3::zero));
  // This patch has no settings of its own and inherits the 2D type from root.lua, yet the call
  // with a position still plays it.
  EXPECT_NE(sound.PlayPatch("Data:Sound/SFX/click", vector3::zero, -1, -1, false), -1);
  sound.EnableAmbientSound(false);
  // With ambient sound off, even a play at the listener's own position is refused.
  EXPECT_EQ(sound.PlayPatch(boom, vector3::zero, -1, -1, false), -1);
  // Patches by number share one entry per patch.
  const int first = sound.LoadPatchIndex("Data:Sound/SFX/boom");
  EXPECT_EQ(sound.LoadPatchIndex("Data:Sound/SFX/boom"), first);
  EXPECT_EQ(sound.PatchAt(first), boom);
  EXPECT_EQ(sound.LoadPatchIndex("Data:Sound/SFX/none"), -1);
  // A number that was never handed out gives an invalid patch, not a read past the list.
  EXPECT_FALSE(sound.PatchAt(99).IsValid());
}

// The factor runs from volMin 0.5 at distance 500 to volMax 1 at 10000 and is held at the ends. At
// 5250 it is halfway, 0.75, and times the music volume of 0.75 gives 0.5625. Close by it is 0.5,
// or 0.3 in a fight, giving 0.375 and 0.225. In the sensors view 5250 gives half the music volume,
// 0.375, and not half of the tuned 0.5625.
TEST_F(SoundManagerTest, TheMusicVolumeFollowsTheNearestShipAndTheView) {
  SoundManager& sound = start();
  sound.MusicSetVolume(0.75f);
  struct Case {
    float distance;
    bool fighting;
    bool sensors;
    float expected;
  };
  const Case cases[] = {
      {5250.0f, false, false, 0.5625f}, {200.0f, true, false, 0.225f},  {20000.0f, false, false, 0.75f},
      {200.0f, false, false, 0.375f},   {5250.0f, false, true, 0.375f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    sound.SetNearestEntity(c.distance, c.fighting);
    sound.setInSensorsManager(c.sensors);
    EXPECT_FLOAT_EQ(sound.TunedMusicVolume(0), c.expected);
  }
}

TEST_F(SoundManagerTest, AStingerPausesTheLevelTrackUntilItEnds) {
  SoundManager& sound = start();
  const PatchID level = load("Data:Sound/Music/level");
  const long track = sound.MusicPlay(level, 0, -1.0f, -1);
  ASSERT_NE(track, -1);
  // The same track again neither restarts nor re-times it.
  device().ClearCalls();
  // The second call passes type 1, but since the track is already playing its handle comes back
  // and the type stays 0.
  EXPECT_EQ(sound.MusicPlay(level, 1, 0.0f, -1), track);
  EXPECT_TRUE(device().CallsOf("ChannelStart").empty());
  EXPECT_EQ(sound.GetData().musicType, 0);

  sound.StingerPlay(load("Data:Sound/Music/stinger"));
  const long stinger = sound.GetData().stingerChannel;
  ASSERT_NE(stinger, -1);
  EXPECT_EQ(sound.GetData().musicState, SoundManager::MS_Stinger);
  // The level track is paused only once it has faded, so the fade has to run out before the check.
  device().Tick(60);  // the stinger tuning's fade
  EXPECT_TRUE(engine().ChannelIsPaused(track));
  // Music switched off during the stinger leaves the stinger playing.
  sound.EnableMusic(false);
  EXPECT_TRUE(engine().ChannelIsPlaying(stinger));
  // Music is switched back on before the stinger ends, so the level track has something to return
  // to.
  sound.EnableMusic(true);

  finish(stinger);
  // The return to the level track happens in the manager's update, not when the device channel
  // ends. The old channel is resumed under the same handle, so the music goes on from where it
  // stopped.
  sound.Update(0.1f, false);
  EXPECT_EQ(sound.GetData().musicState, SoundManager::MS_Level);
  EXPECT_EQ(sound.GetData().musicChannel, track);
  EXPECT_FALSE(engine().ChannelIsPaused(track));
}

TEST_F(SoundManagerTest, TheFrontEndSetsItsVolumeButNotDuringACinematic) {
  SoundManager& sound = start();
  sound.MusicSetVolume(0.5f);
  sound.MusicStartFE();
  const long front = sound.GetData().musicChannel;
  ASSERT_NE(front, -1);
  device().Tick(30);  // the fade-in
  // The second argument is true for the front end, where the in-game tests pass false. The device
  // then needs a tick before the new volume can be read from the channel.
  sound.Update(0.1f, true);
  device().Tick(1);
  EXPECT_FLOAT_EQ(volumeOf(front), 0.5f);
  // Starting it again changes nothing.
  sound.MusicStartFE();
  EXPECT_EQ(sound.GetData().musicChannel, front);

  const long movie = sound.MusicPlayMovieTrack(load("Data:Sound/Music/other"));
  ASSERT_NE(movie, -1);
  EXPECT_EQ(sound.GetData().musicState, SoundManager::MS_Cinematic);
  // During a cinematic the new volume is stored but not applied by the update, so the movie track
  // stays at the 0.5 it started with.
  sound.MusicSetVolume(0.2f);
  sound.Update(0.1f, true);
  device().Tick(1);
  EXPECT_FLOAT_EQ(volumeOf(movie), 0.5f);

  // Stopping the front end works from the cinematic state too: it drops the channel, forgets the
  // level track and returns the state to the level one.
  sound.MusicStopFE();
  EXPECT_EQ(sound.GetData().musicChannel, -1);
  EXPECT_FALSE(sound.GetData().levelTrack.IsValid());
  EXPECT_EQ(sound.GetData().musicState, SoundManager::MS_Level);
}

TEST_F(SoundManagerTest, LeavingTheGameClearsTheEmittersAndTheListener) {
  SoundManager& sound = start();
  // The emitter stands 5 units from (0, 1000, 0), where the listener is put back on leaving, and
  // so well within the range of 100 that boom has.
  const SoundEntityHandle hum = sound.AddEmmiter(load("Data:Sound/SFX/boom"), {0.0f, 1000.0f, 5.0f});
  sound.Update(0.1f, false);
  EXPECT_TRUE(sound.EmmiterIsValid(hum));
  EXPECT_NE(sound.GetData().emitters.Find(hum)->channel, -1);
  sound.SetCamera({5.0f, 5.0f, 5.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.1f);
  EXPECT_TRUE(sound.EnterGame());
  EXPECT_TRUE(sound.LeaveGame());
  EXPECT_FALSE(sound.EmmiterIsValid(hum));
  // A handle that was valid before leaving now gets the same -1 as the invalid one, so callers may
  // keep old handles without checking them.
  EXPECT_EQ(sound.EmmiterMute(hum, true), -1);
  EXPECT_EQ(sound.EmmiterMute(SoundEntityHandle::Invalid, true), -1);
  EXPECT_EQ(sound.GetData().listenerPosition, (vector3{0.0f, 1000.0f, 0.0f}));
  // StopAll returns with every channel free, the streamed music's among them.
  ASSERT_NE(sound.MusicPlay(load("Data:Sound/Music/level"), 0, 0.0f, -1), -1);
  ASSERT_NE(sound.PlayPatch(load("Data:Sound/SFX/click"), -1, nullptr, -1, 0.0f), -1);
  device().Tick(1);
  // No device tick follows before the counts are read, so StopAll has to see the fade through by
  // itself.
  sound.StopAll(0.5f);
  EXPECT_EQ(engine().DestinationChansInUse(4), 0);
  EXPECT_EQ(engine().DestinationChansInUse(5), 0);
  EXPECT_EQ(sound.GetData().musicChannel, -1);
  sound.Reload();
  EXPECT_FALSE(sound.GetData().paused);
}

// ---- the speech queue -----------------------------------------------------------------------------

float s_now = 0.0f;
// SetClock is given a plain function, which cannot carry state, so the time lives in a variable
// that tests move by hand. Nothing expires unless a test advances it.
float FakeNow() { return s_now; }
// The keys the lines' callbacks were called with.
std::vector<long>& Told() {
  static std::vector<long> keys;
  return keys;
}
// The callback is a plain function too and can only report through the shared list, which SetUp
// empties for each test.
void Tell(long key) { Told().push_back(key); }

// Adds speech files and a hand-driven clock to the sound manager's fixture. Lines are queued with
// queue() and start in an update; the helpers then read the queue itself to tell a playing line
// from a waiting or removed one.
class SpeechQueueTest : public SoundManagerTest {
 protected:
  // The base set-up comes first because it mounts the folder the speech files are written to.
  void SetUp() override {
    SoundManagerTest::SetUp();
    s_now = 100.0f;
    Told().clear();
    SoundManager::SetClock(&FakeNow);
    dir.write("Sound/Speech/AllShips/AllShips.lua", "patch = PT_Stream\npriority = 50\n");
    for (const char* name : {"a", "b", "c", "d", "e"}) dir.write(std::string("Sound/Speech/AllShips/") + name + ".nmx", CodecFile());
    dir.write("Sound/Speech/AllShips/Pilot1/a.nmx", CodecFile());
  }
  void TearDown() override {
    SoundManager::SetClock(nullptr);
    SoundManagerTest::TearDown();
  }
  // A positive answer is the key of a queued line or, for a line played outside the queue, its
  // channel id; -1 is a refusal. By default a line waits up to 60 seconds, has no repeat gap and
  // is linked to none.
  long queue(SoundManager& sound, const char* name, long priority, float timeout = 60.0f, float gap = 0.0f,
             long link = -1) {
    return sound.SpeechPlay(load((std::string("Data:Sound/Speech/AllShips/") + name).c_str()), priority, &Tell, -1,
                            timeout, gap, link);
  }
  // The file of the playing line ("" when none plays) and the files queued.
  static std::string playing(const SoundManager& sound) {
    for (const auto& line : sound.GetData().speechQueue)
      if (line.playing) return line.patch.GetFileName();
    return "";
  }
  // A line that is queued but not yet playing has channel -1, so an absent key needs its own
  // answer, -2.
  static long channelOf(const SoundManager& sound, long key) {
    for (const auto& line : sound.GetData().speechQueue)
      if (line.key == key) return line.channel;
    return -2;
  }
  static bool queued(const SoundManager& sound, long key) { return channelOf(sound, key) != -2; }
  // Ends the playing line; the manager notices in one frame and starts the next line in the
  // following one.
  void finishPlaying(SoundManager& sound) {
    for (const auto& line : sound.GetData().speechQueue)
      if (line.playing) finish(line.channel);
    sound.Update(0.1f, false);
    sound.Update(0.1f, false);
  }
};

TEST_F(SpeechQueueTest, RefusalsAnswerMinusOne) {
  SoundManager& sound = start();
  ASSERT_GT(queue(sound, "a", 50), 0);
  // Lines start in an update, not in the call that queues them, and the refusals below depend on
  // one playing.
  sound.Update(0.1f, false);
  ASSERT_NE(playing(sound), "");
  // The same file again, a line meant to play at once while one plays, a muted actor.
  EXPECT_EQ(queue(sound, "a", 60), -1);
  EXPECT_EQ(queue(sound, "b", 50, 0.0f), -1);
  sound.SetMuteActor("Pilot1");
  EXPECT_EQ(sound.SpeechAllShipsPlay("a", 0.0f, -1.0f, nullptr, 0, "Pilot1"), -1);
  sound.SetMuteActor("pilot1");  // exact comparison
  // Line "a" is playing from the common folder, yet this one is accepted, because the actor's own
  // file under Pilot1 is a different patch.
  EXPECT_GT(sound.SpeechAllShipsPlay("a", 0.0f, -1.0f, nullptr, 0, "Pilot1"), 0);
  EXPECT_GT(sound.SpeechAllShipsPlay("c", 0.0f, -1.0f, nullptr, 0, nullptr), 0);
  // Switching speech off empties the queue and refuses what comes.
  sound.EnableSpeech(false);
  EXPECT_TRUE(sound.GetData().speechQueue.empty());
  EXPECT_EQ(queue(sound, "d", 50), -1);
  sound.ToggleSpeech();
  EXPECT_TRUE(sound.GetSpeechEnabled());
  // Lines removed by switching speech off are dropped without their callbacks.
  EXPECT_TRUE(Told().empty());
}

TEST_F(SpeechQueueTest, AnInterruptingLineStopsThePlayingOne) {
  SoundManager& sound = start();
  const long low = queue(sound, "a", 50);
  sound.Update(0.1f, false);
  const long lowChannel = channelOf(sound, low);
  ASSERT_NE(lowChannel, -1);
  // The priority of 100 equals SpeechQueueInterruptPriority, so the limit itself already
  // interrupts. The playing line leaves the queue inside this call, while the new one starts only
  // in the next update.
  ASSERT_GT(queue(sound, "b", 100), 0);
  EXPECT_FALSE(queued(sound, low));
  sound.Update(0.1f, false);
  EXPECT_EQ(playing(sound), "Data:Sound/Speech/AllShips/b");
  // A line below the interrupt priority waits behind a playing one.
  const long waits = queue(sound, "c", 99);
  sound.Update(0.1f, false);
  EXPECT_EQ(channelOf(sound, waits), -1);
}

// Line a plays from 100, b and c are queued at 101, d and e at 102. When the clock reaches 105, e
// has waited its full 3 seconds and goes, although its priority of 90 would have put it next. Then
// c beats d at equal priority because it came earlier, and b with priority 10 is last.
TEST_F(SpeechQueueTest, WaitingLinesPlayByPriorityThenEarliestAndExpire) {
  SoundManager& sound = start();
  queue(sound, "a", 50);
  sound.Update(0.1f, false);
  s_now += 1.0f;
  const long never = queue(sound, "b", 10, SoundManager::kSpeechTimeoutNever);
  const long first = queue(sound, "c", 70);
  s_now += 1.0f;
  queue(sound, "d", 70);
  const long expires = queue(sound, "e", 90, 3.0f);
  // This line itself never times out, so its removal can only come from the link to the expiring
  // one.
  const long tied = sound.SpeechPlay(load("Data:Sound/Speech/AllShips/Pilot1/a"), 20, &Tell, -1,
                                     SoundManager::kSpeechTimeoutNever, 0.0f, expires);
  ASSERT_GT(tied, 0);
  // The expired line takes its linked line along, without callbacks.
  s_now += 3.0f;
  sound.Update(0.1f, false);
  EXPECT_FALSE(queued(sound, expires));
  EXPECT_FALSE(queued(sound, tied));
  finishPlaying(sound);
  EXPECT_EQ(playing(sound), "Data:Sound/Speech/AllShips/c");
  EXPECT_EQ(Told().size(), 1u);  // the line that ended
  finishPlaying(sound);
  EXPECT_EQ(playing(sound), "Data:Sound/Speech/AllShips/d");
  // A line that never expires still waits an hour later, and plays last.
  s_now += 3600.0f;
  sound.Update(0.1f, false);
  EXPECT_TRUE(queued(sound, never));
  finishPlaying(sound);
  EXPECT_NE(channelOf(sound, never), -1);
  ASSERT_EQ(Told().size(), 3u);
  // The callbacks came in playing order, a, c and d; the expired pair added none.
  EXPECT_EQ(Told()[1], first);
}

TEST_F(SpeechQueueTest, ALineHeardWithinItsRepeatGapIsDroppedWithItsCallback) {
  SoundManager& sound = start();
  // Early in a run a patch never played is never "too recent".
  s_now = 1.0f;
  // At time 1 with a gap of 5, a last-played time of zero would look like a play one second ago
  // and block this line.
  queue(sound, "a", 50, 60.0f, 5.0f);
  sound.Update(0.1f, false);
  ASSERT_EQ(playing(sound), "Data:Sound/Speech/AllShips/a");
  finishPlaying(sound);
  Told().clear();
  s_now += 2.0f;
  // Queuing succeeds and returns a key; the gap is tested only when the line is about to start. At
  // time 3 the last play was 2 seconds ago, less than 5, so the line is dropped, and its callback
  // is called so the caller is not left waiting. At time 7 the distance is 6 and it plays.
  const long again = queue(sound, "a", 50, 60.0f, 5.0f);
  sound.Update(0.1f, false);
  EXPECT_FALSE(queued(sound, again));
  EXPECT_EQ(Told(), std::vector<long>{again});
  s_now += 4.0f;
  queue(sound, "a", 50, 60.0f, 5.0f);
  sound.Update(0.1f, false);
  EXPECT_EQ(playing(sound), "Data:Sound/Speech/AllShips/a");
}

TEST_F(SpeechQueueTest, StoppingALineTakesItsLinkedLines) {
  SoundManager& sound = start();
  const long head = queue(sound, "a", 50);
  sound.Update(0.1f, false);
  const long linked = queue(sound, "b", 50, 60.0f, 0.0f, head);
  const long free = queue(sound, "c", 50);
  // The channel is read before the stop, since the line and its channel number leave the queue
  // with it.
  const long channel = channelOf(sound, head);
  sound.SpeechStop(head);
  EXPECT_FALSE(queued(sound, head));
  EXPECT_FALSE(queued(sound, linked));
  EXPECT_TRUE(queued(sound, free));
  // The voice fades out after the stop, so it needs some ticks before it is silent.
  device().Tick(10);
  EXPECT_FALSE(engine().ChannelIsPlaying(channel));
  sound.SpeechClear();
  EXPECT_TRUE(sound.GetData().speechQueue.empty());
  // Neither stopping a line nor clearing the queue calls back; only a line that ends or is dropped
  // for its gap does.
  EXPECT_TRUE(Told().empty());
}

TEST_F(SpeechQueueTest, KeysAndChannelsNeverMeet) {
  SoundManager& sound = start();
  // A priority above 100 plays at once without entering the queue, so the answer is a channel id.
  // Those ids start at kSpeechKeyLimit and keys stay below it, which lets SpeechStop take either
  // and know which it was given.
  const long urgent = queue(sound, "a", 101);
  ASSERT_GE(urgent, SoundManager::kSpeechKeyLimit);
  EXPECT_TRUE(sound.GetData().speechQueue.empty());
  const long held = queue(sound, "b", 50, SoundManager::kSpeechTimeoutNever);
  // Keys wrap below the handles and pass over the key still queued.
  for (int i = 0; i < 5000; ++i) {
    const long key = queue(sound, "c", 50);
    ASSERT_GT(key, 0);
    ASSERT_LT(key, SoundManager::kSpeechKeyLimit);
    ASSERT_NE(key, held);
    // Stopping the line each time also keeps the next one from being refused as a file already
    // queued.
    sound.SpeechStop(key);
  }
  // A stale key stops nothing; the channel id stops the line played outside the queue.
  sound.SpeechStop(held + 1);
  EXPECT_TRUE(engine().ChannelIsPlaying(urgent));
  sound.SpeechStop(urgent);
  device().Tick(10);
  EXPECT_FALSE(engine().ChannelIsPlaying(urgent));
}

// The playing line drops from 0.75 to 0.75 * 0.7 = 0.525, with 0.7 being SpeechVolDuckingLevel.
// The change is a fade, hence the ticks before the check.
TEST_F(SpeechQueueTest, AnIntelEventDucksThePlayingLine) {
  SoundManager& sound = start();
  const long key = queue(sound, "a", 50);
  sound.Update(0.1f, false);
  const long channel = channelOf(sound, key);
  device().Tick(1);
  EXPECT_FLOAT_EQ(volumeOf(channel), 0.75f);
  sound.SpeechEnterIntelEvent();
  device().Tick(20);
  EXPECT_FLOAT_EQ(volumeOf(channel), 0.525f);
  // Lines queued during the event carry the ducking level.
  queue(sound, "b", 50);
  EXPECT_FLOAT_EQ(sound.GetData().speechQueue.back().volumeFactor, 0.7f);
  sound.SpeechExitIntelEvent();
  queue(sound, "c", 50);
  // The factor is fixed when a line is queued, so this one, added after the event, has the full 1.
  EXPECT_FLOAT_EQ(sound.GetData().speechQueue.back().volumeFactor, 1.0f);
}

}  // namespace
