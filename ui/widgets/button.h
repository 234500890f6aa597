#pragma once
// UI::NewButton: the clickable element ("Button" in descriptions). Its look follows its state
// (flashing, held, toggled down, under the mouse, disabled), a toggle button flips and plays
// its sounds on each click, and the handlers of m_clickSignal hear every click. It is the base
// of the text buttons, radio buttons and list-box items, and the part other widgets build
// their buttons from.
//
// Main thread only. Nothing here fails: missing graphics, colours and sounds keep their
// defaults.

#include <memory>
#include <string>
#include <unordered_map>

#include "ui/elements/element.h"

namespace UI {

class NewButton : public InterfaceElement {
 public:
  /// The default button style when the sheet has one, then Load (description, false).
  explicit NewButton(LuaConfig& state);
  /// Named name under parent; every state colour starts as the element's background or
  /// border colour, then the default button style, when there is one, is assigned (the name
  /// stays). The flag has no effect.
  NewButton(InterfaceElement* parent, const char* name, bool unused = false);
  NewButton(const NewButton& other);
  /// The element part, then every button field but m_clickSignal, which keeps its handlers.
  NewButton& operator=(const NewButton& other);
  ~NewButton() override = default;

  InterfaceElement* clone() const override;
  /// Reads the button's description; styleApplied: the caller assigned "buttonStyle" already.
  void Load(LuaConfig& state, bool styleApplied);
  /// Sets the toggled-down state only: no sound, no handlers.
  void SetPressed(bool pressed) { m_pressed = pressed; }
  const std::shared_ptr<Graphic>& GetPressedGraphic() const { return m_pressedGraphic; }
  void SetPressedGraphic(std::shared_ptr<Graphic> graphic) { m_pressedGraphic = std::move(graphic); }
  const std::shared_ptr<Graphic>& GetOverGraphic() const { return m_overGraphic; }
  void SetOverGraphic(std::shared_ptr<Graphic> graphic) { m_overGraphic = std::move(graphic); }

  void Draw2(const Vector_2i& position, const Rect_i& clip) override;
  void OnMousePressed(const Vector_2i& position, const MouseButton& button) override;
  void OnMouseReleased(const Vector_2i& position, const MouseButton& button) override;
  void OnMouseClicked(const Vector_2i& position, const MouseButton& button) override;
  void OnMouseEnter(const Vector_2i& position, const MouseButton& button) override;
  void OnMouseExit(const Vector_2i& position, const MouseButton& button) override;
  /// Advances the flashing by milliseconds.
  void OnUpdate(unsigned long milliseconds) override;
  /// Keys stop at a button: they are not passed on to its parent or screen.
  void OnKeyPressed(unsigned char key, const KeyModifier& modifier) override;
  void OnKeyReleased(unsigned char key, const KeyModifier& modifier) override;

  UISignal m_clickSignal;  ///< called after each click with the button
  bool m_toggleButton = false;
  bool m_pressed = false;
  std::shared_ptr<Graphic> m_overGraphic;
  std::shared_ptr<Graphic> m_clickedGraphic;
  std::shared_ptr<Graphic> m_pressedGraphic;
  std::shared_ptr<Graphic> m_flashGraphic;
  std::shared_ptr<Graphic> m_disabledPressedGraphic;
  std::shared_ptr<Graphic> m_disabledUnpressedGraphic;
  Color_4b m_overColor, m_clickedColor, m_pressedColor, m_flashColor;
  Color_4b m_overBorderColor, m_clickedBorderColor, m_pressedBorderColor, m_flashBorderColor;
  uint32_t m_flashSpeed = 500;  ///< milliseconds of one flash phase
  int32_t m_flashCount = 0;     ///< lit phases still to show; -1 flashes until stopped
  uint32_t m_flashTimer = 0;    ///< milliseconds left in the current phase
  bool m_flashOn = false;
  int32_t m_mouseDown = 0;  ///< 1 while the left button pressed on the button is held
  std::string m_soundOnButtonPressed;
  std::string m_soundOnButtonUnpressed;

 protected:
  /// The defaults; no style, nothing loaded.
  NewButton() = default;
  /// Assigns the sheet's default button style, when there is one.
  void assignDefaultStyle();
};

/// Destroys every element held as a value of map and empties it, so that no entry is left
/// pointing at a destroyed element. The elements must belong to no tree.
template <class Key, class Element>
void DeleteMap(std::unordered_map<Key, Element*>& map) {
  for (auto& entry : map) InterfaceElement::Destroy(entry.second);
  map.clear();
}

}  // namespace UI
