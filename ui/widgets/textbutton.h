#pragma once
// UI::TextButton: a button ("TextButton" in descriptions) with a text inside its margins that
// takes a colour of its own in each button state; a state colour of alpha 0 leaves the text's
// own colour. It is the kind the style sheet builds for "Button" styles.
//
// UI::RadioButton: a text button ("RadioButton") in the group of the element it is added to:
// selecting it unselects the others of that group. It is always a toggle and stays down
// however often it is clicked.
//
// Main thread only. Nothing here fails.

#include "ui/elements/radioitem.h"
#include "ui/widgets/button.h"
#include "ui/widgets/text.h"

namespace UI {

class TextButton : public NewButton {
 public:
  /// The default button style (button, text and state colours) when there is one, then Load.
  explicit TextButton(LuaConfig& state);
  /// A named button under parent; every state colour is the text's own colour.
  TextButton(InterfaceElement* parent, const char* name, bool unused = false);
  TextButton(const TextButton& other);
  /// The button part, the text and the state colours.
  TextButton& operator=(const TextButton& other);
  ~TextButton() override = default;

  InterfaceElement* clone() const override;
  /// "buttonStyle", the button's keys, "Text", "textColor", the five state colours and "text".
  void Load(LuaConfig& state);
  void Draw2(const Vector_2i& position, const Rect_i& clip) override;

  NewText m_text;
  Color_4b m_overTextColor, m_clickedTextColor, m_pressedTextColor, m_flashTextColor, m_disabledTextColor;

 protected:
  TextButton() = default;
};

class RadioButton : public TextButton, public RadioItem {
 public:
  /// A toggle whatever the description says; in no group until it is added to an element.
  explicit RadioButton(LuaConfig& state);
  /// Under parent, in parent's group.
  RadioButton(InterfaceElement* parent, const char* name);
  /// The text button, the selection and the select handlers; no group until added.
  RadioButton(const RadioButton& other);
  ~RadioButton() override = default;

  InterfaceElement* clone() const override;
  /// Selecting unselects the group first, presses the button and calls m_selectSignal.
  void SetSelected(bool selected) override;
  /// Selects, clicks as a button would, and stays down.
  void OnMouseClicked(const Vector_2i& position, const MouseButton& button) override;

  UISignal m_selectSignal;  ///< called each time the button becomes selected
};

}  // namespace UI
