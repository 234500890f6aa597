// One frame of interface graphics on the real back end, read back: a texture graphic of a
// blue picture, a red triangle mesh graphic and a text graphic in the bundled font, queued
// through the debug drawing and displayed by it, each inside its rectangle.
#include <memory>
#include <string>
#include <vector>

#include "bundled_font.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/streams/bytestream.h"
#include "display_fixture.h"
#include "game/view/uigraphic/uigraphic.h"
#include "lua/luaconfig.h"
#include "model/mesh/vodwriter.h"
#include "model/text/debugrender.h"
#include "model/text/draw.h"
#include "render/image.h"
#include "support/temp_dir.h"

namespace {

// Builds three graphics from tables in a Lua string and checks the frame they leave behind. The
// picture and the mesh are written to a temporary folder first, so that the "data" alias can
// resolve them when the makers run. Each render call only queues work under the current debug
// frame name, and DebugRender::Display draws it, so the proxy has to be registered and the frame
// named before the first render.
constexpr int kGraphicWidth = 800, kGraphicHeight = 600;

TEST_F(Display, InterfaceGraphicsDrawInsideTheirRectangles) {
  ASSERT_TRUE(Open());
  FontSystem* fonts = vr2test::Start2DFrame(kGraphicWidth, kGraphicHeight);
  ASSERT_NE(fonts, nullptr);

  vr2test::TempDir dir;
  // The aliases are static state shared with other tests, so they are dropped here and again at
  // the end, when dir goes out of scope.
  FilePath::RemoveAllAliases();
  ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
  {
    // The writer stores alpha inverted: 0 here is an opaque picture.
    const std::vector<unsigned char> blue = {0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0};
    ByteStreamProxy out = FilePath::OpenStream("data:blue.tga", SM_Write);
    ASSERT_TRUE(out);
    ASSERT_TRUE(imageWriteTarga(*out, 2, 2, blue.data()));
  }
  VodModel triangle;
  triangle.isSimple = true;
  // A right triangle in the x-z plane with its right angle at the origin, so it fills only half of
  // its unit square.
  for (const auto& [x, z] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}}) {
    VodVertex v;
    v.position[0] = x;
    v.position[2] = z;
    triangle.simple.vertices.push_back(v);
  }
  triangle.simple.indices = {0, 1, 2};
  const std::vector<uint8_t> bytes = vodBytes(triangle);
  dir.write("triangle.vod", std::string(bytes.begin(), bytes.end()));

  LuaConfig config("graphics");
  ASSERT_TRUE(config.RunString("quad = { LODs = { 0, 'blue.tga' } }\n"
                               "tri = { LODs = { 0, 'triangle.vod' }, colour = { 1, 0, 0, 1 }, renderFlags = { 'scaleX', 'scaleY' } }\n"
                               "label = { LODs = { 0, 'default' }, colour = { 1, 1, 1, 1 } }\n",
                               false));
  // The maker reads the table on top of the Lua stack, hence the push and pop around it. The
  // result keeps the maker's own pointer type, which lets label->text be set later.
  auto build = [&config](const char* name, auto maker) {
    config.PushTable(name);
    auto* graphic = maker(config);
    config.PopTable();
    return std::unique_ptr<std::remove_pointer_t<decltype(graphic)>>(graphic);
  };
  auto quad = build("quad", makeUIGraphicTexture2D);
  auto tri = build("tri", makeUIGraphicMesh2D);
  auto label = build("label", makeUIGraphicText2D);
  ASSERT_TRUE(quad && tri && label);

  auto* proxy = new DebugRenderProxyImp();
  DebugRender::Register(proxy);
  UIGraphic::setDebugRenderFrame("interface");
  // Fractions of the screen: quadRect covers x 80 to 240 and y 300 to 420.
  const PrimRectangle quadRect{0.1f, 0.5f, 0.2f, 0.2f}, triRect{0.5f, 0.5f, 0.4f, 0.4f}, labelRect{0.1f, 0.2f, 0.5f, 0.1f};
  quad->render(&quadRect, 0.0f, 0.0f);
  tri->render(&triRect, 0.0f, 0.0f);
  label->text = L"debug";
  label->render(&labelRect, 0.0f, 0.0f);

  gl.setClearColour(vector4{0, 0, 0, 1});
  // Clearing has to come before Display, or it would wipe the drawn graphics.
  gl.clearBuffers(7);
  DebugRender::Display();

  ExpectNear(At(160, 360), {0, 0, 255});
  // This point lies 50 of 320 across and 30 of 240 down triRect, well inside the filled half.
  ExpectNear(At(450, 330), {255, 0, 0});
  // Outside all three rectangles, so the clear colour must remain.
  ExpectNear(At(700, 100), {0, 0, 0});
  EXPECT_GT(vr2test::TextInk(fonts, "debug", 0.1f, 0.2f, kGraphicWidth, kGraphicHeight), 10);

  std::string error;
  gl.getError(error);
  EXPECT_EQ(error, "");
  UIGraphic::setDebugRenderFrame("");
  DebugRender::Unregister(proxy);
  quad.reset();
  proxy->release();
  tri.reset();
  label.reset();
  FilePath::RemoveAllAliases();
  vr2test::StopBundledFont();
}

}  // namespace
