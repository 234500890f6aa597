/*
 * Draws a button with a text on it and picks the text's colour from the button's state, and builds
 * the radio button on top of that. Loading applies a whole style first and single keys after it,
 * so a description only names what differs. The radio button ties two states together: being
 * selected in its group and being pressed as a button.
 */
#include "ui/widgets/textbutton.h"

#include "core/localizer.h"
#include "lua/luaconfig.h"
#include "ui/elements/stylesheet.h"

namespace UI {

namespace {

/// "buttonStyle" names shorter than this are looked up; longer ones are ignored.
constexpr unsigned long kTextButtonStyleCapacity = 255;
/// "text" ids shorter than this are read; longer ones are ignored.
constexpr unsigned long kTextIdCapacity = 1024;
constexpr unsigned long kTextButtonTextCapacity = 2048;

}  // namespace

// ---- UI::TextButton ------------------------------------------------------------------------------

TextButton::TextButton(LuaConfig& state) {
  m_name.clear();
  StyleSheet* sheet = StyleSheet::Current();
  // The cast relies on the sheet keeping text buttons under kButton.
  if (const auto* style = sheet != nullptr ? static_cast<const TextButton*>(sheet->DefaultStyle(StyleSheet::kButton))
                                           : nullptr)
    *this = *style;
  Load(state);
}

// The state colours are taken once, from the text as its default style made it. A later change of
// the text's colour does not reach them.
TextButton::TextButton(InterfaceElement* parent, const char* name, bool unused) : NewButton(parent, name, unused) {
  m_overTextColor = m_clickedTextColor = m_pressedTextColor = m_flashTextColor = m_disabledTextColor = m_text.m_color;
}

// Copying goes through the assignment, so a new field needs adding there only.
TextButton::TextButton(const TextButton& other) : NewButton() { *this = other; }

TextButton& TextButton::operator=(const TextButton& other) {
  if (this == &other) return *this;
  NewButton::operator=(other);
  m_text = other.m_text;
  m_overTextColor = other.m_overTextColor;
  m_clickedTextColor = other.m_clickedTextColor;
  m_pressedTextColor = other.m_pressedTextColor;
  m_flashTextColor = other.m_flashTextColor;
  m_disabledTextColor = other.m_disabledTextColor;
  return *this;
}

InterfaceElement* TextButton::clone() const { return new TextButton(*this); }

void TextButton::Load(LuaConfig& state) {
  char style[kTextButtonStyleCapacity];
  if (state.GetString("buttonStyle", style, sizeof style)) {
    StyleSheet* sheet = StyleSheet::Current();
    if (const TextButton* prototype = sheet != nullptr ? sheet->FindButtonStyle(state, style) : nullptr)
      *this = *prototype;
  }
  NewButton::Load(state, true);
  if (state.GetType("Text") == LuaConfig::LT_TABLE) {
    state.PushTable("Text");
    m_text.Load(state);
    state.PopTable();
  }
  // Starts as the text's present colour, so the "color" of the "Text" table or of the style stays
  // when "textColor" is absent.
  Color_4b colour = m_text.m_color;
  if (LoadColor(state, "textColor", colour)) m_text.SetColor(colour);
  LoadColor(state, "overTextColor", m_overTextColor);
  LoadColor(state, "pressedTextColor", m_pressedTextColor);
  LoadColor(state, "clickedTextColor", m_clickedTextColor);
  LoadColor(state, "flashTextColor", m_flashTextColor);
  LoadColor(state, "disabledTextColor", m_disabledTextColor);
  char id[kTextIdCapacity];
  if (state.GetString("text", id, sizeof id)) {
    wchar_t text[kTextButtonTextCapacity] = {};
    Localizer::ConvertLocIDToLocalized(id, text, kTextButtonTextCapacity);
    text[kTextButtonTextCapacity - 1] = L'\0';
    m_text.SetText(text, true);
  }
}

void TextButton::Draw2(const Vector_2i& position, const Rect_i& clip) {
  NewButton::Draw2(position, clip);
  if (!m_visible || !Rect_i(position.x, position.y, m_size.width, m_size.height).Collides(clip)) return;
  // The first rule that applies decides; a colour of alpha 0 leaves the text's own.
  const Color_4b* chosen = nullptr;
  // Example: an enabled button held down under the mouse, not flashing, takes the clicked colour;
  // with alpha 0 there it takes the pressed colour, and with alpha 0 in both the text keeps its
  // own.
  if (!m_enabled)
    chosen = &m_disabledTextColor;
  else if (m_flashOn)
    chosen = m_flashTextColor.a != 0 ? &m_flashTextColor : &m_overTextColor;
  else if (m_mouseDown == 1 && m_mouseOver)
    chosen = m_clickedTextColor.a != 0 ? &m_clickedTextColor : &m_pressedTextColor;
  else if (m_pressed)
    chosen = &m_pressedTextColor;
  else if (m_mouseOver && m_flashCount == 0)
    chosen = &m_overTextColor;
  if (chosen != nullptr && chosen->a == 0) chosen = nullptr;
  // The text compiles again only when the colour differs from its last compile.
  const Color_4b own = m_text.m_color;
  // Written to the field and put back after the draw. SetColor would mark the text dirty and make
  // it compile in every frame.
  if (chosen != nullptr) m_text.m_color = *chosen;
  m_text.Draw(Rect_i(position.x + m_marginWidth, position.y + m_marginHeight, m_size.width - 2 * m_marginWidth,
                     m_size.height - 2 * m_marginHeight),
              clip);
  m_text.m_color = own;
}

// ---- UI::RadioButton -----------------------------------------------------------------------------

RadioButton::RadioButton(LuaConfig& state) : TextButton(nullptr, "unamedRadioButton", false), RadioItem(nullptr, false) {
  TextButton::Load(state);
  // Set after Load, so a key of the description cannot turn it off.
  m_toggleButton = true;
}

RadioButton::RadioButton(InterfaceElement* parent, const char* name)
    : TextButton(parent, name, true), RadioItem(nullptr, false) {
  // The parent adopted the button before it was a radio item: it joins the group now.
  if (parent != nullptr) parent->AddRadioItem(this);
}

RadioButton::RadioButton(const RadioButton& other)
    : TextButton(other), RadioItem(other), m_selectSignal(other.m_selectSignal) {}

InterfaceElement* RadioButton::clone() const { return new RadioButton(*this); }

// Selecting a button that is already selected calls the handlers again; unselecting calls none.
// The list is copied first because a handler may change it while it runs.
void RadioButton::SetSelected(bool selected) {
  RadioItem::SetSelected(selected);
  SetPressed(selected);
  if (!selected) return;
  const UISignal handlers = m_selectSignal;
  for (auto handler : handlers) handler(this);
}

// The select handlers run before the button's own click handling. The last call presses the button
// again, since a click on a toggle may have released it.
void RadioButton::OnMouseClicked(const Vector_2i& position, const MouseButton& button) {
  SetSelected(true);
  TextButton::OnMouseClicked(position, button);
  SetPressed(true);
}

}  // namespace UI
