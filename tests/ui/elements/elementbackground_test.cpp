// An element's background graphics over textures written to a data folder: tint and greyscale
// for one draw, the disabled picture in place of both, tiling and the second graphic.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lua/luaconfig.h"
#include "render/texture_fixture.h"
#include "support/ui/fake_ui.h"
#include "ui/elements/element.h"
#include "ui/render/graphic.h"
#include "ui/render/renderuiprim.h"
#include "ui/render/sharedgraphic.h"

namespace {

using UI::InterfaceElement;

// Builds one element from a Lua table, draws it through a recording proxy and checks which
// textures and colours arrive there. A test calls describe(), then Draw2(), then reads
// proxy.calls, directly or through drawnTextures(), and compares the result with the textures held
// by the element's own graphics. Recorded calls pile up over draws, so a test that draws twice has
// to clear them in between.
class BackgroundTest : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    WriteTarga("pic.tga", 32, 32);
    WriteTarga("off.tga", 16, 16);
    WriteTarga("top.tga", 8, 8);
    RenderUIPrim::SetRenderProxy(&proxy);
  }
  void TearDown() override {
    // The proxy is a member of the fixture, so the global pointer to it must be dropped before the
    // fixture is destroyed.
    RenderUIPrim::SetRenderProxy(nullptr);
    UI::SharedGraphicFactory::Shutdown();
    TextureTest::TearDown();
  }
  std::unique_ptr<InterfaceElement> describe(const std::string& keys) {
    // The Lua state is local and ends with this call, so the element must take what it needs from
    // the table during construction.
    LuaConfig state("");
    EXPECT_TRUE(state.RunString(("Root = { size = {64, 32}, " + keys + " }").c_str(), false)) << keys;
    state.PushTable("Root");
    auto element = std::make_unique<InterfaceElement>(state);
    state.PopTable();
    return element;
  }
  /// The textures of the textured quads drawn, in order.
  std::vector<const Texture*> drawnTextures() const {
    std::vector<const Texture*> out;
    for (const vr2test::RecordingProxy::Call& call : proxy.calls)
      if (call.op == "tex quad" || call.op == "shader quad") out.push_back(call.texture);
    return out;
  }
  static const Texture* textureOf(const std::shared_ptr<UI::Graphic>& graphic) {
    return graphic->GetTextureProxy().GetTexture();
  }

  vr2test::RecordingProxy proxy;
  const Rect_i screen{0, 0, 800, 600};
};

TEST_F(BackgroundTest, TintAndGreyscaleLastOneDraw) {
  auto element = describe(
      "BackgroundGraphic = { texture = 'data:pic.tga' }, greyscale = 1, backgroundGraphicColor = {10, 20, 30, 255}");
  const std::shared_ptr<UI::Graphic>& graphic = element->GetBackgroundGraphic();
  ASSERT_NE(graphic, nullptr);
  // A copy, not a reference, so the check after the draw compares with the colour from before the
  // tint.
  const Color_4b own = graphic->m_color;
  graphic->m_blackAndWhite = true;  // cleared afterwards whatever it was
  element->Draw2({0, 0}, screen);
  ASSERT_EQ(proxy.Of("shader quad").size(), 1u);
  // Recorded vertex colours are fractions: red 10 of 255 is about 0.039.
  EXPECT_NEAR(proxy.Of("shader quad")[0].v[0].colour[0], 10.0f / 255.0f, 1e-3f);
  EXPECT_EQ(graphic->m_color, own);
  EXPECT_FALSE(graphic->m_blackAndWhite);
}

TEST_F(BackgroundTest, ADisabledPictureReplacesBothBackgrounds) {
  auto element = describe(
      "BackgroundGraphic = { texture = 'data:pic.tga' }, BackgroundGraphic2 = { texture = 'data:top.tga' },"
      " DisabledGraphic = { texture = 'data:off.tga' }");
  EXPECT_TRUE(element->m_backgroundGraphic2Visible);
  element->Draw2({0, 0}, screen);
  // Order counts here: the first background is drawn before the second, so the second lies on top.
  EXPECT_EQ(drawnTextures(), (std::vector<const Texture*>{textureOf(element->GetBackgroundGraphic()),
                                                          textureOf(element->GetBackgroundGraphic2())}));
  proxy.calls.clear();
  element->SetEnabled(false);
  element->Draw2({0, 0}, screen);
  EXPECT_EQ(drawnTextures(), std::vector<const Texture*>{textureOf(element->GetDisabledGraphic())});
}

TEST_F(BackgroundTest, VisibilityKeysOverrideTheGraphicsOwn) {
  auto element = describe(
      "BackgroundGraphic = { texture = 'data:pic.tga' }, BackgroundGraphic2 = { texture = 'data:top.tga' },"
      " backgroundGraphicVisible = 0, backgroundGraphic2Visible = 0");
  element->Draw2({0, 0}, screen);
  EXPECT_TRUE(drawnTextures().empty());
}

TEST_F(BackgroundTest, RepeatTilesTheGraphicOverTheElement) {
  auto element = describe("BackgroundGraphic = { texture = 'data:pic.tga', size = {32, 32} }, backgroundRepeat = 1");
  element->Draw2({0, 0}, screen);
  // The element is 64x32 and the graphic 32x32, so two tiles fit across and one down.
  EXPECT_EQ(drawnTextures().size(), 2u);
}

}  // namespace
