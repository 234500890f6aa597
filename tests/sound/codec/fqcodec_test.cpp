// The codec's dequantiser over hand-made blocks, its synthesis, output, equaliser, echo and
// effects.
#include "sound/codec/fqcodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

using Coefficients = std::array<float, FQ_COEFFICIENTS>;

// The block header: clear the class table, B copies A, widths g, h and m.
void header(FqBitWriter& w, bool clear, bool copyB, int g, int h, int m) {
  w.Put((clear ? 1u : 0u) | (copyB ? 2u : 0u) | static_cast<uint32_t>(g) << 2 | static_cast<uint32_t>(h) << 5 |
            static_cast<uint32_t>(m) << 7,
        11);
}

// A sign-and-magnitude value of width bits.
void value(FqBitWriter& w, int v, int width) {
  w.Put(v < 0 ? (1u << (width - 1)) | static_cast<uint32_t>(-v) : static_cast<uint32_t>(v), width);
}

// One coefficient entry: index step of m bits, value of width bits.
void entry(FqBitWriter& w, int m, int step, int v, int width) {
  w.Put(static_cast<uint32_t>(step), m);
  value(w, v, width);
}

struct DequantCase {
  const char* what;
  uint8_t classFill;                        // the class table before the block
  std::function<void(FqBitWriter&)> write;  // the block
  int coefficientLimit;
  std::vector<std::pair<int, float>> a;     // the non-zero coefficients expected
  std::vector<std::pair<int, float>> b;
  std::vector<std::pair<int, int>> classes; // class table entries expected after
};

TEST(CodecDequant, HandMadeBlocks) {
  fqInitDequant();
  const float s0 = aSDBlock[0], s1 = aSDBlock[1];
  const DequantCase cases[] = {
      {"g of 0 keeps the class table", 1,
       [](FqBitWriter& w) {
         header(w, false, true, 0, 2, 4);
         entry(w, 4, 3, 2, 3);
         w.Put(0, 4);
       },
       256, {{3, 2 * s1}}, {{3, 2 * s1}}, {{0, 1}, {3, 1}, {255, 1}}},
      {"h of 0 keeps the class table", 1,
       [](FqBitWriter& w) {
         header(w, false, true, 3, 0, 4);
         entry(w, 4, 3, -3, 3);
         w.Put(0, 4);
       },
       256, {{3, -3 * s1}}, {{3, -3 * s1}}, {{3, 1}}},
      {"bit 0 clears the class table", 1,
       [](FqBitWriter& w) {
         header(w, true, true, 0, 0, 4);
         entry(w, 4, 3, -1, 2);
         w.Put(0, 4);
       },
       256, {{3, -s0}}, {{3, -s0}}, {{0, 0}, {3, 0}, {255, 0}}},
      {"a first step of 0 sets coefficient 0, a later one ends the section", 0,
       [](FqBitWriter& w) {
         header(w, false, true, 0, 0, 4);
         entry(w, 4, 0, 1, 2);
         entry(w, 4, 2, 1, 2);
         w.Put(0, 4);
         entry(w, 4, 1, 1, 2);  // after the end: never read
       },
       256, {{0, s0}, {2, s0}}, {{0, s0}, {2, s0}}, {}},
      {"a wide step whose low 8 bits are 0 ends the section", 0,
       [](FqBitWriter& w) {
         header(w, false, true, 0, 0, 9);
         entry(w, 9, 5, 1, 2);
         w.Put(256, 9);
         value(w, 1, 2);  // would set coefficient 5 again if the section went on
         entry(w, 9, 1, -1, 2);
       },
       256, {{5, s0}}, {{5, s0}}, {}},
      {"without bit 1, B is read after A's terminating step", 0,
       [](FqBitWriter& w) {
         header(w, false, false, 0, 0, 4);
         entry(w, 4, 4, 1, 2);
         w.Put(0, 4);
         entry(w, 4, 0, -1, 2);
         entry(w, 4, 7, 1, 2);
         w.Put(0, 4);
       },
       256, {{4, s0}}, {{0, -s0}, {7, s0}}, {}},
      {"a class-6 entry is read and dropped and the next still decodes", 0,
       [](FqBitWriter& w) {
         header(w, false, true, 3, 3, 4);
         w.Put(0, 3), w.Put(6, 3);  // band 0 (coefficient 0): class 6
         w.Put(2, 3), w.Put(1, 3);  // band 2 (coefficient 2): class 1
         w.Put(0, 3);
         entry(w, 4, 0, 77, 8);
         entry(w, 4, 2, 3, 3);
         w.Put(0, 4);
       },
       256, {{2, 3 * s1}}, {{2, 3 * s1}}, {{0, 6}, {1, 0}, {2, 1}}},
      {"class bands follow the band edges and stop at band 25", 0,
       [](FqBitWriter& w) {
         header(w, false, true, 3, 2, 0);
         w.Put(7, 3), w.Put(2, 2);  // band 7: coefficients 7 and 8
         w.Put(7, 3), w.Put(1, 2);  // band 14: 23 to 26
         w.Put(7, 3), w.Put(3, 2);  // band 21 ... 
         w.Put(7, 3), w.Put(3, 2);  // ... then 28, held at 25: 180 to 255
       },
       256, {}, {}, {{6, 0}, {7, 2}, {8, 2}, {9, 0}, {23, 1}, {26, 1}, {27, 0}, {179, 0}, {180, 3}, {255, 3}}},
      {"an index at or above the coefficient limit is skipped", 0,
       [](FqBitWriter& w) {
         header(w, false, true, 0, 0, 4);
         entry(w, 4, 3, 1, 2);
         entry(w, 4, 1, 1, 2);
         entry(w, 4, 2, -1, 2);
         w.Put(0, 4);
       },
       4, {{3, s0}}, {{3, s0}}, {}},
      {"a block of zero bytes is silence", 4, [](FqBitWriter& w) { w.Put(0, 24), w.Put(0, 24); }, 256, {}, {},
       {{0, 4}}},
  };
  for (const DequantCase& c : cases) {
    FqBitWriter w;
    c.write(w);
    // The block exactly as long as its bytes, so any read past it is caught.
    std::vector<uint8_t> block = w.Bytes();
    uint8_t classes[256];
    std::memset(classes, c.classFill, sizeof classes);
    Coefficients a, b;
    a.fill(99.0f), b.fill(99.0f);
    EXPECT_EQ(fqDequantBlock(block.data(), a.data(), b.data(), classes, FQ_BLOCK_BYTE_LIMIT,
                             static_cast<int>(block.size() * 8), c.coefficientLimit),
              0)
        << c.what;
    Coefficients expectA{}, expectB{};
    for (auto [k, v] : c.a) expectA[k] = v;
    for (auto [k, v] : c.b) expectB[k] = v;
    EXPECT_EQ(a, expectA) << c.what;
    EXPECT_EQ(b, expectB) << c.what;
    for (auto [k, v] : c.classes) EXPECT_EQ(classes[k], v) << c.what << ": class of " << k;
  }
}

TEST(CodecDequant, StepSizesAndSignBitAlone) {
  fqInitDequant();
  EXPECT_EQ(aSDBlock[0], 10.0f);
  EXPECT_EQ(aSDBlock[1], 33.333336f);
  EXPECT_EQ(aSDBlock[2], 142.85715f);
  EXPECT_EQ(aSDBlock[3], 666.66669f);
  EXPECT_EQ(aSDBlock[4], 3225.8064f);
  EXPECT_EQ(aSDBlock[5], 15873.017f);
  const uint8_t signOnly[] = {0x08};  // width 4 at position 0: the sign bit alone
  EXPECT_EQ(fqSUnpack(4, 0, signOnly, 1), 0);
  const uint8_t minusFive[] = {0x40, 0x05};  // width 5 at position 6, across a byte: 1 0101
  EXPECT_EQ(fqSUnpack(5, 6, minusFive, 2), -5);
}

// A block that does not lie whole within the bytes that may be read (a truncated last block)
// decodes as silence instead of reading past them.
TEST(CodecDequant, TruncatedBlockIsSilence) {
  fqInitDequant();
  FqBitWriter w;
  header(w, false, true, 0, 0, 4);
  entry(w, 4, 3, 1, 2);
  w.Put(0, 4);
  std::vector<uint8_t> block = w.Bytes();
  uint8_t classes[256] = {};
  Coefficients a, b;
  a.fill(5.0f), b.fill(5.0f);
  EXPECT_EQ(fqDequantBlock(block.data(), a.data(), b.data(), classes, static_cast<int>(block.size()) - 1,
                           static_cast<int>(block.size() * 8), 256),
            -1);
  EXPECT_EQ(a, Coefficients{});
  EXPECT_EQ(b, Coefficients{});
}

TEST(CodecOutput, WriteTBlock) {
  std::vector<float> left(512, 0.0f), right(512, 0.0f);
  const std::pair<float, int16_t> conversions[] = {{40000.0f, 32767}, {-40000.0f, -32768}, {-1.7f, -1}, {0.4f, 0},
                                                   {0.5f, 1},         {-0.5f, 0},          {32766.6f, 32767}};
  for (size_t i = 0; i < std::size(conversions); ++i) left[i] = conversions[i].first, right[i] = -conversions[i].first;
  std::vector<int16_t> out(2 * 512 + 100, 7);
  EXPECT_EQ(fqWriteTBlock(left.data(), right.data(), 2, out.data(), 2 * 600, nullptr, 0), -1);
  for (size_t i = 0; i < std::size(conversions); ++i) EXPECT_EQ(out[2 * i], conversions[i].second) << i;
  EXPECT_EQ(out[5], 2);  // the right side of -1.7: 1.7 + 0.5 truncated
  EXPECT_EQ(out[1023], 0);
  EXPECT_EQ(out[1024], 7);  // nothing past frame 512

  std::vector<int16_t> first(4, 7), second(6, 7);
  for (int j = 0; j < 512; ++j) left[j] = static_cast<float>(j), right[j] = 1000.0f;
  EXPECT_EQ(fqWriteTBlock(left.data(), right.data(), 1, first.data(), 4, second.data(), 5), 0);
  EXPECT_EQ(first, (std::vector<int16_t>{0, 0, 1, 1}));       // one channel: right = left
  EXPECT_EQ(second, (std::vector<int16_t>{2, 2, 3, 3, 7, 7}));  // continues; 5 values = 2 frames
  std::vector<int16_t> one(2, 7);
  EXPECT_EQ(fqWriteTBlock(left.data(), right.data(), 2, one.data(), 1, nullptr, 0), 0);
  EXPECT_EQ(one, (std::vector<int16_t>{7, 7}));
}

TEST(CodecOutput, FrequencyToEqualiserBand) {
  // 22100 Hz is coefficient 256 exactly, still band 8; only above that is 9.
  const std::pair<float, int> cases[] = {{86.0f, 0}, {180.0f, 1}, {200.0f, 1}, {345.0f, 2}, {350.0f, 2},
                                         {700.0f, 3}, {22100.0f, 8}, {30000.0f, 9}, {0.0f, 0}};
  for (auto [f, band] : cases) EXPECT_EQ(fqFreqToEQBand(f), band) << f;
}

Coefficients ramp() {
  Coefficients c;
  for (int k = 0; k < FQ_COEFFICIENTS; ++k) c[k] = static_cast<float>(k + 1);
  return c;
}

// Restores the coefficient count after a test changes it.
struct SizeGuard {
  explicit SizeGuard(int size) { fqSize(size); }
  ~SizeGuard() { fqSize(FQ_COEFFICIENTS); }
};

TEST(CodecOutput, EqualizerMixAndPitchShift) {
  SizeGuard size(128);
  EXPECT_EQ(nBSize, 128);
  Coefficients c = ramp();
  const float gains[9] = {2, 2, 2, 0, 2, 2, 2, 2, 2};
  fqEqualize(c.data(), gains);
  for (int k = 0; k < 256; ++k) {
    const float expected = k >= 128 ? k + 1.0f : k >= 4 && k < 8 ? 0.0f : 2.0f * (k + 1);
    EXPECT_EQ(c[k], expected) << k;  // band 8 (128 to 255) is never reached with 128
  }

  Coefficients acc{}, in = ramp();
  fqMix(acc.data(), in.data(), 0.5f);
  EXPECT_EQ(acc[127], 64.0f);
  EXPECT_EQ(acc[128], 0.0f);

  Coefficients same = ramp();
  fqPitchShift(same.data(), 1.0f);
  EXPECT_EQ(same, ramp());
  Coefficients shifted = ramp();
  fqPitchShift(shifted.data(), 2.0f);
  EXPECT_EQ(shifted[5], 11.0f);  // coefficient 10 moves to 5
  EXPECT_EQ(shifted[64], 0.0f);  // from 128, past the end
  EXPECT_EQ(shifted[130], 131.0f);
  // A factor from a broken parameter reads nothing rather than an index made from NaN.
  Coefficients broken = ramp();
  fqPitchShift(broken.data(), std::nanf(""));
  EXPECT_EQ(broken[0], 0.0f);
  EXPECT_EQ(broken[127], 0.0f);
}

TEST(CodecOutput, DelayLine) {
  std::vector<float> line(4608, 3.0f);
  int position = 99;
  EXPECT_EQ(fqDelay(nullptr, 0.5f, 500, line.data(), 255, &position), -1);
  EXPECT_EQ(fqDelay(nullptr, 0.5f, 500, line.data(), 4608, &position), 0);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(*std::max_element(line.begin(), line.end()), 0.0f);
  // 500 ms is limited to 208 ms: 17 slots back.
  std::vector<float> echoes;
  for (int call = 0; call < 20; ++call) {
    Coefficients c{};
    if (call == 0) c[3] = 1.0f;
    fqDelay(c.data(), 0.5f, 500, line.data(), 4608, &position);
    echoes.push_back(c[3]);
  }
  std::vector<float> expected(20, 0.0f);
  expected[0] = 1.0f, expected[17] = 0.5f;
  EXPECT_EQ(echoes, expected);
}

struct EffectCase {
  const char* what;
  int (*effect)(float*, fqEffectState&);
  fqEffectState state;
  std::function<void(Coefficients&)> expect;  // turns the ramp into the expected result
};

fqEffectState band(uint32_t low, uint32_t high) {
  fqEffectState s;
  s.lowBin = low, s.highBin = high;
  return s;
}

TEST(CodecEffects, Table) {
  // The block size is the codec's own state, which a stream played before may have left smaller.
  SizeGuard size(FQ_COEFFICIENTS);
  const auto unchanged = [](Coefficients&) {};
  EffectCase cases[] = {
      {"limiter level 0 clears the band", fqLimitE, [] { auto s = band(4, 8); s.limiterLevel = 0.0f; return s; }(),
       [](Coefficients& c) { std::fill(c.begin() + 4, c.begin() + 8, 0.0f); }},
      {"limiter clamps, then lifts a low level", fqLimitE,
       [] { auto s = band(0, 256); s.limiterLevel = 0.001f; return s; }(),
       [](Coefficients& c) {
         for (float& v : c) v = std::min(v, 32767.0f * 0.001f) * (1.0f / (3.0f * 0.001f));
       }},
      {"filter with bins 0 and 0 changes nothing", fqFilterE, band(0, 0), unchanged},
      {"filter clears outside the band", fqFilterE, band(3, 200),
       [](Coefficients& c) {
         std::fill(c.begin(), c.begin() + 3, 0.0f);
         std::fill(c.begin() + 200, c.end(), 0.0f);
       }},
      // Low not below high: the filter still clears below low and from high on, which is everything.
      {"filter with low above high clears all", fqFilterE, band(10, 5), [](Coefficients& c) { c.fill(0.0f); }},
      {"pitch shift with low above high changes nothing", fqPitchShiftE,
       [] { auto s = band(10, 5); s.pitchShift = 2.0f; return s; }(), unchanged},
      {"pitch shift with high 0 runs to the end", fqPitchShiftE,
       [] { auto s = band(0, 0); s.pitchShift = 2.0f; return s; }(),
       [](Coefficients& c) {
         for (int j = 0; j < 256; ++j) c[j] = 2 * j < 255 ? 2.0f * j + 1 : 0.0f;
       }},
      {"pitch shift replaces only the band", fqPitchShiftE,
       [] { auto s = band(4, 6); s.pitchShift = 2.0f; return s; }(), [](Coefficients& c) { c[4] = 9, c[5] = 11; }},
      {"noise with low above high changes nothing", fqAddNoiseE,
       [] { auto s = band(9, 9); s.noiseLevel = 100.0f; return s; }(), unchanged},
      {"break-up with low above high changes nothing", fqAddBreakE,
       [] { auto s = band(50, 20); s.breakMaxRate = 1, s.breakMaxDuration = 1, s.counter = 1; return s; }(), unchanged},
      {"tone is silent in the mute part of its cycle", fqAddToneE,
       [] {
         auto s = band(0, 256);
         s.toneLowBin = 8, s.toneHighBin = 16, s.toneDuration = 4, s.toneMute = 4, s.toneCount = 4, s.toneLevel = 50;
         s.counter = 13;
         return s;
       }(),
       unchanged},
      {"tone sweeps upward through its steps", fqAddToneE,
       [] {
         auto s = band(0, 256);
         s.toneLowBin = 8, s.toneHighBin = 16, s.toneDuration = 4, s.toneMute = 4, s.toneCount = 4, s.toneLevel = 50;
         s.counter = 10;  // phase 2 of 8: step 2, bin 8 + 2 * 8 / 4
         return s;
       }(),
       [](Coefficients& c) { c[12] += 50.0f; }},
      {"tone outside the effect band adds nothing", fqAddToneE,
       [] {
         auto s = band(0, 12);
         s.toneLowBin = 8, s.toneHighBin = 16, s.toneDuration = 4, s.toneMute = 4, s.toneCount = 4, s.toneLevel = 50;
         s.counter = 2;
         return s;
       }(),
       unchanged},
  };
  for (EffectCase& c : cases) {
    Coefficients coefficients = ramp(), expected = ramp();
    c.expect(expected);
    c.effect(coefficients.data(), c.state);
    EXPECT_EQ(coefficients, expected) << c.what;
  }
}

// The random effects repeat from a seed and stay within their level.
TEST(CodecEffects, NoiseAndBreakRepeatFromASeed) {
  auto run = [] {
    fqSeedRand(42);
    Coefficients c{};
    fqEffectState s = band(10, 40);
    s.noiseLevel = 100.0f;
    fqAddNoiseE(c.data(), s);
    fqEffectState b = band(0, 5);
    b.breakMaxRate = 3, b.breakMaxDuration = 2;
    std::vector<float> firsts;
    for (uint32_t counter = 0; counter < 20; ++counter) {
      b.counter = counter;
      Coefficients block = ramp();
      fqAddBreakE(block.data(), b);
      firsts.push_back(block[0]);
    }
    return std::make_pair(c, firsts);
  };
  const auto first = run();
  const auto second = run();
  EXPECT_EQ(first, second);
  int noisy = 0;
  for (int k = 0; k < 256; ++k) {
    EXPECT_LE(std::fabs(first.first[k]), 100.0f);
    if (k < 10 || k >= 40) {
      EXPECT_EQ(first.first[k], 0.0f);
    }
    noisy += first.first[k] != 0.0f;
  }
  EXPECT_GT(noisy, 25);
  EXPECT_NE(std::count(first.second.begin(), first.second.end(), 0.0f), 0);  // some blocks broken up
  EXPECT_NE(std::count(first.second.begin(), first.second.end(), 1.0f), 0);  // and some not
}

// The output lags the coded data by one sub-block: after a tone block, the first zero block
// still sounds the tone's tail and the second is silent.
TEST(CodecSynthesis, OutputLagsBySubBlock) {
  fqInitDequant();
  float overlap[512], output[512];
  ASSERT_EQ(fqDecBlock(nullptr, nullptr, output, overlap, 0, 0), 0);
  EXPECT_FLOAT_EQ(aWBlock[128], 1.0f);
  EXPECT_EQ(aWBlock[0], 0.0f);
  Coefficients tone{}, zero{};
  tone[10] = 1000.0f;
  auto loudness = [&](int count) {
    float most = 0.0f;
    for (int j = 0; j < count; ++j) most = std::max(most, std::fabs(output[j]));
    return most;
  };
  fqDecBlock(tone.data(), tone.data(), output, overlap, FQ_RATE_22050, FQ_RATE_22050);
  EXPECT_GT(loudness(256), 10.0f);
  fqDecBlock(zero.data(), zero.data(), output, overlap, FQ_RATE_22050, FQ_RATE_22050);
  EXPECT_GT(loudness(256), 10.0f);
  fqDecBlock(zero.data(), zero.data(), output, overlap, FQ_RATE_22050, FQ_RATE_22050);
  EXPECT_EQ(loudness(256), 0.0f);
}

// Lower data rates are written two or four times over for higher output rates.
TEST(CodecSynthesis, RateClassesRepeatSamples) {
  float overlapA[512], overlapB[512], plain[512], doubled[512];
  fqDecBlock(nullptr, nullptr, plain, overlapA, 0, 0);
  fqDecBlock(nullptr, nullptr, doubled, overlapB, 0, 0);
  Coefficients tone{};
  tone[3] = 500.0f;
  for (int i = 0; i < 2; ++i) {
    fqDecBlock(tone.data(), tone.data(), plain, overlapA, FQ_RATE_LOW, FQ_RATE_LOW);
    fqDecBlock(tone.data(), tone.data(), doubled, overlapB, FQ_RATE_LOW, FQ_RATE_22050);
  }
  for (int j = 0; j < 128; ++j) {
    EXPECT_EQ(doubled[2 * j], plain[j]) << j;
    EXPECT_EQ(doubled[2 * j + 1], plain[j]) << j;
  }
}

}  // namespace
