#pragma once
// UI::NewText: a wide-character text with its style (font, colour, drop shadow, alignment,
// offset) and optional wrap width, compiled into a font-system label that is rebuilt only when
// the text, its style or the rectangles it is drawn in change. Elements own one each; it is
// the text view (TextStyleView) the drawing layer measures, wraps and compiles.
//
// UI::NewTextLabel: the element ("TextLabel" in descriptions) that shows one text inside its
// margins, optionally wrapped to its width.
//
// Main thread only. Nothing here fails; without a font system texts measure 0 and draw nothing.

#include <cstdint>
#include <string>

#include "core/math/color.h"
#include "core/math/rect.h"
#include "ui/elements/element.h"
#include "ui/render/textstyle.h"
#include "ui/render/uitypes.h"

class LuaConfig;

namespace UI {

class NewText final : public TextStyleView {
 public:
  /// The label handle of a text that has none.
  static constexpr uint32_t kNoLabel = 0xFFFFFFFFu;

  /// Opaque black, the sheet's default text style, then Load.
  explicit NewText(LuaConfig& state);
  /// Opaque white, the sheet's default text style, then text (null: none) as SetText (text, true).
  explicit NewText(const wchar_t* text = nullptr);
  /// Every field but the label and the dirty flag; the copy compiles anew.
  NewText(const NewText& other);
  NewText& operator=(const NewText& other);
  ~NewText() override;

  /// Reads a "Text" table: "textStyle", "font", "color", "dropShadow", "typeFace", "hAlign",
  /// "vAlign", "offset", "name" and "text" (a "$<id>" text is localised).
  void Load(LuaConfig& state);
  /// Replaces the text (null empties it); the same text with the same flag changes nothing.
  void SetText(const wchar_t* text, bool fancy);
  /// Wraps to width less the offset's x; 0 or less stops wrapping.
  void SetWrapWidth(long width);
  void ClearWrap();
  /// The colour for the next compile.
  void SetColor(const Color_4b& color);
  void SetDropShadow(bool on);
  void MarkDirty() { m_dirty = true; }

  /// In virtual pixels; (0, 0) for an empty text.
  void GetSize(long& width, long& height) const;
  /// The size string would have in this text's style, wrapped as this text is.
  void GetStringSize(const wchar_t* string, long& width, long& height);
  /// Where character index starts within box (moved by the offset).
  void GetTextCharOffset(const Rect_i& box, long index, long& x, long& y) const;
  /// Replaces every occurrence of substring by a line feed and wraps again.
  void ConvertSubstringToNewline(const wchar_t* substring);
  /// Compiles when the text, its colour or a rectangle changed since the last compile, then
  /// prints the label.
  void Draw(const Rect_i& textBox, const Rect_i& clip);

  // TextStyleView
  const std::wstring& GetWrappedText() const override { return m_wrapWidth != 0 ? m_wrappedString : m_string; }
  const std::string& GetFont() const override { return m_font; }
  Color_4b GetColor() const override { return m_color; }
  bool GetDropShadow() const override { return m_dropShadow; }
  unsigned long GetHAlign() const override { return static_cast<unsigned long>(m_hAlign); }
  unsigned long GetVAlign() const override { return static_cast<unsigned long>(m_vAlign); }

  std::wstring m_string;
  std::wstring m_wrappedString;  ///< empty while not wrapping
  std::string m_name = "unnamed";
  std::string m_font = "default";
  Color_4b m_color{0, 0, 0, 255};
  Vector_2i m_offset;
  int32_t m_typeFace = 0;  ///< kept and copied; nothing draws with it
  int32_t m_hAlign = 0;    ///< 0 left, 1 centre, 2 right
  int32_t m_vAlign = 0;    ///< 0 top, 1 centre, 2 bottom
  bool m_dirty = true;
  bool m_fancy = false;  ///< markup is read when measuring, wrapping and compiling
  bool m_dropShadow = false;
  uint32_t m_label = kNoLabel;
  Rect_i m_lastTextBox, m_lastClipRect;
  int32_t m_wrapWidth = 0;  ///< virtual pixels; 0: no wrapping

 private:
  void assignDefaultStyle();
  void copyFrom(const NewText& other);
  void destroyLabel();
  void rewrap();
  /// The colour of the last compile: a colour set for one draw and put back (a button's state
  /// colour) compiles only when it changes, not every frame.
  Color_4b m_compiledColor;
};

class NewTextLabel : public InterfaceElement {
 public:
  /// No parent, then Load.
  explicit NewTextLabel(LuaConfig& state);
  /// Named name under parent; nothing loaded.
  NewTextLabel(InterfaceElement* parent, const char* name);
  NewTextLabel(const NewTextLabel& other) = default;

  InterfaceElement* clone() const override;
  /// The element's keys, "Text", "wrapping", "textColor", "dropShadow" (absent: none) and "text".
  void Load(LuaConfig& state);
  void Draw2(const Vector_2i& position, const Rect_i& clip) override;
  /// While wrapping the size is applied even with auto-size on, and a new width wraps again.
  void Resize(int width, int height) override;
  /// With auto-size: the text's size plus the margins (the width stays while wrapping).
  void CalcAutoSize() override;

  virtual void Draw(const Vector_2i&, float, const Rect_i&) {}
  virtual void Update(const Vector_2i&, float, const Rect_i&) {}
  virtual void Activate(bool) {}
  /// Sets the text; while wrapping a backslash followed by n becomes a line feed.
  virtual void SetText(const wchar_t* text, bool fancy);

  NewText m_text;
  bool m_wrapping = false;
};

}  // namespace UI
