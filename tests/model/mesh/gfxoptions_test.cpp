/*
 * Checks that generated textures and shadows follow the capabilities the renderer reports. Each
 * test fills s_caps, starts a manager and reads back what it allowed; the texture test also
 * replaces two renderer functions to set the size limit and catch the uploaded texels.
 */
#include <gtest/gtest.h>

#include "model/mesh/gfxoptions.h"
#include "model/model_fixture.h"
#include "render/texture.h"

namespace {

class GeneratedTextures : public ModelTest {
 protected:
  // A second startup fails while the manager is running, so it must be shut down before another
  // test starts it.
  void TearDown() override {
    MiscTextureManager::shutdown();
    s_caps.clear();
    ModelTest::TearDown();
  }
};

TEST_F(GeneratedTextures, ThePassThroughMapStepsFromTheMiddleOfItsFirstCell) {
  s_caps = {{texture3DCap, true}};
  // Static because the lambda below captures nothing and still has to write to it.
  static std::vector<uint8_t> texels;
  table.getInteger = [](SystemSetting setting, int& value) { value = setting == max3DTextureSize ? 16 : 64; };
  table.setTextureData = [](TextureFormat format, int, int width, int height, int depth, const void* data, unsigned int&) {
    if (depth == 16) texels.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + width * height * depth * 3);
    RndCall call{"setTextureData", {double(format), double(width), double(height), double(depth)}};
    RndRecorder::current->calls.push_back(call);
  };
  ASSERT_TRUE(MiscTextureManager::startup());
  EXPECT_FALSE(MiscTextureManager::startup());
  MiscTextureManager::instance()->initialize(&table);
  EXPECT_EQ(MiscTextureManager::instance()->getGeneratedTexture(0), nullptr);  // no cube maps
  ASSERT_NE(MiscTextureManager::instance()->getGeneratedTexture(1), nullptr);
  ASSERT_NE(MiscTextureManager::instance()->getGeneratedTexture(2), nullptr);
  EXPECT_EQ(MiscTextureManager::instance()->getGeneratedTexture(3), nullptr);
  ASSERT_EQ(texels.size(), 16u * 16 * 16 * 3);
  // A cell is 256 / 16 = 16 wide, so the first texel holds its middle, 8, the next one along x 8 +
  // 16 = 24, and the last 15 * 16 + 8 = 248.
  EXPECT_EQ((std::vector<uint8_t>(texels.begin(), texels.begin() + 6)), (std::vector<uint8_t>{8, 8, 8, 24, 8, 8}));
  EXPECT_EQ(texels.back(), 248);
  EXPECT_EQ(Calls("setTextureData")[0].args, (std::vector<double>{rgb24, 16, 16, 16}));
}

TEST_F(GeneratedTextures, ShadowsNeedTheHardwareAndStopAtOne) {
  ASSERT_TRUE(gfxOptionsManager::startup(&table));
  gfxOptionsManager* options = gfxOptionsManager::instance();
  EXPECT_TRUE(options->setNumShadows(0));
  EXPECT_FALSE(options->setNumShadows(5));
  EXPECT_EQ(options->getNumShadows(), 0u);
  s_caps = {{pbufferCap, true}, {shadowBufferCap, true}};
  // With both capabilities present 5 is accepted but cut to 1; without them it was refused and the
  // count stayed 0.
  EXPECT_TRUE(options->setNumShadows(5));
  EXPECT_EQ(options->getNumShadows(), 1u);
  EXPECT_FALSE(options->useVBO());
  EXPECT_EQ(options->getShadowWidth(), 2048.0f);
}

}  // namespace
