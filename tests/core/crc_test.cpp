/*
 * Checks that a CRC depends on the bytes fed in and not on how they are divided among calls, and
 * that a stream over an accumulator feeds it in the same way. The standard value for "abc" and
 * zlib's crc32 over one whole buffer are the independent references.
 */
#include "core/crc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> PatternBytes(size_t n) {
  std::vector<uint8_t> bytes(n);
  // The fixed seed gives the same bytes on every run, and the unsigned product wraps modulo 2^32
  // by definition.
  uint32_t x = 12345;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = uint8_t(x >> 16);
  }
  return bytes;
}

TEST(CRCTest, NewAccumulatorIsZero) {
  CRC crc;
  crc.AddValues(nullptr, 0);
  EXPECT_EQ(crc.GetCRC(), 0u);
  EXPECT_EQ(crc.GetCount(), 0u);
}

TEST(CRCTest, AbcInOneOrThreeCallsIsTheStandardValue) {
  CRC whole, pieces;
  whole.AddValues("abc", 3);
  pieces.AddValues("a", 1);
  pieces.AddValues("b", 1);
  pieces.AddValues("c", 1);
  EXPECT_EQ(whole.GetCRC(), 0x352441C2u);
  EXPECT_EQ(pieces.GetCRC(), 0x352441C2u);
  EXPECT_EQ(whole.GetCount(), 3u);
  EXPECT_EQ(pieces.GetCount(), 3u);
}

TEST(CRCTest, AnySplitEqualsZlibOverTheWhole) {
  const auto bytes = PatternBytes(5000);
  const uint32_t expected = uint32_t(crc32(0, bytes.data(), uInt(bytes.size())));
  // Splits 0 and 5000 leave one of the two calls with no bytes, which must change neither sum nor
  // count.
  for (size_t split : {size_t(0), size_t(1), size_t(7), size_t(2500), size_t(4999), size_t(5000)}) {
    CRC crc;
    crc.AddValues(bytes.data(), split);
    crc.AddValues(bytes.data() + split, bytes.size() - split);
    EXPECT_EQ(crc.GetCRC(), expected) << "split at " << split;
    EXPECT_EQ(crc.GetCount(), 5000u);
  }
}

TEST(CRCStreamTest, WritesFeedTheAccumulator) {
  CRC crc;
  CRCStream stream(&crc);
  EXPECT_EQ(stream.GetStreamMode(), SM_Write);
  EXPECT_EQ(stream.Write("ab", 2), 2u);
  EXPECT_EQ(stream.Write("", 0), 0u);
  EXPECT_TRUE(BSWriteText(stream, "c", false));
  EXPECT_EQ(stream.GetPos(), 3u);
  EXPECT_EQ(stream.GetLen(), 3u);
  EXPECT_EQ(crc.GetCRC(), 0x352441C2u);
  EXPECT_EQ(crc.GetCount(), 3u);

  // The stream only takes writes: reading gives nothing, seeking is refused and a mode change is
  // ignored.
  char byte;
  EXPECT_EQ(stream.Read(&byte, 1), 0u);
  EXPECT_FALSE(stream.SetPos(0));
  stream.SetStreamMode(SM_Read);
  EXPECT_EQ(stream.GetStreamMode(), SM_Write);
}

}  // namespace
