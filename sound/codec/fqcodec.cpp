/*
 * Turns packed blocks of quantised spectrum into 16-bit stereo samples, with effects applied to
 * the spectrum in between. fqInitDequant and a fqDecBlock call with data class 0 must first fill
 * the shared tables. Then fqDequantBlock unpacks a block into two coefficient sets, the mixing and
 * effect functions change such sets in place, fqDecBlock transforms both into samples, and
 * fqWriteTBlock stores them. The caller keeps what lasts between blocks: the classes, the overlap,
 * the delay line and the effect state. nBSize limits the effects for every sound at once.
 */
#include "sound/codec/fqcodec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/stdrandom.h"
#include "sound/codec/fqfft.h"

float aSDBlock[6];
// Edges of 26 bands: band b covers coefficients from entry b up to, not including, entry b + 1.
// Bands are one coefficient wide at the bottom, and the last runs from 180 to 255.
const uint16_t aCBBlock[27] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 15, 17, 20, 23, 27, 31, 37, 43, 51, 62, 74, 89, 110, 139, 180, 256};
// Ten edges make the nine equalizer bands, roughly one octave each.
const int32_t aEQBlock[10] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 256};
float aWHBlock[128];
float aWBlock[256];
float aWDBlock[512];
float aCHBlock[64];
float aCBlock[128];
float aCDBlock[256];
int nBSize = FQ_COEFFICIENTS;
int (*pRandF)() = rrand;

namespace {

StdRandomSequence g_random;
// The noise effect draws its values in pairs and keeps the second for the next coefficient,
// whichever sound asks next.
float g_noiseKept = 0.0f;
bool g_noiseHasKept = false;

// The field of width bits at bit position, least significant bit first over little-endian
// 32-bit words; bytes at or past the block's end read as 0.
uint32_t readBits(const uint8_t* block, int bytes, int position, int width) {
  const int at = position >> 3;
  uint32_t word = 0;
  if (at + 4 <= bytes) {
    word = static_cast<uint32_t>(block[at]) | static_cast<uint32_t>(block[at + 1]) << 8 |
           static_cast<uint32_t>(block[at + 2]) << 16 | static_cast<uint32_t>(block[at + 3]) << 24;
  } else {
    for (int i = 0; i < 4 && at + i < bytes; ++i) word |= static_cast<uint32_t>(block[at + i]) << (8 * i);
  }
  // The shift can drop 7 of the 32 bits, so only widths up to 25 are sure to be complete;
  // fqSUnpack stops at 24.
  word >>= position & 7;
  // Shifting a 32-bit value by 32 is undefined, so the full width skips the mask.
  return width >= 32 ? word : word & ((1u << width) - 1u);
}

// One coefficient section (A or B): index steps of width bits (their low 8 bits count), each
// followed by a value of its class's width. A step of 0 past the first entry ends it.
void readSection(const uint8_t* block, int bytes, int end, int& position, int width, const uint8_t* classes,
                 int coefficientLimit, float* out) {
  int index = 0;
  for (int entry = 0; entry < FQ_COEFFICIENTS; ++entry) {
    if (position >= end) return;
    const int step = static_cast<int>(readBits(block, bytes, position, width) & 0xFF);
    position += width;
    // A first step of 0 is allowed because it is the only way to address coefficient 0 at the
    // start; later it marks the end.
    if (step == 0 && entry > 0) return;
    // The wrap at 256 keeps a damaged index inside the class array.
    index = (index + step) & 0xFF;
    const int cls = classes[index];
    if (position >= end) return;
    const int value = fqSUnpack(cls + 2, position, block, bytes);
    position += cls + 2;
    // A zero value, an index at or past the limit or a class above 5 is dropped only after its
    // bits were consumed, so the entries that follow stay aligned.
    if (value != 0 && index < coefficientLimit && cls < 6) out[index] = static_cast<float>(value) * aSDBlock[cls];
  }
}

// The band of the effects, each end limited to nBSize.
void effectBand(const fqEffectState& state, int& low, int& high) {
  low = static_cast<int>(std::min<uint32_t>(state.lowBin, static_cast<uint32_t>(nBSize)));
  high = static_cast<int>(std::min<uint32_t>(state.highBin, static_cast<uint32_t>(nBSize)));
}

// The spectrum's value at fractional position s, linear between neighbours; 0 at or past nBSize.
float interpolated(const float* c, float s) {
  if (!(s >= 0.0f) || s >= static_cast<float>(nBSize)) return 0.0f;  // NaN too
  // Stopping at nBSize - 2 keeps the right neighbour in range, so callers need nBSize of at least
  // 2. Position 2.5 between values 10 and 20 gives 15.
  const int i = std::min(static_cast<int>(s), nBSize - 2);
  return c[i] + (s - static_cast<float>(i)) * (c[i + 1] - c[i]);
}

// Maps the low 15 bits onto -1 to 1: 0 gives -1 and 32767 gives 1.
float noiseDraw() { return 2.0f * (static_cast<float>(pRandF() & 0x7FFF) / 32767.0f - 0.5f); }

}  // namespace

int fqInitDequant() {
  for (int c = 0; c < 6; ++c) {
    // Class c stores magnitudes of c + 1 bits, and the step scales the largest one to 10 to the
    // power c + 1. For class 1 the largest is 3 and the step 33.3, which reaches 100.
    const float reciprocal = 1.0f / static_cast<float>((2 << c) - 1);
    aSDBlock[c] = static_cast<float>(std::pow(10.0, c + 1) * static_cast<double>(reciprocal));
  }
  return 0;
}

int fqSize(int count) {
  nBSize = std::min(count, FQ_COEFFICIENTS);
  return 0;
}

// Fields are sign and magnitude, not two's complement: with width 4, binary 1011 is -3, 0011 is 3
// and 1000 is 0. A width or position out of range gives 0.
int fqSUnpack(int width, int position, const uint8_t* block, int bytes) {
  if (width < 1 || width > 24 || position < 0) return 0;
  const uint32_t field = readBits(block, bytes, position, width);
  const uint32_t sign = 1u << (width - 1);
  if (field & sign) return -static_cast<int>(field & (sign - 1u));
  return static_cast<int>(field);
}

int fqDequantBlock(const uint8_t* block, float* A, float* B, uint8_t* classes, int byteLimit, int bits,
                   int coefficientLimit) {
  std::fill(A, A + FQ_COEFFICIENTS, 0.0f);
  std::fill(B, B + FQ_COEFFICIENTS, 0.0f);
  // An empty block is silence: both sets are already cleared and the classes are left for the next
  // block.
  if (bits <= 0) return 0;
  const int bytes = (bits + 7) / 8;
  if (byteLimit < bytes) return -1;
  // The 11 header bits are, from the lowest: clear the classes, copy A to B, 3 bits for the band
  // step width, 2 for the class width and 4 for the index step width.
  const uint32_t header = readBits(block, bytes, 0, 11);
  // Classes carry over from the previous block unless this bit clears them, so a block need only
  // send the bands that change.
  if (header & 1u) std::memset(classes, 0, FQ_COEFFICIENTS);
  const bool copyB = (header & 2u) != 0;
  const int g = static_cast<int>((header >> 2) & 7u);
  const int h = static_cast<int>((header >> 5) & 3u);
  const int m = static_cast<int>((header >> 7) & 15u);
  int position = 11;
  if (g != 0 && h != 0) {
    int band = 0;
    for (int entry = 0; entry < 26; ++entry) {
      if (position >= bits) break;
      const int step = static_cast<int>(readBits(block, bytes, position, g));
      position += g;
      if (step == 0 && entry > 0) break;
      if (position >= bits) break;
      const uint8_t cls = static_cast<uint8_t>(readBits(block, bytes, position, h));
      position += h;
      // Band 25 is the last that has an upper edge in aCBBlock, so the limit keeps band + 1 inside
      // the table.
      band = std::min((band + step) & 0xFF, 25);
      std::fill(classes + aCBBlock[band], classes + aCBBlock[band + 1], cls);
    }
  }
  // Without an index width there are no coefficients to read, but class changes made above remain
  // in force.
  if (m == 0 || coefficientLimit == 0) return 0;
  readSection(block, bytes, bits, position, m, classes, coefficientLimit, A);
  if (copyB) {
    std::copy(A, A + FQ_COEFFICIENTS, B);
  } else {
    readSection(block, bytes, bits, position, m, classes, coefficientLimit, B);
  }
  return 0;
}

// The first half of the output was finished by the previous call. The second half fades the old B
// out under the falling window while A fades in; A into B is then finished the same way and waits
// in overlap for the next call.
int fqDecOver(const float* A, const float* B, float* output, float* overlap, const float* table, const float* window,
              int n) {
  float a[512], b[512];
  // This must come before the loop, which overwrites the start of overlap.
  std::copy(overlap, overlap + FQ_BLOCK_SAMPLES, output);
  idct(A, a, table, n);
  idct(B, b, table, n);
  const int half = n / 2;
  for (int i = 0; i < half; ++i) {
    output[half + i] = a[i] * window[i] + overlap[half + i] * window[half + i];
    overlap[i] = b[i] * window[i] + a[half + i] * window[half + i];
  }
  // The tail of B is stored without its window, because the next call applies it.
  std::copy(b + half, b + n, overlap + half);
  return 0;
}

int fqDecBlock(const float* A, const float* B, float* output, float* overlap, int dataClass, int outputClass) {
  // Class 0 decodes nothing: it clears the overlap and builds the windows and transform tables,
  // returning -1 if a transform table cannot be set up.
  if (dataClass == 0) {
    std::fill(overlap, overlap + FQ_BLOCK_SAMPLES, 0.0f);
    constexpr double kPi = 3.14159265358979323846;
    for (int j = 0; j < 128; ++j) aWHBlock[j] = static_cast<float>(std::sin(kPi * j / 128));
    for (int j = 0; j < 256; ++j) aWBlock[j] = static_cast<float>(std::sin(kPi * j / 256));
    for (int j = 0; j < 512; ++j) aWDBlock[j] = static_cast<float>(std::sin(kPi * j / 512));
    if (Initdct(aCHBlock, 128) != 0 || Initdct(aCBlock, 256) != 0 || Initdct(aCDBlock, 512) != 0) return -1;
    return 0;
  }
  int n = 512, repeat = 1;
  // The lower of the data and output rates sets the transform size, and repeat stretches the
  // result to the output rate. Low-rate data for a 22050 output uses n = 128 with each sample
  // written twice, making 256.
  if (outputClass == FQ_RATE_LOW || dataClass == FQ_RATE_LOW) {
    n = 128;
    repeat = outputClass == FQ_RATE_LOW ? 1 : outputClass == FQ_RATE_22050 ? 2 : 4;
  } else if (outputClass == FQ_RATE_22050 || dataClass == FQ_RATE_22050) {
    n = 256;
    repeat = outputClass == FQ_RATE_22050 ? 1 : 2;
  }
  const float* table = n == 128 ? aCHBlock : n == 256 ? aCBlock : aCDBlock;
  const float* window = n == 128 ? aWHBlock : n == 256 ? aWBlock : aWDBlock;
  if (repeat == 1) return fqDecOver(A, B, output, overlap, table, window, n);
  // fqDecOver copies a full block of overlap even for a small n, so this buffer needs the full
  // block size.
  float samples[FQ_BLOCK_SAMPLES];
  fqDecOver(A, B, samples, overlap, table, window, n);
  for (int j = 0; j < n; ++j) std::fill(output + j * repeat, output + (j + 1) * repeat, samples[j]);
  return 0;
}

int16_t fqSample(float x) {
  const double v = 0.5 + static_cast<double>(x);
  // The limits are tested before the conversion, since converting a double outside the int range
  // is undefined.
  if (v >= 32767.0) return 32767;
  if (v <= -32768.0) return -32768;
  return static_cast<int16_t>(static_cast<int>(v));
}

// Lengths count 16-bit values, two per frame, and the frame number runs on from the first part
// into the second: 600 and 424 take 300 and then 212 frames. A null part uses up no frames. Asking
// for more than a block returns -1 after the available frames were written.
int fqWriteTBlock(const float* left, const float* right, int channels, int16_t* first, int firstLength,
                  int16_t* second, int secondLength) {
  int frame = 0;
  for (int part = 0; part < 2; ++part) {
    int16_t* out = part == 0 ? first : second;
    const int frames = (part == 0 ? firstLength : secondLength) / 2;
    if (out == nullptr) continue;
    for (int j = 0; j < frames; ++j, ++frame) {
      if (frame >= FQ_BLOCK_SAMPLES) return -1;
      const int16_t l = fqSample(left[frame]);
      out[2 * j] = l;
      // Mono repeats the left sample and never reads right.
      out[2 * j + 1] = channels >= 2 ? fqSample(right[frame]) : l;
    }
  }
  return 0;
}

int fqEqualize(float* coefficients, const float* gains) {
  for (int band = 0; band < 9; ++band) {
    if (aEQBlock[band] >= nBSize) break;
    const int end = std::min<int>(aEQBlock[band + 1], nBSize);
    const float gain = gains[band];
    if (gain == 1.0f) continue;
    for (int k = aEQBlock[band]; k < end; ++k) {
      // Storing 0 outright also removes infinities and NaN, which a multiplication by 0 would
      // leave as NaN.
      if (gain == 0.0f) {
        coefficients[k] = 0.0f;
      } else if (coefficients[k] != 0.0f) {
        coefficients[k] *= gain;
      }
    }
  }
  return 0;
}

int fqMix(float* accumulator, const float* coefficients, float gain) {
  if (gain == 0.0f) return 0;
  for (int k = 0; k < nBSize; ++k) {
    if (coefficients[k] == 0.0f) continue;
    accumulator[k] += gain == 1.0f ? coefficients[k] : gain * coefficients[k];
  }
  return 0;
}

int fqPitchShift(float* coefficients, float factor) {
  if (factor == 1.0f || nBSize < 2) return 0;
  float original[FQ_COEFFICIENTS];
  // Reads come from a copy, because positions already rewritten would otherwise feed later ones.
  // With factor 2, coefficient 10 takes the value from 20, so the sound moves down; 0.5 moves it
  // up.
  std::copy(coefficients, coefficients + nBSize, original);
  for (int j = 0; j < nBSize; ++j) coefficients[j] = interpolated(original, static_cast<float>(j) * factor);
  return 0;
}

int fqDelay(float* coefficients, float gain, int delayMs, float* line, int length, int* position) {
  constexpr int kSlot = 256;
  // A null spectrum is the request to clear the line and start again at slot 0.
  if (coefficients == nullptr) {
    if (length < kSlot) return -1;
    std::fill(line, line + length, 0.0f);
    *position = 0;
    return 0;
  }
  if (gain == 0.0f || delayMs == 0 || length < kSlot) return 0;
  // Whole slots only, so a line whose length is not a multiple of 256 is never overrun.
  const int slots = length / kSlot;
  int slot = *position / kSlot;
  if (*position < 0 || slot >= slots) slot = 0;
  const int longest = static_cast<int>(static_cast<float>(slots) * FQ_BLOCK_MS);
  const int delay = std::min(delayMs, longest);
  const int back = static_cast<int>(static_cast<float>(delay) / FQ_BLOCK_MS);
  // The second addition brings a negative remainder back into range: with 4 slots, slot 1 and 2
  // back, -1 becomes 3 and reading starts at 768.
  const int read = (((slot - back) % slots) + slots) % slots * kSlot;
  const int count = std::min(nBSize, kSlot);
  for (int j = 0; j < count; ++j) {
    if (line[read + j] != 0.0f) coefficients[j] += line[read + j];
  }
  // A distance of 0 or of all slots reads this same slot, so the write must follow the read.
  float* write = line + slot * kSlot;
  // What is stored already contains the echo, so it feeds back: at gain 0.5 a single 100 returns
  // as 50, then 25.
  for (int j = 0; j < count; ++j) write[j] = gain == 1.0f ? coefficients[j] : coefficients[j] * gain;
  *position = (slot + 1) * kSlot;
  return 0;
}

int fqFreqToEQBand(float frequency) {
  const int c = static_cast<int>(frequency / FQ_HZ_PER_BIN);
  int band = 0;
  for (int e = 1; e <= 9; ++e) {
    if (c > aEQBlock[e]) ++band;
  }
  return band;
}

int fqPitchShiftE(float* coefficients, fqEffectState& state) {
  if (state.pitchShift == 1.0f || nBSize < 2) return 0;
  int low = 0, high = 0;
  effectBand(state, low, high);
  // A highBin of 0 means no upper limit here, where effectBand alone would give an empty band.
  if (state.highBin == 0) high = nBSize;
  float original[FQ_COEFFICIENTS];
  std::copy(coefficients, coefficients + nBSize, original);
  for (int j = low; j < high; ++j) coefficients[j] = interpolated(original, static_cast<float>(j) * state.pitchShift);
  return 0;
}

int fqAddToneE(float* coefficients, fqEffectState& state) {
  if (state.toneDuration == 0 || state.toneCount == 0 || state.toneLevel == 0.0f) return 0;
  if (state.toneLowBin > state.toneHighBin - 1u) state.toneLowBin = state.toneHighBin - 1u;
  const uint64_t cycle = static_cast<uint64_t>(state.toneDuration) + state.toneMute;
  const uint64_t phase = state.counter % cycle;
  if (phase >= state.toneDuration) return 0;
  // The tone climbs in toneCount steps while it sounds, then rests for toneMute. With duration
  // 100, mute 50, count 4, bins 10 to 30 and counter 175, the phase is 25, the step 1 and the bin
  // 10 + 20 / 4 = 15.
  const int64_t step = static_cast<int64_t>(state.toneCount * phase / state.toneDuration);
  const int64_t bin = static_cast<int64_t>(state.toneLowBin) +
                      step * (static_cast<int64_t>(state.toneHighBin) - state.toneLowBin) / state.toneCount;
  int low = 0, high = 0;
  effectBand(state, low, high);
  if (bin >= low && bin < high) coefficients[bin] += state.toneLevel;
  return 0;
}

int fqAddBreakE(float* coefficients, fqEffectState& state) {
  if (state.breakMaxRate == 0 || state.breakMaxDuration == 0) return 0;
  const uint32_t r1 = static_cast<uint32_t>(pRandF());
  const uint32_t r2 = static_cast<uint32_t>(pRandF());
  // Adding 1 keeps the divisor above zero. With maximum rate 10 and duration 5, draws 17 and 13
  // give 8 and 3; counter 21 leaves 5, which exceeds 3, so the band is silenced.
  if (state.counter % (r1 % state.breakMaxRate + 1u) > r2 % state.breakMaxDuration) {
    int low = 0, high = 0;
    effectBand(state, low, high);
    for (int j = low; j < high; ++j) coefficients[j] = 0.0f;
  }
  return 0;
}

int fqAddNoiseE(float* coefficients, fqEffectState& state) {
  if (state.noiseLevel == 0.0f) return 0;
  int low = 0, high = 0;
  effectBand(state, low, high);
  for (int j = low; j < high; ++j) {
    float r = 0.0f;
    if (g_noiseHasKept) {
      r = g_noiseKept;
      g_noiseHasKept = false;
    } else {
      float u = 0.0f, v = 0.0f;
      do {
        // Pairs outside the unit circle are drawn again, so the two values kept are spread evenly
        // over the disc.
        u = noiseDraw();
        v = noiseDraw();
      } while (u * u + v * v > 1.0f);
      r = v;
      g_noiseKept = u;
      g_noiseHasKept = true;
    }
    coefficients[j] += state.noiseLevel * r;
  }
  return 0;
}

int fqLimitE(float* coefficients, fqEffectState& state) {
  const float level = state.limiterLevel;
  if (level == 1.0f) return 0;
  int low = 0, high = 0;
  effectBand(state, low, high);
  if (level == 0.0f) {
    for (int j = low; j < high; ++j) coefficients[j] = 0.0f;
    return 0;
  }
  const float limit = 32767.0f * level;
  // std::clamp needs its lower bound not above the upper one, which the absolute values ensure for
  // a negative level too.
  for (int j = low; j < high; ++j) coefficients[j] = std::clamp(coefficients[j], -std::fabs(limit), std::fabs(limit));
  const float boost = 1.0f / (3.0f * level);
  // Only levels below one third are raised again: at 0.25 the limit is 8191.75 and the boost 1.33,
  // for a peak near 10922.
  if (boost > 1.0f) {
    for (int j = low; j < high; ++j) {
      if (coefficients[j] != 0.0f) coefficients[j] *= boost;
    }
  }
  return 0;
}

int fqFilterE(float* coefficients, fqEffectState& state) {
  // Both bins at 0 mean the filter is off; otherwise the whole spectrum would be cleared.
  if (state.lowBin == 0 && state.highBin == 0) return 0;
  int low = 0, high = 0;
  effectBand(state, low, high);
  for (int j = 0; j < low; ++j) coefficients[j] = 0.0f;
  for (int j = high; j < nBSize; ++j) coefficients[j] = 0.0f;
  return 0;
}

int rrand() { return g_random.Next(); }

void fqSeedRand(uint32_t seed) {
  g_random.Seed(seed);
  // A noise value kept from before would shift the sequence, so it is dropped to make equal seeds
  // give equal noise.
  g_noiseHasKept = false;
}

// Bits go in lowest first, the order readBits expects, and a new byte starts at each multiple of
// 8. On an empty writer, 5 in 3 bits and then 3 in 2 bits make the byte 29.
void FqBitWriter::Put(uint32_t value, int width) {
  for (int i = 0; i < width; ++i, ++m_bits) {
    if ((m_bits & 7) == 0) m_bytes.push_back(0);
    if ((value >> i) & 1u) m_bytes.back() = static_cast<uint8_t>(m_bytes.back() | (1u << (m_bits & 7)));
  }
}
