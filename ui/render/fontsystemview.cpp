/*
 * Implements the interface's font view by forwarding each call to the font system, narrowing label
 * numbers and sizes to the types it takes. The font system may be absent: drawing and state calls
 * then do nothing, while queries answer zero or false and text outputs get a plain fallback. The
 * view keeps no state of its own, so colour, style and labels live in the font system and are
 * shared with its other users.
 */
#include "ui/render/fontsystemview.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <type_traits>

#include "model/text/fontsystem.h"

namespace {

// Looked up on each call rather than kept, so the view can be installed before the font system
// exists. The result may be null, and callers test it.
FontSystem* fonts() { return FontSystem::instance(); }

// The interface's sizes are wider than the font system's; a size beyond int is cut to the
// largest int, which no text reaches.
template <class T>
int toInt(T value) {
  // The signed case needs its own branch: INT_MIN converted to an unsigned type is a huge number,
  // which would put the lower bound above the upper one.
  if constexpr (std::is_signed_v<T>) {
    return static_cast<int>(std::clamp<T>(value, INT_MIN, INT_MAX));
  } else {
    // A size of 3000000000 becomes 2147483647; a bare cast would typically turn it negative.
    return static_cast<int>(std::min<T>(value, INT_MAX));
  }
}

// A label number the font system cannot hold names no label; it must not wrap onto one.
bool labelFits(unsigned long label) { return label <= UINT32_MAX; }

// Gives the size outputs a defined value before the font system is asked, so callers never read
// uninitialised floats when there is none.
void none(float& width, float& height) { width = height = 0.0f; }

}  // namespace

void UIFontSystemView::Install() {
  // Static because the view is registered by address and must outlive this call. Installing again
  // registers the same object.
  static UIFontSystemView view;
  UIFontView::setInstance(&view);
}

// Answers 0 when there is no font system to create the label.
unsigned long UIFontSystemView::labelCreate() { return fonts() != nullptr ? fonts()->labelCreate() : 0; }

void UIFontSystemView::labelDestroy(unsigned long label) {
  // The range test must come before the cast. Where unsigned long has 64 bits, label 4294967297
  // would otherwise become 1 and destroy another label.
  if (fonts() != nullptr && labelFits(label)) fonts()->labelDestroy(static_cast<uint32_t>(label));
}

void UIFontSystemView::compile(unsigned long label, float x, float y, const vector4& clip, const std::wstring& text) {
  if (fonts() != nullptr && labelFits(label)) fonts()->compile(static_cast<uint32_t>(label), x, y, clip, text.c_str());
}

void UIFontSystemView::compileFancy(unsigned long label, float x, float y, const vector4& clip,
                                    const std::wstring& text) {
  if (fonts() != nullptr && labelFits(label))
    fonts()->compileFancy(static_cast<uint32_t>(label), x, y, clip, text.c_str());
}

void UIFontSystemView::print(unsigned long label) {
  if (fonts() != nullptr && labelFits(label)) fonts()->print(static_cast<uint32_t>(label));
}

void UIFontSystemView::print(float x, float y, const char* text) {
  // Null text draws nothing and is not passed on.
  if (fonts() != nullptr && text != nullptr) fonts()->print(x, y, text);
}

float UIFontSystemView::getFontHeight() { return fonts() != nullptr ? fonts()->getFontHeight() : 0.0f; }

void UIFontSystemView::getPrintSize(const std::wstring& text, float& width, float& height) {
  none(width, height);
  if (fonts() != nullptr) fonts()->getPrintSize(text.c_str(), &width, &height);
}

void UIFontSystemView::getSubStringPrintSize(const std::wstring& text, size_t count, float& width, float& height) {
  none(width, height);
  // The count is cut to int, so a very large count meaning "the whole string" stays positive.
  if (fonts() != nullptr) fonts()->getSubStringPrintSize(text.c_str(), toInt(count), &width, &height);
}

void UIFontSystemView::getPrintFancySize(const std::wstring& text, float& width, float& height) {
  none(width, height);
  if (fonts() != nullptr) fonts()->getPrintFancySize(text.c_str(), &width, &height);
}

void UIFontSystemView::getPrintCharOffset(const std::wstring& text, long index, float& x) {
  x = 0.0f;
  if (fonts() != nullptr) fonts()->getPrintCharOffset(text.c_str(), toInt(index), &x);
}

void UIFontSystemView::getPrintFancyCharOffset(const std::wstring& text, long index, float& x, float& y) {
  x = y = 0.0f;
  if (fonts() != nullptr) fonts()->getPrintFancyCharOffset(text.c_str(), toInt(index), &x, &y);
}

void UIFontSystemView::wrapStringFancy(const std::wstring& source, float width, wchar_t* out,
                                       unsigned long capacity) {
  // Must precede the fallback below: with a capacity of 0, capacity - 1 would wrap to the largest
  // value and the copy would overrun the buffer.
  if (out == nullptr || capacity == 0) return;
  if (fonts() != nullptr) {
    fonts()->wrapStringFancy(source.c_str(), width, out, toInt(capacity));
    return;
  }
  // Without a font system the text is copied unwrapped and cut to leave room for the terminator:
  // with capacity 8, a 10-character source gives 7 characters and the null.
  const size_t count = std::min<size_t>(source.size(), capacity - 1);
  std::copy_n(source.begin(), count, out);
  out[count] = L'\0';
}

void UIFontSystemView::makeNotFancy(wchar_t* out, unsigned int size, const wchar_t* text) {
  // Without a font system the result is an empty string, not the text with its markup left in.
  if (fonts() != nullptr)
    fonts()->makeNotFancy(out, toInt(size), text);
  else if (out != nullptr && size > 0)
    out[0] = L'\0';
}

void UIFontSystemView::setAll(bool on) {
  if (fonts() != nullptr) fonts()->setAll(on);
}

void UIFontSystemView::stateSaver(bool save) {
  if (fonts() != nullptr) fonts()->stateSaver(save);
}

void UIFontSystemView::setColour(float red, float green, float blue, float alpha) {
  if (fonts() != nullptr) fonts()->setColour(red, green, blue, alpha);
}

void UIFontSystemView::setJustification(int justification) {
  if (fonts() != nullptr) fonts()->setJustification(justification);
}

void UIFontSystemView::setStyle(int style) {
  // Checked as an int before the cast, so a number outside the range from Normal to Underline
  // leaves the current style as it was.
  if (fonts() != nullptr && style >= FontSystem::Normal && style <= FontSystem::Underline)
    fonts()->setStyle(static_cast<FontSystem::Style>(style));
}

void UIFontSystemView::setDropShadow(bool on) {
  if (fonts() != nullptr) fonts()->setDropShadow(on);
}

void UIFontSystemView::setDropShadowOffset(float dx, float dy) {
  if (fonts() != nullptr) fonts()->setDropShadowOffset(dx, dy);
}

void UIFontSystemView::setShadowColour(float red, float green, float blue, float alpha) {
  if (fonts() != nullptr) fonts()->setShadowColour(red, green, blue, alpha);
}

bool UIFontSystemView::loadBitmapFont(const std::string& name) {
  // Also false when there is no font system, so callers cannot tell that from a failed load.
  return fonts() != nullptr && fonts()->loadBitmapFont(name.c_str());
}

void UIFontSystemView::setFont(const char* name) {
  // A null name keeps the current font.
  if (fonts() != nullptr && name != nullptr) fonts()->setFont(name);
}
