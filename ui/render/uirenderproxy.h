#pragma once
// The one interface through which the user interface draws. Coordinates reaching it are
// normalised screen space: x 0 to 1 left to right, y 0 to 1 bottom to top.

#include "core/math/vector.h"
#include "render/rgltypes.h"

class Texture;
struct UIText;
namespace UI {
class TextStyleView;
}

/// A drawing callback and the word handed to it.
struct UICustom {
  void (*function)(unsigned long data) = nullptr;
  unsigned long data = 0;
};

class UIRenderProxy {
 public:
  enum ShaderType { BlackAndWhite = 0, ShaderTypeCount };

  virtual ~UIRenderProxy() = default;
  virtual void RenderBegin() = 0;
  virtual void RenderEnd() = 0;
  /// Quads are four vertices in drawing order.
  virtual void RenderQuad(FatVertex* vertices) = 0;
  virtual void RenderQuad(FatVertex* vertices, Texture* texture) = 0;
  virtual void RenderQuad(FatVertex* vertices, Texture* texture, ShaderType shader) = 0;
  /// A text compiled before into the font system's label.
  virtual void RenderText(const UI::TextStyleView& text, unsigned long label) = 0;
  virtual void RenderText(float x, float y, const char* string, UIText& style) = 0;
  /// Two vertices.
  virtual void RenderLine(FatVertex* vertices) = 0;
  virtual void RenderCustom(const UICustom* custom) = 0;
  /// (left, top, right, bottom).
  virtual void EnableClipping(const vector4& rectangle) = 0;
  virtual void DisableClipping() = 0;
};
