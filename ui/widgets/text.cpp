/*
 * Holds a styled text, measures and wraps it, and turns it into a font-system label that is reused
 * until something it depends on changes. Setters and Load change the fields and mark the text
 * dirty; Draw compiles a dirty text and then prints its label. While a wrap width is set, a new
 * string has to go through rewrap, because measuring and drawing read the wrapped string. The
 * label element takes its margins off the width it hands to the text and, with auto-size on,
 * derives its own size from the text's.
 */
#include "ui/widgets/text.h"

#include "core/localizer.h"
#include "lua/luaconfig.h"
#include "ui/elements/stylesheet.h"
#include "ui/render/fontview.h"
#include "ui/render/graphic.h"
#include "ui/render/renderuiprim.h"

namespace UI {

namespace {

constexpr unsigned long kNameCapacity = 256;
constexpr unsigned long kWordCapacity = 1024;
/// Localised texts of descriptions, wide characters.
constexpr unsigned long kTextCapacity = 2048;

/// The "text" key of the current table, localised; false when there is none.
bool readLocalised(LuaConfig& state, std::wstring& text) {
  std::string id;
  if (!state.GetString("text", id)) return false;
  wchar_t buffer[kTextCapacity] = {};
  Localizer::ConvertLocIDToLocalized(id.c_str(), buffer, kTextCapacity);
  // The last place is forced to a terminator, so the assignment below stops inside the buffer
  // however long the localised text is.
  buffer[kTextCapacity - 1] = L'\0';
  text = buffer;
  return true;
}

}  // namespace

// ---- UI::NewText --------------------------------------------------------------------------------

NewText::NewText(LuaConfig& state) {
  assignDefaultStyle();
  Load(state);
}

NewText::NewText(const wchar_t* text) {
  // White lasts only without a default style: assignDefaultStyle copies the style's colour over
  // it.
  m_color = Color_4b{255, 255, 255, 255};
  assignDefaultStyle();
  if (text != nullptr) SetText(text, true);
}

NewText::NewText(const NewText& other) : TextStyleView() { copyFrom(other); }

// The old label is destroyed before the fields are copied. copyFrom leaves m_label alone, so two
// texts do not share a handle and each destroys just its own; the next Draw creates a new one.
NewText& NewText::operator=(const NewText& other) {
  if (this != &other) {
    destroyLabel();
    copyFrom(other);
  }
  return *this;
}

NewText::~NewText() { destroyLabel(); }

void NewText::assignDefaultStyle() {
  StyleSheet* sheet = StyleSheet::Current();
  if (const NewText* style = sheet != nullptr ? sheet->DefaultTextStyle() : nullptr) *this = *style;
}

void NewText::copyFrom(const NewText& o) {
  m_string = o.m_string;
  m_wrappedString = o.m_wrappedString;
  m_name = o.m_name;
  m_font = o.m_font;
  m_color = o.m_color;
  m_offset = o.m_offset;
  m_typeFace = o.m_typeFace;
  m_hAlign = o.m_hAlign;
  m_vAlign = o.m_vAlign;
  m_fancy = o.m_fancy;
  m_dropShadow = o.m_dropShadow;
  m_lastTextBox = o.m_lastTextBox;
  m_lastClipRect = o.m_lastClipRect;
  m_wrapWidth = o.m_wrapWidth;
  // The copied rectangles may equal those of the next Draw, so this flag is what makes the copy
  // compile.
  m_dirty = true;
}

void NewText::destroyLabel() {
  if (m_label == kNoLabel) return;
  if (UIFontView* fonts = UIFontView::instance()) fonts->labelDestroy(m_label);
  m_label = kNoLabel;
}

// Callers check that m_wrapWidth is not 0. A wrap width of 200 with an offset of 10 wraps at 190,
// as the text starts 10 further right.
void NewText::rewrap() { RenderUIPrim::WrapWTextFancy(m_string, m_wrapWidth - m_offset.x, m_wrappedString, *this); }

void NewText::Load(LuaConfig& state) {
  m_dirty = true;
  destroyLabel();
  char word[kWordCapacity];
  // The named style comes first because the assignment replaces every copied field, the string and
  // the wrap width included; the keys read after it then override single values.
  if (state.GetString("textStyle", word, kNameCapacity)) {
    StyleSheet* sheet = StyleSheet::Current();
    if (const NewText* style = sheet != nullptr ? sheet->FindTextStyle(state, word) : nullptr) *this = *style;
  }
  state.GetString("font", m_font);
  LoadColor(state, "color", m_color);
  state.GetBool("dropShadow", m_dropShadow);
  int value = 0;
  if (state.GetInt("typeFace", value)) m_typeFace = value;
  if (state.GetString("hAlign", word, sizeof word)) m_hAlign = static_cast<int32_t>(GetHAlignFromString(word));
  if (state.GetString("vAlign", word, sizeof word)) m_vAlign = static_cast<int32_t>(GetVAlignFromString(word));
  ReadPair(state, "offset", m_offset.x, m_offset.y);
  state.GetString("name", m_name);
  std::wstring text;
  if (readLocalised(state, text) && !(m_fancy && m_string == text)) {
    m_string = text;
    m_dirty = true;
    m_fancy = true;
    if (m_wrapWidth != 0) rewrap();
  }
}

void NewText::SetText(const wchar_t* text, bool fancy) {
  // Null on an empty text returns before the fancy flag is touched. The early returns also spare
  // the wrapping and the compile when a screen sets the same text every frame.
  if (text == nullptr) {
    if (m_string.empty()) return;
    m_string.clear();
  } else {
    if (fancy == m_fancy && m_string == text) return;
    m_string = text;
  }
  m_dirty = true;
  m_fancy = fancy;
  if (m_wrapWidth != 0) rewrap();
}

void NewText::SetWrapWidth(long width) {
  if (width == m_wrapWidth) return;
  if (width <= 0) {
    ClearWrap();
    return;
  }
  m_wrapWidth = static_cast<int32_t>(width);
  rewrap();
}

void NewText::ClearWrap() {
  m_wrapWidth = 0;
  m_wrappedString.clear();
}

void NewText::SetColor(const Color_4b& color) {
  m_color = color;
  m_dirty = true;
}

void NewText::SetDropShadow(bool on) {
  m_dropShadow = on;
  m_dirty = true;
}

void NewText::GetSize(long& width, long& height) const {
  width = height = 0;
  if (GetWrappedText().empty()) return;
  if (m_fancy)
    RenderUIPrim::GetTextSizeFancy(*this, width, height);
  else
    RenderUIPrim::GetTextSize(*this, width, height);
}

void NewText::GetStringSize(const wchar_t* string, long& width, long& height) {
  std::wstring text = string != nullptr ? string : L"";
  std::wstring wrapped;
  // The string is swapped in, measured in this text's style and swapped out again. The dirty flag
  // stays as it was, since the label still matches the text once both swaps are undone.
  m_string.swap(text);
  // A wrapped text is measured as laid out: the string wraps as the text would.
  if (m_wrapWidth != 0) {
    m_wrappedString.swap(wrapped);
    rewrap();
  }
  GetSize(width, height);
  m_string.swap(text);
  if (m_wrapWidth != 0) m_wrappedString.swap(wrapped);
}

void NewText::GetTextCharOffset(const Rect_i& box, long index, long& x, long& y) const {
  const Rect_i moved(box.x + m_offset.x, box.y + m_offset.y, box.width, box.height);
  if (m_fancy)
    RenderUIPrim::GetTextCharOffsetFancy(*this, moved, index, x, y);
  else
    RenderUIPrim::GetTextCharOffset(*this, moved, index, x, y);
}

void NewText::ConvertSubstringToNewline(const wchar_t* substring) {
  if (m_string.empty() || substring == nullptr || *substring == L'\0') return;
  const std::wstring pattern = substring;
  bool replaced = false;
  // The search goes on behind the line feed just written. With a backslash and n as the pattern,
  // "a\nb" typed as four characters is matched at 1, becomes three characters, and the search
  // resumes at 2.
  for (size_t at = m_string.find(pattern); at != std::wstring::npos; at = m_string.find(pattern, at + 1)) {
    m_string.replace(at, pattern.size(), 1, L'\n');
    replaced = true;
  }
  // The label holds the old text until it compiles again.
  if (replaced) m_dirty = true;
  if (m_wrapWidth != 0) rewrap();
}

void NewText::Draw(const Rect_i& textBox, const Rect_i& clip) {
  if (m_dirty || !(m_color == m_compiledColor) || !(textBox == m_lastTextBox) || !(clip == m_lastClipRect)) {
    UIFontView* fonts = UIFontView::instance();
    // The label is created at the first draw, so a text that is only measured or copied takes no
    // handle.
    if (m_label == kNoLabel && fonts != nullptr) m_label = static_cast<uint32_t>(fonts->labelCreate());
    const Rect_i moved(textBox.x + m_offset.x, textBox.y + m_offset.y, textBox.width, textBox.height);
    if (m_fancy)
      RenderUIPrim::CompileWTextFancy(m_label, moved, clip, *this);
    else
      RenderUIPrim::CompileWText(m_label, moved, clip, *this);
    // The unmoved box is remembered, so a change of m_offset alone is not noticed by the test
    // above; whoever changes it calls MarkDirty.
    m_lastTextBox = textBox;
    m_lastClipRect = clip;
    m_compiledColor = m_color;
    m_dirty = false;
  }
  RenderUIPrim::RenderWText(*this, m_label);
}

// ---- UI::NewTextLabel ---------------------------------------------------------------------------

NewTextLabel::NewTextLabel(LuaConfig& state) { Load(state); }

NewTextLabel::NewTextLabel(InterfaceElement* parent, const char* name) : InterfaceElement(parent, name) {}

InterfaceElement* NewTextLabel::clone() const { return new NewTextLabel(*this); }

void NewTextLabel::Load(LuaConfig& state) {
  // Sizes of the description reach the label's Resize, which applies them even with auto-size.
  m_wrapping = true;
  InterfaceElement::Load(state);
  if (state.GetType("Text") == LuaConfig::LT_TABLE) {
    state.PushTable("Text");
    m_text.Load(state);
    state.PopTable();
  }
  bool wrapping = false;
  state.GetBool("wrapping", wrapping);
  m_wrapping = wrapping;
  if (m_wrapping) {
    m_text.ConvertSubstringToNewline(L"\\n");
    m_text.SetWrapWidth(m_size.width - 2 * m_marginWidth);
  } else {
    // The element's Load ran with wrapping on and may have set a wrap width through Resize; it is
    // dropped here for a label that does not wrap.
    m_text.ClearWrap();
  }
  CalcAutoSize();
  Color_4b colour = m_text.m_color;
  if (LoadColor(state, "textColor", colour)) m_text.SetColor(colour);
  // Starts as false and is applied even when the key is absent, so it overrides a "dropShadow"
  // given in the "Text" table.
  bool shadow = false;
  state.GetBool("dropShadow", shadow);
  m_text.SetDropShadow(shadow);
  std::wstring text;
  if (readLocalised(state, text)) {
    m_text.SetText(text.c_str(), true);
    // The size follows the text the label shows, not the one it had a moment ago.
    CalcAutoSize();
  }
}

void NewTextLabel::SetText(const wchar_t* text, bool fancy) {
  m_text.SetText(text, fancy);
  if (m_wrapping) m_text.ConvertSubstringToNewline(L"\\n");
  CalcAutoSize();
}

void NewTextLabel::CalcAutoSize() {
  if (!m_autoSize) return;
  long width = 0, height = 0;
  m_text.GetSize(width, height);
  // A text 80 wide with margins of 4 gives 88. While wrapping the width is an input of the layout,
  // so only the height follows the text.
  const int newWidth = m_wrapping ? m_size.width : static_cast<int>(width) + 2 * m_marginWidth;
  ResizeInternal(newWidth, static_cast<int>(height) + 2 * m_marginHeight);
}

void NewTextLabel::Resize(int width, int height) {
  if (!m_wrapping) {
    InterfaceElement::Resize(width, height);
    return;
  }
  // Compared with the old width, so this has to come before ResizeInternal. A change of height
  // alone does not wrap again.
  if (width != m_size.width) m_text.SetWrapWidth(width - 2 * m_marginWidth);
  ResizeInternal(width, height);
}

void NewTextLabel::Draw2(const Vector_2i& position, const Rect_i& clip) {
  InterfaceElement::Draw2(position, clip);
  if (!m_visible) return;
  const Rect_i box(position.x + m_marginWidth, position.y + m_marginHeight, m_size.width - 2 * m_marginWidth,
                   m_size.height - 2 * m_marginHeight);
  // Margins that use up the whole size leave no box, and then the text is not compiled at all.
  if (box.width <= 0 || box.height <= 0 || !box.Collides(clip)) return;
  m_text.Draw(box, box.Intersection(clip));
}

}  // namespace UI
