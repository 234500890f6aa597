/*
 * Checks the conversion of UI shapes and texts from virtual pixels, 800 x 600 with y downwards,
 * into screen coordinates from 0 to 1 with y upwards. The first fixture sends lines, rectangles
 * and quads through RenderUIPrim into a recording proxy and scales the vertices back to device
 * pixels. The second measures, wraps, aligns and compiles texts over a fake font with fixed
 * character sizes, so that every expected offset can be worked out by hand. The render proxy, the
 * window size and the font view are process-wide, and a test that changes one has to put it back.
 */
#include "ui/render/renderuiprim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "game/view/gamerender.h"
#include "support/ui/fake_ui.h"

namespace {

using vr2test::FakeFont;
using vr2test::FakeText;
using vr2test::RecordingProxy;

/// The proxy recorded, in a window of the given size.
class PrimTest : public ::testing::Test {
 protected:
  void SetUp() override { RenderUIPrim::SetRenderProxy(&proxy); }
  // Some tests enlarge the window, and others rely on one virtual pixel being one device pixel, so
  // 800 x 600 is restored here. The proxy pointer is cleared before the object it points to is
  // destroyed.
  void TearDown() override {
    RenderUIPrim::SetRenderProxy(nullptr);
    Window(800, 600);
  }
  static void Window(unsigned int w, unsigned int h) {
    gameRendererSetWidth(w);
    gameRendererSetHeight(h);
  }
  /// Vertex i of a recorded call in device pixels of a w x h window.
  static std::pair<float, float> Pixel(const RecordingProxy::Call& c, int i, float w, float h) {
    // The y value still counts from the bottom of the window, so virtual y 20 in an 800 x 600
    // window comes out as 580.
    return {c.v[i].position[0] * w, c.v[i].position[1] * h};
  }

  RecordingProxy proxy;
  const Rect_i screen{0, 0, 800, 600};
};

struct LineCase {
  const char* what;
  unsigned int w, h;
  float sx, sy, ex, ey;
  bool flip;
  // The bar's corners in device pixels: (left, bottom, right, top).
  float left, bottom, right, top;
};

TEST_F(PrimTest, LinesAreBarsOfWholeDevicePixels) {
  // A horizontal line at y 20 sits at 600 - 20 = 580 and fills the pixel row above it, or the row
  // below when flipped. In the doubled window it starts at 1200 - 40 = 1160 and is two pixels
  // thick. A vertical line grows to the right, or to the left when flipped. The diagonal has no
  // thickness in its expected box, which spans just its two end points.
  const LineCase cases[] = {
      {"horizontal", 800, 600, 10, 20, 110, 20, false, 10, 580, 110, 581},
      {"horizontal flipped", 800, 600, 10, 20, 110, 20, true, 10, 579, 110, 580},
      {"horizontal, twice the pixels", 1600, 1200, 10, 20, 110, 20, false, 20, 1160, 220, 1162},
      {"horizontal flipped, twice the pixels", 1600, 1200, 10, 20, 110, 20, true, 20, 1158, 220, 1160},
      {"vertical", 800, 600, 50, 10, 50, 110, false, 50, 490, 51, 590},
      {"vertical flipped", 800, 600, 50, 10, 50, 110, true, 49, 490, 50, 590},
      {"diagonal", 800, 600, 0, 0, 100, 50, false, 0, 550, 100, 600},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    Window(c.w, c.h);
    proxy.calls.clear();
    UISolidColoredLine line;
    line.color = {255, 255, 255, 255};
    line.start[0] = c.sx, line.start[1] = c.sy, line.end[0] = c.ex, line.end[1] = c.ey;
    line.width = 1.0f;
    line.flip = c.flip;
    RenderUIPrim::RenderLine(line, screen);
    // The clip is set before the quad and taken off after it, so it cannot affect later shapes.
    // The bar is therefore call 1.
    ASSERT_EQ(proxy.Ops(), (std::vector<std::string>{"clip", "quad", "noclip"}));
    const RecordingProxy::Call& q = proxy.calls[1];
    float xs[4], ys[4];
    for (int i = 0; i < 4; ++i) std::tie(xs[i], ys[i]) = Pixel(q, i, float(c.w), float(c.h));
    // Taking the smallest and largest corner keeps the check independent of the order in which the
    // vertices are written.
    EXPECT_NEAR(std::min({xs[0], xs[1], xs[2], xs[3]}), c.left, 1e-3);
    EXPECT_NEAR(std::max({xs[0], xs[1], xs[2], xs[3]}), c.right, 1e-3);
    EXPECT_NEAR(std::min({ys[0], ys[1], ys[2], ys[3]}), c.bottom, 1e-3);
    EXPECT_NEAR(std::max({ys[0], ys[1], ys[2], ys[3]}), c.top, 1e-3);
  }
}

TEST_F(PrimTest, InvisibleLinesAreSkipped) {
  UISolidColoredLine line;
  line.color = {255, 255, 255, 0};
  line.width = 1.0f;
  RenderUIPrim::RenderLine(line, screen);
  // The alpha is made opaque again, so that the zero width alone has to stop the second line.
  // Neither line may leave even a clip call behind.
  line.color.a = 255;
  line.width = 0.0f;
  RenderUIPrim::RenderLine(line, screen);
  EXPECT_TRUE(proxy.calls.empty());
}

TEST_F(PrimTest, LineClipIsTheVirtualRectangleInScreenSpace) {
  UISolidColoredLine line;
  line.color = {255, 255, 255, 255};
  line.width = 1.0f;
  // The edges are 80 / 800 = 0.1, (600 - 60) / 600 = 0.9, (80 + 400) / 800 = 0.6 and (600 - 360) /
  // 600 = 0.4, stored as left, top, right and bottom.
  RenderUIPrim::RenderLine(line, Rect_i{80, 60, 400, 300});
  const vector4& clip = proxy.calls.at(0).clip;
  EXPECT_FLOAT_EQ(clip.x, 0.1f);
  EXPECT_FLOAT_EQ(clip.y, 0.9f);
  EXPECT_FLOAT_EQ(clip.z, 0.6f);
  EXPECT_FLOAT_EQ(clip.w, 0.4f);
}

TEST_F(PrimTest, BorderedRectangles) {
  struct Case {
    const char* what;
    Color_4b fill, border;
    float inner, outer;
    std::vector<std::string> ops;
  };
  const Color_4b solid{10, 20, 30, 255}, clear{10, 20, 30, 0};
  // A border takes four quads and needs a visible colour and at least one width above 0; an inner
  // width alone is enough. The fill takes one quad and depends on its own alpha only.
  const Case cases[] = {
      {"fill and border", solid, solid, 1, 1, {"clip", "quad", "quad", "quad", "quad", "quad", "noclip"}},
      {"both widths 0: fill only", solid, solid, 0, 0, {"clip", "quad", "noclip"}},
      {"clear fill: the four border quads", clear, solid, 1, 0, {"clip", "quad", "quad", "quad", "quad", "noclip"}},
      {"clear border", solid, clear, 1, 1, {"clip", "quad", "noclip"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    proxy.calls.clear();
    UISolidColoredBorderRect r;
    r.fillColor = c.fill, r.borderColor = c.border;
    r.left = 100, r.top = 100, r.right = 300, r.bottom = 200;
    r.innerBorderWidth = c.inner, r.outerBorderWidth = c.outer;
    RenderUIPrim::RenderBorderRect(r, screen);
    EXPECT_EQ(proxy.Ops(), c.ops);
  }
}

TEST_F(PrimTest, BorderQuadsRunTopLeftBottomRight) {
  UISolidColoredBorderRect r;
  // The clear fill leaves just the four border quads, so their indices 0 to 3 follow the drawing
  // order.
  r.fillColor = {0, 0, 0, 0};
  r.borderColor = {255, 0, 0, 255};
  r.left = 100, r.top = 100, r.right = 300, r.bottom = 200;
  r.innerBorderWidth = 0.1f;  // still one device pixel
  RenderUIPrim::RenderBorderRect(r, screen);
  std::vector<RecordingProxy::Call> quads = proxy.Of("quad");
  ASSERT_EQ(quads.size(), 4u);
  // The rectangle in pixels of the 800 x 600 window; each border is one pixel wide.
  const float L = 100, R = 300, T = 500, B = 400;
  // Vertex 0 lies on the outer edge and vertex 2 on the inner one. The tolerance of 0.1 still
  // catches a border that was not widened: 0.1 pixel would put the top's inner edge at 499.9
  // instead of 499.
  auto px = [&](int q, int v) { return Pixel(quads[size_t(q)], v, 800, 600); };
  // Top: from the outer top edge (no outer width: the rectangle's edge) to one pixel inside.
  EXPECT_NEAR(px(0, 0).second, T, 1e-3);
  EXPECT_NEAR(px(0, 2).second, T - 1, 0.1);
  EXPECT_NEAR(px(0, 2).first, R - 1, 0.1);
  // Left, bottom, right follow.
  EXPECT_NEAR(px(1, 2).first, L + 1, 0.1);
  EXPECT_NEAR(px(2, 0).second, B, 1e-3);
  EXPECT_NEAR(px(2, 2).second, B + 1, 0.1);
  EXPECT_NEAR(px(3, 0).first, R, 1e-3);
  EXPECT_NEAR(px(3, 2).first, R - 1, 0.1);
  for (const RecordingProxy::Call& q : quads) EXPECT_FLOAT_EQ(q.v[0].colour[0], 1.0f);
}

TEST_F(PrimTest, SnappedQuadUsesCornersZeroAndTwo) {
  UITexturedQuad q;
  q.color = {255, 255, 255, 255};
  // Corners 1 and 3 hold unrelated positions, which would show in the result if they were used.
  // Across, 10.3 and 110.9 become 10 and 110; down, 600 - 20.7 = 579.3 lands on 579 and 600 - 70.2
  // = 529.8 on 530.
  const float corners[4][2] = {{10.3f, 20.7f}, {500, 7}, {110.9f, 70.2f}, {3, 400}};
  std::memcpy(q.position, corners, sizeof corners);
  RenderUIPrim::RenderQuad(q, true);
  ASSERT_EQ(proxy.Ops(), (std::vector<std::string>{"tex quad"}));
  const RecordingProxy::Call& c = proxy.calls[0];
  const float expect[4][2] = {{10, 579}, {110, 579}, {110, 530}, {10, 530}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(Pixel(c, i, 800, 600).first, expect[i][0], 1e-3) << i;
    EXPECT_NEAR(Pixel(c, i, 800, 600).second, expect[i][1], 1e-3) << i;
  }
}

TEST_F(PrimTest, TexturedQuadsGoToTheirShaderAndSkipClearColour) {
  UITexturedQuad q;
  q.color = {255, 255, 255, 0};
  RenderUIPrim::RenderQuad(q, false);
  EXPECT_TRUE(proxy.calls.empty());
  q.color.a = 128;
  // Only vertex 2 gets a coordinate, which shows that each vertex carries its own. The
  // blackAndWhite flag selects the shader call, where the snapped quad above went out as a plain
  // textured one.
  q.uv[2][0] = 0.5f;
  q.blackAndWhite = true;
  RenderUIPrim::RenderQuad(q, false);
  ASSERT_EQ(proxy.Ops(), (std::vector<std::string>{"shader quad"}));
  EXPECT_FLOAT_EQ(proxy.calls[0].v[2].uv[0][0], 0.5f);
  EXPECT_NEAR(proxy.calls[0].v[0].colour[3], 128 / 255.0f, 1e-6);
  EXPECT_FLOAT_EQ(proxy.calls[0].v[0].position[3], 1.0f);
}

TEST_F(PrimTest, ShapesBeforeAProxyIsSetAreSkipped) {
  RenderUIPrim::SetRenderProxy(nullptr);
  UITexturedQuad t;
  // The shapes get opaque colours, and the line a width, so that the absent proxy and not an
  // invisible shape is the reason for drawing nothing.
  t.color = {1, 1, 1, 255};
  UIVertexColoredQuad v;
  UISolidColoredLine l;
  l.color = {1, 1, 1, 255};
  l.width = 1;
  UISolidColoredBorderRect b;
  b.fillColor = {1, 1, 1, 255};
  FakeText text;
  RenderUIPrim::RenderQuad(t, true);
  RenderUIPrim::RenderQuad(v);
  RenderUIPrim::RenderLine(l, screen);
  RenderUIPrim::RenderBorderRect(b, screen);
  RenderUIPrim::RenderWText(text, 0);
  EXPECT_TRUE(proxy.calls.empty());
}

// Texts over the fake font: 8 virtual pixels a character, 15 a line.
class AlignTextTest : public ::testing::Test {
 protected:
  // The font is not passed to the functions under test. They reach it through the current
  // UIFontView, which one test below takes away for a while.
  FakeFont font;
  FakeText text;
};

TEST_F(AlignTextTest, AlignmentKeywordsAreExact) {
  struct Case {
    const char* word;
    unsigned long h, v;
  };
  // Center and Middle work on both axes, while a word of the other axis, a different case or an
  // empty string gives 0, the left or top edge.
  const Case cases[] = {{"Left", 0, 0},   {"Center", 1, 1}, {"Middle", 1, 1}, {"Right", 2, 0}, {"Top", 0, 0},
                        {"Bottom", 0, 2}, {"center", 0, 0}, {"LEFT", 0, 0},   {"", 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(UI::GetHAlignFromString(c.word), c.h) << c.word;
    EXPECT_EQ(UI::GetVAlignFromString(c.word), c.v) << c.word;
  }
}

TEST_F(AlignTextTest, AlignmentOffsets) {
  struct Case {
    const char* what;
    std::wstring text;
    unsigned long h, v;
    bool fancy;
    long width, height, x, y;
  };
  // Four characters measure 32 x 15, so centring gives (100 - 32) / 2 = 34 and (50 - 15) / 2 = 17
  // with the half dropped. Twenty characters are 160 wide and would give -30 or -60, but offsets
  // stop at 0 so that the text's start stays in its box. The fancy text has two lines of 16
  // pixels, hence 100 - 16 = 84 and 50 - 30 = 20.
  const Case cases[] = {
      {"left top", L"abcd", 0, 0, false, 100, 50, 0, 0},
      {"centre", L"abcd", 1, 1, false, 100, 50, 34, 17},
      {"right bottom", L"abcd", 2, 2, false, 100, 50, 68, 35},
      {"wider than its box, centred", std::wstring(20, L'x'), 1, 1, false, 100, 10, 0, 0},
      {"wider than its box, right", std::wstring(20, L'x'), 2, 2, false, 100, 10, 0, 0},
      {"fancy: markup takes no room", L"<b>ab</b>\ncd", 2, 2, true, 100, 50, 84, 20},
      {"unknown alignment", L"abcd", 7, 9, false, 100, 50, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    text.wrapped = c.text;
    text.hAlign = c.h, text.vAlign = c.v;
    long x = -1, y = -1;
    RenderUIPrim::GetAlignmentOffset(text, c.fancy, c.width, c.height, x, y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

TEST_F(AlignTextTest, WrappedPlainTextMeasuresOneLineFancyMeasuresItsLines) {
  FakeText source;
  std::wstring wrapped;
  // A width of 40 holds five characters, so each break comes after the space, which stays on its
  // line. That space also counts in the measured width of 40, and the three lines give 3 x 15 =
  // 45.
  RenderUIPrim::WrapWTextFancy(L"aaaa bbbb cccc", 40, wrapped, source);
  ASSERT_EQ(wrapped, L"aaaa \nbbbb \ncccc");
  text.wrapped = wrapped;
  long w = 0, h = 0;
  RenderUIPrim::GetTextSize(text, w, h);
  EXPECT_EQ(h, 15);
  RenderUIPrim::GetTextSizeFancy(text, w, h);
  EXPECT_EQ(h, 45);
  EXPECT_EQ(w, 40);
}

TEST_F(AlignTextTest, WrapBufferIs2048OrTwiceTheLength) {
  struct Case {
    size_t length;
    unsigned long capacity;
  };
  // Twice the length is used once it exceeds 2048: 1500 gives 3000, but 1023 would give 2046 and
  // gets the minimum. The length 1024 is the point where both rules meet.
  for (Case c : {Case{1500, 3000}, Case{1023, 2048}, Case{1024, 2048}, Case{0, 2048}}) {
    font.wrapCapacities.clear();
    std::wstring wrapped;
    RenderUIPrim::WrapWTextFancy(std::wstring(c.length, L'a'), 4000, wrapped, text);
    ASSERT_EQ(font.wrapCapacities.size(), 1u);
    EXPECT_EQ(font.wrapCapacities[0], c.capacity) << c.length;
  }
}

TEST_F(AlignTextTest, WithoutFontSystemTextFunctionsDoNothing) {
  std::optional<FakeFont> none;
  // Without a font view, wrapping hands the text back with its markup, and measuring leaves the
  // caller's numbers as they were, so callers must initialise them. The view is restored before
  // the fixture's font is destroyed.
  UIFontView* saved = UIFontView::setInstance(nullptr);
  std::wstring wrapped;
  RenderUIPrim::WrapWTextFancy(L"<b>kept</b> as it is", 10, wrapped, text);
  EXPECT_EQ(wrapped, L"<b>kept</b> as it is");
  long w = -5, h = -6;
  RenderUIPrim::GetTextSize(text, w, h);
  EXPECT_EQ(w, -5);
  EXPECT_EQ(h, -6);
  UIFontView::setInstance(saved);
}

TEST_F(AlignTextTest, CompileWithAnEmptyClipKeepsTheLabelFancyRecompiles) {
  unsigned long label = font.labelCreate();
  text.wrapped = L"hello";
  RenderUIPrim::CompileWText(label, {0, 0, 100, 20}, {0, 0, 800, 600}, text);
  ASSERT_EQ(font.labels[label].compiles, 1);
  // A clip of width 0 makes the plain version return before compiling, so the label keeps its
  // earlier text. The fancy version compiles anyway, with left and right clip edges that coincide.
  RenderUIPrim::CompileWText(label, {0, 0, 100, 20}, {0, 0, 0, 600}, text);
  EXPECT_EQ(font.labels[label].compiles, 1);
  RenderUIPrim::CompileWTextFancy(label, {0, 0, 100, 20}, {0, 0, 0, 600}, text);
  EXPECT_EQ(font.labels[label].compiles, 2);
  EXPECT_TRUE(font.labels[label].fancy);
  EXPECT_FLOAT_EQ(font.labels[label].clip.x, font.labels[label].clip.z);
}

TEST_F(AlignTextTest, CompilePlacesTheAlignedTextBelowItsTop) {
  unsigned long label = font.labelCreate();
  text.wrapped = L"abcd";  // 32 x 15
  text.hAlign = 1, text.vAlign = 2;
  text.dropShadow = true;
  RenderUIPrim::CompileWText(label, {100, 200, 100, 50}, {0, 0, 800, 600}, text);
  const FakeFont::Label& l = font.labels[label];
  // The centred text starts at 100 + (100 - 32) / 2 = 134. Bottom alignment adds 50 - 15 = 35 to
  // the box's top of 200, and after turning y over, one line height is taken off because the label
  // is placed by its lower edge.
  EXPECT_FLOAT_EQ(l.x, (100 + 34 + 0.375f) / 800.0f);
  EXPECT_FLOAT_EQ(l.y, (600 - (200 + 35) + 0.375f) / 600.0f - FakeFont::kLineHeight);
  EXPECT_EQ(l.text, L"abcd");
  EXPECT_TRUE(font.dropShadow);
  EXPECT_FLOAT_EQ(font.shadowOffset.x, 1.0f / 800.0f);
  // The render state is back before the label is compiled.
  EXPECT_EQ(font.log, (std::vector<std::string>{"setAll 1", "setFont body", "setAll 0"}));
}

TEST_F(AlignTextTest, CharacterOffsets) {
  text.wrapped = L"ab\ncd";
  text.hAlign = 2;
  long x = -1, y = -1;
  // Character 4 is the 'd'. The plain version sees one line of five characters, line break
  // included: 32 + (100 - 40) = 92. The fancy version has one character before it on the second
  // line: 8 + (100 - 16) = 92. Both x values agree, so y is what tells the two apart.
  RenderUIPrim::GetTextCharOffset(text, {0, 0, 100, 50}, 4, x, y);
  EXPECT_EQ(x, 32 + 100 - 40);
  EXPECT_EQ(y, 0);
  RenderUIPrim::GetTextCharOffsetFancy(text, {0, 0, 100, 50}, 4, x, y);
  EXPECT_EQ(x, 8 + 100 - 16);
  EXPECT_EQ(y, 15);
}

}  // namespace
