// The streamed-audio device: its providers and output, its channels' operations, and the sound
// its mixer makes, compared on the frames a capturing sink receives.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "nmaudio_fixture.h"
#include "platform/alert.h"
#include "platform/openal/openal.h"
#include "sound/nmaudio/nmamixer.h"
#include "support/temp_dir.h"

namespace soundtest {
namespace {

// Drives the streamed-audio device through its public calls and judges it by return values, trace
// text and the sample frames its sink collects. The provider tests build a device and sink
// themselves, or let the output reach OpenAL; the channel and mix tests use the fixture, where Mix
// grants one buffer, runs one mixer pass and takes the captured frames. A buffer is 1024 frames,
// which is four coded blocks of 256 frames and 128 bytes each. The synthesis carries sound over
// from block to block, so a test that compares two sounds stops the first, mixes once and settles
// before it starts the next.
const char* const kTone = "sine dur=1 freq=440 level=0.5\n";

struct Sides {
  std::vector<int> left, right;
};

// Left samples sit at even indices and right ones at odd indices. The i + 1 bound drops an
// unpaired last sample instead of reading past the end.
Sides split(const std::vector<int16_t>& frames) {
  Sides sides;
  for (size_t i = 0; i + 1 < frames.size(); i += 2) {
    sides.left.push_back(frames[i]);
    sides.right.push_back(frames[i + 1]);
  }
  return sides;
}

// An empty vector gives 0, so a check for silence also passes when nothing was captured. Checks
// for sound compare against 1000 instead, which an empty capture fails.
int peak(const std::vector<int>& samples) {
  int most = 0;
  for (int sample : samples) most = std::max(most, std::abs(sample));
  return most;
}

// Whether every sample of a is factor times the one of b, give or take rounding.
::testing::AssertionResult scaledBy(const std::vector<int>& a, const std::vector<int>& b, float factor) {
  // The sizes must agree before the loop, which indexes b by a's length.
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
  // The tolerance is 2 steps of the 16-bit scale. A factor of 0 therefore demands near silence in
  // a, and a factor of -1 demands the same wave with its sign turned.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::abs(static_cast<float>(a[i]) - factor * static_cast<float>(b[i])) > 2.0f)
      return ::testing::AssertionFailure() << "frame " << i << ": " << a[i] << " against " << factor << " x " << b[i];
  return ::testing::AssertionSuccess();
}

// ---- providers and output ---------------------------------------------------------------------

TEST(NMAudioProviders, BothNamesAnswerWithoutRegardToCase) {
  seDevice* device = CreateNMADevice();
  for (const char* name : {"nmaudio", "NMAudio", "nmx streamer", "NMX Streamer"}) {
    EXPECT_TRUE(device->ProviderQuery(name)) << name;
    EXPECT_TRUE(device->ProviderSupported(name)) << name;
  }
  // The null needs its cast: a bare nullptr has another type than the literals, and the list's
  // element type could not be deduced. "nmx" is there because the beginning of a provider's name
  // must not be enough.
  for (const char* name : {"fake", "nmx", "", static_cast<const char*>(nullptr)}) EXPECT_FALSE(device->ProviderQuery(name));
  seModeInfo mode;
  EXPECT_EQ(device->DeviceMode(&mode), 1);
  EXPECT_EQ(mode.deviceKind, 4);
  device->Release();
}

TEST(NMAudioProviders, TheOutputStartsOnceAndStopsWithTheLastRelease) {
  CapturingSink sink;
  MemoryHost host;
  nmaSetSink(&sink);
  seDevice* device = CreateNMADevice();
  device->FuncSetup(&host);
  // An unknown provider name is no error, but it must not start the output either.
  EXPECT_EQ(device->ProviderCreate("other", 4), 0);
  EXPECT_EQ(sink.starts, 0);
  EXPECT_EQ(device->ProviderCreate("nmaudio", 4), 0);
  EXPECT_EQ(device->ProviderCreate("NMX Streamer", 5), 0);
  // Two known providers share one output, so the sink sees a single start.
  EXPECT_EQ(sink.starts, 1);
  // A play the output leaves behind falls idle with it, so the engine can release it.
  std::string blocks(1280, '\0');
  long channel = -1;
  device->ChannelCreate(&channel, 4, 0);
  device->ChannelSetData(&channel, 4, blocks.data(), 1280, "left.nmx", 16, 1, 22050, 1024, 0);
  // The sink's allowed count stays 0, so no buffer is ever ready and this play cannot run to its
  // end by itself.
  device->ChannelStart(&channel, 4, 0);
  device->ProviderRelease(0);
  EXPECT_EQ(sink.stops, 0);
  // One provider still holds the output, so the channel counts as playing and its release is
  // refused.
  EXPECT_EQ(device->ChannelRelease(&channel, 4), -1);
  // This second release ends the output although three creates returned 0, so "other" was never
  // counted as a user of it.
  device->ProviderRelease(0);
  EXPECT_EQ(sink.stops, 1);
  EXPECT_EQ(device->ChannelRelease(&channel, 4), 0);
  // A release beyond the last one must not stop the sink a second time.
  device->ProviderRelease(0);
  EXPECT_EQ(sink.stops, 1);
  device->Release();
  nmaSetSink(nullptr);
}

TEST(NMAudioProviders, AFailedStartIsReportedAndTheNextStartTriesAgain) {
  CapturingSink sink;
  sink.failStart = true;
  MemoryHost host;
  nmaSetSink(&sink);
  seDevice* device = CreateNMADevice();
  device->FuncSetup(&host);
  EXPECT_EQ(device->ProviderCreate("nmaudio", 4), -1);
  // The sink's StartDevice returns the name of the call that failed, and the device has to pass
  // that name on to the host's trace.
  EXPECT_NE(host.Traces().find("alcOpenDevice"), std::string::npos) << host.Traces();
  sink.failStart = false;
  EXPECT_EQ(device->ProviderCreate("nmaudio", 4), 0);
  // The sink counts attempts, not successes: the refused start and the good one make 2.
  EXPECT_EQ(sink.starts, 2);
  device->ProviderRelease(0);
  device->Release();
  nmaSetSink(nullptr);
}

TEST(NMAudioProviders, WithoutOpenALBoundTheOutputFailsAtItsFirstCall) {
  // Unbinds OpenAL whatever ran earlier in this process. No sink is set here, so the device has to
  // use its OpenAL output and fails there.
  OpenAL_CFM_DeInit();
  MemoryHost host;
  seDevice* device = CreateNMADevice();
  device->FuncSetup(&host);
  EXPECT_EQ(device->ProviderCreate("nmaudio", 4), -1);
  EXPECT_NE(host.Traces().find("alcOpenDevice"), std::string::npos) << host.Traces();
  device->Release();
}

TEST(NMAudioProviders, OpenALWithItsNullDriverTakesTheMix) {
  // Set before the library is bound, because OpenAL Soft takes its driver choice from the
  // environment. The null driver consumes buffers without needing sound hardware.
  setenv("ALSOFT_DRIVERS", "null", 1);
  ASSERT_TRUE(OpenAL_CFM_Init());
  MemoryHost host;
  seDevice* device = CreateNMADevice();
  device->FuncSetup(&host);
  ASSERT_EQ(device->ProviderCreate("nmaudio", 4), 0) << host.Traces();
  // The mixer thread refills what the driver has played (the limit only ends a broken run).
  const uint32_t before = nmaMixCount();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (nmaMixCount() == before && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  EXPECT_GT(nmaMixCount(), before);
  device->ProviderRelease(0);
  device->Release();
  OpenAL_CFM_DeInit();
  // This call has no matching Init in the test; after it the library must simply be unbound.
  OpenAL_CFM_DeInit();
  EXPECT_FALSE(OpenAL_IsBound());
}

// In a process of its own (OpenAL reads its driver settings once): plays a tone for ever
// through OpenAL's wave writer into file, until a few buffers are written, then ends.
void playIntoWaveFile(const std::string& folder) {
  const std::string config = folder + "/alsoft.conf";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before OpenAL can read it. The int16 stereo format is what lets the parent read the recording
  // as plain 16-bit samples.
  std::ofstream(config) << "[general]\ndrivers = wave\nsample-type = int16\nchannels = stereo\nfrequency = 22050\n"
                        << "[wave]\nfile = " << folder << "/out.wav\n";
  setenv("ALSOFT_CONF", config.c_str(), 1);
  setenv("ALSOFT_DRIVERS", "wave", 1);
  // The exit codes tell the failures apart: 2 for a library that did not bind, 3 for a provider
  // that did not start. The parent accepts only 0.
  if (!OpenAL_CFM_Init()) std::exit(2);
  // The tone is coded before the mixer starts: the mixer plays silence meanwhile, and on a slow
  // build the coding took longer than the whole wait below.
  const CodedSound tone = codedSound(kTone);
  std::string blocks = tone.blocks;
  MemoryHost host;
  seDevice* device = CreateNMADevice();
  device->FuncSetup(&host);
  if (device->ProviderCreate("nmaudio", 4) != 0) std::exit(3);
  long channel = -1;
  device->ChannelCreate(&channel, 4, 0);
  device->ChannelSetData(&channel, 4, blocks.data(), static_cast<long>(blocks.size()), "tone.nmx", 16, 1, 22050, 1024, 0);
  // A count of 0 loops for ever, so the tone cannot run out while the loop below waits.
  device->ChannelSetLoop(&channel, 4, 0, 0, -1);
  // Twenty buffers mixed from the tone's start on: the mixer refills only buffers OpenAL has
  // played, so at least sixteen have reached the file, the first four of them silence and the
  // rest the tone.
  const auto started = nmaMixCount();
  device->ChannelStart(&channel, 4, 0);
  while (nmaMixCount() < started + 80) std::this_thread::yield();
  device->ChannelStop(&channel, 4);
  device->ProviderRelease(0);
  device->Release();
  OpenAL_CFM_DeInit();
  // The child must leave through exit: a death test whose statement returns is reported as failed.
  std::exit(0);
}

TEST(NMAudioProviders, OpenALsWaveWriterRecordsTheMix) {
  // In this style the child is a fresh run of the test program, not a bare fork, so it has none of
  // the parent's threads and loads OpenAL with its own settings.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test again up to the statement: it takes the folder the parent made.
  const char* given = std::getenv("VR2_NMA_WAVE_FOLDER");
  // Only the parent fills this, so only the parent owns the folder and removes it. The child
  // leaves it empty and writes to the folder it was given.
  std::optional<vr2test::TempDir> made;
  if (given == nullptr) made.emplace();
  const std::string folder = given != nullptr ? given : made->path().string();
  // Must come before the death test, since the child learns the folder from the environment it
  // inherits.
  setenv("VR2_NMA_WAVE_FOLDER", folder.c_str(), 1);
  EXPECT_EXIT(playIntoWaveFile(folder), ::testing::ExitedWithCode(0), "");
  // Otherwise a repeated run in this process would take itself for the child and reuse a folder
  // that is gone.
  unsetenv("VR2_NMA_WAVE_FOLDER");
  std::ifstream in(folder + "/out.wav", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(file.size(), 44u);
  EXPECT_EQ(file.substr(0, 4), "RIFF");
  EXPECT_EQ(file.substr(8, 4), "WAVE");
  // The chunk is searched for because a WAVE header may be longer than the plain 44 bytes.
  const size_t data = file.find("data");
  ASSERT_NE(data, std::string::npos);
  int loudest = 0;
  // Skips the chunk's four-letter name and four-byte size, then joins two bytes per sample, low
  // byte first. The int16_t cast restores the sign: bytes 0x18 and 0xFC give 0xFC18, which is
  // -1000.
  for (size_t i = data + 8; i + 1 < file.size(); i += 2)
    loudest = std::max(loudest, std::abs(static_cast<int>(static_cast<int16_t>(
                                    static_cast<uint8_t>(file[i]) | static_cast<uint8_t>(file[i + 1]) << 8))));
  EXPECT_GT(loudest, 1000);
}

// At file scope because the alert handler below is a lambda without captures and can reach nothing
// local.
std::string s_alert;

TEST(NMAudioProviders, AMissingLibraryIsAStartUpAlertNamingIt) {
  s_alert.clear();
  // The handler replaces the real alert for the whole process, so the previous one is kept and put
  // back at the end.
  const PlatStopAlertCatcher previous = platSetStopAlertForTests([](const char* text) { s_alert = text; });
  OpenAL_SetLibraryForTests("libvr2-no-such-openal.so.1");
  EXPECT_FALSE(OpenAL_CFM_Init());
  EXPECT_FALSE(OpenAL_IsBound());
  EXPECT_NE(s_alert.find("libvr2-no-such-openal.so.1"), std::string::npos) << s_alert;
  // A library that lacks one of the functions the device calls is refused by that name.
  OpenAL_SetLibraryForTests("libm.so.6");
  // The math library does load, so this failure comes from the function lookup and not from a
  // missing file.
  EXPECT_FALSE(OpenAL_CFM_Init());
  EXPECT_NE(s_alert.find("alSourcePlay"), std::string::npos) << s_alert;
  OpenAL_SetLibraryForTests(nullptr);
  platSetStopAlertForTests(previous);
}

// ---- channels -------------------------------------------------------------------------------

using NMAudioChannels = NMAudioFixture;

TEST_F(NMAudioChannels, SixtyFourChannelsAndEightStreamsAtOnceAndReleasedSlotsComeBack) {
  for (int i = 0; i < 8; ++i) ASSERT_NE(Create(5), -1) << i;
  EXPECT_EQ(Create(5), -1);
  // Starts at 8 because streams count towards the 64 as well: 8 streams and 56 memory channels
  // fill the device.
  for (int i = 8; i < 64; ++i) ASSERT_NE(Create(4), -1) << i;
  // A value other than -1, to show that a failed create overwrites the handle.
  long none = 5;
  EXPECT_EQ(device->ChannelCreate(&none, 4, 0), -1);
  EXPECT_EQ(none, -1);
  // Released slots serve again, so a second engine start keeps its sound.
  auto [memory, destination] = made.back();
  // The pair was copied out first. It has to leave the list because TearDown releases every entry
  // and expects each release to succeed.
  made.pop_back();
  ASSERT_EQ(device->ChannelRelease(&memory, 4), 0);
  auto [stream, streamDestination] = made.front();
  made.erase(made.begin());
  ASSERT_EQ(device->ChannelRelease(&stream, 5), 0);
  EXPECT_NE(Create(4), -1);
  EXPECT_NE(Create(5), -1);
  // These streams were created but given no data, so none of them may have opened a file.
  EXPECT_EQ(host.OpenFiles(), 0);
}

TEST_F(NMAudioChannels, AStreamWithoutMemoryIsNotMade) {
  // Creating a stream takes memory from the host, and a refusal must fail the create. The memory
  // channel below needs none and still succeeds.
  host.refuseMemory = true;
  EXPECT_EQ(Create(5), -1);
  EXPECT_NE(Create(4), -1);
}

TEST_F(NMAudioChannels, OperationsKeepTheirRulesAndRanges) {
  // 1000 blocks of 1024 bits.
  std::string blocks(128000, '\0');
  long channel = Create(4);
  ASSERT_EQ(device->ChannelSetData(&channel, 4, blocks.data(), 128000, "long.nmx", 16, 1, 22050, 1024, 0), 0);
  // 128000 bytes are 1000 blocks or 256000 samples; at 22050 a second that is 11609.98 ms, cut to
  // 11609.
  EXPECT_EQ(device->ChannelGetMSLength(&channel, 4), 11609);
  EXPECT_EQ(device->ChannelGetMSLength(&channel, 3), -1);
  // Another rate is refused by the file's name.
  EXPECT_EQ(device->ChannelSetData(&channel, 4, blocks.data(), 128000, "fast.nmx", 16, 1, 44100, 1024, 0), -1);
  EXPECT_NE(host.Traces().find("fast.nmx"), std::string::npos);
  // The refused calls must leave the first data in place: the position checks further down still
  // count on its 1000 blocks.
  EXPECT_EQ(device->ChannelSetData(&channel, 4, nullptr, 128000, "none.nmx", 16, 1, 22050, 1024, 0), -1);
  EXPECT_EQ(device->ChannelSetData(&channel, 6, blocks.data(), 128000, "none.nmx", 16, 1, 22050, 1024, 0), -1);

  struct DopplerCase {
    float factor;
    long result;
  };
  // The range is 0 to 2 with both ends included. NaN has its own case because it compares false
  // with both limits, so a check for "below 0 or above 2" would let it through.
  for (const DopplerCase& c : {DopplerCase{-0.01f, -1}, {0.0f, 0}, {1.0f, 0}, {2.0f, 0}, {2.01f, -1}, {NAN, -1}})
    EXPECT_EQ(device->ChannelSetDopplerFactor(&channel, 4, c.factor), c.result) << c.factor;

  // The last block is a position; past it is not, and the old one stays.
  EXPECT_EQ(device->ChannelSetSamplePosition(&channel, 4, -1), -1);
  EXPECT_EQ(device->ChannelSetSamplePosition(&channel, 4, 1000 * 256 + 256), -1);
  ASSERT_EQ(device->ChannelStart(&channel, 4, 0), 0);
  EXPECT_EQ(device->ChannelSetSamplePosition(&channel, 4, 999 * 256), 0);
  // The refusal must keep block 999 as the position. The single Mix below proves it: one block is
  // left and a buffer takes four, whereas a play from the start would need 250 buffers.
  EXPECT_EQ(device->ChannelSetSamplePosition(&channel, 4, 1001 * 256), -1);
  EXPECT_EQ(device->ChannelRelease(&channel, 4), -1);  // playing
  Mix(1);                                               // the last block, then the end
  EXPECT_EQ(device->ChannelStatus(&channel, 4), 0);

  // A handle this test was never given, as opposed to -1, the mark for no channel. Its status is
  // still 0 and not an error.
  long invalid = 63;
  EXPECT_EQ(device->ChannelSetVolume(&invalid, 4, 1.0f), -1);
  EXPECT_EQ(device->ChannelStatus(&invalid, 4), 0);
  invalid = -1;
  EXPECT_EQ(device->ChannelGetOcclusion(&invalid, 4), -1.0f);
}

TEST_F(NMAudioChannels, AWaveImageResampledToHalfItsRateHalvesItsData) {
  // 501 samples of 16 bits: the halved data size is made even.
  const std::vector<uint8_t> image = sndWaveFile({std::vector<float>(501, 1000.0f)});
  ASSERT_EQ(image.size(), 44u + 1002u);
  // 1002 data bytes halve to 501, which would split a 16-bit sample, so the size goes up to 502.
  EXPECT_EQ(device->ResampledPCMSize(22050, 44100, image.data()), 44 + 502);
  std::vector<uint8_t> out(44 + 502);
  EXPECT_EQ(device->ResamplePCM(out.data(), 22050, image.data(), 44100), 0);
  EXPECT_EQ(std::string(out.begin() + 8, out.begin() + 12), "WAVE");
  // The data size is stored low byte first from byte 40 on: 246 + 1 * 256 = 502.
  EXPECT_EQ(out[40] | out[41] << 8, 502);
  std::vector<uint8_t> notWave = image;
  notWave[8] = 'X';
  EXPECT_EQ(device->ResampledPCMSize(22050, 44100, notWave.data()), -1);
}

// ---- the mix ----------------------------------------------------------------------------------

using NMAudioMix = NMAudioFixture;

TEST_F(NMAudioMix, AToneFromMemoryAndStreamedGiveTheSameFrames) {
  const CodedSound tone = codedSound("sine dur=0.5 freq=440 level=0.5\n");
  long memory = Memory(tone);
  device->ChannelStart(&memory, 4, 0);
  // The memory channel needs no streamer pass, but running the same loop gives both captures the
  // same length. 34 buffers are 34816 frames, well past the tone's 11025.
  const std::vector<int16_t> fromMemory = StreamAndMix(34);
  EXPECT_EQ(device->ChannelStatus(&memory, 4), 0);
  Settle();
  long stream = Stream(tone);
  device->ChannelStart(&stream, 5, 0);
  EXPECT_EQ(device->ChannelStatus(&stream, 5), 1);
  // The streamer runs before each mix, so the first buffer already holds sound and the two
  // captures line up frame for frame.
  const std::vector<int16_t> streamed = StreamAndMix(34);
  // Without this, two silent captures would pass as equal.
  ASSERT_GT(peak(split(fromMemory).left), 1000);
  EXPECT_EQ(streamed, fromMemory);
  // The file's end was padded with zero bytes, played out as silence, and the channel is idle.
  EXPECT_EQ(device->ChannelStatus(&stream, 5), 0);
}

TEST_F(NMAudioMix, AShortReadIsPaddedWithSilence) {
  const CodedSound tone = codedSound(kTone);
  host.readLimit = 1000;
  long stream = Stream(tone);
  device->ChannelStart(&stream, 5, 0);
  const Sides sides = split(StreamAndMix(8));
  // The first 1000 bytes play, the rest of the half is silence.
  EXPECT_GT(peak(std::vector<int>(sides.left.begin(), sides.left.begin() + 1024)), 1000);
  // 1000 bytes are 7.8 blocks, or 2000 frames. Checking from frame 4096 leaves ample room for the
  // synthesis to fade out.
  EXPECT_EQ(peak(std::vector<int>(sides.left.begin() + 4096, sides.left.end())), 0);
}

// The distance is given separately from x and z, so a case can put a sound far to one side and
// still within the near range. A side factor of -1 means full level with the wave inverted.
struct EnvelopeCase {
  const char* name;
  int points;
  float x, z, distance;
  float left, right;  // of the centred sound
};

TEST_F(NMAudioMix, TheEnvelopeAndTheDirectionShapeEachSide) {
  SoundParams::EnvelopePoint points[4];
  const float distances[4] = {0.0f, 5.0f, 100.0f, 1000.0f};
  for (int i = 0; i < 4; ++i) points[i].distance = distances[i];
  const CodedSound tone = codedSound(kTone);
  long reference = Memory(tone);
  device->ChannelStart(&reference, 4, 0);
  const Sides centred = split(Mix(4));
  ASSERT_GT(peak(centred.left), 1000);
  // Both sides must be equal without an envelope, or the left and right factors of the cases would
  // have no common base.
  ASSERT_TRUE(scaledBy(centred.right, centred.left, 1.0f));
  // The listener looks along +z with +y up: -x lies to the right.
  const EnvelopeCase cases[] = {
      {"one point", 1, 0, 200, 200, 0, 0},         {"beyond the last point", 4, 0, 2000, 2000, 0, 0},
      {"ahead", 4, 0, 200, 200, 1, 1},             {"within point 1", 4, -200, 0, 3, 1, 1},
      {"right", 4, -200, 0, 200, 0, 1},            {"left", 4, 200, 0, 200, 1, 0},
      {"behind", 4, 0, -200, 200, -1, 1},
  };
  // One channel serves all cases. The stop takes effect in the next mix, and Settle then clears
  // the overlap of the previous case before the data is set again.
  for (const EnvelopeCase& c : cases) {
    device->ChannelStop(&reference, 4);
    Mix(1);
    Settle();
    // keep.back() is this channel's data only because the test calls Memory once; a second call
    // would make it another sound's.
    device->ChannelSetData(&reference, 4, keep.back().data(), static_cast<long>(keep.back().size()), "tone.nmx", 16, 1,
                           22050, 1024, 0);
    device->ChannelSetLoop(&reference, 4, 1, 0, -1);
    // The device takes the squared distance: 200 is passed as 40000.
    device->ChannelSetPosition(&reference, 4, c.x, 0.0f, c.z, c.distance * c.distance);
    device->ChannelSetEnvelope(&reference, 4, points, c.points);
    device->ChannelStart(&reference, 4, 0);
    const Sides sides = split(Mix(4));
    EXPECT_TRUE(scaledBy(sides.left, centred.left, c.left)) << c.name;
    EXPECT_TRUE(scaledBy(sides.right, centred.right, c.right)) << c.name;
  }
}

struct StereoCase {
  const char* name;
  float pan;
  float x;  // of the sound, at distance 200; 0: no envelope
  bool leftSounds, rightSounds;
};

TEST_F(NMAudioMix, AStereoSoundsChannelsGoLeftAndRightWithTheirOwnGains) {
  SoundParams::EnvelopePoint points[4];
  const float distances[4] = {0.0f, 5.0f, 100.0f, 1000.0f};
  for (int i = 0; i < 4; ++i) points[i].distance = distances[i];
  // A channel of the sound is tied to its own side and never moved across. At x = -200 only the
  // right gain is open, so a tone in the first channel, which belongs to the left, is heard on
  // neither side.
  const StereoCase cases[] = {
      {"first channel", -1, 0, true, false},          {"second channel", 1, 0, false, true},
      {"first channel, right gain only", -1, -200, false, false},
      {"second channel, right gain only", 1, -200, false, true},
      {"second channel, left gain only", 1, 200, false, false},
  };
  for (const StereoCase& c : cases) {
    const CodedSound sound = codedSound("channels 2\nsine dur=1 freq=440 level=0.5 pan=" + std::to_string(c.pan) + "\n");
    long channel = Memory(sound);
    if (c.x != 0.0f) {
      device->ChannelSetPosition(&channel, 4, c.x, 0.0f, 0.0f, 200.0f * 200.0f);
      device->ChannelSetEnvelope(&channel, 4, points, 4);
    }
    device->ChannelStart(&channel, 4, 0);
    const Sides sides = split(Mix(4));
    // The limit of 1000 sorts sound from silence, so small coding noise in the quiet channel does
    // not count as sound.
    EXPECT_EQ(peak(sides.left) > 1000, c.leftSounds) << c.name << " " << peak(sides.left);
    EXPECT_EQ(peak(sides.right) > 1000, c.rightSounds) << c.name << " " << peak(sides.right);
    device->ChannelStop(&channel, 4);
    Mix(1);
    Settle();
  }
}

TEST(NMAudioCardioid, FacingTheListenerLowersTheLowBandsAndRaisesTheHighOnes) {
  EXPECT_FLOAT_EQ(nmaCardioidTable(180), 2.0f);
  EXPECT_FLOAT_EQ(nmaCardioidTable(0), 0.23f);
  EXPECT_NEAR(nmaCardioidTable(90), 1.0f, 1e-6);
  struct Case {
    unsigned angle;
    float scale;
    float low, high;
  };
  for (const Case& c : {Case{0, 1.0f, 0.23f, 2.0f}, Case{0, 0.5f, 1.0f + (0.23f - 1.0f) * 0.5f, 1.5f},
                        Case{180, 1.0f, 2.0f, 0.23f}, Case{90, 1.0f, 1.0f, 1.0f}}) {
    float gains[9];
    // Bands below 2 get the low gain, bands from 6 on the high gain, and those between move from
    // one to the other. The scale sets how far a gain departs from 1: at angle 0 and scale 0.5,
    // 0.23 becomes 0.615 and 2.0 becomes 1.5.
    nmaCardioidGains(c.angle, c.scale, 2, 6, gains);
    for (int band : {0, 1}) EXPECT_NEAR(gains[band], c.low, 1e-5) << c.angle << " band " << band;
    for (int band : {6, 7, 8}) EXPECT_NEAR(gains[band], c.high, 1e-5) << c.angle << " band " << band;
    // Band 4 lies midway between 2 and 6, so it gets the average: 1.115 at angle 0 and full scale.
    EXPECT_NEAR(gains[4], (c.low + c.high) / 2, 1e-5) << c.angle;
  }
}

// The start and end are in samples, 256 to a block. An endedAfter of 0 marks a loop that is not
// expected to end.
struct LoopCase {
  const char* name;
  long count, start, end;
  int playingAfter;  // buffers of four blocks
  int endedAfter;
};

TEST_F(NMAudioMix, LoopsPlayTheirBodyAsOftenAsCounted) {
  // Sixteen blocks of tone.
  CodedSound tone = codedSound(kTone);
  tone.blocks.resize(16 * 128);
  // In the second case blocks 0 to 3 play once, 4 to 7 three times and 8 to 15 once: 4 + 12 + 8 =
  // 24 blocks, or 6 buffers. A sound that ends exactly with a buffer still reports playing, and
  // goes idle in the next one, hence the extra buffer in endedAfter.
  const LoopCase cases[] = {
      {"once", 1, 0, -1, 4, 5},
      {"body three times", 3, 4 * 256, 8 * 256, 6, 7},
      {"end 0 is the data end", 2, 0, 0, 8, 9},
      {"for ever", 0, 0, -1, 40, 0},
  };
  for (const LoopCase& c : cases) {
    long channel = Memory(tone);
    device->ChannelSetLoop(&channel, 4, c.count, c.start, c.end);
    device->ChannelStart(&channel, 4, 0);
    Mix(c.playingAfter);
    EXPECT_EQ(device->ChannelStatus(&channel, 4), 1) << c.name;
    if (c.endedAfter > 0) {
      Mix(c.endedAfter - c.playingAfter);
      EXPECT_EQ(device->ChannelStatus(&channel, 4), 0) << c.name;
    }
    // Needed for the endless loop; on a channel that has already ended it must change nothing.
    device->ChannelStop(&channel, 4);
    Mix(1);
    EXPECT_EQ(device->ChannelStatus(&channel, 4), 0) << c.name;
    Settle();
  }
}

TEST_F(NMAudioMix, APausedChannelIsSilentAndResumesWhereItStopped) {
  const CodedSound tone = codedSound(kTone);
  long straight = Memory(tone);
  device->ChannelStart(&straight, 4, 0);
  // The uninterrupted sound as reference: 4096 frames, whose halves are compared with the parts
  // before and after the pause.
  const Sides whole = split(Mix(4));
  device->ChannelStop(&straight, 4);
  Mix(1);
  Settle();

  long paused = Memory(tone);
  device->ChannelStart(&paused, 4, 0);
  const Sides first = split(Mix(2));
  device->ChannelPause(&paused, 4);
  // Paused still counts as playing, so only a stop or the sound's end makes the channel idle.
  EXPECT_EQ(device->ChannelStatus(&paused, 4), 1);
  const Sides during = split(Mix(2));
  // The first block still carries the synthesis' overlap; after it nothing.
  EXPECT_EQ(peak(std::vector<int>(during.left.begin() + 256, during.left.end())), 0);
  device->ChannelResume(&paused, 4);
  // The first block after the pause has no overlap from its predecessor, because that faded out
  // during the silence. Its 256 frames are left out on both sides, leaving 1792 to compare.
  const Sides after = split(Mix(2));
  EXPECT_TRUE(scaledBy(std::vector<int>(first.left.begin(), first.left.end()),
                       std::vector<int>(whole.left.begin(), whole.left.begin() + 2048), 1.0f));
  // From the second block after resuming it is the sound it would have been.
  EXPECT_TRUE(scaledBy(std::vector<int>(after.left.begin() + 256, after.left.end()),
                       std::vector<int>(whole.left.begin() + 2048 + 256, whole.left.end()), 1.0f));
}

// ---- timers -----------------------------------------------------------------------------------

std::atomic<int> s_ticks{0};
// Atomic like the tick count, since the timer's own thread writes both while the test reads them.
std::atomic<unsigned long> s_user{0};

TEST(NMAudioTimers, ATimerCallsBackWithItsUserValueUntilRemoved) {
  seDevice* device = CreateNMADevice();
  // The counter outlives the test, so a repeated run would otherwise begin with old ticks.
  s_ticks = 0;
  TKThread* timer = device->TimerAddFreq(
      [](unsigned long user) {
        // Stored before the tick is counted, so once the test sees two ticks the user value is
        // certain to be there.
        s_user = user;
        ++s_ticks;
      },
      10, 7);
  ASSERT_NE(timer, nullptr);
  while (s_ticks < 2) std::this_thread::yield();
  EXPECT_EQ(device->TimerRemove(timer), 1);
  // Taken after TimerRemove has returned; a copy made earlier could miss a last tick and fail the
  // comparison.
  const int ticks = s_ticks;
  EXPECT_EQ(s_user, 7u);
  // Removing joined the thread: nothing calls back any more, and a new timer takes the entry.
  EXPECT_EQ(s_ticks, ticks);
  TKThread* again = device->TimerAddFreq([](unsigned long) {}, 100, 7);
  ASSERT_NE(again, nullptr);
  device->TimerRemove(again);
  device->Release();
}

}  // namespace
}  // namespace soundtest
