// One frame of debug drawing on the real back end, read back: a red line, a green triangle, a
// text in the bundled font and a blue textured quad where they were placed; the next frame,
// auto-cleared, leaves the background there.
#include <vector>

#include "bundled_font.h"
#include "display_fixture.h"
#include "model/text/debugrender.h"
#include "model/text/fontsystem.h"
#include "model/text/typeface.h"
#include "render/core.h"
#include "render/texregistry.h"
#include "render/texture.h"

namespace {

constexpr int kDebugWidth = 800, kDebugHeight = 600;

TEST_F(Display, DebugElementsDrawOnceWhereTheyWerePlaced) {
  ASSERT_TRUE(Open());
  FontSystem* fonts = vr2test::Start2DFrame(kDebugWidth, kDebugHeight);
  ASSERT_NE(fonts, nullptr);

  Texture* texture = TextureRegistry::instance()->createBlank("debugQuad", texture2DTarget, true, "def");
  ASSERT_NE(texture, nullptr);
  const unsigned char blue[16] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  ASSERT_TRUE(texture->setTexture(rgba32, 0, 2, 2, 1, blue, nearestFilter, 0, clampWrap));

  auto* proxy = new DebugRenderProxyImp();
  DebugRender::Register(proxy);
  const vector4 red(1, 0, 0, 1), green(0, 1, 0, 1), white(1, 1, 1, 1);
  // A thick horizontal line at y = 0.9 from x 0.1 to 0.4.
  DebugRender::Draw(DebugRender::Line2D{0.1f, 0.9f, 0.4f, 0.9f, red, 5.0f}, "test");
  DebugRender::Draw(DebugRender::Tri2D{0.5f, 0.5f, 0.9f, 0.5f, 0.5f, 0.9f, green}, "test");
  DebugRender::Text2D text;
  text.x = 0.1f;
  text.y = 0.2f;
  text.setText("debug");
  text.colour = white;
  DebugRender::Draw(text, "test");
  DebugRender::Draw(DebugRender::Texture2D{0.1f, 0.5f, 0.3f, 0.7f, texture, white}, "test");
  TextureRegistry::instance()->releaseTexture(texture);  // the queued quad holds it now

  auto frame = [&] {
    gl.setClearColour(vector4{0, 0, 0, 1});
    gl.clearBuffers(7);
    DebugRender::Display();
  };
  // The text's cells: any lit pixel in the box the text covers.
  auto textInk = [&] { return vr2test::TextInk(fonts, "debug", 0.1f, 0.2f, kDebugWidth, kDebugHeight); };

  frame();
  ExpectNear(At(200, 540), {255, 0, 0});
  ExpectNear(At(450, 330), {0, 255, 0});
  ExpectNear(At(160, 360), {0, 0, 255});
  EXPECT_GT(textInk(), 10);
  ExpectNear(At(700, 100), {0, 0, 0});

  frame();
  for (const auto& [x, y] : {std::pair{200, 540}, {450, 330}, {160, 360}}) ExpectNear(At(x, y), {0, 0, 0});
  EXPECT_EQ(textInk(), 0);

  std::string error;
  gl.getError(error);
  EXPECT_EQ(error, "");
  DebugRender::Unregister(proxy);
  proxy->release();
  vr2test::StopBundledFont();
}

}  // namespace
