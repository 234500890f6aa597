#pragma once
// The interface's shapes and text work in its 800 x 600 virtual screen (origin top left, y
// down): shapes are converted to normalised screen space, widths snapped to whole device
// pixels, and sent to the current UIRenderProxy; texts are measured, aligned, wrapped and
// compiled through the font system.

#include <string>

#include "core/math/color.h"
#include "core/math/rect.h"
#include "ui/render/uirenderproxy.h"

class Texture;
namespace UI {
class TextStyleView;
}

struct UITexturedQuad {
  Color_4b color;  ///< alpha 0 draws nothing
  Texture* texture = nullptr;
  float uv[4][2] = {};
  /// Corners 0 top left, 1 top right, 2 bottom right, 3 bottom left.
  float position[4][2] = {};
  float z = 0.0f;
  bool blackAndWhite = false;

  /// The corners of the rectangle (x0, y0)-(x1, y1) with the texture coordinates u from left
  /// to right and v from top to bottom.
  void SetRect(float x0, float y0, float x1, float y1, float left, float top, float right, float bottom) {
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const float uvs[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    for (int i = 0; i < 4; ++i) {
      position[i][0] = corners[i][0], position[i][1] = corners[i][1];
      uv[i][0] = uvs[i][0], uv[i][1] = uvs[i][1];
    }
  }
};

struct UIVertexColoredQuad {
  Color_4b colors[4];
  float corners[4][2] = {};
  float z = 0.0f;
};

struct UISolidColoredLine {
  Color_4b color;
  float start[2] = {};
  float end[2] = {};
  float width = 0.0f;
  int32_t flip = 0;  ///< the width lies on the other side
  float z = 0.0f;
};

struct UISolidColoredBorderRect {
  Color_4b fillColor;
  Color_4b borderColor;
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  float innerBorderWidth = 0.0f;  ///< inside the rectangle
  float outerBorderWidth = 0.0f;  ///< outside it
  float z = 0.0f;
};

namespace UICoord {
/// Virtual pixels added to a text's position before compiling.
extern const float s_textXOffset;
extern const float s_textYOffset;
}  // namespace UICoord

class RenderUIPrim {
 public:
  static void SetRenderProxy(UIRenderProxy* proxy) { s_renderer = proxy; }
  static UIRenderProxy* GetRenderProxy() { return s_renderer; }
  static float GetDropShadowOffsetX() { return s_dropShadowXOffset; }
  static float GetDropShadowOffsetY() { return s_dropShadowYOffset; }

  /// Shapes drawn while no proxy is set are skipped.
  static void RenderQuad(UITexturedQuad& quad, bool snap);
  static void RenderQuad(UIVertexColoredQuad& quad);
  static void RenderLine(UISolidColoredLine& line, const Rect_i& clip);
  static void RenderBorderRect(UISolidColoredBorderRect& rectangle, const Rect_i& clip);

  /// The wrapped text's size in virtual pixels: as one line, or by lines.
  static void GetTextSize(const UI::TextStyleView& text, long& width, long& height);
  static void GetTextSizeFancy(const UI::TextStyleView& text, long& width, long& height);
  /// Where character index starts, relative to the box's top left.
  static void GetTextCharOffset(const UI::TextStyleView& text, const Rect_i& box, long index, long& x, long& y);
  static void GetTextCharOffsetFancy(const UI::TextStyleView& text, const Rect_i& box, long index, long& x, long& y);
  static void GetAlignmentOffset(const UI::TextStyleView& text, bool fancy, long width, long height, long& x, long& y);
  static void WrapWTextFancy(const std::wstring& source, long width, std::wstring& result, const UI::TextStyleView& text);
  /// A clip of width or height 0 leaves the label as it was.
  static void CompileWText(unsigned long label, const Rect_i& textBox, const Rect_i& clip, const UI::TextStyleView& text);
  static void CompileWTextFancy(unsigned long label, const Rect_i& textBox, const Rect_i& clip,
                                const UI::TextStyleView& text);
  static void RenderWText(const UI::TextStyleView& text, unsigned long label);

  /// The buffer capacity a wrap of source length uses.
  static size_t WrapCapacity(size_t length) { return length < 1024 ? 2048 : 2 * length; }

 private:
  static UIRenderProxy* s_renderer;
  static const float s_dropShadowXOffset;
  static const float s_dropShadowYOffset;
};

namespace UI {
/// "Left" 0, "Center" or "Middle" 1, "Right" 2; anything else 0. Exact, case-sensitive.
unsigned long GetHAlignFromString(const char* text);
/// "Top" 0, "Center" or "Middle" 1, "Bottom" 2; anything else 0.
unsigned long GetVAlignFromString(const char* text);
}  // namespace UI
