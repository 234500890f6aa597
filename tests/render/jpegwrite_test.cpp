// The JPEG writer, read back with libjpeg's decompressor.
#include "render/jpegwrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/render/jpegdecode.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Decoded = vr2test::DecodedJpeg;
Decoded Decode(const std::vector<unsigned char>& bytes) { return vr2test::DecodeJpeg(bytes); }

// Rows of grey: a picture 2 wide whose rows (bottom first) have the given values.
std::vector<unsigned char> GreyRows(std::vector<int> rows) {
  std::vector<unsigned char> pixels;
  for (int value : rows) pixels.insert(pixels.end(), 2 * 3, static_cast<unsigned char>(value));
  return pixels;
}

TEST(JpegWrite, RowsComeOutTopFirstAndAnOddMiddleRowStays) {
  vr2test::TempDir dir;
  const fs::path path = dir.path() / "shot.jpg";
  std::vector<unsigned char> pixels = GreyRows({0, 128, 255});  // bottom, middle, top
  ASSERT_TRUE(screenshotSave(path.c_str(), pixels.data(), 2, 3));
  // The caller's buffer is left turned over.
  EXPECT_EQ(pixels, GreyRows({255, 128, 0}));

  const Decoded picture = Decode(ReadFile(path));
  ASSERT_EQ(picture.width, 2);
  ASSERT_EQ(picture.height, 3);
  const int want[3] = {255, 128, 0};
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(picture.rgb[row * 6 + i], want[row], 3) << "row " << row;
}

TEST(JpegWrite, QuantisationTablesAreTheStandardOnesAtQuality97) {
  // The example tables of the JPEG standard (Annex K), in zigzag order as DQT stores them.
  static const int kLuminance[64] = {16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
                                     26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51,
                                     56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87,
                                     95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
  static const int kChrominance[64] = {17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99,
                                       99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                       99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                       99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
  vr2test::TempDir dir;
  const fs::path path = dir.path() / "q.jpg";
  std::vector<unsigned char> pixels(16 * 16 * 3, 77);
  ASSERT_TRUE(screenshotSave(path.c_str(), pixels.data(), 16, 16));
  const std::vector<unsigned char> bytes = ReadFile(path);

  // Quality 97 scales by 200 - 2 × 97 = 6 percent, rounded, at least 1.
  std::vector<std::vector<int>> tables;
  for (size_t i = 2; i + 4 <= bytes.size() && bytes[i] == 0xFF && bytes[i + 1] != 0xDA;) {
    const size_t length = size_t(bytes[i + 2]) << 8 | bytes[i + 3];
    if (bytes[i + 1] == 0xDB) {
      for (size_t p = i + 4; p + 65 <= i + 2 + length; p += 65) {
        ASSERT_EQ(bytes[p] >> 4, 0);  // 8-bit entries
        tables.emplace_back(bytes.begin() + p + 1, bytes.begin() + p + 65);
      }
    }
    i += 2 + length;
  }
  ASSERT_EQ(tables.size(), 2u);
  for (int k = 0; k < 64; ++k) {
    EXPECT_EQ(tables[0][k], std::max(1, (kLuminance[k] * 6 + 50) / 100)) << k;
    EXPECT_EQ(tables[1][k], std::max(1, (kChrominance[k] * 6 + 50) / 100)) << k;
  }
}

TEST(JpegWrite, FailuresWriteNothingAndKeepTheOldFile) {
  vr2test::TempDir dir;
  std::vector<unsigned char> pixels = GreyRows({10, 20});
  // A folder that does not exist.
  const fs::path missing = dir.path() / "nowhere" / "shot.jpg";
  EXPECT_FALSE(screenshotSave(missing.c_str(), pixels.data(), 2, 2));
  EXPECT_FALSE(fs::exists(missing.parent_path()));

  // A compressor error: the library's error exit comes back as the result.
  _jpegdata data{};
  data.pixels = pixels.data();
  data.width = 0;
  data.height = 2;
  data.quality = 97;
  JpegWrite(&data);
  EXPECT_EQ(data.result, 1);
  EXPECT_EQ(data.output, nullptr);

  // An existing file stays whole when the new picture cannot be made.
  const fs::path old = dir.path() / "old.jpg";
  std::ofstream(old) << "old picture";
  EXPECT_FALSE(screenshotSave(old.c_str(), pixels.data(), 0, 2));
  EXPECT_EQ(ReadFile(old).size(), 11u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
