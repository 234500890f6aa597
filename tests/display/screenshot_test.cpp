// Captures drawn for real: the stand-in scene's pattern and the logo, read back from the file.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/byteio.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/streams/bytestream.h"
#include "display_fixture.h"
#include "render/core.h"
#include "render/image.h"
#include "render/screenshot.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A 20 × 20 opaque magenta logo under "data:".
void WriteLogo() {
  ByteWriter out;
  writeTargaHeader(out, 20, 20);
  for (int i = 0; i < 20 * 20; ++i) {
    out.U8(255);  // blue, green, red, alpha
    out.U8(0);
    out.U8(255);
    out.U8(255);
  }
  // The path resolves through the "data" alias, so the test must register that alias before
  // calling this.
  ByteStreamProxy file = FilePath::OpenStream("data:UI\\logo.tga", SM_Write);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->Write(out.Buffer().data(), static_cast<unsigned long>(out.Buffer().size())), out.Buffer().size());
}

TEST_F(Display, PosterCaptureShowsTheSceneAndTheLogoOnce) {
  // The poster is the window size times g_posterRes: 1024 × 768 at 2 gives the 2048 × 1536 checked
  // below.
  g_windowWidth = 1024;
  g_windowHeight = 768;
  ASSERT_TRUE(Open());
  ASSERT_TRUE(gameRendererAttachToWindow());
  ASSERT_TRUE(renderCoreStartup());
  vr2test::TempDir dir;
  FilePath::RemoveAllAliases();
  for (const char* alias : {"screen", "data"})
    ASSERT_TRUE(FilePath::AddAlias(alias, "hd", 100, FilePathHD::Create((dir.path() / alias).c_str(), SM_ReadWrite)));
  WriteLogo();
  ScreenShot::InstallStandInScene();
  // Uncompressed output gives the file a fixed size: an 18-byte header plus 4 bytes a pixel.
  ScreenShot::g_useCompression = false;
  ScreenShot::g_posterRes = 2;
  ScreenShot::Capture();

  std::ifstream in(dir.path() / "screen" / "ss00000.tga", std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // This has to stop the test on a mismatch, because the pixel loop indexes the buffer without
  // bounds checks.
  ASSERT_EQ(bytes.size(), 18u + 2048u * 1536u * 4u);
  EXPECT_EQ(bytes[12] | bytes[13] << 8, 2048);
  EXPECT_EQ(bytes[14] | bytes[15] << 8, 1536);
  // The logo covers x 774 to 794 and y 6 to 26 of 800 × 600, here at 2.56 pixels a unit;
  // pixels on its edges are blended and left out.
  auto inLogo = [](long x, long y, long margin) {
    // 774 × 2.56 = 1981.4 and 794 × 2.56 = 2032.6; a negative margin shrinks the box, a positive
    // one grows it.
    return x >= 1981 - margin && x <= 2033 + margin && y >= 15 - margin && y <= 67 + margin;
  };
  long wrongScene = 0, wrongLogo = 0, logoPixels = 0;
  for (long y = 0; y < 1536; ++y)
    for (long x = 0; x < 2048; ++x) {
      const unsigned char* p = bytes.data() + 18 + (size_t(y) * 2048 + x) * 4;
      // The file stores blue first, so the bytes are reordered to red, green, blue, alpha.
      const std::array<int, 4> got{p[2], p[1], p[0], p[3]};
      if (inLogo(x, y, -1)) {
        ++logoPixels;
        wrongLogo += got != std::array<int, 4>{255, 0, 255, 0};
      } else if (!inLogo(x, y, 1)) {
        // The scene is an 8 × 8 grid of 256 × 192 cells; pixel (600, 400) falls in cell (2, 2) and
        // must be {80, 80, 96, 0}.
        const int i = int(x / 256), j = int(y / 192);
        wrongScene += got != std::array<int, 4>{16 + 32 * i, 16 + 32 * j, 96, 0};
      }
    }
  EXPECT_EQ(wrongScene, 0);
  // The shrunken box holds 51 × 51 = 2601 pixels; the check keeps wrongLogo from passing with
  // nothing compared.
  EXPECT_GT(logoPixels, 40 * 40);
  EXPECT_EQ(wrongLogo, 0);

  renderCoreShutdown();
  FilePath::RemoveAllAliases();
}

}  // namespace
