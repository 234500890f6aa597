#pragma once
// What the interface asks of the font system: compiled-text labels, printing, measuring,
// wrapping and the text settings. The font system installs itself behind this view; the
// interface's drawing and layout code never sees more of it. No view installed means no font
// system: text functions then do nothing (a wrap copies its source).

#include <string>

#include "core/math/vector.h"

class UIFontView {
 public:
  virtual ~UIFontView() = default;

  /// The installed font system, or null.
  static UIFontView* instance();
  /// Installs view (null: none); returns the previous one.
  static UIFontView* setInstance(UIFontView* view);

  // Compiled-text labels. compile lays text out from (x, y), the bottom left of its first line in
  // normalised screen space, with the current colour and shadow and the clip (left, top, right,
  // bottom), replacing the label's content; the fancy form reads markup.
  virtual unsigned long labelCreate() = 0;
  virtual void labelDestroy(unsigned long label) = 0;
  virtual void compile(unsigned long label, float x, float y, const vector4& clip, const std::wstring& text) = 0;
  virtual void compileFancy(unsigned long label, float x, float y, const vector4& clip, const std::wstring& text) = 0;
  virtual void print(unsigned long label) = 0;
  virtual void print(float x, float y, const char* text) = 0;

  // Metrics in normalised units of the current font.
  virtual float getFontHeight() = 0;
  /// The text as one line: the sum of the advances, one line high.
  virtual void getPrintSize(const std::wstring& text, float& width, float& height) = 0;
  virtual void getSubStringPrintSize(const std::wstring& text, size_t count, float& width, float& height) = 0;
  /// The widest line, the line height times the lines; markup takes no room.
  virtual void getPrintFancySize(const std::wstring& text, float& width, float& height) = 0;
  virtual void getPrintCharOffset(const std::wstring& text, long index, float& x) = 0;
  virtual void getPrintFancyCharOffset(const std::wstring& text, long index, float& x, float& y) = 0;
  /// Copies source into out (capacity characters) with line breaks for width; zero-terminated.
  virtual void wrapStringFancy(const std::wstring& source, float width, wchar_t* out, unsigned long capacity) = 0;
  /// Copies text without its markup, at most size - 1 characters, terminated.
  virtual void makeNotFancy(wchar_t* out, unsigned int size, const wchar_t* text) = 0;

  // Render state and text settings.
  virtual void setAll(bool on) = 0;
  virtual void stateSaver(bool save) = 0;
  virtual void setColour(float red, float green, float blue, float alpha) = 0;
  virtual void setJustification(int justification) = 0;
  virtual void setStyle(int style) = 0;
  virtual void setDropShadow(bool on) = 0;
  virtual void setDropShadowOffset(float dx, float dy) = 0;
  virtual void setShadowColour(float red, float green, float blue, float alpha) = 0;
  /// True when the font is available (loaded now or before).
  virtual bool loadBitmapFont(const std::string& name) = 0;
  virtual void setFont(const char* name) = 0;
};
