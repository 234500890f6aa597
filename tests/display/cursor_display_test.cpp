// The cursor drawn for real: its image's hotspot texel lands on the mouse point.
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/streams/bytestream.h"
#include "display_fixture.h"
#include "game/view/cursor/cursor.h"
#include "render/image.h"
#include "support/temp_dir.h"

namespace {

// A 32 × 32 picture, red within 4 texels of its centre and blue elsewhere, hotspot (16, 16).
void WriteCentredCursor() {
  std::vector<unsigned char> pixels(32 * 32 * 4);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      unsigned char* p = &pixels[(y * 32 + x) * 4];
      const bool centre = x >= 12 && x < 20 && y >= 12 && y < 20;
      p[0] = centre ? 255 : 0;
      p[2] = centre ? 0 : 255;
      p[3] = 0;  // opaque in the file
    }
  ByteStreamProxy image = FilePath::OpenStream("data:UI/Cursors/mid.tga", SM_Write);
  ASSERT_TRUE(image);
  ASSERT_TRUE(imageWriteTarga(*image, 32, 32, pixels.data()));
  ByteStreamProxy hotspot = FilePath::OpenStream("data:UI/Cursors/mid.hotspot", SM_Write);
  ASSERT_TRUE(hotspot);
  hotspot->Write("X = 16\nY = 16\n", 14);
}

}  // namespace

TEST_F(Display, TheCursorsHotspotSitsOnTheMouse) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(gameRendererAttachToWindow());
  ASSERT_TRUE(gameRendererStartup());
  vr2test::TempDir dir;
  FilePath::RemoveAllAliases();
  ASSERT_TRUE(FilePath::AddAlias("data", "hd", 100, FilePathHD::Create(dir.path().c_str(), SM_ReadWrite)));
  WriteCentredCursor();
  {
    CursorNamespace::Cursor cursor;
    ASSERT_TRUE(cursor.addImage("data:UI/Cursors/mid", 0));
    const PrimRectangle size = *cursor.getMouseRectangle();

    gl.setClearColour(vector4{0.0f, 0.0f, 0.0f, 1.0f});
    gl.beginFrame();
    gl.clearBuffers(1 | 2);
    gl.setMatrixMode(projectionMatrix);
    gl.setIdentity();
    gl.multOrthographic2D(0.0f, 1.0f, 0.0f, 1.0f);
    gl.setMatrixMode(modelviewMatrix);
    gl.setIdentity();
    cursor.draw(0.5f, 0.5f);

    ExpectNear(At(400, 300), {255, 0, 0});
    // A quarter of the image's width to either side: its blue ring; beyond it the cleared frame.
    const int quarter = static_cast<int>(size.width * 800 / 4);
    ExpectNear(At(400 - quarter, 300), {0, 0, 255});
    ExpectNear(At(400 + quarter, 300), {0, 0, 255});
    const int beyond = static_cast<int>(size.width * 800) + 2;
    ExpectNear(At(400 + beyond, 300), {0, 0, 0});
    ExpectNear(At(400, 300 + static_cast<int>(size.height * 600) + 2), {0, 0, 0});
    gl.endFrame();
  }
  FilePath::RemoveAllAliases();
  gameRendererShutdown();
}
