/*
 * Draws interface shapes and prepares interface texts, converting from the 800 x 600 virtual
 * screen to normalised space, where y runs upwards. Shapes become four vertices each and go to the
 * proxy in s_renderer; without one they are skipped. Texts go through the installed UIFontView: a
 * TextSetup selects the font, the wrapped text is measured and aligned, and the result is compiled
 * into a label, which RenderWText later passes to the proxy. The font system's current font and
 * settings are shared state, so measuring has to happen while the matching setup is in force.
 */
#include "ui/render/renderuiprim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/view/gamerender.h"
#include "ui/render/fontview.h"
#include "ui/render/textstyle.h"

// Not owned: nothing here deletes it, so whoever sets a proxy must keep it alive until it is
// replaced or set to null.
UIRenderProxy* RenderUIPrim::s_renderer = nullptr;
const float RenderUIPrim::s_dropShadowXOffset = 1.0f;
const float RenderUIPrim::s_dropShadowYOffset = 1.0f;
const float UICoord::s_textXOffset = 0.375f;
const float UICoord::s_textYOffset = 0.375f;

namespace {

// One 255th, so a colour byte of 255 becomes 1.
constexpr float kByteToUnit = 0.003921569f;

float screenX(float x) { return x / 800.0f; }
// Flips the axis: virtual 0 at the top becomes 1, 150 becomes 0.75 and 600 becomes 0.
float screenY(float y) { return (600.0f - y) / 600.0f; }

// Ordered left, top, right, bottom. Because of the flip the top is the larger number: the full
// screen gives 0, 1, 1, 0.
vector4 clipVector(const Rect_i& clip) {
  return {screenX(static_cast<float>(clip.x)), screenY(static_cast<float>(clip.y)),
          screenX(static_cast<float>(clip.x + clip.width)), screenY(static_cast<float>(clip.y + clip.height))};
}

// Leaves the texture coordinates alone, so a textured quad has to fill them in itself.
void setVertex(FatVertex& v, float x, float y, float z, Color_4b colour) {
  v.position[0] = x;
  v.position[1] = y;
  v.position[2] = z;
  v.position[3] = 1.0f;
  v.colour[0] = colour.r * kByteToUnit;
  v.colour[1] = colour.g * kByteToUnit;
  v.colour[2] = colour.b * kByteToUnit;
  v.colour[3] = colour.a * kByteToUnit;
}

float windowWidth() { return static_cast<float>(gameRendererGetWidth()); }
float windowHeight() { return static_cast<float>(gameRendererGetHeight()); }

/// A border or line thickness in normalised units: whole device pixels, at least one.
float devicePixels(float width, float virtualExtent, float pixels, float bias) {
  // The bias keeps a product that rounding left just under a whole number from losing a pixel. A
  // width of 2 on a 1600 pixel wide window is 4 pixels, so 0.0025; a width of 0.1 would truncate
  // to 0 and is raised to 1 pixel.
  float whole = std::max(1.0f, std::trunc(bias + (width / virtualExtent) * pixels));
  return whole / pixels;
}

void solidQuad(UIRenderProxy* proxy, const float (&corners)[4][2], float z, Color_4b colour) {
  FatVertex v[4];
  for (int i = 0; i < 4; ++i) setVertex(v[i], corners[i][0], corners[i][1], z, colour);
  proxy->RenderQuad(v);
}

/// The font system set up for a text's measuring, wrapping or compiling: the text render state
/// on and the text's font current when it loads. Null font: no font system.
class TextSetup {
 public:
  explicit TextSetup(const UI::TextStyleView& text) : font(UIFontView::instance()) {
    if (font == nullptr) return;
    font->setAll(true);
    // If the font does not load, the one that was current before stays in use and the text is
    // measured with that.
    if (font->loadBitmapFont(text.GetFont())) font->setFont(text.GetFont().c_str());
  }
  ~TextSetup() { release(); }
  // May be called early; the flag makes the destructor's call do nothing then, so each
  // setAll(true) is matched by one setAll(false).
  void release() {
    if (font != nullptr && !m_released) font->setAll(false);
    m_released = true;
  }
  TextSetup(const TextSetup&) = delete;
  TextSetup& operator=(const TextSetup&) = delete;

  UIFontView* font;

 private:
  bool m_released = false;
};

// Shared by both axes: 1 centres, 2 moves to the far end, anything else stays at the start. For an
// extent of 200 with 50 used, that is 75, 150 and 0.
long alignedOffset(unsigned long align, long extent, long used) {
  if (align == 1) return (extent - used) / 2;
  if (align == 2) return extent - used;
  return 0;
}

// Needs an active TextSetup, because the measures are those of the current font. The fancy flag
// must match the way the text is compiled, or markup would be counted differently.
void alignmentOffset(UIFontView& font, const UI::TextStyleView& text, bool fancy, long width, long height, long& x,
                     long& y) {
  const std::wstring& wrapped = text.GetWrappedText();
  float w = 0.0f, h = 0.0f;
  if (fancy)
    font.getPrintFancySize(wrapped, w, h);
  else
    font.getSubStringPrintSize(wrapped, wrapped.size(), w, h);
  // Limited to the box, so a text larger than it starts at offset 0 instead of a negative one. A
  // measure of 0.25 is 200 virtual pixels; centred in a box 300 wide, x is 50.
  long tw = std::min(static_cast<long>(800.0f * w), width);
  long th = std::min(static_cast<long>(600.0f * h), height);
  x = alignedOffset(text.GetHAlign(), width, tw);
  y = alignedOffset(text.GetVAlign(), height, th);
}

void compileText(unsigned long label, const Rect_i& textBox, const Rect_i& clip, const UI::TextStyleView& text,
                 bool fancy) {
  TextSetup setup(text);
  UIFontView* font = setup.font;
  if (font == nullptr) return;
  Color_4b colour = text.GetColor();
  // Colour and shadow have to be set before the compile, which lays the text out with the settings
  // current at that moment.
  font->setColour(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f);
  if (!fancy) font->setJustification(0);
  font->setDropShadow(text.GetDropShadow());
  // The vertical offset is negated because a shadow falling down the virtual screen means a
  // smaller normalised y.
  font->setDropShadowOffset(RenderUIPrim::GetDropShadowOffsetX() / 800.0f,
                            -RenderUIPrim::GetDropShadowOffsetY() / 600.0f);
  long ax = 0, ay = 0;
  alignmentOffset(*font, text, fancy, textBox.width, textBox.height, ax, ay);
  vector4 clipRect = clipVector(clip);
  // Ends the text render state once the measuring is done. The font chosen by the setup is still
  // needed below, for the font height and the compile.
  setup.release();
  float x = (static_cast<float>(textBox.x + ax) + UICoord::s_textXOffset) / 800.0f;
  // The compile expects the bottom left of the first line, so the box's top is flipped and one
  // font height taken off. With the box at 100, no alignment offset and a font height of 0.03, y
  // is 500.375 / 600 - 0.03, about 0.804.
  float y = (600.0f - static_cast<float>(textBox.y + ay) + UICoord::s_textYOffset) / 600.0f - font->getFontHeight();
  if (fancy)
    font->compileFancy(label, x, y, clipRect, text.GetWrappedText());
  else
    font->compile(label, x, y, clipRect, text.GetWrappedText());
}

// Without a font system width and height keep the caller's values, so they should be initialised
// before the call.
void textSize(const UI::TextStyleView& text, bool fancy, long& width, long& height) {
  TextSetup setup(text);
  if (setup.font == nullptr) return;
  float w = 0.0f, h = 0.0f;
  if (fancy)
    setup.font->getPrintFancySize(text.GetWrappedText(), w, h);
  else
    setup.font->getPrintSize(text.GetWrappedText(), w, h);
  // Rounds up, so that a box of this size does not cut the text: 120.3 becomes 121, while an exact
  // 120 stays 120.
  width = static_cast<long>(800.0f * w + 0.99f);
  height = static_cast<long>(600.0f * h + 0.99f);
}

}  // namespace

void RenderUIPrim::RenderQuad(UITexturedQuad& quad, bool snap) {
  if (s_renderer == nullptr || quad.color.a == 0) return;
  FatVertex v[4];
  float corners[4][2];
  if (snap) {
    float W = windowWidth(), H = windowHeight();
    // Snapping reads corners 0 and 2 alone, so it expects an upright rectangle such as SetRect
    // builds.
    const float(&p)[4][2] = quad.position;
    float px = std::floor(0.00001f + screenX(p[0][0]) * W);
    float py = std::floor(0.00001f + screenY(p[0][1]) * H);
    // The size is rounded apart from the position, so a picture keeps its pixel size wherever it
    // stands. On a 1600 pixel wide window, x 100.3 and width 50.3 give pixel 200 and 100 pixels;
    // rounding the right edge instead would give 301 and so 101 pixels.
    float pw = std::floor(0.00001f + ((p[2][0] - p[0][0]) / 800.0f) * W);
    // Taken in virtual space, where the bottom is the larger y, so the height is positive and is
    // subtracted from py below.
    float ph = std::floor(0.00001f + ((p[2][1] - p[0][1]) / 600.0f) * H);
    const float snapped[4][2] = {{px / W, py / H}, {(px + pw) / W, py / H}, {(px + pw) / W, (py - ph) / H},
                                 {px / W, (py - ph) / H}};
    std::memcpy(corners, snapped, sizeof(corners));
  } else {
    for (int i = 0; i < 4; ++i) {
      corners[i][0] = screenX(quad.position[i][0]);
      corners[i][1] = screenY(quad.position[i][1]);
    }
  }
  for (int i = 0; i < 4; ++i) {
    setVertex(v[i], corners[i][0], corners[i][1], quad.z, quad.color);
    v[i].uv[0][0] = quad.uv[i][0];
    v[i].uv[0][1] = quad.uv[i][1];
  }
  if (quad.blackAndWhite)
    s_renderer->RenderQuad(v, quad.texture, UIRenderProxy::BlackAndWhite);
  else
    s_renderer->RenderQuad(v, quad.texture);
}

void RenderUIPrim::RenderQuad(UIVertexColoredQuad& quad) {
  if (s_renderer == nullptr) return;
  FatVertex v[4];
  for (int i = 0; i < 4; ++i)
    setVertex(v[i], screenX(quad.corners[i][0]), screenY(quad.corners[i][1]), quad.z, quad.colors[i]);
  s_renderer->RenderQuad(v);
}

void RenderUIPrim::RenderLine(UISolidColoredLine& line, const Rect_i& clip) {
  // The negated comparison also turns away a NaN width.
  if (s_renderer == nullptr || !(line.width > 0.0f) || line.color.a == 0) return;
  float dx = devicePixels(line.width, 800.0f, windowWidth(), 0.00001f);
  float dy = devicePixels(line.width, 600.0f, windowHeight(), 0.00001f);
  float sx = screenX(line.start[0]), sy = screenY(line.start[1]);
  float ex = screenX(line.end[0]), ey = screenY(line.end[1]);
  float farX = ex, farY = ey;
  // Thickness is added on an axis where start and end coincide, so lines are meant to be
  // horizontal or vertical. A vertical line at x 400 with width 1 on a 1600 pixel wide window
  // covers 0.5 to 0.50125; flip puts it on the left. For a horizontal line the thickness goes
  // upwards, or downwards with flip.
  if (sx == ex) farX = line.flip ? ex - dx : ex + dx;
  if (sy == ey) farY = line.flip ? ey - dy : ey + dy;
  s_renderer->EnableClipping(clipVector(clip));
  const float corners[4][2] = {{sx, sy}, {farX, sy}, {farX, farY}, {sx, farY}};
  solidQuad(s_renderer, corners, line.z, line.color);
  // Clipping is proxy state and has to be switched off again, or it would still be on for the next
  // shape.
  s_renderer->DisableClipping();
}

void RenderUIPrim::RenderBorderRect(UISolidColoredBorderRect& r, const Rect_i& clip) {
  if (s_renderer == nullptr) return;
  float W = windowWidth(), H = windowHeight();
  float ix = 0.0f, iy = 0.0f, ox = 0.0f, oy = 0.0f;
  // The test is what lets a border be absent: devicePixels never returns less than one pixel, even
  // for a width of 0.
  if (r.innerBorderWidth > 0.0f) {
    ix = devicePixels(r.innerBorderWidth, 800.0f, W, 0.0001f) + 0.0001f;
    iy = devicePixels(r.innerBorderWidth, 600.0f, H, 0.0001f) + 0.0001f;
  }
  if (r.outerBorderWidth > 0.0f) {
    ox = devicePixels(r.outerBorderWidth, 800.0f, W, 0.0001f) + 0.0001f;
    oy = devicePixels(r.outerBorderWidth, 600.0f, H, 0.0001f) + 0.0001f;
  }
  float L = screenX(r.left), R = screenX(r.right), T = screenY(r.top), B = screenY(r.bottom);
  s_renderer->EnableClipping(clipVector(clip));
  if (r.fillColor.a != 0) {
    // The fill stops at the inner edge of the border, so a translucent border does not have the
    // fill showing through it.
    const float fill[4][2] = {{L + ix, T - iy}, {R - ix, T - iy}, {R - ix, B + iy}, {L + ix, B + iy}};
    solidQuad(s_renderer, fill, r.z, r.fillColor);
  }
  if (r.borderColor.a != 0 && (r.innerBorderWidth > 0.0f || r.outerBorderWidth > 0.0f)) {
    // The four sides are trapezoids that meet along the corner diagonals. No corner is covered
    // twice, which would show as a darker or denser patch with a translucent colour.
    const float top[4][2] = {{L - ox, T + oy}, {R + ox, T + oy}, {R - ix, T - iy}, {L + ix, T - iy}};
    const float left[4][2] = {{L - ox, B - oy}, {L - ox, T + oy}, {L + ix, T - iy}, {L + ix, B + iy}};
    const float bottom[4][2] = {{R + ox, B - oy}, {L - ox, B - oy}, {L + ix, B + iy}, {R - ix, B + iy}};
    const float right[4][2] = {{R + ox, T + oy}, {R + ox, B - oy}, {R - ix, B + iy}, {R - ix, T - iy}};
    solidQuad(s_renderer, top, r.z, r.borderColor);
    solidQuad(s_renderer, left, r.z, r.borderColor);
    solidQuad(s_renderer, bottom, r.z, r.borderColor);
    solidQuad(s_renderer, right, r.z, r.borderColor);
  }
  s_renderer->DisableClipping();
}

void RenderUIPrim::GetTextSize(const UI::TextStyleView& text, long& width, long& height) {
  textSize(text, false, width, height);
}

void RenderUIPrim::GetTextSizeFancy(const UI::TextStyleView& text, long& width, long& height) {
  textSize(text, true, width, height);
}

void RenderUIPrim::GetAlignmentOffset(const UI::TextStyleView& text, bool fancy, long width, long height, long& x,
                                      long& y) {
  // With no font system x and y are left untouched, as in the character offset functions below.
  TextSetup setup(text);
  if (setup.font != nullptr) alignmentOffset(*setup.font, text, fancy, width, height, x, y);
}

void RenderUIPrim::GetTextCharOffset(const UI::TextStyleView& text, const Rect_i& box, long index, long& x, long& y) {
  TextSetup setup(text);
  if (setup.font == nullptr) return;
  float fx = 0.0f;
  setup.font->getPrintCharOffset(text.GetWrappedText(), index, fx);
  long ax = 0, ay = 0;
  alignmentOffset(*setup.font, text, false, box.width, box.height, ax, ay);
  // The box's own position is not added; its size matters here through the alignment alone. A
  // plain text is one line, so y is just the vertical alignment offset.
  x = static_cast<long>(800.0f * fx + static_cast<float>(ax));
  y = ay;
}

void RenderUIPrim::GetTextCharOffsetFancy(const UI::TextStyleView& text, const Rect_i& box, long index, long& x,
                                          long& y) {
  TextSetup setup(text);
  if (setup.font == nullptr) return;
  float fx = 0.0f, fy = 0.0f;
  setup.font->getPrintFancyCharOffset(text.GetWrappedText(), index, fx, fy);
  long ax = 0, ay = 0;
  alignmentOffset(*setup.font, text, true, box.width, box.height, ax, ay);
  x = static_cast<long>(800.0f * fx + static_cast<float>(ax));
  // Unlike the plain form, y also includes the character's own vertical offset, since fancy text
  // can have several lines.
  y = static_cast<long>(600.0f * fy + static_cast<float>(ay));
}

void RenderUIPrim::WrapWTextFancy(const std::wstring& source, long width, std::wstring& result,
                                  const UI::TextStyleView& text) {
  TextSetup setup(text);
  if (setup.font == nullptr) {
    result = source;
    return;
  }
  // Leaves room for the inserted breaks: 10 characters get 2048, 3000 get 6000.
  size_t capacity = WrapCapacity(source.size());
  // Reused between calls: texts are wrapped whenever they change.
  static std::vector<wchar_t> buffer;
  buffer.assign(capacity, L'\0');
  setup.font->wrapStringFancy(source, static_cast<float>(width) / 800.0f, buffer.data(), capacity);
  // Guarantees an end even if the wrap filled the whole buffer; the assign below reads up to the
  // first zero.
  buffer[capacity - 1] = L'\0';
  result.assign(buffer.data());
}

void RenderUIPrim::CompileWText(unsigned long label, const Rect_i& textBox, const Rect_i& clip,
                                const UI::TextStyleView& text) {
  if (clip.width == 0 || clip.height == 0) return;
  compileText(label, textBox, clip, text, false);
}

void RenderUIPrim::CompileWTextFancy(unsigned long label, const Rect_i& textBox, const Rect_i& clip,
                                     const UI::TextStyleView& text) {
  compileText(label, textBox, clip, text, true);
}

void RenderUIPrim::RenderWText(const UI::TextStyleView& text, unsigned long label) {
  // Compile into the label first: no layout is done here.
  if (s_renderer != nullptr) s_renderer->RenderText(text, label);
}

namespace UI {

// The numbers are those alignedOffset and Graphic::Draw understand; "Left" needs no test of its
// own, as it falls through to 0.
unsigned long GetHAlignFromString(const char* text) {
  if (text == nullptr) return 0;
  if (std::strcmp(text, "Center") == 0 || std::strcmp(text, "Middle") == 0) return 1;
  if (std::strcmp(text, "Right") == 0) return 2;
  return 0;
}

unsigned long GetVAlignFromString(const char* text) {
  if (text == nullptr) return 0;
  if (std::strcmp(text, "Center") == 0 || std::strcmp(text, "Middle") == 0) return 1;
  if (std::strcmp(text, "Bottom") == 0) return 2;
  return 0;
}

}  // namespace UI
