/*
 * Checks how TextureRegistry loads textures from files, shares them by name and alias, counts
 * references, cleans up after failed loads and builds mip levels. Files are written to the
 * fixture's folder, textures are requested through find, and the results are read from texture
 * sizes, recorded render calls and the list of deleted textures. Loading options are read at
 * startup, so a test that needs one restarts the registry.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/cmdline.h"
#include "support/report_capture.h"
#include "texture_fixture.h"

namespace {

class Registry : public TextureTest {
 protected:
  // Fetched on each call because Restart shuts the registry down; a reference kept from before
  // would be stale.
  TextureRegistry& reg() { return *TextureRegistry::instance(); }
  // Restarts the registry with the command line given.
  void Restart(std::vector<const char*> args) {
    // The program name goes first, as in a real command line. Setup must come before
    // texregStartup, which settles the loading style.
    args.insert(args.begin(), "vr2");
    m_args = args;
    CmdLine::Setup(static_cast<int>(m_args.size()), m_args.data());
    texregShutdown();
    texregStartup();
  }
  void TearDown() override {
    TextureTest::TearDown();
    // Static, since the array set by Restart belongs to the fixture and is destroyed with it.
    static const char* none[] = {"vr2"};
    CmdLine::Setup(1, none);
  }
  // A member, so the array given to CmdLine lives as long as the test.
  std::vector<const char*> m_args;
};

TEST_F(Registry, PrefersTheOTXBesideTheFileUnlessToldNot) {
  WriteTarga("ui/foo.tga", 4, 4);
  WriteOTX("ui/foo.otx", 8, 8, 1);
  Texture* texture = reg().find("ui\\foo.tga", false, true, false, "def");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->getWidth(), 8);  // the OTX file's size
  // The key keeps the name that was asked for, not the OTX file's, in upper case and with forward
  // slashes. "UI/FOO.TGA" is 10 characters long.
  const std::string key = *reg().keyOf(texture);
  EXPECT_EQ(key.substr(key.size() - 10), "UI/FOO.TGA") << key;

  Restart({"-texLoadNoOTX"});
  EXPECT_EQ(reg().getLoadingStyle(), TextureRegistry::LS_NoOTX);
  texture = reg().find("ui\\foo.tga", false, true, false, "def");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->getWidth(), 4);
}

TEST_F(Registry, UnbuiltLoadingStylesWarnAndPreferOTX) {
  for (const char* option : {"-texLoadMostRecent", "-texLoadAlwaysOTX"}) {
    vr2test::ReportCapture reports;
    // The capture already exists here because the warning is given during startup.
    Restart({option});
    EXPECT_EQ(reg().getLoadingStyle(), TextureRegistry::LS_FileHeader);
    EXPECT_TRUE(reports.contains("is not supported")) << option;
  }
  // No OTX file lies beside this one, so the preference for OTX falls back to the Targa.
  WriteTarga("a.tga", 2, 2);
  EXPECT_NE(reg().find("a.tga", false, true, false, "def"), nullptr);
}

TEST_F(Registry, SharesCountsAndFindsRegardlessOfCaseAndSlash) {
  WriteTarga("ui/bar.tga", 2, 2);
  Texture* texture = reg().find("ui\\bar.tga", true, true, false, "def");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(reg().find("UI/BAR.TGA", true, true, false, "def"), texture);
  EXPECT_EQ(reg().referenceCount(texture), 2);
  // With both leading flags false, find neither loads nor adds a reference: two releases are still
  // enough to destroy the texture.
  EXPECT_EQ(reg().find("Ui/Bar.Tga", false, false, false, "def"), texture);
  EXPECT_EQ(reg().find("ui\\bar.tga", false, false, false, "other"), nullptr);  // aliases keep uses apart
  // The count goes from 2 to 1, so the result is false and the entry stays. The next release
  // reaches 0, returns true and deletes the texture.
  EXPECT_FALSE(reg().releaseTexture(texture));
  EXPECT_EQ(reg().size(), 1u);
  EXPECT_TRUE(texture->release());
  EXPECT_EQ(reg().size(), 0u);
  EXPECT_EQ(s_deleted.size(), 1u);
}

TEST_F(Registry, FailedLoadsLeaveNoEntry) {
  WriteText("odd.png", "not a texture");
  WriteText("bad.tga", "short");
  WriteText("bad.mtga", "mips = ");  // does not run
  WriteText("nomips.mtga", "x = 1");
  WriteText("missing.mtga", "mips = { \"gone.tga\" }");
  struct Case {
    const char* name;
  } cases[] = {{"odd.png"}, {"bad.tga"}, {"bad.mtga"}, {"nomips.mtga"}, {"missing.mtga"}, {"nothing.tga"}};
  for (const Case& c : cases) {
    EXPECT_EQ(reg().find(c.name, true, true, false, "def"), nullptr) << c.name;
    EXPECT_EQ(reg().size(), 0u) << c.name;
  }
  // Six names but five deletions: nothing.tga is the one with no file behind it.
  EXPECT_EQ(s_deleted.size(), 5u);  // every blank made was deleted again
}

TEST_F(Registry, MTGALevelsComeInIndexOrder) {
  WriteTarga("l0.tga", 4, 4);
  WriteTarga("l1.tga", 2, 2);
  // Keys given out of order: the level files are still taken by index.
  WriteText("two.mtga", "mips = { [2] = \"data:l1.tga\", [1] = \"data:l0.tga\" }");
  // Static because the callback captures nothing, and cleared so that a repeated run starts empty.
  static std::vector<std::vector<int>> seen;
  seen.clear();
  reg().setMipLevelCallback([](TextureFormat, int level, int width, int height, unsigned char* pixels) {
    // At four bytes per pixel, pixels[4] is the first byte of the second pixel. A level one pixel
    // wide has no second pixel in its row, so -1 is stored.
    seen.push_back({level, width, height, width > 1 ? pixels[4] : -1});
  });
  ASSERT_NE(reg().find("two.mtga", false, true, false, "def"), nullptr);
  reg().setMipLevelCallback(nullptr);
  // Index 1 in the script becomes level 0. The two files give 4x4 and 2x2, and the 1x1 level that
  // completes the chain has no file of its own.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (std::vector<int>{0, 4, 4, 1}));  // l0's second pixel
  EXPECT_EQ(seen[1], (std::vector<int>{1, 2, 2, 1}));  // l1's own pixels
  EXPECT_EQ(seen[2], (std::vector<int>{2, 1, 1, -1}));
}

TEST_F(Registry, TargasWithoutGenerationKeepTwoLinearLevels) {
  WriteTarga("t.tga", 4, 2);
  {
    // Turns mip generation off until the closing brace, so the reload runs without it too.
    TextureRegistry::NoMipMapInScope noMips;
    Texture* texture = reg().find("t.tga", true, true, false, "def");
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(reg().reloadTexture(texture));  // the file is still there
  }
  EXPECT_TRUE(reg().isMipMapGenEnabled());
  const std::vector<RndCall> uploads = Calls("setTextureData");
  ASSERT_EQ(uploads.size(), 2u);
  // Level 1 is 2 by 1, half of the 4 by 2 file.
  EXPECT_EQ(uploads[1].args, (std::vector<double>{rgba32, 1, 2, 1, 0, 1}));
  EXPECT_EQ(Calls("setTextureFilter").back().args, (std::vector<double>{linearFilter, linearFilter}));
  std::filesystem::remove(dir.path() / "t.tga");
  // The texture is still registered and found, but reloading needs the file, which is gone.
  EXPECT_FALSE(reg().reloadTexture(reg().find("t.tga", false, false, false, "def")));
}

TEST_F(Registry, GeneratedNamesCountFromZero) {
  // Each call uses up a number, so the test relies on a registry that has given out no names yet.
  EXPECT_EQ(reg().genTextureName(), "autogen_0");
  EXPECT_EQ(reg().genTextureName(), "autogen_1");
}

TEST_F(Registry, FlushDestroysWhateverTheCount) {
  Texture* a = reg().createBlank("a", texture2DTarget, true, "def");
  // Gives a an extra reference, which would keep it alive through a single release. Flushing
  // ignores that, and pointers such as a are invalid afterwards.
  reg().referenceTexture(a);
  reg().createBlank("b", texture2DTarget, false, "def");
  reg().flushTextures();
  EXPECT_EQ(reg().size(), 0u);
  EXPECT_EQ(s_deleted.size(), 2u);
}

}  // namespace
