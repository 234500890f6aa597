// Low-texture mode is switched on once for the process and never off: its cases live here.
#include <gtest/gtest.h>

#include "embedded_fixture.h"

namespace {

// The base set-up runs first, then the mode is requested again for each test. Repeating the
// request keeps the cases independent of the order in which they run.
class LowTex : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    imageEnableLowTex();
  }
};

TEST_F(LowTex, EmbeddedTexturesLoseTheirLargestLevel) {
  WriteEmbedded("dxt.mdl", "dxt", "DXT1", Chain(256), cdxt1);
  std::string name;
  ASSERT_NE(ReadEmbedded("dxt.mdl", name), nullptr);
  const std::vector<RndCall> uploads = Calls("setTextureData");
  // The nine sizes from 256 to 1 lose the first, and the rest are renumbered: 128 becomes level 0
  // and 1 becomes level 7. The maximum level drops by one too, from 7 to 6.
  ASSERT_EQ(uploads.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(uploads[i].args[1], i);
    EXPECT_EQ(uploads[i].args[2], 128 >> i);
  }
  EXPECT_EQ(Calls("setTextureMaxLevel").at(0).args, std::vector<double>{6});
}

TEST_F(LowTex, HalfSizeChainsLeaveOutTheFullSize) {
  std::vector<unsigned char> pixels(64 * 16 * 4, 3);
  std::vector<MipStruct> mips;
  ASSERT_TRUE(imageMakeMipmaps(rgba32, 64, 16, pixels.data(), mips, false));
  // The short chain would hold 64 × 16 and 32 × 8. Without the first, a single level remains.
  ASSERT_EQ(mips.size(), 1u);
  EXPECT_EQ(mips[0].width, 32);
  EXPECT_EQ(mips[0].height, 8);
}

class LowTexRegistry : public LowTex {
 protected:
  TextureRegistry& reg() { return *TextureRegistry::instance(); }
};

TEST_F(LowTexRegistry, LowTextureModeDropsTheLargestDDSLevel) {
  // A 32 × 32 DDS file of six levels (32 to 1), written field by field.
  std::vector<uint8_t> bytes = {'D', 'D', 'S', ' '};
  // These 31 words make up the 124 header bytes that follow the four-letter mark. The row length
  // of 128 is 32 texels of 4 bytes, and 6 is the number of levels.
  const uint32_t fields[31] = {124, 0x1 | 0x2 | 0x4 | 0x1000 | 0x8, 32, 32, 128, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0,   32,  0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000,
                               0x1000 | 0x400000 | 0x8, 0, 0, 0, 0};
  // Each word is written low byte first, whatever the byte order of the machine.
  for (uint32_t f : fields)
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(f >> (8 * b)));
  // Adds side × side × 4 bytes for each level, from 4096 down to 4, all set to 1.
  for (int side = 32; side >= 1; side /= 2) bytes.resize(bytes.size() + size_t(side) * side * 4, 1);
  dir.write("six.dds", std::string(bytes.begin(), bytes.end()));
  imageEnableLowTex();
  ASSERT_NE(reg().find("six.dds", false, true, false, "def"), nullptr);
  const std::vector<RndCall> uploads = Calls("setTextureData");
  ASSERT_EQ(uploads.size(), 5u);
  // The 16 × 16 level is uploaded as level 0, so the 1 × 1 level ends up as level 4.
  EXPECT_EQ(uploads[0].args, (std::vector<double>{rgba32, 0, 16, 16, 0, 1}));
  EXPECT_EQ(uploads[4].args, (std::vector<double>{rgba32, 4, 1, 1, 0, 1}));
}

}  // namespace
