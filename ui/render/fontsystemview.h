#pragma once
// The interface's font view over the font system: every call goes to the font system that is
// running at the time, so the view can be installed once at start-up, before the render core
// starts the font system and after it stops it. While none runs, the calls do nothing,
// measures are 0, loading a font answers false and a wrap copies its source.

#include "ui/render/fontview.h"

class UIFontSystemView final : public UIFontView {
 public:
  /// Installs the program's one view as the interface's font system.
  static void Install();

  unsigned long labelCreate() override;
  void labelDestroy(unsigned long label) override;
  void compile(unsigned long label, float x, float y, const vector4& clip, const std::wstring& text) override;
  void compileFancy(unsigned long label, float x, float y, const vector4& clip, const std::wstring& text) override;
  void print(unsigned long label) override;
  void print(float x, float y, const char* text) override;

  float getFontHeight() override;
  void getPrintSize(const std::wstring& text, float& width, float& height) override;
  void getSubStringPrintSize(const std::wstring& text, size_t count, float& width, float& height) override;
  void getPrintFancySize(const std::wstring& text, float& width, float& height) override;
  void getPrintCharOffset(const std::wstring& text, long index, float& x) override;
  void getPrintFancyCharOffset(const std::wstring& text, long index, float& x, float& y) override;
  void wrapStringFancy(const std::wstring& source, float width, wchar_t* out, unsigned long capacity) override;
  void makeNotFancy(wchar_t* out, unsigned int size, const wchar_t* text) override;

  void setAll(bool on) override;
  void stateSaver(bool save) override;
  void setColour(float red, float green, float blue, float alpha) override;
  void setJustification(int justification) override;
  void setStyle(int style) override;
  void setDropShadow(bool on) override;
  void setDropShadowOffset(float dx, float dy) override;
  void setShadowColour(float red, float green, float blue, float alpha) override;
  bool loadBitmapFont(const std::string& name) override;
  void setFont(const char* name) override;
};
