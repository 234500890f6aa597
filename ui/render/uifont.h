#pragma once
// A text style record and how it becomes the font system's current settings.

#include <cstdint>

/// Which fields of a UIText are given.
enum UITextFlags : uint32_t {
  kUITextStyle = 0x1,
  kUITextJustification = 0x2,
  kUITextColour = 0x10,
  kUITextShadowColour = 0x20,
  kUITextShadowOffset = 0x40,
  kUITextFont = 0x80,
  kUITextDropShadow = 0x100,
};

struct UIText {
  uint32_t flags = 0;
  int style = 0;          ///< 0 to 3
  int justification = 0;  ///< 0 to 2
  uint32_t reserved[2] = {};
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  bool dropShadow = false;
  float shadowColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float shadowOffset[2] = {};  ///< virtual pixels, y down
  char font[64] = {};
};

namespace UIFont {
/// Sets the font system's style, justification, colour, shadow and font from text; a field
/// whose flag is clear takes its default (style 0, justification 0, white, no shadow, black
/// shadow, no offset, the font "default"). A font that cannot be loaded keeps the current one.
void ApplyFontStyle(const UIText& text);
}  // namespace UIFont
