/*
 * Makes sounds from text recipes or WAVE files, codes them into blocks of fixed size for the
 * streamed codec, and turns such blocks back into samples. Either reader fills an SndSound with
 * float samples on the 16-bit scale, one vector per channel. The encoder takes two overlapping
 * transform frames per block and channel, then looks for how many coefficients fit the bit budget
 * by planning and measuring trial blocks before it writes one. Decoding carries an overlap buffer
 * and a class table per channel from block to block, so blocks must be fed in order. Encoder and
 * decoder both run fqInitDequant before their first block.
 */
#include "sndtool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/byteio.h"
#include "core/stdrandom.h"
#include "sound/codec/fqcodec.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kN = SND_BLOCK_SAMPLES;      // transform length
constexpr int kM = SND_SUB_BLOCK;          // coefficients per sub-block
constexpr int kMaxBlockBits = FQ_BLOCK_BYTE_LIMIT * 8;
constexpr char kCodecName[] = "Ostra Codec v1.6";
constexpr uint32_t kAifcVersion = 0xA2805140u;

// ---- recipes --------------------------------------------------------------------------------

struct Source {
  std::string kind;
  // Times are in seconds, freq and to in Hz. A to of -1 means no sweep, and an attack or release
  // of 0 leaves that ramp out.
  double at = 0, dur = 0, freq = 440, to = -1, level = 0.5, attack = 0, release = 0, pan = 0;
  uint32_t seed = 1;
};

// The whole text must be one finite number: "12x" stops before the end, and strtod would take
// "inf" and "nan". Empty text needs its own test, since there the end pointer already stands on
// the terminator. out is overwritten even when the result is false.
bool number(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && std::isfinite(out);
}

// Mixes one source into the channels by adding, so sources may overlap and their order does not
// matter beyond float rounding. The sum may exceed the 16-bit range here; sndFromRecipe clamps it
// after the last source.
void render(const Source& s, SndSound& sound) {
  const long first = std::lround(s.at * SND_RATE);
  const long count = std::lround(s.dur * SND_RATE);
  const long end = first + count;
  // Channels grow but are not cut, which keeps what earlier, longer sources have written.
  for (auto& channel : sound.samples) {
    if (static_cast<long>(channel.size()) < end) channel.resize(static_cast<size_t>(end), 0.0f);
  }
  // Silence has done its work by lengthening the channels.
  if (s.kind == "silence") return;
  const double to = s.to > 0 ? s.to : s.freq;
  // The generator is local and seeded per source, so a recipe gives the same noise on each run,
  // and two noise sources with equal seeds get the same sequence.
  StdRandomSequence random;
  random.Seed(s.seed);
  double phase = 0.0;
  for (long i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / SND_RATE;
    double envelope = 1.0;
    if (s.attack > 0 && t < s.attack) envelope = t / s.attack;
    const double left = s.dur - t;
    // The smaller ramp wins where attack and release overlap. With release 0.2 and 0.05 seconds
    // left, the envelope is at most 0.25.
    if (s.release > 0 && left < s.release) envelope = std::min(envelope, left / s.release);
    double v = 0.0;
    if (s.kind == "noise") {
      // Maps 0 to -1 and 32767 to 1.
      v = random.Next() / 16383.5 - 1.0;
    } else {
      v = s.kind == "square" ? (std::sin(phase) >= 0.0 ? 1.0 : -1.0) : std::sin(phase);
      // The sweep is even in pitch rather than in Hz: from 440 to 880 the midpoint is 440 *
      // sqrt(2), about 622 Hz. Without a sweep the ratio is 1 and f stays at freq.
      const double f = s.freq * std::pow(to / s.freq, s.dur > 0 ? t / s.dur : 0.0);
      // The phase is accumulated from the current frequency instead of computed from t, so a sweep
      // has no jumps in its waveform. Wrapping it at a full turn keeps it small and precise.
      phase = std::fmod(phase + 2.0 * kPi * f / SND_RATE, 2.0 * kPi);
    }
    v *= envelope * s.level * 32767.0;
    if (sound.channels == 1) {
      sound.samples[0][static_cast<size_t>(first + i)] += static_cast<float>(v);
    } else {
      // Panning lowers the far side and leaves the near one at full level: pan 0.5 gives left 0.5
      // and right 1, pan 0 gives both 1. A mono sound ignores pan.
      sound.samples[0][static_cast<size_t>(first + i)] += static_cast<float>(v * std::min(1.0, 1.0 - s.pan));
      sound.samples[1][static_cast<size_t>(first + i)] += static_cast<float>(v * std::min(1.0, 1.0 + s.pan));
    }
  }
}

// ---- the encoder ----------------------------------------------------------------------------

// The forward transform matching idct and the synthesis window: with the analysis window
// sin(pi (n + 1) / N) the windows' products of two overlapping frames sum to cos(pi / N), so
// the scale below cancels it and the aliasing of neighbouring frames cancels too.
struct Forward {
  // Window and cosines depend on the position in the frame alone, so they are tabulated once and
  // the transform is left with multiplying and adding.
  Forward() {
    const double scale = 1.0 / (std::sqrt(static_cast<double>(kN)) * std::cos(kPi / kN));
    for (int n = 0; n < kN; ++n) {
      window[n] = std::sin(kPi * (n + 1) / kN);
      for (int k = 0; k < kM; ++k) basis[n][k] = scale * std::cos(2.0 * kPi / kN * (n + kN / 4.0 + 0.5) * (k + 0.5));
    }
  }
  // The coefficients of the frame of N samples starting at first (zero outside the signal).
  void transform(const std::vector<float>& x, long first, std::array<float, kM>& out) const {
    std::array<double, kM> sum{};
    for (int n = 0; n < kN; ++n) {
      const long i = first + n;
      // Frames hang over both ends of the signal: the first one starts at -kM. Zero samples add
      // nothing, so skipping them saves the inner loop and changes no result.
      if (i < 0 || i >= static_cast<long>(x.size()) || x[static_cast<size_t>(i)] == 0.0f) continue;
      const double v = window[n] * x[static_cast<size_t>(i)];
      for (int k = 0; k < kM; ++k) sum[k] += v * basis[n][k];
    }
    for (int k = 0; k < kM; ++k) out[k] = static_cast<float>(sum[k]);
  }
  double window[kN];
  double basis[kN][kM];
};

// The tables are built on the first call and shared by later ones.
const Forward& forward() {
  static const Forward f;
  return f;
}

// The width needed to write value: 0 takes 0 bits, 1 takes 1, 5 takes 3 and 8 takes 4.
int bitsFor(int value) {
  int bits = 0;
  while (value >= (1 << bits)) ++bits;
  return bits;
}

// Band b covers the coefficients from aCBBlock[b] up to, not including, aCBBlock[b + 1]. k must
// lie below the table's last bound, as nothing else ends the loop.
int bandOf(int k) {
  int b = 0;
  while (aCBBlock[b + 1] <= k) ++b;
  return b;
}

// What one block says: a class per band and the quantised values of both sub-blocks.
struct Plan {
  // Class c allows magnitudes up to (2 << c) - 1, from 1 at class 0 to 63 at class 5. Both
  // sub-blocks share the classes.
  std::array<int, 26> classes{};
  std::array<int, kM> a{}, b{};
};

// Writes the plan (or only counts its bits when out is null). Every block clears the class
// table and states its non-zero classes, so decoding may start at any block (loops, seeks).
int emit(const Plan& plan, FqBitWriter* out) {
  // Counting and writing go through the same code, so the size encodeBlock measures is the size it
  // later writes.
  int bits = 0;
  auto put = [&](uint32_t value, int width) {
    if (out != nullptr) out->Put(value, width);
    bits += width;
  };
  std::vector<int> bands;
  for (int band = 0; band < 26; ++band) {
    if (plan.classes[band] != 0) bands.push_back(band);
  }
  // g and h are the field widths for band gaps and classes. Bands 3, 4 and 9 are stored as gaps 3,
  // 1 and 5, which makes g 3.
  int g = 0, h = 0;
  for (size_t i = 0; i < bands.size(); ++i) {
    g = std::max(g, bitsFor(bands[i] - (i == 0 ? 0 : bands[i - 1])));
    h = std::max(h, bitsFor(plan.classes[bands[i]]));
  }
  // Band 0 alone has gap 0 and would get width 0, the same as having no bands to state.
  if (!bands.empty()) g = std::max(g, 1);
  auto indices = [](const std::array<int, kM>& q) {
    std::vector<int> at;
    for (int k = 0; k < kM; ++k) {
      if (q[k] != 0) at.push_back(k);
    }
    return at;
  };
  const std::vector<int> inA = indices(plan.a), inB = indices(plan.b);
  // Equal sub-blocks are stored once with the copy flag set. Two empty ones count as equal too.
  const bool copy = plan.a == plan.b;
  int m = 0;
  for (const std::vector<int>* list : {&inA, &inB}) {
    if (list == &inB && copy) continue;
    for (size_t i = 0; i < list->size(); ++i) m = std::max(m, bitsFor((*list)[i] - (i == 0 ? 0 : (*list)[i - 1])));
  }
  // As with g: a lone coefficient 0 has gap 0 but still needs a field, because width 0 means that
  // no coefficients follow.
  if (!inA.empty() || (!copy && !inB.empty())) m = std::max(m, 1);
  // The 11 header bits, from the lowest: the flag that clears the classes, the copy flag, 3 bits
  // of g, 2 of h and 4 of m.
  put(1u | (copy ? 2u : 0u) | static_cast<uint32_t>(g) << 2 | static_cast<uint32_t>(h) << 5 |
          static_cast<uint32_t>(m) << 7,
      11);
  for (size_t i = 0; i < bands.size(); ++i) {
    put(static_cast<uint32_t>(bands[i] - (i == 0 ? 0 : bands[i - 1])), g);
    put(static_cast<uint32_t>(plan.classes[bands[i]]), h);
  }
  // Bands rise strictly, so a gap of 0 after the first entry can serve as the end mark. A list of
  // all 26 bands is full and needs none.
  if (!bands.empty() && bands.size() < 26) put(0, g);
  if (m == 0) return bits;
  auto section = [&](const std::array<int, kM>& q, const std::vector<int>& at) {
    if (at.empty()) {
      // The first entry cannot end a section: a zero value at coefficient 0, then the end.
      put(0, m);
      put(0, plan.classes[0] + 2);
    }
    for (size_t i = 0; i < at.size(); ++i) {
      // A value takes class + 1 bits of magnitude and a sign bit on top, which is why the classes
      // are written before the sections.
      const int width = plan.classes[bandOf(at[i])] + 2;
      const int v = q[at[i]];
      put(static_cast<uint32_t>(at[i] - (i == 0 ? 0 : at[i - 1])), m);
      // Sign and magnitude, not two's complement: at class 1 the width is 3, so 3 is written as
      // 011 and -3 as 111.
      put(v < 0 ? (1u << (width - 1)) | static_cast<uint32_t>(-v) : static_cast<uint32_t>(v), width);
    }
    put(0, m);
  };
  section(plan.a, inA);
  if (!copy) section(plan.b, inB);
  return bits;
}

// Rounds x to whole steps of its class and clamps to what the class's width can hold, since a
// larger magnitude would spill into the sign bit in emit.
int quantise(float x, int cls) {
  const int most = (2 << cls) - 1;
  const long q = std::lround(x / aSDBlock[cls]);
  return static_cast<int>(std::clamp<long>(q, -most, most));
}

// The plan keeping the largest `keep` coefficients of A and B (by magnitude), each band at the
// finest class its kept values fit.
Plan plan(const std::array<float, kM>& a, const std::array<float, kM>& b, const std::vector<float>& threshold, size_t keep) {
  // threshold is sorted from largest to smallest, so the entry at keep - 1 is the smallest
  // magnitude kept. Values equal to it are kept as well, which can make more than keep. Infinity
  // for keep 0 drops everything.
  const float least = keep == 0 ? INFINITY : threshold[keep - 1];
  Plan p;
  std::array<float, 26> peak{};
  for (int k = 0; k < kM; ++k) {
    for (float v : {a[k], b[k]}) {
      if (std::fabs(v) >= least) peak[bandOf(k)] = std::max(peak[bandOf(k)], std::fabs(v));
    }
  }
  for (int band = 0; band < 26; ++band) {
    // Takes the lowest class whose range holds the band's peak after rounding. At class 1 the
    // limit is 3.5 steps: a peak of 3.2 steps fits as 3, one of 3.6 moves on to class 2. Class 5
    // is the last, and quantise clamps what exceeds it.
    int cls = 0;
    while (cls < 5 && peak[band] / aSDBlock[cls] > static_cast<float>((2 << cls) - 1) + 0.5f) ++cls;
    p.classes[band] = peak[band] > 0.0f ? cls : 0;
  }
  for (int k = 0; k < kM; ++k) {
    const int cls = p.classes[bandOf(k)];
    p.a[k] = std::fabs(a[k]) >= least ? quantise(a[k], cls) : 0;
    p.b[k] = std::fabs(b[k]) >= least ? quantise(b[k], cls) : 0;
  }
  // A band left at class 0 by rounding to nothing says nothing.
  for (int band = 0; band < 26; ++band) {
    bool any = false;
    for (int k = aCBBlock[band]; k < std::min<int>(aCBBlock[band + 1], kM); ++k) any = any || p.a[k] != 0 || p.b[k] != 0;
    if (!any) p.classes[band] = 0;
  }
  return p;
}

// The block of two sub-blocks within the bit budget: the most coefficients that fit, found by
// halving the count kept.
std::vector<uint8_t> encodeBlock(const std::array<float, kM>& a, const std::array<float, kM>& b, int blockBits) {
  std::vector<float> magnitudes;
  for (int k = 0; k < kM; ++k) {
    for (float v : {a[k], b[k]}) {
      // Anything below half of class 0's step would round to 0 there, so it is no candidate.
      if (std::fabs(v) >= aSDBlock[0] * 0.5f) magnitudes.push_back(std::fabs(v));
    }
  }
  std::sort(magnitudes.begin(), magnitudes.end(), [](float x, float y) { return x > y; });
  size_t low = 0, high = magnitudes.size();
  // Tries everything first, which spares quiet blocks the search.
  if (emit(plan(a, b, magnitudes, high), nullptr) > blockBits) {
    while (low < high) {
      // low is a count known to fit, starting from 0, where just the header is left. Rounding mid
      // up is what ends the loop: with low 3 and high 4, rounding down would try 3 again and
      // again. Both meet at a count that fits.
      const size_t mid = (low + high + 1) / 2;
      if (emit(plan(a, b, magnitudes, mid), nullptr) <= blockBits) {
        low = mid;
      } else {
        high = mid - 1;
      }
    }
  }
  FqBitWriter writer;
  emit(plan(a, b, magnitudes, high), &writer);
  std::vector<uint8_t> bytes = writer.Bytes();
  // Blocks carry no length of their own; sndDecode finds them by multiplying, so short ones are
  // filled with zero bytes to the fixed size.
  bytes.resize(static_cast<size_t>(blockBits / 8), 0);
  return bytes;
}

// The 80-bit extended value of a positive whole number, as AIFF stores rates.
void extendedRate(ByteWriter& out, uint32_t rate) {
  const int top = 31 - std::countl_zero(rate);
  out.U16BE(static_cast<uint16_t>(16383 + top));
  out.U64BE(static_cast<uint64_t>(rate) << (63 - top));
}

// size is the payload's alone, without these 8 bytes or a pad byte.
void chunkHeader(ByteWriter& out, const char* id, uint32_t size) {
  out.Bytes(id, 4);
  out.U32BE(size);
}

}  // namespace

// Reads the recipe line by line into sources and renders them after the last line, so a "channels"
// line counts wherever it stands. On failure error names the line where one is at fault, and sound
// may be partly filled.
bool sndFromRecipe(const std::string& text, SndSound& sound, std::string& error) {
  sound = SndSound();
  std::vector<Source> sources;
  double length = 0.0, cursor = 0.0;
  std::istringstream lines(text);
  std::string line;
  for (int number_ = 1; std::getline(lines, line); ++number_) {
    const std::string where = "line " + std::to_string(number_) + ": ";
    // Without a '#', find gives npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string kind;
    if (!(words >> kind)) continue;
    if (kind == "channels" || kind == "bits" || kind == "length") {
      std::string word;
      double v = 0;
      if (!(words >> word) || !number(word, v)) return error = where + "'" + kind + "' needs a number", false;
      if (kind == "channels") {
        if (v != 1 && v != 2) return error = where + "channels must be 1 or 2", false;
        sound.channels = static_cast<int>(v);
      } else if (kind == "bits") {
        if (v < 64 || v > kMaxBlockBits || std::fmod(v, 8.0) != 0.0)
          return error = where + "bits must be a multiple of 8 from 64 to " + std::to_string(kMaxBlockBits), false;
        sound.blockBits = static_cast<int>(v);
      } else {
        if (v < 0 || v > 600) return error = where + "length must be 0 to 600 seconds", false;
        length = v;
      }
      continue;
    }
    if (kind != "sine" && kind != "square" && kind != "noise" && kind != "silence")
      return error = where + "unknown kind '" + kind + "'", false;
    Source s;
    s.kind = kind;
    // A source without "at" starts where the one before it ended: after at=5 dur=2 the next starts
    // at 7.
    s.at = cursor;
    // The pointers lead into this pass's s, so settings land there directly; s is copied into
    // sources once it has been checked.
    std::map<std::string, double*> keys = {{"at", &s.at},         {"dur", &s.dur},         {"freq", &s.freq},
                                           {"to", &s.to},         {"level", &s.level},     {"attack", &s.attack},
                                           {"release", &s.release}, {"pan", &s.pan}};
    // Read as a double because the key table holds pointers to double, then converted once it is
    // known not to be negative.
    double seed = 1;
    keys["seed"] = &seed;
    std::string word;
    bool haveDur = false;
    while (words >> word) {
      const size_t eq = word.find('=');
      const auto key = keys.find(word.substr(0, eq));
      if (eq == std::string::npos || key == keys.end()) return error = where + "unknown setting '" + word + "'", false;
      if (!number(word.substr(eq + 1), *key->second)) return error = where + "'" + word + "' needs a number", false;
      haveDur = haveDur || key->first == "dur";
    }
    if (!haveDur || s.dur <= 0 || s.dur > 600 || s.at < 0 || s.at > 600)
      return error = where + "a source needs dur above 0 and at most 600 seconds, at 0 to 600", false;
    // -1 passes because it is the default that stands for no sweep.
    if (s.freq <= 0 || s.freq > SND_RATE / 2 || (s.to != -1 && (s.to <= 0 || s.to > SND_RATE / 2)))
      return error = where + "freq and to must be above 0 and at most 11025 Hz", false;
    if (s.level < 0 || s.level > 1 || s.pan < -1 || s.pan > 1 || s.attack < 0 || s.release < 0 || seed < 0)
      return error = where + "level 0 to 1, pan -1 to 1, attack, release and seed not negative", false;
    s.seed = static_cast<uint32_t>(seed);
    cursor = s.at + s.dur;
    sources.push_back(s);
  }
  sound.samples.assign(static_cast<size_t>(sound.channels), {});
  for (const Source& s : sources) render(s, sound);
  // "length" is a minimum: it pads a shorter sound with silence and does not cut a longer one.
  // Alone, it makes a silent sound.
  const size_t total = static_cast<size_t>(std::lround(length * SND_RATE));
  for (auto& channel : sound.samples) {
    if (channel.size() < total) channel.resize(total, 0.0f);
    for (float& v : channel) v = std::clamp(v, -32767.0f, 32767.0f);
  }
  if (sound.samples[0].empty()) return error = "the recipe makes no sound", false;
  return true;
}

// Walks the chunks up to the first data chunk and skips unknown ones. The samples keep their
// 16-bit values as floats, and blockBits keeps its default.
bool sndFromWave(const std::vector<uint8_t>& bytes, SndSound& sound, std::string& error) {
  sound = SndSound();
  ByteReader reader(bytes.data(), bytes.size());
  char magic[4], type[4];
  reader.Bytes(magic, 4);
  reader.U32LE();
  reader.Bytes(type, 4);
  if (!reader.Ok() || std::memcmp(magic, "RIFF", 4) != 0 || std::memcmp(type, "WAVE", 4) != 0)
    return error = "not a RIFF WAVE file", false;
  bool haveFormat = false;
  while (reader.Remaining() >= 8) {
    char id[4];
    reader.Bytes(id, 4);
    const uint32_t size = reader.U32LE();
    if (!reader.Ok() || size > reader.Remaining()) return error = "a chunk runs past the end of the file", false;
    // The chunk gets a reader of its own, and the main one moves past it at once, so a format
    // chunk with extra fields needs no special care.
    ByteReader chunk = reader.Slice(reader.Position(), size);
    reader.Skip(size);
    // RIFF pads odd chunks to an even length; a file that ends without the last pad byte is still
    // accepted.
    if ((size & 1u) != 0 && reader.Remaining() > 0) reader.Skip(1);
    if (std::memcmp(id, "fmt ", 4) == 0) {
      const uint16_t tag = chunk.U16LE(), channels = chunk.U16LE();
      const uint32_t rate = chunk.U32LE();
      // Passes over the byte rate and the block alignment, which follow from the other fields.
      chunk.Skip(6);
      const uint16_t bits = chunk.U16LE();
      if (!chunk.Ok() || tag != 1 || bits != 16 || channels < 1 || channels > 2 || rate != SND_RATE)
        return error = "only 16-bit PCM at 22050 Hz with one or two channels is read", false;
      sound.channels = channels;
      haveFormat = true;
    } else if (std::memcmp(id, "data", 4) == 0) {
      if (!haveFormat) return error = "the data chunk comes before the format", false;
      // Counts whole frames: 10 bytes of stereo make 2 frames and the last 2 bytes are dropped.
      const size_t frames = size / (2u * static_cast<uint32_t>(sound.channels));
      sound.samples.assign(static_cast<size_t>(sound.channels), std::vector<float>(frames));
      for (size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < sound.channels; ++c) sound.samples[static_cast<size_t>(c)][f] = chunk.I16LE();
      }
      if (frames == 0) return error = "the file holds no samples", false;
      return true;
    }
  }
  return error = "no data chunk", false;
}

// Blocks are laid out by time and then by channel, the order sndDecode reads. Channel 0 sets the
// number of blocks for all channels.
std::vector<uint8_t> sndEncode(const SndSound& sound, int& blocks) {
  fqInitDequant();
  const Forward& f = forward();
  const size_t length = sound.samples.empty() ? 0 : sound.samples[0].size();
  // Decoding lags by a sub-block and the first frame starts a sub-block early, so the sound
  // begins one block in, after exact silence: one block more than the sound needs.
  blocks = static_cast<int>((length + kN - 1) / kN) + 1;
  std::vector<uint8_t> out;
  std::array<float, kM> a, b;
  for (int t = 0; t < blocks; ++t) {
    for (const std::vector<float>& channel : sound.samples) {
      // Block t holds the frames at (2t - 1) * kM and 2t * kM, so frames advance by kM across
      // block borders too.
      f.transform(channel, static_cast<long>(2 * t - 1) * kM, a);
      f.transform(channel, static_cast<long>(2 * t) * kM, b);
      const std::vector<uint8_t> block = encodeBlock(a, b, sound.blockBits);
      out.insert(out.end(), block.begin(), block.end());
    }
  }
  return out;
}

std::vector<std::vector<float>> sndDecode(const uint8_t* data, size_t size, int channels, int blockBits) {
  fqInitDequant();
  const size_t blockBytes = static_cast<size_t>(blockBits / 8);
  std::vector<std::vector<float>> out(static_cast<size_t>(channels));
  // Overlap and classes belong to one channel each; sharing them would mix the interleaved
  // channels.
  std::vector<std::array<float, FQ_BLOCK_SAMPLES>> overlaps(static_cast<size_t>(channels));
  std::vector<std::array<uint8_t, FQ_COEFFICIENTS>> classes(static_cast<size_t>(channels));
  float output[FQ_BLOCK_SAMPLES];
  for (auto& overlap : overlaps) fqDecBlock(nullptr, nullptr, output, overlap.data(), 0, 0);
  for (auto& table : classes) table.fill(0);
  if (blockBytes == 0 || channels < 1) return out;
  // Rounds up so that an incomplete last group is decoded too: 45 bytes in groups of 20 make 3.
  const size_t count = (size + blockBytes * static_cast<size_t>(channels) - 1) / (blockBytes * static_cast<size_t>(channels));
  float A[FQ_COEFFICIENTS], B[FQ_COEFFICIENTS];
  for (size_t t = 0; t < count; ++t) {
    for (size_t c = 0; c < static_cast<size_t>(channels); ++c) {
      const size_t at = (t * static_cast<size_t>(channels) + c) * blockBytes;
      // A block past the end of the data gets 0 available bytes, and the pointer below stops at
      // the end.
      const int available = at < size ? static_cast<int>(std::min<size_t>(size - at, FQ_BLOCK_BYTE_LIMIT)) : 0;
      fqDequantBlock(data + std::min(at, size), A, B, classes[c].data(), available, blockBits, kM);
      fqDecBlock(A, B, output, overlaps[c].data(), FQ_RATE_22050, FQ_RATE_22050);
      out[c].insert(out[c].end(), output, output + kN);
    }
  }
  return out;
}

// The sizes are worked out before anything is written, because the outer header comes first and
// holds the total. They must match the fields written below one for one.
std::vector<uint8_t> sndAifcFile(const SndSound& sound) {
  int blocks = 0;
  const std::vector<uint8_t> data = sndEncode(sound, blocks);
  // 16 characters, so the count byte and the name make 17 bytes and one zero pads them to 18;
  // commSize is then 40.
  const uint8_t nameLength = sizeof(kCodecName) - 1;
  // The counted name is padded to an even length, count byte included.
  const uint32_t nameBytes = 1u + nameLength + ((1u + nameLength) & 1u);
  const uint32_t commSize = 2 + 4 + 2 + 10 + 4 + nameBytes;
  const uint32_t ssndSize = 4 + 4 + 2 + static_cast<uint32_t>(data.size());
  ByteWriter out;
  // An odd SSND chunk's pad byte counts in the FORM size but not in the chunk's own.
  chunkHeader(out, "FORM", 4 + (8 + 4) + (8 + commSize) + (8 + ssndSize + (ssndSize & 1u)));
  out.Bytes("AIFC", 4);
  chunkHeader(out, "FVER", 4);
  out.U32BE(kAifcVersion);
  chunkHeader(out, "COMM", commSize);
  out.I16BE(static_cast<int16_t>(sound.channels));
  // Frames count the blocks of all channels, so frames x block bytes covers all the data.
  out.U32BE(static_cast<uint32_t>(blocks * sound.channels));
  out.I16BE(16);
  extendedRate(out, SND_RATE);
  out.Bytes("COMP", 4);
  out.U8(nameLength);
  out.Bytes(kCodecName, nameLength);
  out.Zeros(nameBytes - 1 - nameLength);
  chunkHeader(out, "SSND", ssndSize);
  out.U32BE(0);
  out.U32BE(0);
  // The bits per block lead the sound data, after the offset and block size fields; a reader needs
  // them to split the blocks.
  out.U16BE(static_cast<uint16_t>(sound.blockBits));
  out.Bytes(data.data(), data.size());
  if (ssndSize & 1u) out.U8(0);
  return out.Take();
}

// Writes the 44-byte header and the interleaved samples. The first channel sets the frame count,
// so the others must be at least as long.
std::vector<uint8_t> sndWaveFile(const std::vector<std::vector<float>>& samples) {
  const uint16_t channels = static_cast<uint16_t>(samples.size());
  const size_t frames = samples.empty() ? 0 : samples[0].size();
  const uint32_t dataSize = static_cast<uint32_t>(frames * channels * 2u);
  ByteWriter out;
  out.Bytes("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 36 plus the data.
  out.U32LE(4 + (8 + 16) + (8 + dataSize));
  out.Bytes("WAVE", 4);
  out.Bytes("fmt ", 4);
  out.U32LE(16);
  out.U16LE(1);
  out.U16LE(channels);
  out.U32LE(SND_RATE);
  out.U32LE(SND_RATE * channels * 2u);
  out.U16LE(static_cast<uint16_t>(channels * 2u));
  out.U16LE(16);
  out.Bytes("data", 4);
  out.U32LE(dataSize);
  for (size_t f = 0; f < frames; ++f) {
    for (const auto& channel : samples) out.I16LE(fqSample(channel[f]));
  }
  return out.Take();
}
