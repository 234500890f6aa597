/*
 * Checks the services the game gives the sound engine, and the patches the engine builds through
 * them. The file tests write into a temporary folder, open it through the "data" alias and use the
 * host directly. The patch tests write sound files with parameter files beside them, start the
 * parameter manager and then the engine, and compare the loaded patch's fields with what was
 * written. The random and time sources are set through free functions and outlast a host object,
 * so a test that sets one puts null back before it ends.
 */
#include "sound/soundhost.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/players/gamerandom.h"
#include "sound/seinterface.h"
#include "sound/sound_files.h"
#include "sound/sound_fixture.h"
#include "support/report_capture.h"

namespace {

using namespace soundtest;

// A source that serves nothing and counts every question put to it.
class CountingSource : public FilePath::Source {
 public:
  // The counter belongs to the test, which can read it while the alias table holds the source.
  explicit CountingSource(int& calls) : m_calls(calls) {}
  // The comma operator counts the question first and then answers with a failure; the other
  // overrides do likewise.
  bool ConvertFromAlias(char*, const char*, StreamMode) override { return ++m_calls, false; }
  bool ConvertToAlias(char*, const char*) override { return ++m_calls, false; }
  std::unique_ptr<ByteStream> FileOpen(const char*, StreamMode) override { return ++m_calls, nullptr; }
  bool FileDel(const char*) override { return ++m_calls, false; }
  int FileType(const char*, StreamMode) override { return ++m_calls, FILEPATH_TYPE_NONE; }
  void FileList(const char*, std::vector<std::string>&) override { ++m_calls; }

 private:
  int& m_calls;
};

class HostFiles : public SoundFolder {};

// Patch names ending in .pat and sample names ending in .smp are refused in either letter case.
// The zero count shows that the name alone decides, before a file is looked for.
TEST_F(HostFiles, DescriptionFileNamesAreRefusedUntouched) {
  int calls = 0;
  ASSERT_TRUE(FilePath::AddAlias("snd", "count", 10, std::make_shared<CountingSource>(calls)));
  SoundParamManager::Initialize();
  for (const char* name : {"snd:boom.PAT", "snd:boom.pat", "snd:x/boom.Pat"}) EXPECT_EQ(host.PatchCreate(name), nullptr);
  for (const char* name : {"snd:boom.SMP", "snd:boom.smp"}) EXPECT_EQ(host.SampleCreate(name), nullptr);
  EXPECT_EQ(host.PatchCreate(nullptr), nullptr);
  EXPECT_EQ(host.SampleCreate(nullptr), nullptr);
  EXPECT_EQ(calls, 0);
  // Any other name is looked for.
  EXPECT_EQ(host.PatchCreate("snd:boom.wav"), nullptr);
  // The counterpart to the zero above: it proves that the alias does lead to the counting source.
  EXPECT_GT(calls, 0);
}

// The steps share one handle, so each starts where the last one ended. A refused seek must leave
// the position alone: from 90, a step of -91 would land on -1 and is refused, then -40 lands on
// 50.
TEST_F(HostFiles, SeeksAreCheckedAgainstTheirOrigin) {
  dir.write("hundred.bin", std::string(100, 'h'));
  const unsigned long handle = open("hundred.bin");
  ASSERT_NE(handle, 0u);
  struct Step {
    long offset;
    seInterfaceFunc::FileSeekOrigin origin;
    int result;
    long position;  // after the step
  };
  // The valid positions are 0 to 100 with both ends included: 0 from the end gives 100, -100 gives
  // 0, and -101 falls outside. The last row passes an origin that is none of the three used above.
  const Step steps[] = {
      {10, seInterfaceFunc::SeekEnd, -1, 0},      {-10, seInterfaceFunc::SeekEnd, 0, 90},
      {-1, seInterfaceFunc::SeekStart, -1, 90},   {-91, seInterfaceFunc::SeekCurrent, -1, 90},
      {-40, seInterfaceFunc::SeekCurrent, 0, 50}, {0, seInterfaceFunc::SeekEnd, 0, 100},
      {-100, seInterfaceFunc::SeekEnd, 0, 0},     {-101, seInterfaceFunc::SeekEnd, -1, 0},
      {20, static_cast<seInterfaceFunc::FileSeekOrigin>(3), -1, 0},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(host.FileSeek(handle, step.offset, step.origin), step.result) << step.offset << " " << step.origin;
    EXPECT_EQ(host.FileTell(handle), step.position);
  }
  EXPECT_FALSE(host.FileEOF(handle));
  // Standing at the end is enough for FileEOF; no read has to fall short first.
  host.FileSeek(handle, 0, seInterfaceFunc::SeekEnd);
  EXPECT_TRUE(host.FileEOF(handle));
  host.FileClose(handle);
}

// Handles count up from 1, since 0 is the answer for a failed open. A closed handle is given out
// again before a new number is, so code that keeps one after FileClose may find it naming another
// file.
TEST_F(HostFiles, HandlesAreSlotsThatComeBack) {
  dir.write("a.bin", "abc");
  EXPECT_EQ(open("a.bin"), 1u);
  EXPECT_EQ(open("a.bin"), 2u);
  EXPECT_EQ(open("a.bin"), 3u);
  EXPECT_EQ(host.FileClose(2), 0);
  EXPECT_EQ(host.FileClose(2), -1);
  EXPECT_EQ(open("a.bin"), 2u);
  EXPECT_EQ(open("a.bin"), 4u);
  EXPECT_EQ(host.OpenFileCount(), 4);
  char buffer[8] = {};
  // Eight bytes are asked of a three-byte file and the count really read comes back. The zeros the
  // buffer started with end the string for the comparison.
  EXPECT_EQ(host.FileRead(4, buffer, sizeof(buffer)), 3u);
  EXPECT_EQ(std::string(buffer), "abc");
  EXPECT_TRUE(host.FileEOF(4));
  EXPECT_EQ(host.FileClose(3), 0);
  // A free, out-of-range or null handle is refused by every operation.
  for (unsigned long bad : {0ul, 3ul, 5ul, ULONG_MAX}) {
    // A refused handle reads as being at its end, so a loop that reads until FileEOF stops.
    EXPECT_TRUE(host.FileEOF(bad)) << bad;
    EXPECT_EQ(host.FileRead(bad, buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(host.FileTell(bad), -1);
    EXPECT_EQ(host.FileSeek(bad, 0, seInterfaceFunc::SeekStart), -1);
    EXPECT_EQ(host.FileClose(bad), -1);
  }
  for (const char* name : {"", "data:missing.bin"}) EXPECT_EQ(host.FileOpen(name), 0u) << name;
  EXPECT_EQ(host.FileOpen(nullptr), 0u);
}

// A seeded game stream as the sound's source.
RandomStream* s_stream = nullptr;
// The source is a plain function pointer and can carry no state, so the stream is reached through
// a static pointer.
uint32_t drawSeeded() { return s_stream->hashRandom(); }

TEST(HostRandom, DrawsFromTheSourceItIsGiven) {
  RandomStream stream(false);
  stream.seedSet(1234);
  // A copy with the same state. It must be drawn from once for each host call, or the two fall out
  // of step and all later comparisons fail.
  RandomStream expected = stream;
  s_stream = &stream;
  soundSetRandomSource(&drawSeeded);
  seInterfaceFuncImpl host;
  for (int i = 0; i < 20; ++i) {
    const float value = host.Rand();
    EXPECT_EQ(value, static_cast<float>(expected.hashRandom() / 4294967296.0));
    EXPECT_GE(value, 0.0f);
    // One is included: the division is done in double, and the largest draws, such as 4294967295 /
    // 4294967296, round up to 1.0f when narrowed to float.
    EXPECT_LE(value, 1.0f);
  }
  std::set<unsigned long> seen;
  for (int i = 0; i < 200; ++i) {
    const uint32_t next = expected.hashRandom();
    const unsigned long value = host.RandRange(3, 5);
    // Both ends belong to the range, so the span is 5 - 3 + 1 = 3. A draw with remainder 2 gives
    // 5.
    EXPECT_EQ(value, 3 + next % 3);
    seen.insert(value);
  }
  EXPECT_EQ(seen, (std::set<unsigned long>{3, 4, 5}));
  // Empty or wrapped ranges answer their low end instead of dividing by zero.
  EXPECT_EQ(host.RandRange(5, 3), 5u);
  // Here the span ULONG_MAX - 0 + 1 wraps to 0, which could not be used as a divisor.
  EXPECT_EQ(host.RandRange(0, ULONG_MAX), 0u);
  EXPECT_EQ(host.RandRange(7, 7), 7u);
  soundSetRandomSource(nullptr);
  // Without a game the sound has a stream of its own.
  const float own = host.Rand();
  EXPECT_GE(own, 0.0f);
  EXPECT_LE(own, 1.0f);
  // The stream is a local of this test, so the pointer must not outlive it.
  s_stream = nullptr;
}

float fixedClock() { return 12.5f; }

TEST(HostServices, MemoryTraceAndClock) {
  seInterfaceFuncImpl host;
  void* block = host.MemAlloc(64);
  ASSERT_NE(block, nullptr);
  // The last of the 64 bytes is looked at, because the block has to be zeroed over its whole
  // length.
  EXPECT_EQ(static_cast<unsigned char*>(block)[63], 0);
  host.MemFree(block);
  host.MemFree(nullptr);

  vr2test::ReportCapture reports;
  // The percent signs arrive as an argument and must come out unchanged. Formatting the finished
  // text a second time would take them for conversions.
  host.DbgTrace("%s", "100% of %d done");
  EXPECT_TRUE(reports.contains("100% of %d done"));
  host.DbgTrace("%s", std::string(600, 'x').c_str());
  // Long text is cut to 511 characters: a run of 511 is found and one of 512 is not.
  EXPECT_TRUE(reports.contains(std::string(511, 'x')));
  EXPECT_FALSE(reports.contains(std::string(512, 'x')));
  const std::size_t lines = reports.lines().size();
  host.DbgPrint("dropped %d", 1);
  // DbgPrint's text is dropped, so the number of report lines stays the same.
  EXPECT_EQ(reports.lines().size(), lines);

  // With no time source set, the clock stands at zero.
  EXPECT_EQ(host.GetTime(), 0.0f);
  soundSetTimeSource(&fixedClock);
  EXPECT_EQ(host.GetTime(), 12.5f);
  soundSetTimeSource(nullptr);
}

// ---- patches built from the sound tree ----------------------------------------------------------

class HostPatches : public SoundFolder {
 protected:
  void SetUp() override {
    SoundFolder::SetUp();
    // Empty parameter files for the root and the SFX folder, so the values a test sees are the
    // defaults or come from its own files.
    dir.write("sound/root.lua", "");
    dir.write("sound/SFX/SFX.lua", "");
  }
  // The patch the engine loads for name, or null.
  PatchBase* load(const char* name) {
    // The returned pointer does not keep the patch in use; the ID stored in m_held does. Without
    // it the patch would have no user once this method returned, and a Flush could remove it.
    PatchID id;
    seInterface::s_instance->LoadPatchID(id, name);
    m_held.push_back(id);
    return id.operator->();
  }
  std::vector<PatchID> m_held;
  void TearDown() override {
    // The IDs are let go while the engine still runs, because the base TearDown shuts it down.
    m_held.clear();
    SoundFolder::TearDown();
  }
};

// The same folder is loaded twice: with an empty parameter file it gives no patch, and with
// randSampContainer set it gives one variant for each usable file.
TEST_F(HostPatches, AFolderIsAPatchOnlyAsARandomContainer) {
  const std::string mono(40, 'p');
  dir.write("sound/SFX/Hits/a.wav", wave(1, 22050, mono));
  dir.write("sound/SFX/Hits/b.wav", wave(1, 22050, mono));
  // The only stereo file. It cannot share a patch with the two mono ones, so the result depends on
  // which format is listed first.
  dir.write("sound/SFX/Hits/c.wav", wave(2, 22050, mono));
  dir.write("sound/SFX/Hits/d.nmx", "");
  dir.write("sound/SFX/Hits/Hits.lua", "");
  startSound("sound");
  EXPECT_EQ(load("data:sound/SFX/Hits"), nullptr);

  dir.write("sound/SFX/Hits/Hits.lua", "randSampContainer = 1\n");
  // The parameter file was rewritten after the manager had started, so the manager has to take up
  // the new contents before the second load.
  SoundParamManager::Instance()->Refresh();
  PatchBase* patch = load("data:sound/SFX/Hits");
  ASSERT_NE(patch, nullptr);
  // The first file that loads sets the format; files of another format are dropped. The
  // listing's order is the folder's, so the expected variants follow it.
  std::vector<std::string> listed;
  FilePath::FindState listing;
  char entry[FILEPATH_SIZE];
  for (bool more = FilePath::FindFirst("data:sound/SFX/Hits/*", entry, &listing); more;
       more = FilePath::FindNext(entry, &listing))
    if (SoundParamManager::IsValidForDest(entry, 1)) listed.push_back(entry);
  // The three WAVE files; the .nmx and .lua entries are not valid for destination 1.
  ASSERT_EQ(listed.size(), 3u);
  // Listed names are in upper case although the files were written in lower case. If C.WAV comes
  // first it is the only variant; otherwise A.WAV and B.WAV remain.
  const bool stereoFirst = listed[0] == "C.WAV";
  std::vector<std::string> expected;
  for (const std::string& name : listed)
    if ((name == "C.WAV") == stereoFirst) expected.push_back(name);
  ASSERT_EQ(patch->GetSampleTotal(), static_cast<long>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(std::string(patch->m_samples[i].GetFileName()), "data:sound/SFX/Hits/" + expected[i]);
    EXPECT_EQ(patch->m_samples[i].m_weight, 5);
  }
  // Each variant has the default weight of 5, so the two mono files total 10 and the stereo file
  // alone totals 5.
  EXPECT_EQ(patch->m_totalWeight, 5 * static_cast<long>(expected.size()));
  EXPECT_EQ(patch->m_channels, stereoFirst ? 2 : 1);
  EXPECT_EQ(patch->m_sampleRate, 22050);
  EXPECT_EQ(patch->m_samples[0].m_index, 0);
}

TEST_F(HostPatches, APlainNameTakesTheFirstFileListed) {
  dir.write("sound/SFX/x.wav", wave(1, 22050, std::string(8, 'w')));
  // Four 16-bit mono frames are 8 bytes, as many as the WAVE file holds, so the size check below
  // fits whichever of the two is loaded.
  dir.write("sound/SFX/x.aif", aiff(4, 22050, std::string(8, 'a')));
  dir.write("sound/SFX/x.lua", "");
  startSound("sound");
  FilePath::FindState listing;
  char first[FILEPATH_SIZE];
  ASSERT_TRUE(FilePath::FindFirst("data:sound/SFX/x.*", first, &listing));
  std::string expected;
  char next[FILEPATH_SIZE];
  for (bool more = true; more; more = FilePath::FindNext(next, &listing)) {
    const char* entry = expected.empty() ? first : next;
    if (SoundParamManager::IsValidForDest(entry, 1)) {
      expected = entry;
      break;
    }
  }
  PatchBase* patch = load("data:sound/SFX/x");
  ASSERT_NE(patch, nullptr);
  ASSERT_EQ(patch->GetSampleTotal(), 1);
  const std::string name = patch->m_samples[0].GetFileName();
  EXPECT_EQ(name.substr(name.size() - expected.size()), expected);
  // The data is in memory, in the machine's word order.
  SampleBase* sample = patch->m_samples[0].GetInfo()->sample;
  ASSERT_NE(sample->m_data, nullptr);
  EXPECT_EQ(sample->m_dataSize, 8);
  // Data held in memory starts at 0; a streamed sample keeps its place in the file here instead.
  EXPECT_EQ(sample->m_dataOffset, 0);
}

TEST_F(HostPatches, CodedSoundsGoToTheCodecsDestinations) {
  // The sound data opens with two bytes, big-endian 0x0040 = 64, the bits of one coded frame. Ten
  // frames of 64 bits make the 80 bytes that follow. The first string needs its explicit length
  // because it begins with a zero byte.
  const std::string codec = form("FORM", "AIFC",
                                 aifcVersion(0xA2805140u) + aiffComm(1, 10, 16, 22050, "COMP" + counted("Ostra Codec v1.6")) +
                                     aiffSsnd(std::string("\x00\x40", 2) + std::string(80, 'c')),
                                 true);
  dir.write("sound/SFX/stream.nmx", codec);
  dir.write("sound/SFX/stream.lua", "compression = CT_NMA_BR22\npatch = PT_Stream\n");
  // The same bytes as stream.nmx; only the patch type in the parameter file differs, so that alone
  // accounts for the different destination.
  dir.write("sound/SFX/mixed.nmx", codec);
  dir.write("sound/SFX/mixed.lua", "compression = CT_NMA_BR22\npatch = PT_2D\n");
  dir.write("sound/SFX/plain.wav", wave(1, 48000, std::string(8, 'w')));
  dir.write("sound/SFX/plain.lua", "compression = CT_MP3\npatch = PT_3D\ndestination = DT_3D\n");
  // Built like the file above but with another compression name, and without the leading frame
  // size.
  dir.write("sound/SFX/other.nmx",
            form("FORM", "AIFC",
                 aifcVersion(0xA2805140u) + aiffComm(1, 10, 16, 22050, "COMP" + counted("Other")) +
                     aiffSsnd(std::string(20, 'c')),
                 true));
  dir.write("sound/SFX/other.lua", "compression = CT_NMA_BR44\npatch = PT_2D\n");
  startSound("sound");

  PatchBase* stream = load("data:sound/SFX/stream");
  ASSERT_NE(stream, nullptr);
  // The codec's streamed sounds go to destination 5 and its sounds held in memory to 4.
  EXPECT_EQ(stream->m_destination, 5);
  EXPECT_TRUE(stream->m_streamed);
  EXPECT_EQ(stream->m_codecBitsPerFrame, 64);
  SampleBase* streamed = stream->m_samples[0].GetInfo()->sample;
  EXPECT_EQ(streamed->m_data, nullptr);  // streamed samples keep only where their data starts
  EXPECT_GT(streamed->m_dataOffset, 0);

  PatchBase* mixed = load("data:sound/SFX/mixed");
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(mixed->m_destination, 4);
  EXPECT_FALSE(mixed->m_streamed);
  // The two bytes of the frame size are not part of the stored data: 82 bytes in the file, 80
  // here.
  EXPECT_EQ(mixed->m_samples[0].GetInfo()->sample->m_dataSize, 80);

  PatchBase* plain = load("data:sound/SFX/plain");
  ASSERT_NE(plain, nullptr);
  // The parameters name a compression, yet the file is plain PCM and lands on the 3D destination,
  // not on one of the codec's.
  EXPECT_EQ(plain->m_destination, 2);
  EXPECT_TRUE(plain->m_is3D);
  EXPECT_EQ(plain->m_sampleRate, 44100);  // rates above 44100 are stored as 44100

  // Another codec reads with no data, so its unstreamed load fails and the patch has nothing.
  EXPECT_EQ(load("data:sound/SFX/other"), nullptr);
}

TEST_F(HostPatches, SettingsComeFromTheParameters) {
  struct Case {
    const char* text;
    short playlistMode;
  };
  // Without playlist the other two settings change nothing, as the last row shows. With it, the
  // mode is 16 when played once, 8 when looping and 32 when the looping list is also random.
  const Case cases[] = {
      {"", 1},
      {"playlist = 1", 16},
      {"playlist = 1\nloopingPlaylist = 1", 8},
      {"playlist = 1\nloopingPlaylist = 1\nrandContainer = 1", 32},
      {"loopingPlaylist = 1\nrandContainer = 1", 1},
  };
  startSound("sound");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new name for each case, so that no patch or parameters loaded for an earlier one are found
    // again.
    const std::string name = "sound/SFX/s" + std::to_string(n++);
    dir.write(name + ".wav", wave(1, 22050, std::string(8, 'w')));
    dir.write(name + ".lua", std::string(c.text) +
                                 "\npriority = 70\nmaxPolyphony = 3\nvolume = 0.5\nloopCount = 0\nenvelope = { "
                                 "{ distance = 0, volume = 1, reverb = 0.25 }, { distance = 15, volume = 1 }, "
                                 "{ distance = 20, volume = 1 }, { distance = 30, volume = 1 }, { distance = 40, volume = 1 } }\n");
    PatchBase* patch = load(("data:" + name).c_str());
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->m_playlistMode, c.playlistMode);
    EXPECT_EQ(patch->m_priority, 70);
    EXPECT_EQ(patch->m_maxPolyphony, 3);
    EXPECT_EQ(patch->m_volume, 0.5f);
    // The reverb level comes from the envelope's first point, the minimum distance from its second
    // (15) and the maximum from its fifth (40), whose square is 1600.
    EXPECT_EQ(patch->m_reverbLevel, 0.25f);
    EXPECT_EQ(patch->m_minDistance, 15.0f);
    EXPECT_EQ(patch->m_maxDistance, 40.0f);
    EXPECT_EQ(patch->m_maxDistanceSq, 1600.0f);
    EXPECT_FALSE(patch->m_is3D);
    // With no patch type or destination in the text, the sound is not 3D and goes to destination
    // 1.
    EXPECT_EQ(patch->m_destination, 1);
    EXPECT_TRUE(static_cast<VR2Patch*>(patch)->IsLooping());  // loopCount 0 loops for ever
  }
  dir.write("sound/SFX/once.wav", wave(1, 22050, std::string(8, 'w')));
  dir.write("sound/SFX/once.lua", "loopCount = 1\nloopStart = 2\nloopEnd = 6\n");
  PatchBase* once = load("data:sound/SFX/once");
  ASSERT_NE(once, nullptr);
  EXPECT_FALSE(static_cast<VR2Patch*>(once)->IsLooping());
  SampleBase* sample = once->m_samples[0].GetInfo()->sample;
  EXPECT_EQ(sample->m_loopStart, 2);
  EXPECT_EQ(sample->m_loopEnd, 6);
  VR2Patch empty;
  // A patch without samples has no loop count to look at and must answer false.
  EXPECT_FALSE(empty.IsLooping());
}

TEST_F(HostPatches, TheEngineSharesPatchesAndFlushesUnusedOnes) {
  dir.write("sound/SFX/x.wav", wave(1, 22050, std::string(8, 'w')));
  startSound("sound");
  PatchID a;
  PatchID b;
  seInterface::s_instance->LoadPatchID(a, "data:sound/SFX/x");
  seInterface::s_instance->LoadPatchID(b, "data:sound/SFX/x");
  ASSERT_TRUE(a.IsValid());
  EXPECT_EQ(a, b);
  // Two IDs loaded by the same name share one entry, and its count follows the IDs that hold it.
  EXPECT_EQ(a.GetInfo()->useCount, 2);
  EXPECT_EQ(seInterface::s_instance->Patches().size(), 1u);
  EXPECT_EQ(seInterface::s_instance->Samples().size(), 1u);
  // Loading the empty name releases what the ID held, leaving one user, so the Flush that follows
  // has to keep the patch.
  seInterface::s_instance->LoadPatchID(b, "");
  EXPECT_FALSE(b.IsValid());
  seInterface::s_instance->Flush();
  EXPECT_EQ(seInterface::s_instance->Patches().size(), 1u);
  // The last user goes. The entry is removed by the next Flush, and the patch's sample goes with
  // it.
  a = PatchID::ID_Invalid;
  seInterface::s_instance->Flush();
  EXPECT_EQ(seInterface::s_instance->Patches().size(), 0u);
  EXPECT_EQ(seInterface::s_instance->Samples().size(), 0u);
  EXPECT_EQ(host.OpenFileCount(), 0);  // every sample file was closed after its load
}

TEST(SoundEngine, StartsOnceWithItsServices) {
  seInterfaceFuncImpl host;
  seDestModeInfo mode;
  // A null root, mode or host is refused in turn, while the null last argument is accepted by the
  // start that follows. The refused calls must leave no engine behind, or that start would fail
  // too.
  EXPECT_EQ(seInterface::Initialize(nullptr, 0, &mode, &host, nullptr), -1);
  EXPECT_EQ(seInterface::Initialize("data:sound", 0, nullptr, &host, nullptr), -1);
  EXPECT_EQ(seInterface::Initialize("data:sound", 0, &mode, nullptr, nullptr), -1);
  ASSERT_EQ(seInterface::Initialize("data:sound", 0, &mode, &host, nullptr), 0);
  // A root without a closing separator gets a slash; one that ends in a backslash is kept as it
  // is, as the second start shows.
  EXPECT_STREQ(seInterface::s_instance->RootPath(), "data:sound/");
  // A second start is refused while the engine runs, so each restart below needs a Shutdown before
  // it.
  EXPECT_EQ(seInterface::Initialize("data:sound", 0, &mode, &host, nullptr), -1);
  seInterface::Shutdown();
  ASSERT_EQ(seInterface::Initialize("data:sound\\", 0, &mode, &host, nullptr), 0);
  EXPECT_STREQ(seInterface::s_instance->RootPath(), "data:sound\\");
  seInterface::Shutdown();
  // With sound data off no sample loads.
  mode.soundData = 0;
  ASSERT_EQ(seInterface::Initialize("data:sound", 0, &mode, &host, nullptr), 0);
  SampleID sample;
  long rate = 0, channels = 0, codec = 0;
  short bits = 0;
  seInterface::s_instance->LoadSampleID(sample, "data:sound/x.wav", 1, false, rate, bits, channels, codec);
  EXPECT_FALSE(sample.IsValid());
  seInterface::Shutdown();
  EXPECT_EQ(seInterface::s_instance, nullptr);
}

}  // namespace
