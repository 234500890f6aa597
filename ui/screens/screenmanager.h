#pragma once
// UI::NewUIScreenManager: the one screen manager of the program. It owns every loaded screen,
// keeps the stack of active screens and changes it only when it flushes its four pending lists
// (unloads, loads, deactivations, activations, in that order), saves and restores whole stacks,
// updates and draws the active screens once per frame, and routes the mouse and keys to the
// element holding the mouse lock, the top-level element, the focused element, or the active
// screens from the top down.
//
// Requests made while the manager walks its lists or a screen's tree (a script asking for a
// reload from a click) wait for the next flush; a screen is never deleted under a dispatch.
//
// Main thread only, from the region tree's frame tasks and the scripts they run.

#include <memory>
#include <string>
#include <vector>

#include "app/keybinding.h"
#include "ui/elements/element.h"
#include "ui/screens/screen.h"

struct region;
class UIDirectRenderer;
class UIRenderProxy;

namespace UI {

using UIScreenInfoList = std::vector<UIScreenInfo>;

class NewUIScreenManager {
 public:
  /// Creates the string table, the manager, the shared graphic factory and the sound manager;
  /// false (nothing done) when the manager exists.
  static bool Create();
  /// The reverse of Create; false when there is no manager.
  static bool Destroy();
  static NewUIScreenManager* i() { return ms_i; }

  // ---- screen maps ---------------------------------------------------------------------------
  void LoadScreenMap(const UIScreenInfoList& map);
  void UnloadScreenMap(const UIScreenInfoList& map);
  void ActivateScreenMap(const UIScreenInfoList& map);
  /// Appends the info of every loaded screen, in loaded order.
  void GetLoadedScreenMap(UIScreenInfoList& map);

  // ---- loading -------------------------------------------------------------------------------
  NewUIScreen* LoadScreen(const char* file, const char* name, const char* type, bool callPostLoad);
  /// Queues a screen made elsewhere for loading (the manager owns it from then on).
  void AddScreen(NewUIScreen* screen);
  void UnloadScreen(NewUIScreen* screen);
  void UnloadAllScreens();
  void ReloadScreen(NewUIScreen* screen);
  void ReloadScreen(const char* name);
  void ReloadAllScreens();

  // ---- activation ----------------------------------------------------------------------------
  void ActivateScreen(NewUIScreen* screen, ScreenTransitionType transition);
  void ActivateScreen(const char* name, ScreenTransitionType transition);
  void DeactivateScreen(NewUIScreen* screen);
  void DeactivateScreen(const char* name);
  void ActivateAllScreens();
  void DeactivateAllScreens();
  void SetAllScreensEnabled(bool enabled);
  bool IsActive(const char* name) const;
  NewUIScreen* GetTopLevelScreen();
  const std::vector<NewUIScreen*>& GetActiveScreenList();
  NewUIScreen* GetCurrentScreen() const { return m_currentScreen; }
  const std::vector<NewUIScreen*>& GetLoadedScreens() const { return m_loadedScreens; }
  size_t GetSavedStateCount() const { return m_savedStates.size(); }

  void PushState();
  void PopState();
  void PopAll();

  NewUIScreen* FindScreen(const char* name, bool warn) const;
  NewUIScreen* FindScreen(unsigned long id, bool warn) const;

  // ---- focus and mouse ownership -------------------------------------------------------------
  void SetFocus(InterfaceElement* element);
  void ClearFocus() { SetFocus(nullptr); }
  void SetTopLevelElement(InterfaceElement* element);
  static InterfaceElement* GetTopLevelElement() { return ms_topLevelElement; }
  static InterfaceElement* GetFocusedElement() { return ms_focusedElement; }
  static InterfaceElement* GetMouseInputLock() { return ms_mouseInputLock; }
  void LockMouseInput(InterfaceElement* element) { ms_mouseInputLock = element; }
  void OnElementDestruction(InterfaceElement* element);

  // ---- per frame -----------------------------------------------------------------------------
  void UpdateFunction(float seconds);
  /// Draws the active screens with the renderer's interface state, restored afterwards.
  static void DrawFunction();
  void Flush();
  void HandleInput(float seconds);
  bool HandleEvent(EventType type, EventInfo& info);
  bool HandleElementEvent(InterfaceElement* element, EventType type, EventInfo& info);

  /// The world's save and load: the loaded screens are remembered and unloaded, then loaded
  /// and activated again.
  void UnloadRemembered();
  void ReloadRemembered();

  /// Draws through proxy instead of the manager's own renderer (null: its own).
  void SetRenderProxyForTests(UIRenderProxy* proxy) { m_proxy = proxy; }

  region* m_region = nullptr;
  InterfaceElement* m_pressedElement = nullptr;
  bool m_mouseTaken = false;

  NewUIScreenManager(const NewUIScreenManager&) = delete;
  NewUIScreenManager& operator=(const NewUIScreenManager&) = delete;

 private:
  NewUIScreenManager();
  ~NewUIScreenManager();
  void drawScreens();
  bool route(EventType type, EventInfo& info);
  void flushUnlessBusy();
  /// Applies a deactivation now and queues its stack change.
  void deactivate(NewUIScreen* screen);
  void restoreState(const UIScreenInfoList& state);
  /// Makes the screen of info anew, adds it and activates it when it was active.
  void loadAgain(const UIScreenInfo& info);
  bool belongsTo(const InterfaceElement* element, const NewUIScreen* screen) const;

  std::vector<NewUIScreen*> m_pendingActivations;
  std::vector<NewUIScreen*> m_pendingDeactivations;
  std::vector<NewUIScreen*> m_pendingLoads;
  std::vector<NewUIScreen*> m_pendingUnloads;
  std::vector<NewUIScreen*> m_activeScreens;
  std::vector<NewUIScreen*> m_loadedScreens;
  NewUIScreen* m_currentScreen = nullptr;
  std::vector<UIScreenInfoList> m_savedStates;
  KeyBindingList m_frontEndKeys;
  std::unique_ptr<UIDirectRenderer> m_renderer;
  bool m_updating = false;
  bool m_flushing = false;
  /// How many event dispatches are under way: unloads wait until none is.
  int m_dispatching = 0;
  Vector_2i m_lastMousePos;
  float m_timeMouseHasBeenStill = 0.0f;
  UIScreenInfoList m_remembered;
  /// Reloads asked for while a tree was walked, done by the next flush.
  UIScreenInfoList m_pendingReloads;
  bool m_reloadAllPending = false;
  bool m_drawing = false;
  bool m_drewScreens = false;
  UIRenderProxy* m_proxy = nullptr;

  static NewUIScreenManager* ms_i;
  static InterfaceElement* ms_focusedElement;
  static InterfaceElement* ms_topLevelElement;
  static InterfaceElement* ms_mouseInputLock;
};

}  // namespace UI
