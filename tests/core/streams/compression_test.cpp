/*
 * Drives CompressionStream in both directions and checks it against zlib's own functions. The
 * helpers set the whole input once, then repeat the read call with a small buffer until it returns
 * 0, and join the pieces. Most tests pack repeatable sample data, sometimes damage or shorten the
 * packed bytes, and expand them again. IsFailed and IsEnd then tell a finished stream from a
 * broken one or one that waits for input. The part size that SmallParts sets belongs to no single
 * stream, so the guard's scope decides which calls run with it.
 */
#include "core/streams/compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/report_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The whole input is marked last, so a read of 0 here means that the stream is complete. The piece
// must be at least 1, as a read without room can bring nothing forward.
Bytes compressInPieces(const Bytes& data, unsigned long piece) {
  CompressionStream stream(CompressionStream::eCompress);
  stream.SetCompressInput(data.data(), data.size(), true);
  Bytes out;
  std::vector<uint8_t> buffer(piece);
  while (unsigned long n = stream.ReadCompressed(buffer.data(), piece)) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
  return out;
}

// Expands in pieces until the stream gives nothing more; failed reports IsFailed.
Bytes expandInPieces(const Bytes& packed, unsigned long piece, bool last, bool* failed = nullptr, bool* ended = nullptr) {
  CompressionStream stream(CompressionStream::eExpand);
  stream.SetExpandInput(packed.data(), packed.size(), last);
  Bytes out;
  std::vector<uint8_t> buffer(piece);
  while (unsigned long n = stream.ReadExpanded(buffer.data(), piece)) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
  // The flags are taken after the loop because the 0 that ends it has three possible meanings: the
  // end, a failure, or a wait for more input.
  if (failed) *failed = stream.IsFailed();
  if (ended) *ended = stream.IsEnd();
  return out;
}

// The same size and seed give the same bytes on each run, as the state only goes through a fixed
// 32-bit step that wraps on overflow.
Bytes sample(std::size_t size, uint32_t seed) {
  Bytes data(size);
  uint32_t state = seed;
  for (uint8_t& byte : data) {
    state = state * 1103515245u + 12345u;
    // The top 8 bits are used, since the low bits of such a generator repeat after short periods.
    // The cast binds before the remainder, which leaves values from 0 to 16.
    byte = static_cast<uint8_t>(state >> 24) % 17;  // compressible but not trivial
  }
  return data;
}

// compressBound gives the worst-case size, so compress2 cannot run out of room. It writes the real
// size back, and the resize drops the unused tail.
Bytes systemCompress(const Bytes& data) {
  uLongf size = compressBound(data.size());
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), data.size(), 9), Z_OK);
  out.resize(size);
  return out;
}

struct RoundTripCase {
  // Becomes the last part of the test's name, so it must be unique in the suite and hold only
  // letters, digits or underscores.
  const char* name;
  Bytes data;
};

class CompressionRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(CompressionRoundTrip, PiecesConcatenateToAStandardZlibStream) {
  const Bytes& data = GetParam().data;
  Bytes packed = compressInPieces(data, 256);

  // Any zlib decoder reads it.
  Bytes system(data.size() + 1);
  // uncompress takes the room available and writes back the length it produced. The spare byte
  // gives the empty case a real buffer and lets an output that is one byte too long show up in the
  // comparison.
  uLongf systemSize = system.size();
  ASSERT_EQ(uncompress(system.data(), &systemSize, packed.data(), packed.size()), Z_OK);
  system.resize(systemSize);
  EXPECT_EQ(system, data);

  // Both flags start at the wrong value, so the checks below pass only if the helper has really
  // set them.
  bool failed = true, ended = false;
  EXPECT_EQ(expandInPieces(packed, 256, true, &failed, &ended), data);
  EXPECT_FALSE(failed);
  EXPECT_TRUE(ended);

  // And it reads what the system compressor wrote.
  EXPECT_EQ(expandInPieces(systemCompress(data), 100, true), data);
}

INSTANTIATE_TEST_SUITE_P(Data, CompressionRoundTrip,
                         ::testing::Values(RoundTripCase{"empty", {}}, RoundTripCase{"one", {42}},
                                           RoundTripCase{"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}},
                                           RoundTripCase{"mixed", sample(100000, 7)},
                                           // Highly compressible: little input, much pending output.
                                           RoundTripCase{"zeros", Bytes(300000, 0)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompressionStream, ExpandsIntoExactlyTheRealSizeInOneCall) {
  Bytes data = sample(5000, 3);
  Bytes packed = compressInPieces(data, 64);
  CompressionStream stream(CompressionStream::eExpand);
  stream.SetExpandInput(packed.data(), packed.size(), true);
  Bytes out(data.size());
  // The buffer has no spare byte, yet the stream must also get past its end mark in this call:
  // IsEnd is checked without another read.
  EXPECT_EQ(stream.ReadExpanded(out.data(), out.size()), data.size());
  EXPECT_EQ(out, data);
  EXPECT_TRUE(stream.IsEnd());
  EXPECT_EQ(stream.ReadExpanded(out.data(), 0), 0u);
}

TEST(CompressionStream, InputMayArriveInParts) {
  Bytes data = sample(20000, 11);
  Bytes packed = compressInPieces(data, 256);
  CompressionStream stream(CompressionStream::eExpand);
  Bytes out, buffer(333);
  for (std::size_t at = 0; at < packed.size(); at += 100) {
    // For 250 packed bytes the slices would start at 0, 100 and 200 with lengths 100, 100 and 50.
    // Only the third reaches the packed size and is marked last.
    std::size_t len = std::min<std::size_t>(100, packed.size() - at);
    // The next slice is set only after the reads have returned 0, so the earlier slice is used up
    // by then.
    stream.SetExpandInput(packed.data() + at, len, at + len == packed.size());
    while (unsigned long n = stream.ReadExpanded(buffer.data(), buffer.size())) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
  }
  EXPECT_EQ(out, data);
  EXPECT_TRUE(stream.IsEnd());
  EXPECT_FALSE(stream.IsFailed());
}

// Hands zlib at most a few bytes per call, as inputs and outputs beyond its 32-bit counters are.
class SmallParts {
 public:
  explicit SmallParts(unsigned long bytes) { CompressionStreamSetPartSize(bytes); }
  // Runs on each way out of the scope, a failed assertion included, so the small parts do not
  // reach later tests.
  ~SmallParts() { CompressionStreamSetPartSize(0); }
};

TEST(CompressionStream, LongInputsAndOutputsGoToZlibInParts) {
  for (const Bytes& data : {sample(20000, 5), Bytes(50000, 0)}) {
    Bytes packed, whole;
    {
      // With parts of 7 bytes, a read that fills 256 bytes takes at least 37 calls into zlib.
      SmallParts parts(7);
      packed = compressInPieces(data, 256);
      whole = compressInPieces(data, 100000);  // one call takes every part of the output
      EXPECT_EQ(expandInPieces(packed, 300, true), data);
      CompressionStream stream(CompressionStream::eExpand);
      stream.SetExpandInput(packed.data(), packed.size(), true);
      Bytes out(data.size());
      EXPECT_EQ(stream.ReadExpanded(out.data(), out.size()), data.size()) << "the real size in one call";
      EXPECT_EQ(out, data);
      EXPECT_TRUE(stream.IsEnd());

      bool failed = false;
      // A zlib stream ends in a four-byte checksum. Without the last three bytes the data can
      // still be expanded in full, so only the missing end can give the cut away.
      Bytes cut(packed.begin(), packed.end() - 3);
      expandInPieces(cut, 300, true, &failed);
      EXPECT_TRUE(failed) << "a cut input is still found out";
    }
    // The guard has ended here, so what was packed in small parts is read back with the usual part
    // size. An input part skipped while packing would show as a difference.
    EXPECT_EQ(expandInPieces(packed, 256, true), data) << "no input was dropped";
    EXPECT_EQ(expandInPieces(whole, 256, true), data);
  }
}

TEST(CompressionStream, AnEmptyLastInputStillEndsTheStream) {
  Bytes data = sample(4000, 13);
  CompressionStream stream(CompressionStream::eCompress);
  Bytes packed, buffer(256);
  stream.SetCompressInput(data.data(), data.size(), false);
  while (unsigned long n = stream.ReadCompressed(buffer.data(), buffer.size())) packed.insert(packed.end(), buffer.begin(), buffer.begin() + n);
  // Adds no data, but the last mark makes the compressor give out what it still holds and finish
  // the stream. The reads before this could return 0 while zlib kept bytes back.
  stream.SetCompressInput(nullptr, 0, true);
  while (unsigned long n = stream.ReadCompressed(buffer.data(), buffer.size())) packed.insert(packed.end(), buffer.begin(), buffer.begin() + n);
  bool failed = true;
  EXPECT_EQ(expandInPieces(packed, 512, true, &failed), data);
  EXPECT_FALSE(failed);
}

TEST(CompressionStream, EveryCorruptedByteFailsTheExpansionWithATrace) {
  Bytes data = sample(600, 5);
  Bytes packed = compressInPieces(data, 256);
  for (std::size_t i = 0; i < packed.size(); ++i) {
    Bytes bad = packed;
    // The XOR flips four bits, so each byte is sure to change: 0x78 would become 0x2D.
    bad[i] ^= 0x55;
    // A new capture for each byte, so that a trace from an earlier round cannot satisfy the check.
    vr2test::ReportCapture capture;
    bool failed = false, ended = true;
    expandInPieces(bad, 4096, true, &failed, &ended);
    EXPECT_TRUE(failed) << "byte " << i;
    EXPECT_FALSE(capture.lines().empty()) << "byte " << i;
  }
}

TEST(CompressionStream, TruncatedInputFailsWhenMarkedLast) {
  Bytes data = sample(3000, 9);
  Bytes packed = compressInPieces(data, 256);
  // Starts at 0, so an empty input marked last counts as cut too. It stops one short of the full
  // size, which would be a whole stream.
  for (std::size_t cut = 0; cut < packed.size(); ++cut) {
    Bytes part(packed.begin(), packed.begin() + cut);
    vr2test::ReportCapture capture;
    bool failed = false, ended = true;
    expandInPieces(part, 8192, true, &failed, &ended);
    EXPECT_TRUE(failed) << "cut at " << cut;
    EXPECT_FALSE(ended);
    EXPECT_TRUE(capture.contains("ends before")) << "cut at " << cut;
  }
  // Without the mark the expander waits for more input instead.
  bool failed = true, ended = true;
  Bytes part(packed.begin(), packed.begin() + packed.size() / 2);
  expandInPieces(part, 8192, false, &failed, &ended);
  EXPECT_FALSE(failed);
  EXPECT_FALSE(ended);
}

TEST(CompressionStream, AFailedExpansionProducesNothingMore) {
  Bytes garbage{0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  CompressionStream stream(CompressionStream::eExpand);
  vr2test::ReportCapture capture;
  stream.SetExpandInput(garbage.data(), garbage.size());
  Bytes out(64);
  EXPECT_EQ(stream.ReadExpanded(out.data(), out.size()), 0u);
  EXPECT_TRUE(stream.IsFailed());
  Bytes good = compressInPieces(Bytes(10, 1), 64);
  // A failure is final for the object: even a valid input set afterwards yields no bytes, so a new
  // expansion needs a new stream.
  stream.SetExpandInput(good.data(), good.size());
  EXPECT_EQ(stream.ReadExpanded(out.data(), out.size()), 0u);
}

// The constructor fixes the direction. Calls of the other pair may be made, but their reads give 0
// bytes.
TEST(CompressionStream, EachDirectionRefusesTheOther) {
  Bytes out(64);
  Bytes data(10, 1);
  CompressionStream expander(CompressionStream::eExpand);
  expander.SetCompressInput(data.data(), data.size(), true);
  EXPECT_EQ(expander.ReadCompressed(out.data(), out.size()), 0u);
  CompressionStream compressor(CompressionStream::eCompress);
  compressor.SetExpandInput(data.data(), data.size());
  EXPECT_EQ(compressor.ReadExpanded(out.data(), out.size()), 0u);
}

}  // namespace
