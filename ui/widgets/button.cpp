/*
 * Implements a button that takes its look from a style prototype and a Lua table, and changes it
 * with the mouse, its toggle state and a timed flash. The mouse handlers and OnUpdate only change
 * state; Draw2 turns that state into colours and a graphic, lends them to the base class for one
 * draw and puts the normal ones back. Copy assignment carries the whole look, since cloning and
 * applying a style both go through it.
 */
#include "ui/widgets/button.h"

#include "lua/luaconfig.h"
#include "ui/elements/stylesheet.h"
#include "ui/render/graphic.h"
#include "ui/render/sharedgraphic.h"
#include "ui/widgets/textbutton.h"
#include "ui/widgets/widgetsound.h"

namespace UI {

namespace {

/// Style names: shorter than this, or ignored.
constexpr unsigned long kStyleCapacity = 256;

/// The graphic of the table key, built by the shared factory; false when there is no such table.
bool readGraphic(LuaConfig& state, const char* key, std::shared_ptr<Graphic>& graphic) {
  // A missing table leaves graphic untouched, so a value inherited from a style stays in force.
  if (state.GetType(key) != LuaConfig::LT_TABLE) return false;
  state.PushTable(key);
  graphic = SharedGraphicFactory::Instance()->Create(state);
  state.PopTable();
  return true;
}

}  // namespace

NewButton::NewButton(LuaConfig& state) {
  assignDefaultStyle();
  Load(state, false);
}

NewButton::NewButton(InterfaceElement* parent, const char* name, bool) : InterfaceElement(parent, name) {
  // Without a default style the states look like the plain button; with one, assignDefaultStyle
  // overwrites these colours.
  m_overColor = m_clickedColor = m_pressedColor = m_flashColor = m_backgroundColor;
  m_overBorderColor = m_clickedBorderColor = m_pressedBorderColor = m_flashBorderColor = m_borderColor;
  // A button made by code keeps the name it is found by.
  const std::string given = m_name;
  assignDefaultStyle();
  m_name = given;
}

NewButton::NewButton(const NewButton& other) : InterfaceElement() { *this = other; }

// A new look or state member must be added here, or clones and styled buttons lose it. Graphics
// are shared pointers, so copies use the same Graphic objects.
NewButton& NewButton::operator=(const NewButton& other) {
  if (this == &other) return *this;
  InterfaceElement::operator=(other);
  m_mouseDown = other.m_mouseDown;
  m_toggleButton = other.m_toggleButton;
  m_pressed = other.m_pressed;
  m_overGraphic = other.m_overGraphic;
  m_clickedGraphic = other.m_clickedGraphic;
  m_pressedGraphic = other.m_pressedGraphic;
  m_flashGraphic = other.m_flashGraphic;
  m_disabledPressedGraphic = other.m_disabledPressedGraphic;
  m_disabledUnpressedGraphic = other.m_disabledUnpressedGraphic;
  m_overColor = other.m_overColor;
  m_clickedColor = other.m_clickedColor;
  m_pressedColor = other.m_pressedColor;
  m_flashColor = other.m_flashColor;
  m_overBorderColor = other.m_overBorderColor;
  m_clickedBorderColor = other.m_clickedBorderColor;
  m_pressedBorderColor = other.m_pressedBorderColor;
  m_flashBorderColor = other.m_flashBorderColor;
  m_flashSpeed = other.m_flashSpeed;
  m_flashCount = other.m_flashCount;
  m_flashTimer = other.m_flashTimer;
  m_flashOn = other.m_flashOn;
  m_soundOnButtonPressed = other.m_soundOnButtonPressed;
  m_soundOnButtonUnpressed = other.m_soundOnButtonUnpressed;
  return *this;
}

InterfaceElement* NewButton::clone() const { return new NewButton(*this); }

void NewButton::assignDefaultStyle() {
  StyleSheet* sheet = StyleSheet::Current();
  // The cast relies on the sheet's kButton default being a TextButton; only its NewButton part is
  // copied.
  const auto* style = sheet != nullptr ? static_cast<const TextButton*>(sheet->DefaultStyle(StyleSheet::kButton)) : nullptr;
  if (style != nullptr) NewButton::operator=(*style);
}

// The prototype is copied before the base class loads, so values in the table win over the style.
// Passing styleApplied as true skips that copy. Without a buttonStyle entry, the state colours
// restart from the loaded background and border, so a table giving just a background colour shows
// it in all states.
void NewButton::Load(LuaConfig& state, bool styleApplied) {
  char style[kStyleCapacity];
  if (state.GetString("buttonStyle", style, sizeof style)) {
    StyleSheet* sheet = StyleSheet::Current();
    const TextButton* prototype = sheet != nullptr ? sheet->FindButtonStyle(state, style) : nullptr;
    if (prototype != nullptr && !styleApplied) NewButton::operator=(*prototype);
    InterfaceElement::Load(state);
  } else {
    InterfaceElement::Load(state);
    m_overColor = m_clickedColor = m_pressedColor = m_flashColor = m_backgroundColor;
    m_overBorderColor = m_clickedBorderColor = m_pressedBorderColor = m_flashBorderColor = m_borderColor;
  }
  state.GetBool("toggleButton", m_toggleButton);
  state.GetBool("pressed", m_pressed);

  std::shared_ptr<Graphic> graphic;
  if (readGraphic(state, "DefaultGraphic", graphic)) m_backgroundGraphic = graphic;
  readGraphic(state, "OverGraphic", m_overGraphic);
  // A pressed graphic also serves as the clicked one; ClickedGraphic is read afterwards so that it
  // can override this. The pressed and clicked colours below follow the same order.
  if (readGraphic(state, "PressedGraphic", m_pressedGraphic)) m_clickedGraphic = m_pressedGraphic;
  readGraphic(state, "ClickedGraphic", m_clickedGraphic);
  if (state.GetType("DisabledPressedGraphic") == LuaConfig::LT_TABLE) {
    // Draw2 overwrites m_disabledGraphic, so the plain disabled graphic is kept here for the
    // unpressed state.
    m_disabledUnpressedGraphic = m_disabledGraphic;
    readGraphic(state, "DisabledPressedGraphic", m_disabledPressedGraphic);
  }
  readGraphic(state, "FlashGraphic", m_flashGraphic);

  LoadColor(state, "overColor", m_overColor);
  if (LoadColor(state, "pressedColor", m_pressedColor)) m_clickedColor = m_pressedColor;
  LoadColor(state, "clickedColor", m_clickedColor);
  LoadColor(state, "flashColor", m_flashColor);
  LoadColor(state, "overBorderColor", m_overBorderColor);
  if (LoadColor(state, "pressedBorderColor", m_pressedBorderColor)) m_clickedBorderColor = m_pressedBorderColor;
  LoadColor(state, "clickedBorderColor", m_clickedBorderColor);
  LoadColor(state, "flashBorderColor", m_flashBorderColor);

  int speed = 0;
  if (state.GetInt("flashSpeed", speed)) m_flashSpeed = static_cast<uint32_t>(speed);
  state.GetString("soundOnButtonPressed", m_soundOnButtonPressed);
  state.GetString("soundOnButtonUnpressed", m_soundOnButtonUnpressed);
}

void NewButton::Draw2(const Vector_2i& position, const Rect_i& clip) {
  if (!m_enabled) {
    if (m_disabledPressedGraphic) m_disabledGraphic = m_pressed ? m_disabledPressedGraphic : m_disabledUnpressedGraphic;
    InterfaceElement::Draw2(position, clip);
    return;
  }
  const Color_4b* fill = nullptr;
  const Color_4b* border = nullptr;
  const std::shared_ptr<Graphic>* graphic = nullptr;
  // The first match wins: flash, held under the mouse, pressed, then mouse over. A toggle that is
  // down therefore keeps its pressed look when hovered. The hover look also waits until
  // m_flashCount is 0, so the off half of a flash shows the normal look even under the mouse.
  if (m_flashOn) {
    fill = &m_flashColor;
    border = &m_flashBorderColor;
    graphic = m_flashGraphic ? &m_flashGraphic : &m_overGraphic;
  } else if (m_mouseDown == 1 && m_mouseOver) {
    fill = &m_clickedColor;
    border = &m_clickedBorderColor;
    graphic = &m_clickedGraphic;
  } else if (m_pressed) {
    fill = &m_pressedColor;
    border = &m_pressedBorderColor;
    graphic = &m_pressedGraphic;
  } else if (m_mouseOver && m_flashCount == 0) {
    fill = &m_overColor;
    border = &m_overBorderColor;
    graphic = &m_overGraphic;
  }
  if (fill == nullptr) {
    InterfaceElement::Draw2(position, clip);
    return;
  }
  // The base class draws from the background members, so the state's look is swapped in for this
  // call. Without the restore below, the next draw would take it for the normal look.
  const Color_4b savedFill = m_backgroundColor, savedBorder = m_borderColor;
  std::shared_ptr<Graphic> savedGraphic = m_backgroundGraphic, savedGraphic2 = m_backgroundGraphic2;
  m_backgroundColor = *fill;
  m_borderColor = *border;
  // A state without a graphic changes the colours only; the second graphic is replaced only where
  // one is already set.
  if (*graphic) {
    m_backgroundGraphic = *graphic;
    if (m_backgroundGraphic2) m_backgroundGraphic2 = *graphic;
  }
  InterfaceElement::Draw2(position, clip);
  m_backgroundColor = savedFill;
  m_borderColor = savedBorder;
  m_backgroundGraphic = std::move(savedGraphic);
  m_backgroundGraphic2 = std::move(savedGraphic2);
}

void NewButton::OnMousePressed(const Vector_2i&, const MouseButton& button) {
  // Only bit 0 of the button mask arms the held look.
  if ((button.m_buttons & 1) != 0) m_mouseDown = 1;
}

void NewButton::OnMouseReleased(const Vector_2i&, const MouseButton&) { m_mouseDown = 0; }

void NewButton::OnMouseExit(const Vector_2i&, const MouseButton&) {
  // A toggle that is down keeps its held look when the mouse comes back.
  if (!(m_toggleButton && m_pressed)) m_mouseDown = 0;
  if (m_backgroundGraphic) m_backgroundGraphic->ResetAnim();
}

void NewButton::OnMouseEnter(const Vector_2i&, const MouseButton&) {
  if (m_overGraphic) m_overGraphic->ResetAnim();
}

void NewButton::OnMouseClicked(const Vector_2i&, const MouseButton&) {
  if (m_toggleButton) {
    // The state flips before the handlers run, so they see the new value.
    m_pressed = !m_pressed;
    PlayWidgetSound(m_pressed ? m_soundOnButtonPressed : m_soundOnButtonUnpressed);
  }
  // A copy: a handler may connect or disconnect others.
  const UISignal handlers = m_clickSignal;
  for (auto handler : handlers) handler(this);
}

void NewButton::OnUpdate(unsigned long milliseconds) {
  // Counts down to the next flash change. With a timer of 500 and updates of 16, 31 updates leave
  // 4, and the 32nd makes the change and rearms the timer; the surplus 12 is dropped.
  if (milliseconds < m_flashTimer) {
    m_flashTimer -= static_cast<uint32_t>(milliseconds);
    return;
  }
  if (m_flashCount != 0) {
    // A flash is counted when it goes off, so the run ends unlit: a count of 2 from the off state
    // gives on, off, on, off over four changes.
    if (m_flashOn) --m_flashCount;
    m_flashOn = !m_flashOn;
  }
  m_flashTimer = m_flashSpeed;
}

// Keys leave the button's state as it is.
void NewButton::OnKeyPressed(unsigned char, const KeyModifier&) {}
void NewButton::OnKeyReleased(unsigned char, const KeyModifier&) {}

}  // namespace UI
