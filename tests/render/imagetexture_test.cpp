/*
 * Writes small model files with embedded textures, reads them back and checks what the texture
 * registry holds and which render calls were recorded. A good read leaves a counted entry under a
 * normalised name, and a failed one leaves the registry empty. The last test calls the mipmap
 * builder directly on a pixel buffer, without the fixture or its files.
 */
#include <gtest/gtest.h>

#include "embedded_fixture.h"
#include "support/report_capture.h"

namespace {

TEST_F(TextureTest, EmbeddedTexturesAreSharedByName) {
  // The two names differ in what stands before datasrc. The key starts at that folder, upper-cased
  // and with forward slashes, so both files lead to the same entry and the second read adds a
  // reference.
  WriteEmbedded("one.mdl", "C:\\work\\datasrc\\ships\\foo.tga", "8888", {{2, 2}}, rgba32);
  WriteEmbedded("two.mdl", "datasrc\\ships\\foo.tga", "8888", {{2, 2}}, rgba32);
  std::string name;
  Texture* first = ReadEmbedded("one.mdl", name);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(name, "C:\\work\\datasrc\\ships\\foo.tga");
  EXPECT_EQ(*TextureRegistry::instance()->keyOf(first), "def:DATASRC/SHIPS/FOO.TGA");
  // Emptied here so that the check for no uploads speaks for the second read alone.
  recorder.calls.clear();
  EXPECT_EQ(ReadEmbedded("two.mdl", name), first);
  EXPECT_TRUE(Calls("setTextureData").empty());  // the second chunk's levels are not read
  EXPECT_EQ(TextureRegistry::instance()->referenceCount(first), 2);
  // A single level samples the nearest texel.
  EXPECT_EQ(first->getWidth(), 2);

  // A name without the datasrc folder keeps its whole path. Looking it up by the raw spelling must
  // reach the same entry, so find has to normalise its argument in the same way.
  WriteEmbedded("plain.mdl", "Ships\\Bar.tga", "8888", {{1, 1}}, rgba32);
  Texture* plain = ReadEmbedded("plain.mdl", name);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(*TextureRegistry::instance()->keyOf(plain), "def:SHIPS/BAR.TGA");
  EXPECT_EQ(TextureRegistry::instance()->find("Ships\\Bar.tga", false, false, true, "def"), plain);
}

TEST_F(TextureTest, EmbeddedMipChainsSetTheirHighestLevel) {
  WriteEmbedded("dxt.mdl", "dxt", "DXT1", Chain(256), cdxt1);
  std::string name;
  Texture* texture = ReadEmbedded("dxt.mdl", name);
  ASSERT_NE(texture, nullptr);
  const std::vector<RndCall> uploads = Calls("setTextureData");
  // Halving 256 down to 1 gives nine sizes, uploaded as levels 0 to 8 in order. The recorded
  // maximum level is the count less two, here 7.
  ASSERT_EQ(uploads.size(), 9u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(uploads[i].args[1], i);
  EXPECT_EQ(Calls("setTextureMaxLevel").at(0).args, std::vector<double>{7});
}

TEST_F(TextureTest, BadEmbeddedTexturesFailWithoutEntries) {
  // The cases fail at different points: the format tag, the size of the first level, and an empty
  // list of levels.
  struct Case {
    const char* what;
    const char* tag;
    std::vector<EmbeddedLevel> levels;
    const char* message;
  } cases[] = {
      {"unknown tag", "ABCD", {{2, 2}}, "invalid texture format"},
      {"huge level", "8888", {{1 << 20, 2}}, "level 0 cannot be read"},
      {"no levels", "8888", {}, "has no levels"},
  };
  for (const Case& c : cases) {
    WriteEmbedded("bad.mdl", "bad", c.tag, c.levels, rgba32);
    // Made anew for each case, so a message from an earlier case cannot satisfy this one.
    vr2test::ReportCapture reports;
    std::string name;
    EXPECT_EQ(ReadEmbedded("bad.mdl", name), nullptr) << c.what;
    EXPECT_TRUE(reports.contains(c.message)) << c.what;
    EXPECT_EQ(TextureRegistry::instance()->size(), 0u) << c.what;
  }
  // A later level cut short: the texture made for it is gone again.
  WriteEmbedded("cut.mdl", "cut", "8888", {{4, 4}}, rgba32, 2);
  std::string name;
  EXPECT_EQ(ReadEmbedded("cut.mdl", name), nullptr);
  EXPECT_EQ(TextureRegistry::instance()->size(), 0u);
  EXPECT_EQ(s_deleted.size(), 1u);
  // Later levels larger than the first are read into buffers of their own size.
  WriteEmbedded("grow.mdl", "grow", "8888", {{1, 1}, {8, 8}}, rgba32);
  EXPECT_NE(ReadEmbedded("grow.mdl", name), nullptr);
}

TEST(ImageMipmaps, ChainsOfTheFullAndHalfSize) {
  std::vector<unsigned char> pixels(64 * 16 * 4, 3);
  auto sizes = [](const std::vector<MipStruct>& mips) {
    std::vector<std::pair<int, int>> out;
    for (const MipStruct& mip : mips) out.push_back({mip.width, mip.height});
    return out;
  };
  std::vector<MipStruct> full, two;
  ASSERT_TRUE(imageMakeMipmaps(rgba32, 64, 16, pixels.data(), full, true));
  // Each side halves until it reaches 1 and then stays there: 16 becomes 1 at the fifth level,
  // while 64 needs two more steps.
  EXPECT_EQ(sizes(full),
            (std::vector<std::pair<int, int>>{{64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}}));
  // The source bytes are all 3, so averaging them at whatever level gives 3 again.
  EXPECT_EQ(full[3].data[0], 3);
  ASSERT_TRUE(imageMakeMipmaps(rgba32, 64, 16, pixels.data(), two, false));
  EXPECT_EQ(sizes(two), (std::vector<std::pair<int, int>>{{64, 16}, {32, 8}}));
  // A vector that already holds levels is refused and keeps its two entries.
  EXPECT_FALSE(imageMakeMipmaps(rgba32, 64, 16, pixels.data(), two, true));
  EXPECT_EQ(two.size(), 2u);
  // Freeing clears the data pointers but keeps the entries, so the size stays 2 and cannot tell
  // whether the pixels are still there.
  imageFreeMipmaps(two);
  EXPECT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].data, nullptr);
  std::vector<MipStruct> none;
  EXPECT_FALSE(imageMakeMipmaps(static_cast<TextureFormat>(0x4FF), 4, 4, pixels.data(), none, true));
  EXPECT_TRUE(none.empty());
}

}  // namespace
