/*
 * Pins down the binary reader and writer: the exact bytes of each field type, and what happens
 * when a field does not fit. ByteWriter output is compared with hand-written bytes, and ByteReader
 * then takes the values back out of them. Both classes keep a position and a failed state; after a
 * failure further calls do nothing, so a caller can process a whole record and check Ok once. The
 * later tests cover bounds, slices and patching in place.
 */
#include "core/byteio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Compares with literal bytes as well as reading back, because a round trip alone would not notice
// a byte order that is wrong in the same way on both sides.
TEST(ByteIO, EveryFieldHasItsExactBytesAndReadsBack) {
  ByteWriter out;
  out.U8(0xA1);
  out.I8(-2);
  out.U16LE(0x0102);
  out.U16BE(0x0102);
  out.U32LE(0x01020304);
  out.U32BE(0x01020304);
  out.U64LE(0x0102030405060708ull);
  out.U64BE(0x0102030405060708ull);
  // Negative numbers are stored as two's complement: -3 in 16 bits is 0xFFFD, so its little-endian
  // bytes are FD FF.
  out.I16LE(-3);
  out.I32BE(-4);
  out.I64LE(-5);
  // 1.0f has the bits 0x3F800000, written here from the low byte up as 00 00 80 3F.
  out.F32LE(1.0f);
  out.F64BE(-2.0);
  // The counted text is a 32-bit length of 3 and the letters without a terminator, while the fixed
  // text is filled up with zeros to its width of 4.
  out.String32LE("abc");
  out.FixedText("hi", 4);
  ASSERT_TRUE(out.Ok());
  const Bytes expected = {
      0xA1, 0xFE, 0x02, 0x01, 0x01, 0x02, 0x04, 0x03, 0x02, 0x01, 0x01, 0x02, 0x03, 0x04,  // 8, 16, 32 bits
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
      0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // signed
      0x00, 0x00, 0x80, 0x3F, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              // floats
      0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c', 'h', 'i', 0, 0};                           // texts
  EXPECT_EQ(out.Buffer(), expected);

  // The reads must follow the order of the writes, since one wrong width would shift everything
  // after it.
  ByteReader in(expected.data(), expected.size());
  EXPECT_EQ(in.U8(), 0xA1);
  EXPECT_EQ(in.I8(), -2);
  EXPECT_EQ(in.U16LE(), 0x0102);
  EXPECT_EQ(in.U16BE(), 0x0102);
  EXPECT_EQ(in.U32LE(), 0x01020304u);
  EXPECT_EQ(in.U32BE(), 0x01020304u);
  EXPECT_EQ(in.U64LE(), 0x0102030405060708ull);
  EXPECT_EQ(in.U64BE(), 0x0102030405060708ull);
  EXPECT_EQ(in.I16LE(), -3);
  EXPECT_EQ(in.I32BE(), -4);
  EXPECT_EQ(in.I64LE(), -5);
  EXPECT_EQ(in.F32LE(), 1.0f);
  EXPECT_EQ(in.F64BE(), -2.0);
  std::string text;
  EXPECT_TRUE(in.String32LE(text));
  EXPECT_EQ(text, "abc");
  EXPECT_TRUE(in.FixedText(text, 4));
  EXPECT_EQ(text, "hi");
  // Nothing left over means that the widths read add up to the widths written.
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_TRUE(in.Ok());
}

TEST(ByteIO, WordArraysAreCheckedAsAWhole) {
  const uint32_t words[3] = {1, 0x01020304, 0xFFFFFFFF};
  Bytes bytes(12);
  ASSERT_TRUE(ByteWriter(bytes.data(), bytes.size()).U32LEArray(words, 3));
  EXPECT_EQ(bytes, (Bytes{1, 0, 0, 0, 4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_FALSE(ByteWriter(bytes.data(), 11).U32LEArray(words, 3));

  uint32_t read[3] = {7, 7, 7};
  ByteReader in(bytes.data(), 11);
  EXPECT_FALSE(in.U32LEArray(read, 3)) << "11 bytes hold two words";
  // The whole length is checked before anything is copied, so even the two words that would fit
  // are not delivered and the position does not move.
  EXPECT_EQ(read[0], 7u);
  EXPECT_EQ(in.Position(), 0u);
  ByteReader whole(bytes.data(), bytes.size());
  ASSERT_TRUE(whole.U32LEArray(read, 3));
  EXPECT_EQ(read[1], 0x01020304u);
  EXPECT_EQ(whole.Remaining(), 0u);
}

TEST(ByteIO, FloatsKeepTheirBits) {
  // These values need a comparison of bits: -0.0 equals 0.0 and a NaN does not equal itself, so ==
  // would accept a lost sign and reject a correct NaN. 1e-310 is a subnormal double that becomes 0
  // as a float.
  for (double value : {0.0, -0.0, 1e-310, std::numeric_limits<double>::infinity(), std::nan("")}) {
    ByteWriter out;
    out.F64LE(value);
    out.F32BE(static_cast<float>(value));
    ByteReader in(out.Buffer().data(), out.Size());
    EXPECT_EQ(std::bit_cast<uint64_t>(in.F64LE()), std::bit_cast<uint64_t>(value));
    EXPECT_EQ(std::bit_cast<uint32_t>(in.F32BE()), std::bit_cast<uint32_t>(static_cast<float>(value)));
  }
}

// A read that does not fit gives 0, keeps the position and fails every later read, so a record
// can be read whole and checked once.
TEST(ByteIO, ShortReadsFailSoftlyAndStayFailed) {
  const Bytes three = {1, 2, 3};
  ByteReader in(three.data(), three.size());
  EXPECT_EQ(in.U16BE(), 0x0102);
  // One byte is left after the first read and four are needed.
  EXPECT_EQ(in.U32LE(), 0u);
  EXPECT_FALSE(in.Ok());
  EXPECT_EQ(in.Position(), 2u);
  EXPECT_EQ(in.Remaining(), 1u);
  EXPECT_EQ(in.U8(), 0) << "a failed reader reads nothing more";
  uint8_t byte = 7;
  EXPECT_FALSE(in.Bytes(&byte, 1));
  EXPECT_EQ(byte, 7);

  struct Case {
    const char* what;
    // Returns true if the operation succeeded when it should have failed. The captureless lambdas
    // below convert to this plain function pointer.
    bool (*step)(ByteReader&);
  };
  const Case cases[] = {
      {"seek past the end", [](ByteReader& r) { return r.Seek(4); }},
      {"skip past the end", [](ByteReader& r) { return r.Skip(4); }},
      {"view past the end", [](ByteReader& r) { return r.View(4) != nullptr; }},
      {"64 bits of 3 bytes", [](ByteReader& r) { return r.U64BE() != 0 || r.Ok(); }},
  };
  for (const Case& c : cases) {
    // A new reader for each case, because a failed one would make the following cases pass for the
    // wrong reason.
    ByteReader r(three.data(), three.size());
    EXPECT_FALSE(c.step(r)) << c.what;
    EXPECT_FALSE(r.Ok()) << c.what;
    EXPECT_EQ(r.Position(), 0u) << c.what;
  }
  ByteReader empty;
  // An empty view is still not null, so null can stand for failure alone.
  EXPECT_NE(empty.View(0), nullptr);
  EXPECT_TRUE(empty.Seek(0));
  EXPECT_EQ(empty.U8(), 0);
  EXPECT_FALSE(empty.Ok());
}

TEST(ByteIO, CountedAndFixedTextsCheckTheirLengths) {
  std::string text = "unchanged";
  const Bytes forged = {0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'};  // claims 2 GiB
  ByteReader in(forged.data(), forged.size());
  EXPECT_FALSE(in.String32LE(text));
  EXPECT_EQ(text, "unchanged");
  // The length prefix counts as part of the text: when the text does not fit, those four bytes are
  // not consumed either.
  EXPECT_EQ(in.Position(), 0u);

  const Bytes five = {5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'};
  ByteReader limited(five.data(), five.size());
  // The data is complete, but 5 is over the limit of 4. The limit is inclusive, as the next reader
  // shows with 5.
  EXPECT_FALSE(limited.String32LE(text, 4)) << "longer than the caller allows";
  ByteReader fits(five.data(), five.size());
  EXPECT_TRUE(fits.String32LE(text, 5));
  EXPECT_EQ(text, "hello");

  const Bytes unterminated = {'a', 'b', 'c', 'd'};
  ByteReader field(unterminated.data(), unterminated.size());
  // Four letters fill the field and leave no zero byte, and a field without a terminator is
  // refused.
  EXPECT_FALSE(field.FixedText(text, 4));
  EXPECT_EQ(field.Position(), 0u);

  ByteWriter out;
  EXPECT_FALSE(out.FixedText("abcd", 4)) << "no room for the terminator";
  EXPECT_FALSE(out.Ok());
}

TEST(ByteIO, SlicesAreBoundedAndIndependent) {
  const Bytes bytes = {0, 1, 2, 3, 4, 5, 6, 7};
  ByteReader whole(bytes.data(), bytes.size());
  // Covers the bytes at 2 to 5. The slice has its own position and failed state, so overrunning it
  // below leaves the whole reader untouched.
  ByteReader part = whole.Slice(2, 4);
  EXPECT_EQ(part.Size(), 4u);
  EXPECT_EQ(part.U32BE(), 0x02030405u);
  EXPECT_EQ(part.U8(), 0) << "a slice ends where it was cut";
  EXPECT_EQ(whole.Position(), 0u);
  EXPECT_TRUE(whole.Ok());
  // Offset 9 is past the 8 bytes, and 4 + 5 ends one byte too far. 1 + SIZE_MAX wraps round to 0,
  // so a check that simply added the two would let it through.
  for (auto [offset, length] : {std::pair<size_t, size_t>{9, 0}, {4, 5}, {1, SIZE_MAX}}) {
    ByteReader bad = whole.Slice(offset, length);
    EXPECT_FALSE(bad.Ok()) << offset << "+" << length;
    EXPECT_EQ(bad.Size(), 0u);
  }
  // Offset 8 is the end itself, where an empty slice is still valid.
  EXPECT_TRUE(whole.Slice(8, 0).Ok());
}

TEST(ByteIO, FixedWritersPatchInPlaceAndRefuseToOverflow) {
  // The 0xEE fill makes any byte that was touched by mistake visible.
  Bytes bytes(6, 0xEE);
  ByteWriter out(bytes.data(), bytes.size());
  EXPECT_TRUE(out.Seek(2));
  EXPECT_TRUE(out.U16BE(0x0102));
  EXPECT_FALSE(out.U32LE(1)) << "2 bytes left";
  EXPECT_FALSE(out.Ok());
  // One byte would fit in the two that are left, so this failure comes from the earlier one.
  EXPECT_FALSE(out.U8(1)) << "stays failed";
  EXPECT_EQ(bytes, (Bytes{0xEE, 0xEE, 0x01, 0x02, 0xEE, 0xEE}));
  EXPECT_FALSE(ByteWriter(bytes.data(), bytes.size()).Seek(7));

  ByteWriter growing;
  growing.U32LE(0);
  growing.Bytes("xyz", 3);
  EXPECT_TRUE(growing.Seek(0));
  growing.U32LE(7);  // a size filled in afterwards
  // Writing over the first four bytes does not cut off what follows: 4 + 3 stays 7.
  EXPECT_EQ(growing.Size(), 7u);
  EXPECT_EQ(growing.Take(), (Bytes{7, 0, 0, 0, 'x', 'y', 'z'}));
  // After Take the writer is empty and starts again at position 0, as the two zeros written below
  // show.
  EXPECT_EQ(growing.Size(), 0u);
  EXPECT_TRUE(growing.Bytes(nullptr, 0));
  EXPECT_TRUE(growing.Zeros(2));
  EXPECT_EQ(growing.Buffer(), (Bytes{0, 0}));
}

}  // namespace
