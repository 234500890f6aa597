#pragma once
// UI::NewUIScreen: one screen of the interface, a named rectangle of the 800 x 600 virtual
// screen that owns a tree of elements under a root frame, loads it and its own settings from a
// section of a Lua description file, catches input through regions it places under the screen
// manager's region, and runs its scripts and sounds when shown, hidden, updated, drawn, resized
// and loaded. The screen manager owns, activates, updates, draws and feeds the screens.
//
// Main thread only.

#include <string>
#include <vector>

#include "app/keybinding.h"
#include "core/math/rect.h"
#include "ui/elements/element.h"
#include "ui/elements/frame.h"
#include "ui/elements/screen.h"
#include "ui/render/uitypes.h"

class InputInterface;
class LuaConfig;
struct region;

namespace UI {

/// How an activation meets the active stack: on top of the others, or in place of the top.
enum ScreenTransitionType : int32_t { ePopup = 0, eTransition = 1 };

/// A screen as screen maps name it.
struct UIScreenInfo {
  std::string filename;
  bool activated = false;
  std::string type;
  std::string name;
};

class NewUIScreen : public ElementScreen {
 public:
  explicit NewUIScreen(const char* name);
  ~NewUIScreen() override;
  NewUIScreen(const NewUIScreen&) = delete;
  NewUIScreen& operator=(const NewUIScreen&) = delete;

  virtual void Draw();
  virtual void Update(unsigned long milliseconds);
  virtual void OnFocus(bool) {}
  virtual void OnResize(const Size&) {}
  virtual void OnActivate(bool) {}
  virtual void OnPostActivate(bool) {}
  virtual void OnPreLoadFile(LuaConfig&) {}
  virtual void OnPreLoad(LuaConfig&) {}
  virtual void OnLoad(LuaConfig&) {}
  virtual void OnPostLoad() {}
  void OnKeyPressed(unsigned char, const KeyModifier&) override {}
  void OnKeyReleased(unsigned char, const KeyModifier&) override {}
  void OnKeyRepeat(unsigned char, const KeyModifier&) override {}

  /// Reads the section of file (a data-tree name); a file that cannot be run changes nothing.
  void Load(const char* file, const char* section, bool callPostLoad);
  void SetActive(bool active);
  void Move(const Vector_2i& position);
  void Resize(const Size& size);
  void RebuildRegions();
  /// Whether point (virtual screen) lies strictly inside one of the input rectangles.
  bool RegionsContainPoint(const Vector_2i& point) const;
  /// Null while no regions exist or beyond the end.
  region* GetRegion(unsigned long index) const;
  InterfaceElement* AddElement(InterfaceElement* element);
  void RemoveElement(InterfaceElement* element);
  InterfaceElement* FindElement(unsigned long id);
  InterfaceElement* FindNamedElement(const char* name) override;
  /// Updates element and its subtree, skipping every element not both enabled and visible.
  void UpdateChildren(InterfaceElement* element, unsigned long milliseconds);
  void NextScreen(ScreenTransitionType transition);
  void PreviousScreen(ScreenTransitionType transition);
  UIScreenInfo GetUIScreenInfo() const;

  // ElementScreen
  Vector_2i GetScreenPosition() const override { return m_position; }
  Size GetScreenSize() const override { return m_size; }
  void Resize(int width, int height) override { Resize(Size{width, height}); }

  /// The cursor in virtual-screen coordinates (origin top left).
  static Vector_2i GetCurrentMousePosition();
  static void OnElementDestruction(InterfaceElement* element);
  /// The process function of every screen region: the event goes to the manager.
  static unsigned int NewUIScreenRegionCB(region* reg, int userID, unsigned int event, int data1, int data2);
  /// The hot keys' commands run in the global Lua state.
  static void NewUIScreenRegionLuaCB(region* reg, const char* command);

  /// The modifier bits of the held keys: shift 0x10, control 0x01, alt 0x02.
  static int32_t HeldModifiers();
  /// The platform's input service; null when there is none.
  static InputInterface* Input();

  std::string m_filename;
  std::string m_name;
  std::string m_type;
  bool m_active = false;
  Vector_2i m_position;
  Size m_size;
  NewFrame* m_rootElement;
  std::string m_stylesheet;
  std::string m_nextScreen;
  std::string m_previousScreen;
  KeyBindingList m_hotkeys;
  std::string m_onUpdate, m_onShow, m_onHide, m_onDraw, m_onResize, m_onLoad;
  std::vector<region*> m_regions{nullptr};
  bool m_claimMousePress = false;
  std::vector<Rect_i> m_regionRects{Rect_i{0, 0, 0, 0}};
  std::string m_soundOnShow, m_soundOnHide;
  bool m_callUpdateWhenInactive = false;
  bool m_clickThrough = false;

 private:
  void deleteRegions();
  /// The size change of Resize, "size" and Update; keep is the size a single rectangle takes.
  void applySize(const Size& requested, const Size& keep);
};

/// Whether name may be opened as a data-tree file: not absolute and with no ".." component.
bool IsDataTreeName(const char* name);

}  // namespace UI
