/*
 * Builds DDS, Targa and OTX files in memory and runs them through the image readers and writers,
 * checking pixel layout and which files are refused. Small helpers write the headers, a test
 * changes the fields it cares about, and a stream over the bytes goes to the reader. The DDS and
 * Targa readers refuse with null, while the OTX reader returns an image without levels. Headers
 * that claim more than the file holds are also checked for the size of the reads or allocations
 * they cause.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/byteio.h"
#include "core/streams/ramstream.h"
#include "render/image.h"
#include "support/allocation_count.h"

namespace {

// A stream over bytes that outlive it.
struct Bytes {
  explicit Bytes(std::vector<uint8_t> data) : data(std::move(data)) {
    // Needs this->, because the parameter of the same name has been moved from. The stream points
    // into the vector, so data must not be resized afterwards.
    stream.Attach(this->data.data(), this->data.size(), false, SM_Read);
  }
  // Declared before the stream, so it is destroyed after it.
  std::vector<uint8_t> data;
  RamStream stream;
};

// The defaults describe an accepted 4 x 4 surface of 32 bits without mip levels; a test changes
// single fields and writes the result.
struct DDSHeader {
  uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x8, height = 4, width = 4, pitch = 16, mips = 0;
  uint32_t pfFlags = 0x40 | 0x1, fourCC = 0, bits = 32;
  // Written little-endian, these masks put blue in the first byte of a pixel, then green, red and
  // alpha.
  uint32_t r = 0x00FF0000, g = 0x0000FF00, b = 0x000000FF, a = 0xFF000000;
  uint32_t caps = 0x1000, caps2 = 0;
  char magic[5] = "DDS ";

  // Appends the level bytes as given, whatever the header claims, so a test can make a file too
  // short.
  std::vector<uint8_t> Write(const std::vector<uint8_t>& levels = {}) const {
    ByteWriter out;
    out.Bytes(magic, 4);
    // 31 fields of 4 bytes make the 124 stored in the first one; with the magic the header takes
    // 128 bytes. Height comes before width.
    const uint32_t fields[31] = {124, flags, height, width, pitch, 0, mips, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0,   0,     32,     pfFlags, fourCC, bits, r, g, b, a, caps, caps2, 0, 0, 0};
    for (uint32_t f : fields) out.U32LE(f);
    out.Bytes(levels.data(), levels.size());
    return out.Buffer();
  }
};

// A stream that records the largest read asked of it: a reader allocates what it reads into,
// so a read larger than the file shows an allocation of what a header claimed.
struct RecordingStream : RamStream {
  unsigned long Read(void* dst, unsigned long len) override {
    largest = std::max(largest, len);
    return RamStream::Read(dst, len);
  }
  unsigned long largest = 0;
};

// Packs the letters lowest byte first, so that U32LE writes them in reading order. The casts keep
// the shifts unsigned.
constexpr uint32_t DXT(char c) { return uint32_t('D') | uint32_t('X') << 8 | uint32_t('T') << 16 | uint32_t(c) << 24; }

TEST(ImageDDS, HeaderRules) {
  struct Case {
    const char* what;
    void (*change)(DDSHeader&);
    bool accepted;
  };
  // The mip count and the caps must agree: a count of 1 is refused without its cap, and the cap
  // without the complex bit. A 4 x 4 surface has the levels 4, 2 and 1, so a count of 4 is one too
  // many.
  const Case cases[] = {
      {"standard 32 bits", [](DDSHeader&) {}, true},
      {"magic without its blank", [](DDSHeader& h) { h.magic[3] = 'X'; }, false},
      {"blue in the top byte", [](DDSHeader& h) { std::swap(h.a, h.b); }, false},
      {"mip count 1 without the mip cap", [](DDSHeader& h) { h.mips = 1; }, false},
      {"mip cap without complex", [](DDSHeader& h) { h.caps |= 0x400000; h.mips = 1; }, false},
      {"more levels than down to 1x1", [](DDSHeader& h) { h.caps |= 0x400000 | 0x8; h.mips = 4; }, false},
      {"cube map", [](DDSHeader& h) { h.caps2 = 0x200; }, false},
      {"24 bits", [](DDSHeader& h) { h.bits = 24; h.pfFlags = 0x40; }, true},
      {"unknown code", [](DDSHeader& h) { h.pfFlags = 0x4; h.fourCC = DXT('2'); h.flags |= 0x80000; }, false},
      {"huge", [](DDSHeader& h) { h.width = 1u << 20; }, false},
  };
  for (const Case& c : cases) {
    DDSHeader h;
    c.change(h);
    // 256 bytes are more than the 64 the plain 4 x 4 surface needs, so the magic and mip cases are
    // not refused for want of data.
    Bytes file(h.Write(std::vector<uint8_t>(64 * 4, 0)));
    EXPECT_EQ(imageReadDDS(file.stream) != nullptr, c.accepted) << c.what;
  }
}

TEST(ImageDDS, RawSurfacesAreFlippedIntoRGBA) {
  DDSHeader h;
  h.width = 1;
  h.height = 3;
  // Rows of one BGRA pixel each: 1, 2, 3.
  Bytes file(h.Write({10, 20, 30, 1, 11, 21, 31, 2, 12, 22, 32, 3}));
  auto image = imageReadDDS(file.stream);
  ASSERT_NE(image, nullptr);
  const unsigned char* p = image->data(0);
  // The last row, 12, 22, 32, 3, comes first and has blue and red exchanged: 32, 22, 12, 3.
  EXPECT_EQ(std::vector<int>(p, p + 12), (std::vector<int>{32, 22, 12, 3, 31, 21, 11, 2, 30, 20, 10, 1}));
  // A 24-bit file passes the header but keeps no pixels.
  h.bits = 24;
  h.pfFlags = 0x40;
  Bytes rgb(h.Write(std::vector<uint8_t>(9, 0)));
  auto empty = imageReadDDS(rgb.stream);
  // A non-null image is therefore no proof of pixels; data(0) has to be checked as well.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->data(0), nullptr);
}

TEST(ImageDDS, CompressedLevelsAndTheirFlips) {
  DDSHeader h;
  h.width = 256;
  h.height = 64;
  h.pfFlags = 0x4;
  h.fourCC = DXT('1');
  h.flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000;
  h.caps = 0x1000 | 0x400000 | 0x8;
  h.mips = 6;  // 256x64 down to 8x2
  size_t total = 0;
  // Counts 4 x 4 blocks of 8 bytes, at least one each way: 64 x 16 blocks are 8192 bytes for level
  // 0. Level 5 is 8 x 2, where 2 / 4 would give 0 rows without the minimum. The sum is 10928.
  for (int l = 0; l < 6; ++l) total += size_t(std::max(1, (256 >> l) / 4)) * std::max(1, (64 >> l) / 4) * 8;
  Bytes file(h.Write(std::vector<uint8_t>(total, 0)));
  auto image = imageReadDDS(file.stream);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->numMipLevels(), 6);
  EXPECT_EQ(image->levels[5].size(), size_t{16});  // 8x2: two blocks
  // A level cut short fails the load.
  Bytes cut(h.Write(std::vector<uint8_t>(total - 1, 0)));
  EXPECT_EQ(imageReadDDS(cut.stream), nullptr);

  // DXT5, two block rows: rows exchanged and every block flipped.
  std::vector<unsigned char> surface(32);
  // Each byte holds its own offset, so the result shows where it came from.
  for (int i = 0; i < 32; ++i) surface[i] = static_cast<unsigned char>(i);
  flipCompressedSurface(surface.data(), 4, 8, cdxt5);
  EXPECT_EQ(surface[0], 16);  // the second block's alpha values come first
  EXPECT_EQ(surface[1], 17);
  // Offset 28 lies past the first block's 16 bytes and the second's 8 of alpha and 4 of colours.
  // The former first block's index bytes 12 to 15 are now read backwards, which flips its four
  // pixel rows.
  EXPECT_EQ(surface[16 + 8 + 4], 15);  // its index bytes reversed
  EXPECT_EQ(surface[16 + 8 + 7], 12);
  // One block row: blocks stay, each still flipped.
  std::vector<unsigned char> one(16);
  for (int i = 0; i < 16; ++i) one[i] = static_cast<unsigned char>(i);
  flipCompressedSurface(one.data(), 4, 4, cdxt5);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(one[12], 15);
}

TEST(ImageTGA, ReadsTrueColourAndRefusesTheRest) {
  // Writes an 18-byte header with no identification field or colour map, then the pixels as given.
  auto tga = [](uint8_t type, uint8_t depth, uint16_t w, uint16_t h, std::vector<uint8_t> pixels) {
    ByteWriter out;
    out.U8(0);
    out.U8(0);
    out.U8(type);
    out.U16LE(0);
    out.U16LE(0);
    out.U8(0);
    out.U16LE(0);
    out.U16LE(0);
    out.U16LE(w);
    out.U16LE(h);
    out.U8(depth);
    out.U8(0);
    out.Bytes(pixels.data(), pixels.size());
    return out.Buffer();
  };
  Bytes rgb(tga(2, 24, 1, 1, {30, 20, 10}));
  auto image = imageReadTarga(rgb.stream);
  ASSERT_NE(image, nullptr);
  // Blue, green, red becomes red, green, blue, and the alpha a 24-bit file lacks is filled with
  // 255.
  EXPECT_EQ(image->pixels, (std::vector<unsigned char>{10, 20, 30, 255}));
  Bytes sixteen(tga(2, 16, 1, 1, {0, 0}));
  EXPECT_EQ(imageReadTarga(sixteen.stream), nullptr);
  // Type 10 is run-length encoded. One packet byte and one pixel make a complete picture, so the
  // type is what gets it refused.
  Bytes rle(tga(10, 32, 1, 1, {0, 0, 0, 0, 0}));
  EXPECT_EQ(imageReadTarga(rle.stream), nullptr);
  // 2 x 2 pixels of 32 bits need 16 bytes and only 4 follow.
  Bytes shortRead(tga(2, 32, 2, 2, {1, 2, 3, 4}));
  EXPECT_EQ(imageReadTarga(shortRead.stream), nullptr);
  // 65535 x 65535 x 4 is 17179344900, which does not fit in 32 bits.
  Bytes huge(tga(2, 32, 65535, 65535, {}));
  EXPECT_EQ(imageReadTarga(huge.stream), nullptr);
}

// Makes a 32-bit Targa whose claimed size and actual pixel bytes are independent: 18 header bytes
// and 5 more give the 23-byte case.
std::vector<uint8_t> ClaimingTarga(uint16_t width, uint16_t height, size_t pixelBytes) {
  ByteWriter out;
  const uint8_t head[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  out.Bytes(head, sizeof head);
  out.U16LE(width);
  out.U16LE(height);
  out.U8(32);
  out.U8(0);
  std::vector<uint8_t> bytes = out.Buffer();
  bytes.resize(bytes.size() + pixelBytes, 0x55);
  return bytes;
}

TEST(ImageClaims, HeadersClaimingMoreThanTheFileHoldsAreRefusedBeforeTheClaimIsRead) {
  DDSHeader rgba;
  rgba.width = rgba.height = 8192;
  DDSHeader chain;
  chain.width = chain.height = 4096;
  chain.pfFlags = 0x4;
  chain.fourCC = DXT('5');
  chain.flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000;
  chain.caps = 0x1000 | 0x400000 | 0x8;
  // 4096 is 2 to the 12th, so the chain down to 1 x 1 has 13 levels. DXT5 takes one byte a pixel,
  // so 4096 x 4096 bytes cover the first level and nothing after it.
  chain.mips = 13;
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    bool dds;
  } cases[] = {
      {"23-byte TGA of 8192 x 8192 x 32 bits", ClaimingTarga(8192, 8192, 5), false},
      {"TGA one byte short", ClaimingTarga(512, 512, 512 * 512 * 4 - 1), false},
      {"DDS of 8192 x 8192 rgba with 16 bytes", rgba.Write(std::vector<uint8_t>(16, 0)), true},
      {"DDS of a DXT5 chain holding its first level only", chain.Write(std::vector<uint8_t>(4096 * 4096, 0)), true},
  };
  for (const auto& c : cases) {
    RecordingStream stream;
    // Attach takes a pointer to mutable bytes, hence the cast; the stream is opened for reading
    // only.
    stream.Attach(const_cast<uint8_t*>(c.file.data()), c.file.size(), false, SM_Read);
    const bool read = c.dds ? imageReadDDS(stream) != nullptr : imageReadTarga(stream) != nullptr;
    EXPECT_FALSE(read) << c.what;
    // 128 is the whole DDS header. In the DXT5 case the first level is all there, so the full
    // chain must be weighed against the file before even that level is read.
    EXPECT_LE(stream.largest, 128ul) << c.what;  // the header, and nothing it claims
  }
}

TEST(ImageTGA, WritesBGRAWithInvertedAlpha) {
  RamStream out;
  ASSERT_TRUE(out.Open(0));
  const unsigned char pixel[4] = {10, 20, 30, 255};
  ASSERT_TRUE(imageWriteTarga(out, 1, 1, pixel));
  // 18 header bytes and one pixel of 4.
  ASSERT_EQ(out.GetLen(), 22u);
  const uint8_t* bytes = out.GetBuffer();
  EXPECT_EQ(bytes[2], 2);
  EXPECT_EQ(bytes[16], 32);
  // Red and blue change places and alpha is stored as 255 - 255 = 0.
  EXPECT_EQ(std::vector<int>(bytes + 18, bytes + 22), (std::vector<int>{30, 20, 10, 0}));
}

TEST(ImageOTX, RoundTripAndRefusals) {
  ImageOTX written;
  written.width = 4;
  written.height = 2;
  written.format = rgba32;
  // Level 0 is 4 x 2 and level 1 is 2 x 1, at 4 bytes a pixel: 32 and 8 bytes.
  written.levels = {std::vector<unsigned char>(4 * 2 * 4, 7), std::vector<unsigned char>(2 * 1 * 4, 9)};
  RamStream out;
  ASSERT_TRUE(out.Open(0));
  ASSERT_TRUE(imageWriteOTX(out, written));
  std::vector<uint8_t> file(out.GetBuffer(), out.GetBuffer() + out.GetLen());

  Bytes good(file);
  auto image = imageReadOTX(good.stream);
  ASSERT_EQ(image->numMipLevels(), 2);
  EXPECT_EQ(image->levels, written.levels);
  // A second stream, because the first has already been read through.
  Bytes sized(file);
  int w = 0, h = 0;
  ASSERT_TRUE(imageGetOTXSize(sized.stream, w, h));
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);

  // A level whose byte count does not match its size refuses the file.
  written.levels[1].resize(7);
  RamStream bad;
  ASSERT_TRUE(bad.Open(0));
  ASSERT_TRUE(imageWriteOTX(bad, written));
  Bytes refused(std::vector<uint8_t>(bad.GetBuffer(), bad.GetBuffer() + bad.GetLen()));
  EXPECT_EQ(imageReadOTX(refused.stream)->numMipLevels(), 0);
  // Every truncation gives an image the texture code refuses, never a crash.
  for (size_t n = 0; n < file.size(); ++n) {
    Bytes cut(std::vector<uint8_t>(file.begin(), file.begin() + n));
    auto partial = imageReadOTX(cut.stream);
    // The reader returns an object for every prefix, even the empty one. At most the first level
    // may survive a cut, so data(1) is null.
    EXPECT_TRUE(partial->numMipLevels() == 0 || partial->data(1) == nullptr || n == file.size()) << n;
  }
}

TEST(ImageOTX, ALevelClaimingMoreThanTheFileHoldsIsRefusedBeforeItIsAllocated) {
  ImageOTX written;
  written.width = written.height = 8192;
  written.format = rgba32;
  // 16 bytes for a size of 8192 x 8192; the writer stores them with their true count, which is
  // patched below.
  written.levels = {std::vector<unsigned char>(16, 7)};
  RamStream out;
  ASSERT_TRUE(out.Open(0));
  ASSERT_TRUE(imageWriteOTX(out, written));
  std::vector<uint8_t> file(out.GetBuffer(), out.GetBuffer() + out.GetLen());
  // The level's byte count becomes the 256 MiB its size needs; its 16 bytes stay.
  const uint8_t fields[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0};
  auto at = std::search(file.begin(), file.end(), std::begin(fields), std::end(fields));
  ASSERT_NE(at, file.end());
  // Little-endian 0x10000000, or 268435456 = 8192 x 8192 x 4. It matches the level's size, so only
  // the length of the file can give the claim away.
  const uint8_t claim[4] = {0, 0, 0, 0x10};
  std::copy(std::begin(claim), std::end(claim), at + 12);

  Bytes claiming(file);
  vr2test::g_largestAllocation = 0;
  // Counts only during the read, so the test's own buffers do not show up in the largest
  // allocation.
  vr2test::g_countAllocations = true;
  const auto image = imageReadOTX(claiming.stream);
  vr2test::g_countAllocations = false;
  EXPECT_EQ(image->numMipLevels(), 0);
  if (VR2_COUNT_ALLOCATIONS) {
    // Under 1 MiB, against the 256 MiB claimed.
    EXPECT_LT(vr2test::g_largestAllocation, 1u << 20);
  }
}

TEST(ImageFormats, TagsAndSizes) {
  const int tag[4] = {'D', 'X', 'T', '5'};
  // Starts as another format, so the change to cdxt5 is visible; the unknown tag below must then
  // leave cdxt5 in place.
  TextureFormat format = rgba32;
  ASSERT_TRUE(imageBitsToFormat(tag, format));
  EXPECT_EQ(format, cdxt5);
  const int unknown[4] = {'A', 'B', 'C', 'D'};
  EXPECT_FALSE(imageBitsToFormat(unknown, format));
  EXPECT_EQ(format, cdxt5);
  // The answer is twice the bytes per pixel: 3 gives 6.
  EXPECT_EQ(doubleBytesPerPixel(rgb24), 6u);
  EXPECT_EQ(doubleBytesPerPixel(depth16), 0u);
  // A 2 x 2 level is smaller than a block but still takes a whole one of 8 bytes.
  EXPECT_EQ(imageLevelBytes(cdxt1, 2, 2), 8u);
}

}  // namespace
