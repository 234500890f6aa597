#pragma once
// UI::InterfaceElement: the node of the retained interface tree every screen is built from. An
// element is a rectangle of the 800 x 600 virtual screen (integers, origin top left, y down)
// placed in its parent's content box (the parent's rectangle less its margins), with colours,
// up to three background graphics, decorative lines, owned children, script and sound hooks for
// its events and lists of program callbacks (signals). Every widget derives from it.
//
// Main thread only: the tree is changed and drawn from the frame's update and draw tasks and
// from the scripts they run. Nothing here is fatal; lookups that find nothing answer null.
//
// Re-entrancy: scripts and callbacks run while an element dispatches an event or draws. An
// element whose destruction is asked for meanwhile (DestroyAllChildren, the destruction of an
// ancestor, Destroy) leaves the tree at once and is deleted when the outermost dispatch ends;
// a signal is walked over a snapshot, and a callback disconnected meanwhile is not called.

#include <memory>
#include <string>
#include <vector>

#include "core/math/color.h"
#include "core/math/rect.h"
#include "ui/elements/line.h"
#include "ui/render/uitypes.h"

class LuaConfig;

namespace UI {

class Graphic;
class InterfaceElement;
class ElementScreen;
class RadioItem;

/// The interface's events; the values are the order the screen manager knows them by.
enum EventType : int32_t {
  eMouseMoved = 0,
  eMouseReleased = 1,
  eMousePressed = 2,
  eMouseReleasedAgain = 3,
  eMousePressedAgain = 4,
  eMouseClicked = 5,
  eMouseDoubleClicked = 6,
  eMouseClickedAgain = 7,
  eMouseEnter = 8,
  eMouseExit = 9,
  eMouseWheelDown = 10,
  eMouseWheelUp = 11,
  eKeyPressed = 12,
  eKeyReleased = 13,
  eKeyRepeat = 14,
  eUpdate = 15,
  eFocusGained = 16,
  eFocusLost = 17,
};

struct MouseButton {
  uint32_t m_buttons = 0;  ///< bits 1, 2 and 4: the three buttons
  uint32_t m_wheel = 0;
};

/// The bit set of the held modifier keys.
struct KeyModifier {
  int32_t m_modifiers = 0;
};

struct EventInfo {
  Vector_2i m_position;  ///< in the coordinates of the element receiving the event
  MouseButton m_button;
  KeyModifier m_modifier;
  unsigned char m_key = 0;
  uint32_t m_elapsed = 0;  ///< milliseconds, for eUpdate
};

/// Program callbacks, called in the order appended; connect by appending, disconnect by erasing.
using UISignal = std::vector<void (*)(InterfaceElement*)>;
using UIMouseSignal = std::vector<void (*)(InterfaceElement*, int x, int y, unsigned long buttons)>;
using UIKeySignal = std::vector<void (*)(InterfaceElement*, unsigned short key, int modifier)>;
using UIIntSignal = std::vector<void (*)(InterfaceElement*, int)>;

/// Fills the name of the key bound to hot-key id into format's one "%s" (out holds capacity
/// characters).
using KeyBinderFunc = void (*)(int hotKeyId, const wchar_t* format, wchar_t* out, unsigned long capacity);

/// Runs text as a chunk in the application's global Lua state; nothing for an empty text or
/// while there is no global state. A failing script is traced by the interpreter.
void RunLuaString(const std::string& text);

/// Reads the colour key of the current table of state: a table of up to four numbers (red,
/// green, blue, alpha; components not given stay), or the name of a style-sheet attribute whose
/// text holds three or four comma-separated numbers (three keep the alpha). False, colour
/// unchanged, for anything else.
bool LoadColor(LuaConfig& state, const char* key, Color_4b& colour);

class InterfaceElement {
 public:
  /// Named name (null: "unnamed") under parent (null: none); starts from the style sheet's
  /// default element style when there is one.
  InterfaceElement(InterfaceElement* parent, const char* name);
  /// From the description on top of state (Load); no default style.
  explicit InterfaceElement(LuaConfig& state);
  /// A new id, other's fields and clones of its children.
  InterfaceElement(const InterfaceElement& other);
  /// other's fields; clones of its children are appended to the children already held.
  InterfaceElement& operator=(const InterfaceElement& other);
  /// Destroys the children and tells the screens (ElementsUpCalls.onElementDestruction). It does
  /// not unlink itself from its parent.
  virtual ~InterfaceElement();

  /// A new element of the same class, by its copy constructor; every subclass replaces it.
  virtual InterfaceElement* clone() const;
  /// Draws at position (the absolute top left its parent placed it at) within clip.
  virtual void Draw2(const Vector_2i& position, const Rect_i& clip);
  /// Adopts child (not null) as the last child.
  virtual void AddChildR(InterfaceElement* child);
  /// Hands the child with child's id back, unlinked but alive; null when there is none.
  virtual InterfaceElement* RemoveChildR(InterfaceElement* child);
  virtual void Move(int x, int y);
  /// Ignored while auto-sizing; else ResizeInternal.
  virtual void Resize(int width, int height);
  virtual void CalcAutoSize();
  virtual void OnMouseMoved(const Vector_2i& position, const MouseButton& button);
  virtual void OnMousePressed(const Vector_2i& position, const MouseButton& button);
  virtual void OnMouseReleased(const Vector_2i& position, const MouseButton& button);
  virtual void OnMouseClicked(const Vector_2i& position, const MouseButton& button);
  virtual void OnMouseDoubleClicked(const Vector_2i& position, const MouseButton& button);
  virtual void OnMouseEnter(const Vector_2i& position, const MouseButton& button);
  virtual void OnMouseExit(const Vector_2i& position, const MouseButton& button);
  virtual void OnResize(int oldWidth, int oldHeight);
  virtual void OnUpdate(unsigned long milliseconds);
  virtual void OnMouseWheelUp();
  virtual void OnMouseWheelDown();
  virtual void OnFocus(bool gained);
  virtual void OnEnable(bool enabled);
  /// The key goes on to the parent, or from a root element to its screen (none: dropped).
  virtual void OnKeyPressed(unsigned char key, const KeyModifier& modifier);
  virtual void OnKeyReleased(unsigned char key, const KeyModifier& modifier);
  virtual void OnKeyRepeat(unsigned char key, const KeyModifier& modifier);
  virtual void ChildMoveNotify();
  virtual void ChildResizeNotify();
  /// With a parent and m_resizeToParent: stretches to the parent's right and bottom edges.
  virtual void ParentResizeNotify();

  // ---- copying ------------------------------------------------------------------------------
  /// The defaults of every field; enables through OnEnable (true).
  void Init();
  /// Every field but the children, radio items, signals, id, clip, parent, screen and hot key.
  void CopyNoChildren(const InterfaceElement& other);

  // ---- the tree ------------------------------------------------------------------------------
  /// Unlinks every child (none destroyed).
  void RemoveAllChildren();
  /// Destroys every child (later, when asked during a dispatch) and lays out again.
  void DestroyAllChildren();
  /// Destroys element, which must have no owner any more (null: nothing); during a dispatch
  /// it is unlinked from the screens now and deleted when the dispatch ends.
  static void Destroy(InterfaceElement* element);
  /// Re-adds the children in the stable order of less.
  void SortChildren(bool (*less)(const InterfaceElement*, const InterfaceElement*));
  /// m_customData (m_customData2) of a below that of b, as unsigned numbers.
  static bool CustomDataComp(const InterfaceElement* a, const InterfaceElement* b);
  static bool CustomData2Comp(const InterfaceElement* a, const InterfaceElement* b);
  /// Pre-order search of the subtree (this element first); null when none matches.
  InterfaceElement* FindElement(unsigned long id);
  /// As FindElement, names compared ignoring the case of ASCII letters (null: none).
  InterfaceElement* FindNamedElement(const char* name);
  void SetChildEnabled(const char* name, bool enabled);
  void SetChildVisible(const char* name, bool visible);
  void SetEnabled(bool enabled);
  void SetGiveParentMouseInputRecursive(bool give);
  void SetParentNewUIScreen(ElementScreen* screen);
  void AddLine(const Line& line);
  void SetBackgroundGraphic(std::shared_ptr<Graphic> graphic) { m_backgroundGraphic = std::move(graphic); }
  void SetBackgroundGraphic2(std::shared_ptr<Graphic> graphic) { m_backgroundGraphic2 = std::move(graphic); }
  void SetDisabledGraphic(std::shared_ptr<Graphic> graphic) { m_disabledGraphic = std::move(graphic); }
  const std::shared_ptr<Graphic>& GetBackgroundGraphic() const { return m_backgroundGraphic; }
  const std::shared_ptr<Graphic>& GetBackgroundGraphic2() const { return m_backgroundGraphic2; }
  const std::shared_ptr<Graphic>& GetDisabledGraphic() const { return m_disabledGraphic; }
  /// Null empties the tip.
  void SetHelpTip(const wchar_t* tip) { m_helpTip = tip != nullptr ? tip : L""; }
  const wchar_t* GetHelpTip() const { return m_helpTip.c_str(); }

  // ---- layout --------------------------------------------------------------------------------
  /// Sizes forced into the limits and above twice the margins.
  void ResizeInternal(int width, int height);
  void SetAutoSize(bool on);
  void SetAutoArrange(bool on);
  void SetAutoArrangeWidth(int width);
  const Vector_2i& GetPosition() const { return m_position; }
  int GetWidth() const { return m_size.width; }
  int GetHeight() const { return m_size.height; }
  /// (x, y, width, height) in the parent's content box.
  Rect_i GetDimensions() const { return {m_position.x, m_position.y, m_size.width, m_size.height}; }
  /// point plus every ancestor's position and margins, and the screen's position for an element
  /// below no top-level element. Alignment is not applied.
  Vector_2i GetAbsoluteFromLocal(const Vector_2i& point) const;
  Vector_2i GetAbsolutePosition() const { return GetAbsoluteFromLocal(m_position); }
  Rect_i GetAbsoluteDimensions() const;

  // ---- events, drawing, tips -------------------------------------------------------------------
  /// True when the element consumed the event.
  bool HandleEvent(EventType type, const EventInfo& info);
  /// Pressed, released and clicked at position with button.
  void Click(const Vector_2i& position, const MouseButton& button);
  void DrawBackground(const Rect_i& rect, const Rect_i& clip);
  void DrawChildren(const Vector_2i& origin, const Rect_i& clip);
  void DrawLines(const Vector_2i& origin, const Rect_i& clip);
  /// A line of width in virtual pixels; width 0 or alpha 0 draws nothing.
  static void DrawLine(const Color_4b& color, const Vector_2i& p1, const Vector_2i& p2, long width,
                       const Rect_i& clip, bool above);
  static void FillRect(const Color_4b& color, const Rect_i& rect, const Rect_i& clip);
  void ShowHelpTip();
  void HideHelpTip();

  // ---- descriptions (elementload.cpp) ---------------------------------------------------------
  /// The element the type names, built from the description on top of state; null for types
  /// that create nothing. The caller owns the result.
  static InterfaceElement* NewCreate(LuaConfig& state, const char* type);
  /// Builds an element of a type name from a description; the widgets register theirs.
  using Constructor = InterfaceElement* (*)(LuaConfig& state);
  /// Registers (null: removes) the constructor of type; returns the previous one.
  static Constructor RegisterType(const char* type, Constructor constructor);
  /// LoadNoChildren, then the numbered children.
  void Load(LuaConfig& state);
  /// The element's own keys.
  void LoadNoChildren(LuaConfig& state);

  // ---- fields ----------------------------------------------------------------------------------
  std::vector<InterfaceElement*> m_children;  ///< owned; drawing order
  std::vector<Line> m_lines;
  bool m_autoSize;
  bool m_visible;
  bool m_enabled;
  std::string m_name;
  bool m_backgroundGraphicVisible;
  bool m_backgroundGraphic2Visible;
  std::shared_ptr<Graphic> m_backgroundGraphic;
  std::shared_ptr<Graphic> m_backgroundGraphic2;
  std::shared_ptr<Graphic> m_disabledGraphic;
  int32_t m_backgroundGraphicHAlign;
  int32_t m_backgroundGraphicVAlign;
  Color_4b m_backgroundColor;
  Color_4b m_borderColor;
  Color_4b m_disabledColor;
  Color_4b m_disabledBorderColor;
  Color_4b m_backgroundGraphicColor;
  int32_t m_borderWidth;
  int32_t m_outerBorderWidth;
  Vector_2i m_position;
  Size m_size;
  int32_t m_customData;
  int32_t m_customData2;
  int32_t m_customData3;
  bool m_backgroundRepeat;
  bool m_autoArrange;
  int32_t m_autoArrangeWidth;
  int32_t m_autoArrangeSpace;
  bool m_giveParentFocus;
  bool m_giveParentMouseInput;
  bool m_resizeToParent;
  Size m_minSize;
  Size m_maxSize;
  bool m_hasMinSize;
  bool m_hasMaxSize;
  int32_t m_marginWidth;
  int32_t m_marginHeight;
  int32_t m_hotKeyID;
  bool m_greyscale;
  int32_t m_hAlign;
  int32_t m_vAlign;
  uint32_t m_id;
  Rect_i m_clipRect;
  InterfaceElement* m_parent;
  ElementScreen* m_parentScreen;
  std::wstring m_helpTip;
  std::wstring m_disabledHelpTip;
  std::string m_helpTipTextLabel;
  std::string m_helpTipScreen;
  std::vector<RadioItem*> m_radioItems;  ///< not owned
  UIMouseSignal m_mouseMovedSignal, m_mouseEnterSignal, m_mouseExitSignal, m_mousePressedSignal,
      m_mouseReleasedSignal, m_mouseClickedSignal, m_mouseDoubleClickedSignal;
  UIKeySignal m_keyPressedSignal, m_keyReleasedSignal, m_keyRepeatSignal;
  UISignal m_focusGainedSignal, m_focusLostSignal;
  std::string m_onMouseMoved, m_onMouseClicked, m_onMouseEnter, m_onMouseExit, m_onMousePressed, m_onMouseReleased,
      m_onMouseDoubleClicked, m_onKeyPressed, m_onKeyReleased, m_onKeyRepeat, m_onResize, m_onUpdate, m_onLoad,
      m_onDraw;
  std::string m_soundOnEnter, m_soundOnExit, m_soundOnClicked, m_soundOnPressed, m_soundOnReleased, m_soundOnKeyDown,
      m_soundOnKeyUp, m_soundOnKeyRepeat;
  bool m_mouseOver;
  bool m_allowDoubleClicks;

  /// Ids handed out so far; the next element's id.
  static uint32_t ms_count;
  /// Set by the application through "UI::InterfaceElement::ms_keybinder"; null before.
  static KeyBinderFunc ms_keybinder;

 private:
  class Dispatch;
  using KeyOp = void (InterfaceElement::*)(unsigned char, const KeyModifier&);
  using ScreenKeyOp = void (ElementScreen::*)(unsigned char, const KeyModifier&);
  void forwardKey(KeyOp up, ScreenKeyOp screen, unsigned char key, const KeyModifier& modifier);
  void adoptChildrenOf(const InterfaceElement& other);
  void destroyChild(InterfaceElement* child);
  bool runMouse(const UIMouseSignal& signal, const EventInfo& info);
  bool runKey(const UIKeySignal& signal, const EventInfo& info);
  bool runFocus(const UISignal& signal);
  /// Destruction was asked for during a dispatch; the element is off the tree.
  bool m_doomed = false;
  /// Laying out the children: their move notices do not lay out again.
  bool m_arranging = false;
};

}  // namespace UI
