// sndtool: its recipes, and its files read back through the sample reader and decoded through
// the codec.
#include "sndtool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sound/codec/fqcodec.h"
#include "sound/sampleio.h"
#include "sound/sound_fixture.h"
#include "support/run_paths.h"

namespace {

// Signal to noise of the decoded sound against the sound coded, in dB; decoding gives one
// block of silence first.
double snr(const std::vector<float>& sound, const std::vector<float>& decoded) {
  double signal = 0.0, noise = 0.0;
  for (size_t i = 0; i < sound.size(); ++i) {
    // The decoded sound is read one block further on to skip the leading silence, so it must hold
    // at least one block more than the sound.
    const double d = sound[i] - decoded[i + SND_BLOCK_SAMPLES];
    signal += static_cast<double>(sound[i]) * sound[i];
    noise += d * d;
  }
  // The floor under the noise keeps an exact decoding from dividing by zero. The ratio is one of
  // energies: a signal with 100 times the noise's energy gives 20 dB.
  return 10.0 * std::log10(signal / std::max(noise, 1e-9));
}

// A recipe for sndFromRecipe with the least quality its coded sound must keep; the name also
// becomes the file's name.
struct RoundTrip {
  const char* name;
  const char* recipe;
  double minimumSnr;  // per channel
};

// Takes the folder, the host and open from SoundFolder; tests that work on buffers alone use plain
// TEST.
class SndtoolFiles : public soundtest::SoundFolder {};

TEST_F(SndtoolFiles, RoundTripThroughTheReaderAndTheCodec) {
  const RoundTrip cases[] = {
      {"sine", "sine dur=0.5 freq=1000 level=0.5\n", 28.0},
      {"sine_stereo", "channels 2\nsine dur=0.3 freq=1000 level=0.5 pan=0.5\n", 25.0},
      {"sweep", "sine dur=0.5 freq=100 to=8000 level=0.5\n", 27.0},
      {"sweep_stereo", "channels 2\nsine dur=0.5 freq=8000 to=100 level=0.4 pan=-0.3\n", 22.0},
      // Noise fills every coefficient: it needs the larger block to keep most of them.
      {"noise", "bits 2048\nnoise dur=0.4 level=0.3 seed=9\n", 20.0},
      {"noise_stereo", "channels 2\nbits 2048\nnoise dur=0.2 level=0.3 pan=0.5\n", 15.0},
      {"mix", "bits 1536\nsquare dur=0.3 freq=300 level=0.2 attack=0.05\nsine at=0.1 dur=0.3 freq=2500 level=0.3\n", 20.0},
  };
  for (const RoundTrip& c : cases) {
    SndSound sound;
    std::string error;
    ASSERT_TRUE(sndFromRecipe(c.recipe, sound, error)) << c.name << ": " << error;
    const std::vector<uint8_t> file = sndAifcFile(sound);
    const std::string name = std::string(c.name) + ".nmx";
    // The string is built from a range, so zero bytes in the file are kept.
    dir.write(name, std::string(file.begin(), file.end()));
    const unsigned long handle = open(name);
    ASSERT_NE(handle, 0u) << c.name;
    SampleHeader header;
    EXPECT_EQ(iffGetPCMType(host, handle, header), SFT_AifcCodec) << c.name;
    EXPECT_EQ(header.format, SF_AifcCodec) << c.name;
    EXPECT_EQ(header.channels, sound.channels) << c.name;
    EXPECT_EQ(header.rate, SND_RATE) << c.name;
    EXPECT_EQ(header.codecBits, sound.blockBits) << c.name;
    // One block more than the sound's whole blocks, of each channel.
    const long blocks = static_cast<long>((sound.samples[0].size() + SND_BLOCK_SAMPLES - 1) / SND_BLOCK_SAMPLES) + 1;
    EXPECT_EQ(header.frames, blocks * sound.channels) << c.name;
    // Each block takes blockBits / 8 bytes. For noise_stereo, 0.2 s at 22050 Hz is 4410 samples;
    // in blocks of 256 that is 18 blocks, 19 with the extra one, so two channels give 38 frames of
    // 256 bytes, 9728 in all.
    EXPECT_EQ(header.dataSize, blocks * sound.channels * sound.blockBits / 8) << c.name;
    std::vector<uint8_t> data(static_cast<size_t>(header.dataSize));
    EXPECT_EQ(iffReadPCMData(host, handle, header.dataOffset, header.format, header.dataSize, data.data()), header.dataSize);
    host.FileClose(handle);

    // The data carries no header of its own, so the channel count and the block size have to be
    // passed along.
    const std::vector<std::vector<float>> decoded = sndDecode(data.data(), data.size(), sound.channels, sound.blockBits);
    ASSERT_EQ(decoded.size(), static_cast<size_t>(sound.channels)) << c.name;
    for (int ch = 0; ch < sound.channels; ++ch) {
      EXPECT_EQ(decoded[ch].size(), static_cast<size_t>(blocks * SND_BLOCK_SAMPLES)) << c.name;
      // The first sub-block is the synthesis's empty overlap.
      for (int i = 0; i < SND_SUB_BLOCK; ++i) ASSERT_EQ(decoded[ch][i], 0.0f) << c.name << " lead-in " << i;
      // Each channel must reach the minimum by itself, so in a panned sound the quieter one is
      // held to it too.
      EXPECT_GT(snr(sound.samples[ch], decoded[ch]), c.minimumSnr) << c.name << " channel " << ch;
    }
    // The length a player reports: 11.609978 ms per block of one channel.
    EXPECT_EQ(static_cast<long>(FQ_BLOCK_MS * static_cast<float>(blocks)), static_cast<long>(blocks * 11.609978)) << c.name;
  }
}

// Every sound the build coded from datasrc/ reads as a codec file and decodes to sound.
TEST_F(SndtoolFiles, BundledSoundsReadAndDecode) {
  std::ifstream list(std::string(vr2test::SourcePath()) + "/datasrc/sounds.txt");
  ASSERT_TRUE(list.good());
  std::string line;
  int count = 0;
  while (std::getline(list, line)) {
    std::istringstream words(line);
    std::string recipe, target;
    // Blank lines, lines starting with '#' and lines with fewer than two words are skipped and not
    // counted.
    if (line.empty() || line[0] == '#' || !(words >> recipe >> target)) continue;
    ++count;
    // The music and the chatter leave the main tree for their own archives' folders beside it.
    std::ifstream in;
    for (const char* folder : {"", "/../music", "/../speech"}) {
      in.open(std::string(vr2test::DataTreePath()) + folder + "/" + target, std::ios::binary);
      if (in.good()) break;
      in.clear();
    }
    // The error flags are cleared after each failed try, the last one included, so good() alone
    // would hold even when no folder has the file; is_open() tells the difference.
    ASSERT_TRUE(in.is_open() && in.good()) << target;
    // The extra parentheses round the first iterator keep the line from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Every sound is written under the same name, replacing the one before, because open reads
    // from the test's folder.
    dir.write("bundled.nmx", bytes);
    const unsigned long handle = open("bundled.nmx");
    SampleHeader header;
    EXPECT_EQ(iffGetPCMType(host, handle, header), SFT_AifcCodec) << target;
    // A negative size would turn into a huge unsigned one, so it is raised to 0 before the
    // conversion.
    std::vector<uint8_t> data(static_cast<size_t>(std::max(header.dataSize, 0L)));
    EXPECT_EQ(iffReadPCMData(host, handle, header.dataOffset, header.format, header.dataSize, data.data()), header.dataSize)
        << target;
    host.FileClose(handle);
    const auto decoded = sndDecode(data.data(), data.size(), header.channels, static_cast<int>(header.codecBits));
    float loudest = 0.0f;
    for (const auto& channel : decoded) {
      for (float v : channel) loudest = std::max(loudest, std::fabs(v));
    }
    // Samples are not scaled to the range -1 to 1 (RecipeLayout has 2205 of them adding up to more
    // than a million), so the peak is compared with 1000.
    EXPECT_GT(loudest, 1000.0f) << target;
  }
  // Without this, a list with no usable line would pass with nothing tested.
  EXPECT_GT(count, 0);
}

// A second channel's truncated last block decodes as a block of silence would; the first
// channel is untouched.
TEST(Sndtool, TruncatedLastBlockIsSilence) {
  SndSound sound;
  std::string error;
  ASSERT_TRUE(sndFromRecipe("channels 2\nsine dur=0.1 freq=500 level=0.5\n", sound, error)) << error;
  int blocks = 0;
  const std::vector<uint8_t> data = sndEncode(sound, blocks);
  const size_t blockBytes = static_cast<size_t>(sound.blockBits / 8);
  std::vector<uint8_t> silenced = data;
  // The channels' blocks alternate, so the last blockBytes bytes are the second channel's final
  // block. Zeroing them gives the decoding that a truncated block has to match.
  std::fill(silenced.end() - static_cast<long>(blockBytes), silenced.end(), 0);
  const auto expected = sndDecode(silenced.data(), silenced.size(), 2, sound.blockBits);
  const auto whole = sndDecode(data.data(), data.size(), 2, sound.blockBits);
  // The first cut leaves most of the block and the second leaves a single byte; in both cases the
  // whole block must count as silence.
  for (size_t cut : {size_t{5}, blockBytes - 1}) {
    const std::vector<uint8_t> truncated(data.begin(), data.end() - static_cast<long>(cut));
    const auto decoded = sndDecode(truncated.data(), truncated.size(), 2, sound.blockBits);
    EXPECT_EQ(decoded[0], whole[0]) << cut;
    EXPECT_EQ(decoded[1], expected[1]) << cut;
    // Shows that the lost block held sound; were it silent anyway, the check before this one would
    // prove nothing.
    EXPECT_NE(decoded[1], whole[1]) << cut;
  }
}

TEST(Sndtool, SameRecipeSameBytes) {
  // The noise is the part that could differ from run to run; its seed is fixed, so even that must
  // come out the same.
  const std::string recipe = "channels 2\nnoise dur=0.2 level=0.4 seed=3\nsine dur=0.2 freq=440 to=880\n";
  SndSound sound;
  std::string error;
  ASSERT_TRUE(sndFromRecipe(recipe, sound, error)) << error;
  const std::vector<uint8_t> first = sndAifcFile(sound);
  // Something else in between leaves no state behind.
  SndSound other;
  ASSERT_TRUE(sndFromRecipe("square dur=0.3 freq=100\n", other, error)) << error;
  sndAifcFile(other);
  SndSound again;
  ASSERT_TRUE(sndFromRecipe(recipe, again, error)) << error;
  EXPECT_EQ(sndAifcFile(again), first);
}

TEST(Sndtool, RecipeErrorsNameTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"channels 3\n", "line 1: channels must be 1 or 2"},
      {"bits 1000x\n", "line 1: 'bits' needs a number"},
      {"bits 2088\n", "line 1: bits must be a multiple of 8"},
      {"bits 1020\n", "line 1: bits must be a multiple of 8"},
      {"# fine\nbeep dur=1\n", "line 2: unknown kind 'beep'"},
      {"sine freq=100\n", "line 1: a source needs dur"},
      {"sine dur=1 freq=20000\n", "line 1: freq and to must be"},
      {"sine dur=1 volume=1\n", "line 1: unknown setting 'volume=1'"},
      {"sine dur=1 level=2\n", "line 1: level 0 to 1"},
      {"channels 2\n", "the recipe makes no sound"},
  };
  for (auto [recipe, message] : cases) {
    SndSound sound;
    std::string error;
    EXPECT_FALSE(sndFromRecipe(recipe, sound, error)) << recipe;
    EXPECT_EQ(error.rfind(message, 0), 0u) << recipe << " gave: " << error;
  }
}

TEST(Sndtool, RecipeLayout) {
  SndSound sound;
  std::string error;
  // Sources follow each other unless placed; silence and length extend the sound.
  ASSERT_TRUE(sndFromRecipe("channels 2\nsine dur=0.1 level=1 pan=-1\nsilence dur=0.1\nnoise dur=0.1 pan=1\nlength 0.5\n",
                            sound, error))
      << error;
  // The three parts take 0.1 s each, 2205 samples: the tone fills 0 to 2204, the silence 2205 to
  // 4409 and the noise 4410 to 6614. The length line then extends the sound to 11025 samples.
  ASSERT_EQ(sound.samples[0].size(), static_cast<size_t>(0.5 * SND_RATE));
  double left = 0, right = 0, gap = 0;
  for (size_t i = 0; i < 2205; ++i) left += std::fabs(sound.samples[0][i]), right += std::fabs(sound.samples[1][i]);
  for (size_t i = 2205; i < 4410; ++i) gap += std::fabs(sound.samples[0][i]) + std::fabs(sound.samples[1][i]);
  EXPECT_GT(left, 1e6);
  EXPECT_EQ(right, 0.0);  // panned fully left
  EXPECT_EQ(gap, 0.0);
  // Sample 5000 lies within the noise, which is panned fully right, so only the second channel has
  // it.
  EXPECT_NE(sound.samples[1][5000], 0.0f);
  EXPECT_EQ(sound.samples[0][5000], 0.0f);
  // Sample 10000 lies in the part that the length line added.
  EXPECT_EQ(sound.samples[0][10000], 0.0f);
}

TEST(Sndtool, WaveRoundTrip) {
  SndSound sound;
  std::string error;
  ASSERT_TRUE(sndFromRecipe("channels 2\nsine dur=0.05 freq=700 pan=0.5\n", sound, error)) << error;
  const std::vector<uint8_t> wave = sndWaveFile(sound.samples);
  SndSound read;
  ASSERT_TRUE(sndFromWave(wave, read, error)) << error;
  ASSERT_EQ(read.channels, 2);
  for (int ch = 0; ch < 2; ++ch) {
    ASSERT_EQ(read.samples[ch].size(), sound.samples[ch].size());
    // The wave file holds 16-bit values, so what is read back equals the source after fqSample,
    // not the source itself.
    for (size_t i = 0; i < sound.samples[ch].size(); ++i) EXPECT_EQ(read.samples[ch][i], fqSample(sound.samples[ch][i]));
  }
  // A plain PCM wave header takes 44 bytes, so 40 bytes end inside it.
  std::vector<uint8_t> cut(wave.begin(), wave.begin() + 40);
  EXPECT_FALSE(sndFromWave(cut, read, error));
  std::vector<uint8_t> rate = wave;
  // The rate is stored low byte first from byte 24. 22050 is 0x5622 and 44100 is 0xAC44, so
  // changing the two low bytes is enough.
  rate[24] = 0x44, rate[25] = 0xAC;  // 44100 Hz
  EXPECT_FALSE(sndFromWave(rate, read, error));
  EXPECT_EQ(error, "only 16-bit PCM at 22050 Hz with one or two channels is read");
}

}  // namespace
