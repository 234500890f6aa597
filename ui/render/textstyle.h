#pragma once
// The part of an interface text that drawing and layout read: its wrapped text, font, colour,
// drop shadow and alignments. The text element implements it; the text functions and the
// renderer take texts only through it.

#include <string>

#include "core/math/color.h"

namespace UI {

class TextStyleView {
 public:
  virtual ~TextStyleView() = default;
  virtual const std::wstring& GetWrappedText() const = 0;
  virtual const std::string& GetFont() const = 0;
  virtual Color_4b GetColor() const = 0;
  virtual bool GetDropShadow() const = 0;
  /// 0 left, 1 centre, 2 right.
  virtual unsigned long GetHAlign() const = 0;
  /// 0 top, 1 centre, 2 bottom.
  virtual unsigned long GetVAlign() const = 0;
};

}  // namespace UI
