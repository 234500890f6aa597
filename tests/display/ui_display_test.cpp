// One interface frame drawn on the real display: a filled rectangle, a bordered rectangle and
// a textured quad through the interface's shapes and its renderer, read back as pixels.

#include "display_fixture.h"
#include "render/core.h"
#include "render/texture.h"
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

}  // namespace
