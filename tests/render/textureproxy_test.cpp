/*
 * Checks how a TextureProxy and the animations behind it choose a texture, and that registry
 * references balance. Each test writes small script files next to four 2 by 2 images, loads them
 * by their "data:" names and compares the outcome with what the registry holds. Animated textures
 * pick a frame by time, multi-resolution ones pick an image by the game resolution, and plain
 * images are held directly. Reference counts and the registry's size show whether loading,
 * assigning and destroying proxies release what they took.
 */
#include <gtest/gtest.h>

#include <memory>

#include "render/textureproxy.h"
#include "support/report_capture.h"
#include "texture_fixture.h"

namespace {

class Proxy : public TextureTest {
 protected:
  void SetUp() override {
    // Must come first, as it creates the "data" alias that the images are written through.
    TextureTest::SetUp();
    for (const char* name : {"f0.tga", "f1.tga", "f2.tga", "f3.tga"}) WriteTarga(name, 2, 2);
  }
  void TearDown() override {
    // The game resolution is static, so a value set by one test would otherwise reach the next.
    TextureProxy::SetGameRes(1024);
    TextureTest::TearDown();
  }
  TextureRegistry& reg() { return *TextureRegistry::instance(); }
  // Finds a registered texture without adding a reference, so it can be used before a reference
  // count is checked. It gives null once the texture has been released.
  Texture* Frame(const char* name) { return reg().find(name, false, false, false, "def"); }
};

TEST_F(Proxy, FramesFollowTimeLoopsAndStart) {
  struct Case {
    int loopCount;
    // Frames advance by time * 10 from frame 2, modulo 4: at 0.55 s that is 2 + 5 = 7, so frame 3.
    // Two loops end at step 8, reached at 0.6 s, and the last frame is then held. A count of 0
    // shows the last frame from the start, and -1 wraps for ever.
    float time;
    int frame;
  } cases[] = {{2, 0.0f, 2},  {2, 0.15f, 3}, {2, 0.2f, 0}, {2, 0.55f, 3}, {2, 0.6f, 3}, {2, 5.0f, 3},
               {1, 0.0f, 2},  {1, 0.05f, 2}, {1, 0.1f, 3}, {1, 3.0f, 3},  {0, 0.0f, 3}, {0, 0.25f, 3},
               {-1, 0.2f, 0}, {-1, 0.3f, 1}};
  for (const Case& c : cases) {
    WriteText("a.anim", "fps = 10 startFrame = 2 loopCount = " + std::to_string(c.loopCount) +
                            " texture = { \"f0.tga\", \"f1.tga\", \"f2.tga\", \"f3.tga\" }");
    std::unique_ptr<TextureAnim> anim = TextureAnim::loadAnimation("data:a.anim");
    ASSERT_NE(anim, nullptr);
    ASSERT_EQ(anim->getNumTextures(), 4);
    EXPECT_EQ(anim->frameAt(c.time), c.frame) << c.loopCount << " " << c.time;
    // The float argument selects by time and the int argument by frame index.
    EXPECT_EQ(anim->getTexture(c.time), anim->getTexture(c.frame));
  }
}

TEST_F(Proxy, AtlasCellsHaveTheirCorners) {
  WriteText("atlas.anim",
            "layout = { 2, 4 } textureLayout = { { \"f0.tga\", 0, 1 }, \"skipped\", { \"f1.tga\", 1 }, "
            "{ \"f1.tga\", 1, 3 } }");
  std::unique_ptr<TextureAnim> anim = TextureAnim::loadAnimation("data:atlas.anim");
  ASSERT_NE(anim, nullptr);
  // The bare string and the entry with only one number yield no cell, so two of the four remain.
  ASSERT_EQ(anim->getNumTextures(), 2);
  vector2 uv[4];
  ASSERT_TRUE(anim->getUV(0, uv));
  // Row 0, column 1 of 2 rows by 4 columns: u runs from 1/4 to 2/4, and v from 1 at the top down
  // to 1/2.
  const float expected[4][2] = {{0.25f, 1.0f}, {0.5f, 1.0f}, {0.5f, 0.5f}, {0.25f, 0.5f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(uv[i].x, expected[i][0]);
    EXPECT_FLOAT_EQ(uv[i].y, expected[i][1]);
  }
  EXPECT_FALSE(anim->getUV(2, uv));
  EXPECT_EQ(anim->getTexture(2), nullptr);
}

TEST_F(Proxy, MissingFramesFailTheLoadAndLeaveTheProxy) {
  WriteText("gone.anim", "fps = 1 texture = { \"f0.tga\", \"nothere.tga\" }");
  // The image it names exists, so only the readfrom call can make this load fail.
  WriteText("io.anim", "local f = readfrom(\"data:f0.tga\") texture = { \"f0.tga\" }");
  TextureProxy proxy;
  ASSERT_TRUE(proxy.Load("data:f1.tga", "def"));
  Texture* held = proxy.GetTexture();
  vr2test::ReportCapture reports;
  EXPECT_FALSE(proxy.Load("data:gone.anim", "def"));
  EXPECT_TRUE(reports.contains("Missing texture (nothere.tga) referenced in animated texture (data:gone.anim)"));
  EXPECT_FALSE(proxy.Load("data:io.anim", "def"));  // no io library in these scripts
  EXPECT_EQ(proxy.GetTexture(), held);
  EXPECT_EQ(reg().size(), 1u);  // the frame found before the missing one is released again
}

TEST_F(Proxy, MultiResolutionPicksTheLargestNotAboveTheGame) {
  WriteText("m.mres", "baseRes = 2048 res512 = \"f0.tga\" res1024 = \"f1.tga\" res2048 = \"f2.tga\" resx = \"f3.tga\"");
  float scale = 0;
  Texture* chosen = TextureProxy::LoadMultiResTexture("data:m.mres", scale, "def");
  // 1024 is the largest entry not above the game resolution, and the scale is 1024 / 2048.
  EXPECT_EQ(chosen, Frame("f1.tga"));
  EXPECT_FLOAT_EQ(scale, 0.5f);
  // Every entry is now above the game resolution, so the smallest is taken: 512 / 2048 = 0.25.
  TextureProxy::SetGameRes(300);
  chosen = TextureProxy::LoadMultiResTexture("data:m.mres", scale, "def");
  EXPECT_EQ(chosen, Frame("f0.tga"));
  EXPECT_FLOAT_EQ(scale, 0.25f);
  // Without baseRes there is nothing to scale against, and the load gives null.
  WriteText("none.mres", "res512 = \"f0.tga\"");
  EXPECT_EQ(TextureProxy::LoadMultiResTexture("data:none.mres", scale, "def"), nullptr);

  TextureProxy proxy;
  ASSERT_TRUE(proxy.Load("data:m.mres", "def"));
  EXPECT_EQ(proxy.GetTexture(), Frame("f0.tga"));
  EXPECT_FLOAT_EQ(proxy.GetResolutionScale(), 0.25f);
  EXPECT_EQ(reg().referenceCount(proxy.GetTexture()), 1);
}

TEST_F(Proxy, StaticTexturesAreHeldOnceAndClampedToEdge) {
  TextureProxy proxy;
  ASSERT_TRUE(proxy.Load("data:f0.tga", "def"));
  // Loading the same image again must not leave a second reference behind.
  ASSERT_TRUE(proxy.Load("data:f0.tga", "def"));
  EXPECT_EQ(reg().referenceCount(proxy.GetTexture()), 1);
  EXPECT_EQ(Calls("setTextureWrap").back().args,
            (std::vector<double>{clampToEdgeWrap, clampToEdgeWrap, clampToEdgeWrap}));
  // A failed load keeps the texture already held.
  EXPECT_FALSE(proxy.Load("data:nothere.tga", "def"));
  EXPECT_NE(proxy.GetTexture(), nullptr);
}

TEST_F(Proxy, AssignedAnimationsAreSharedAndReleasedOnce) {
  WriteText("a.anim", "fps = 10 loopCount = -1 texture = { \"f0.tga\", \"f1.tga\" }");
  {
    TextureProxy first;
    ASSERT_TRUE(first.Load("data:a.anim", "def"));
    first.SetTime(0.1f);
    EXPECT_EQ(first.GetTexture(), Frame("f1.tga"));
    TextureProxy second;
    ASSERT_TRUE(second.Load("data:f2.tga", "def"));
    second = first;
    EXPECT_EQ(second.GetAnimation(), first.GetAnimation());
    // The second proxy never had its time set, so frame 1 shows that assignment carries the
    // position over too.
    EXPECT_EQ(second.GetTexture(), Frame("f1.tga"));
    EXPECT_EQ(Frame("f2.tga"), nullptr);  // its texture was released
    TextureProxy third(second);
    EXPECT_EQ(third.GetAnimation(), first.GetAnimation());
  }
  EXPECT_EQ(reg().size(), 0u);  // every frame released exactly once
}

}  // namespace
