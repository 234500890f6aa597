// One frame of text in the bundled font on the real back end, read back: an immediate print
// and a compiled label clipped to the left half of its text.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bundled_font.h"
#include "display_fixture.h"
#include "fontconvert.h"
#include "model/text/fontsystem.h"
#include "model/text/typeface.h"
#include "render/core.h"

namespace {

constexpr int kTextWidth = 800, kTextHeight = 600;

TEST_F(Display, TheBundledFontPrintsPixelForPixelAndLabelsClip) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(gameRendererAttachToWindow());
  FontSystem* fonts = vr2test::StartBundledFont(kTextWidth, kTextHeight);
  ASSERT_NE(fonts, nullptr);

  // The page pixels the file holds, as the converter made them (fontc's tests hold the file
  // to the converter's bytes).
  FontFileRecord record;
  std::string error;
  const std::string faces = "/usr/share/fonts/truetype/dejavu/";
  ASSERT_TRUE(fontConvert({"Voidreach Sans", 12, {{"Normal", faces + "DejaVuSans.ttf"}, {"Bold", faces + "DejaVuSans-Bold.ttf"}}},
                          record, error))
      << error;
  const FontTypefaceRecord* face = nullptr;
  for (const FontTypefaceRecord& t : record.typefaces)
    if (t.name == "Normal_800") face = &t;
  ASSERT_NE(face, nullptr);
  auto glyphOf = [&](wchar_t c) -> const FontGlyphRecord& {
    for (const FontGlyphRecord& g : face->glyphs)
      if (g.code == c) return g;
    return face->glyphs.front();
  };

  gl.setClearColour(vector4{0, 0, 0, 1});
  gl.clearBuffers(7);
  gl.setViewport(0, 0, kTextWidth, kTextHeight);
  fonts->setAll(true);
  fonts->setColour(1, 1, 1, 1);
  fonts->print(0.1f, 0.5f, L"Hello");
  float textWidth = 0, textHeight = 0;
  fonts->getPrintSize(L"Hello", &textWidth, &textHeight);
  const uint32_t label = fonts->labelCreate();
  const float clipRight = 0.1f + textWidth / 2;
  fonts->compile(label, 0.1f, 0.3f, vector4(0.1f, 1.0f, clipRight, 0.0f), L"Hello");
  fonts->print(label);
  fonts->setAll(false);

  std::vector<unsigned char> frame(std::size_t(kTextWidth) * kTextHeight * 4);
  gl.getPixels(0, 0, kTextWidth, kTextHeight, rgbaPixels, 8, frame.data());
  auto red = [&](int x, int y) { return int(frame[(std::size_t(y) * kTextWidth + std::size_t(x)) * 4]); };

  const int printX = 80, printY = 300, labelY = 180;
  const int boxWidth = static_cast<int>(std::lround(textWidth * kTextWidth));
  const int boxHeight = static_cast<int>(std::lround(textHeight * kTextHeight));
  const int clipX = static_cast<int>(clipRight * kTextWidth + 0.5f);
  int outside = 0;
  for (int y = 0; y < kTextHeight; ++y)
    for (int x = 0; x < kTextWidth; ++x) {
      if (red(x, y) == 0) continue;
      const bool inPrint = x >= printX && x < printX + boxWidth && y >= printY && y < printY + boxHeight;
      const bool inLabel = x >= printX && x < std::min(printX + boxWidth, clipX) && y >= labelY && y < labelY + boxHeight;
      outside += !inPrint && !inLabel;
    }
  EXPECT_EQ(outside, 0);

  // Every cell of "Hello" holds ink, and each printed pixel is the page's coverage times white.
  int x0 = printX, mismatches = 0;
  for (wchar_t c : std::wstring(L"Hello")) {
    const FontGlyphRecord& g = glyphOf(c);
    const FontPageRecord& page = face->pages[static_cast<std::size_t>(g.page)];
    int ink = 0;
    for (uint32_t r = 0; r < g.height; ++r)
      for (uint32_t col = 0; col < g.width; ++col) {
        const int coverage = page.pixels[(g.y + r) * page.width + g.x + col];
        const int got = red(x0 + int(col), printY + int(g.height) - 1 - int(r));
        ink += got != 0;
        mismatches += std::abs(got - coverage) > 2;
      }
    EXPECT_GT(ink, 0) << char(c);
    x0 += int(g.width);
  }
  EXPECT_EQ(mismatches, 0);

  fonts->labelDestroy(label);
  vr2test::StopBundledFont();
}

}  // namespace
