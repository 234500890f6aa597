// One interface frame drawn on the real display: a filled rectangle, a bordered rectangle and
// a textured quad through the interface's shapes and its renderer, read back as pixels; and
// pictures drawn in grey through the bundled black-and-white block.

#include <memory>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "display_fixture.h"
#include "render/core.h"
#include "render/stateblockmanager.h"
#include "render/texture.h"
#include "support/run_paths.h"
#include "ui/render/renderuiprim.h"
#include "ui/render/uidirectrenderer.h"

namespace {

TEST_F(Display, AnInterfaceFrameDrawsItsShapes) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(gameRendererAttachToWindow());
  std::string error;
  gl.getError(error);
  Core::startup();
  Core::setTable(&gl);
  gl.setClearColour(vector4{0, 0, 0, 1});
  gl.clearBuffers(7);
  UIDirectRenderer::SetUpScreen();

  {
    Texture texture(0, texture2DTarget);
    const unsigned char texels[16] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    ASSERT_TRUE(texture.setTexture(rgba32, 0, 2, 2, 1, texels, nearestFilter, 0, clampWrap));
    gl.setTextureUnitMode(modulateMode);

    UIDirectRenderer renderer;
    RenderUIPrim::SetRenderProxy(&renderer);
    renderer.RenderBegin();
    // A red fill at virtual (100, 100)-(200, 200).
    UIVertexColoredQuad fill;
    const float corners[4][2] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
    for (int i = 0; i < 4; ++i) {
      fill.colors[i] = {255, 0, 0, 255};
      fill.corners[i][0] = corners[i][0], fill.corners[i][1] = corners[i][1];
    }
    RenderUIPrim::RenderQuad(fill);
    // A green rectangle with a white border 4 pixels wide inside it, at (300, 100)-(500, 300).
    UISolidColoredBorderRect framed;
    framed.fillColor = {0, 255, 0, 255};
    framed.borderColor = {255, 255, 255, 255};
    framed.left = 300, framed.top = 100, framed.right = 500, framed.bottom = 300;
    framed.innerBorderWidth = 4;
    RenderUIPrim::RenderBorderRect(framed, Rect_i{0, 0, 800, 600});
    // The blue texture at (600, 400)-(700, 500).
    UITexturedQuad pictured;
    pictured.color = {255, 255, 255, 255};
    pictured.texture = &texture;
    const float picture[4][2] = {{600, 400}, {700, 400}, {700, 500}, {600, 500}};
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
      pictured.position[i][0] = picture[i][0], pictured.position[i][1] = picture[i][1];
      pictured.uv[i][0] = uv[i][0], pictured.uv[i][1] = uv[i][1];
    }
    RenderUIPrim::RenderQuad(pictured, true);
    renderer.RenderEnd();
    RenderUIPrim::SetRenderProxy(nullptr);

    // Pixels are read bottom up: virtual y becomes 600 − y.
    ExpectNear(At(150, 450), {255, 0, 0});
    ExpectNear(At(400, 400), {0, 255, 0});
    ExpectNear(At(302, 400), {255, 255, 255});
    ExpectNear(At(650, 150), {0, 0, 255});
    ExpectNear(At(50, 50), {0, 0, 0});
    EXPECT_EQ(UIDirectRenderer::GetStat()[UIDirectRenderer::UntexQuad].count, 6);
    EXPECT_EQ(UIDirectRenderer::GetStat()[UIDirectRenderer::TexQuad].count, 1);
  }
  gl.getError(error);
  EXPECT_EQ(error, "");
  Core::setTable(nullptr);
  Core::shutdown();
}

// Pictures with the black-and-white switch go through the bundled "blackAndWhite" block: a
// red, a green and a white picture show their brightness in grey (the white one tinted by its
// vertex colour), and an ordinary picture drawn afterwards keeps its colour.
TEST_F(Display, BlackAndWhitePicturesDrawInGreyThroughTheBundledBlock) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(gameRendererAttachToWindow());
  std::string error;
  gl.getError(error);
  Core::startup();
  Core::setTable(&gl);
  ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(vr2test::DataTreePath(), SM_Read)));
  ASSERT_TRUE(StateBlockManager::startup());
  StateBlockManager::i()->attachGL(&gl);
  gl.setClearColour(vector4{0, 0, 0, 1});
  gl.clearBuffers(7);
  UIDirectRenderer::SetUpScreen();
  gl.setTextureUnitMode(modulateMode);
  {
    struct Case {
      unsigned char texel[4];
      Color_4b tint;
      bool grey;
      int x;
      Pixel want;
    };
    const Case cases[] = {
        {{255, 0, 0, 255}, {255, 255, 255, 255}, true, 100, {76, 76, 76}},
        {{0, 255, 0, 255}, {255, 255, 255, 255}, true, 250, {150, 150, 150}},
        {{255, 255, 255, 255}, {255, 0, 0, 255}, true, 400, {255, 0, 0}},
        {{0, 0, 255, 255}, {255, 255, 255, 255}, false, 550, {0, 0, 255}},
    };
    UIDirectRenderer renderer;
    RenderUIPrim::SetRenderProxy(&renderer);
    renderer.RenderBegin();
    std::vector<std::unique_ptr<Texture>> textures;
    for (const Case& c : cases) {
      textures.push_back(std::make_unique<Texture>(0, texture2DTarget));
      unsigned char texels[16];
      for (int i = 0; i < 16; ++i) texels[i] = c.texel[i % 4];
      ASSERT_TRUE(textures.back()->setTexture(rgba32, 0, 2, 2, 1, texels, nearestFilter, 0, clampWrap));
      UITexturedQuad quad;
      quad.color = c.tint;
      quad.texture = textures.back().get();
      quad.blackAndWhite = c.grey;
      const float corners[4][2] = {{float(c.x), 100}, {float(c.x + 100), 100}, {float(c.x + 100), 200}, {float(c.x), 200}};
      const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
      for (int i = 0; i < 4; ++i) {
        quad.position[i][0] = corners[i][0], quad.position[i][1] = corners[i][1];
        quad.uv[i][0] = uv[i][0], quad.uv[i][1] = uv[i][1];
      }
      RenderUIPrim::RenderQuad(quad, true);
    }
    renderer.RenderEnd();
    RenderUIPrim::SetRenderProxy(nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.x);
      ExpectNear(At(c.x + 50, 450), c.want);
    }
  }
  gl.getError(error);
  EXPECT_EQ(error, "");
  StateBlockManager::shutdown();
  FilePath::RemoveAllAliases();
  Core::setTable(nullptr);
  Core::shutdown();
}

}  // namespace
