/*
 * Keeps the loaded screens and the stack of active ones, and brings updates, drawing and input to
 * them. Requests to load, unload, activate or deactivate go onto pending lists, which Flush
 * applies once no list or tree is being walked. The stack runs from bottom to top: drawing follows
 * it, input goes through it backwards. Events enter by HandleEvent; route offers them to the mouse
 * lock, the top-level element, the focused element and then the stack, and HandleElementEvent
 * carries them down a tree. Create must come before any use of the instance, and Destroy deletes
 * the screens still held.
 */
#include "ui/screens/screenmanager.h"

#include <algorithm>
#include <cstring>

#include "app/scriptedfe.h"
#include "core/debug.h"
#include "lua/luaconfig.h"
#include "platform/platinterface.h"
#include "render/rndtable.h"
#include "ui/elements/stringtable.h"
#include "ui/region/region.h"
#include "ui/render/renderuiprim.h"
#include "ui/render/sharedgraphic.h"
#include "ui/render/uidirectrenderer.h"
#include "ui/render/uisound.h"
#include "ui/screens/menufactory.h"
#include "ui/screens/upcalls.h"

namespace UI {

NewUIScreenManager* NewUIScreenManager::ms_i = nullptr;
// These three are borrowed pointers into the screens' trees. OnElementDestruction clears them when
// their element dies.
InterfaceElement* NewUIScreenManager::ms_focusedElement = nullptr;
InterfaceElement* NewUIScreenManager::ms_topLevelElement = nullptr;
InterfaceElement* NewUIScreenManager::ms_mouseInputLock = nullptr;

namespace {

constexpr int kManagerRegionUserID = 85;
constexpr const char* kKeyBindingsFile = "locale:scripts\\keybindings.lua";

// Every insertion first removes the screen, so that a list holds it at most once.
void remove(std::vector<NewUIScreen*>& list, NewUIScreen* screen) {
  list.erase(std::remove(list.begin(), list.end(), screen), list.end());
}
void moveToEnd(std::vector<NewUIScreen*>& list, NewUIScreen* screen) {
  remove(list, screen);
  list.push_back(screen);
}
bool contains(const std::vector<NewUIScreen*>& list, const NewUIScreen* screen) {
  return std::find(list.begin(), list.end(), screen) != list.end();
}

void managerRegionLuaCB(region*, const char* command) {
  if (command != nullptr && command[0] != '\0') RunLuaString(command);
}

void loadFailure(const char* type, const char* name, const char* file) {
  dbTracef("Error, LoadScreen failed to screen of type %s when loading section %s from file %s", type, name, file);
}

// Points on the border do not count: a rectangle at 10 with size 20 takes 11 to 29 on that axis.
// One of zero size contains nothing.
bool strictlyInside(const Rect_i& r, const Vector_2i& p) {
  return r.x < p.x && r.y < p.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

// The screen whose tree holds element.
ElementScreen* screenOf(const InterfaceElement* element) {
  while (element != nullptr && element->m_parent != nullptr) element = element->m_parent;
  // Only the topmost element is asked, as that is where a screen links itself to its tree. A null
  // element gives null.
  return element != nullptr ? element->m_parentScreen : nullptr;
}

}  // namespace

// ---- life ------------------------------------------------------------------------------------

bool NewUIScreenManager::Create() {
  // A second call changes nothing and returns false.
  if (ms_i != nullptr) return false;
  StringTable::Create();
  ms_i = new NewUIScreenManager();
  SharedGraphicFactory::Startup();
  UISoundManager::Startup();
  return true;
}

bool NewUIScreenManager::Destroy() {
  if (ms_i == nullptr) return false;
  // ms_i is cleared after the delete, so it still points to the manager while the destructor
  // deletes the screens. Graphics, sounds and strings are shut down only after the screens are
  // gone.
  delete ms_i;
  ms_i = nullptr;
  SharedGraphicFactory::Shutdown();
  UISoundManager::Shutdown();
  StringTable::Destroy();
  return true;
}

// The region covers the whole display and becomes the parent of the regions that screens allocate.
// Its Lua callback is set before the bindings are made, and only when there are keys to bind.
NewUIScreenManager::NewUIScreenManager() : m_renderer(std::make_unique<UIDirectRenderer>()) {
  m_region = regChildAlloc(nullptr, kManagerRegionUserID, 0.0f, 0.0f, 1.0f, 1.0f, 0, RPE_AllKeys, false);
  regSetDisabled(m_region, false);
  regSetVisibility(m_region, true);
  regSiblingMoveToFront(m_region);
  m_frontEndKeys.load(kKeyBindingsFile, "fekeys");
  if (m_frontEndKeys.size() > 0) {
    regLuaFunctionSet(m_region, managerRegionLuaCB);
    m_frontEndKeys.executeBindings(m_region);
  }
}

NewUIScreenManager::~NewUIScreenManager() {
  // Pending loads are owned too: they were handed over.
  std::vector<NewUIScreen*> owned = m_loadedScreens;
  // A loaded screen can also be pending if it was added again, so the check prevents a second
  // delete.
  for (NewUIScreen* screen : m_pendingLoads) {
    if (!contains(owned, screen)) owned.push_back(screen);
  }
  m_loadedScreens.clear();
  m_activeScreens.clear();
  m_pendingLoads.clear();
  // The lists are emptied before this loop, so code reached from a screen's destructor finds no
  // half-deleted screens in them.
  for (NewUIScreen* screen : owned) delete screen;
  ms_focusedElement = ms_topLevelElement = ms_mouseInputLock = nullptr;
  // Must follow the screens, which delete their own child regions of this one.
  if (m_region != nullptr) regRegionDelete(m_region);
  // m_renderer is freed right after this body, so the global proxy must not keep pointing to it. A
  // proxy set from elsewhere is left alone.
  if (RenderUIPrim::GetRenderProxy() == m_renderer.get()) RenderUIPrim::SetRenderProxy(nullptr);
}

// ---- screen maps -----------------------------------------------------------------------------

void NewUIScreenManager::LoadScreenMap(const UIScreenInfoList& map) {
  // Applies earlier requests first, so that normally just this map's screens are pending when the
  // loop below empties that list.
  flushUnlessBusy();
  std::vector<NewUIScreen*> created;
  for (const UIScreenInfo& info : map) {
    NewUIScreen* screen = LoadScreen(info.filename.c_str(), info.name.c_str(), info.type.c_str(), false);
    if (screen != nullptr) created.push_back(screen);
  }
  // The map's screens lead the loaded list, in map order, so lookups find them first.
  while (!m_pendingLoads.empty()) {
    // Taking from the back and inserting at the front keeps the order: with A, B, C pending, C
    // goes in first, then B before it, then A, giving A, B, C ahead of the older screens.
    NewUIScreen* screen = m_pendingLoads.back();
    m_pendingLoads.pop_back();
    remove(m_loadedScreens, screen);
    m_loadedScreens.insert(m_loadedScreens.begin(), screen);
  }
  // Held back until the whole map is in the loaded list, so that OnPostLoad can find the other
  // screens by name.
  for (NewUIScreen* screen : created) screen->OnPostLoad();
}

// Only queues the unloads. Names that are not loaded are passed over without a warning.
void NewUIScreenManager::UnloadScreenMap(const UIScreenInfoList& map) {
  for (const UIScreenInfo& info : map) {
    NewUIScreen* screen = FindScreen(info.name.c_str(), false);
    if (screen != nullptr) moveToEnd(m_pendingUnloads, screen);
  }
}

// Activated as popups in map order, so they stack instead of replacing one another, and the last
// one ends on top.
void NewUIScreenManager::ActivateScreenMap(const UIScreenInfoList& map) {
  for (const UIScreenInfo& info : map) {
    if (info.activated) ActivateScreen(info.name.c_str(), ePopup);
  }
}

// Appends to map without clearing it.
void NewUIScreenManager::GetLoadedScreenMap(UIScreenInfoList& map) {
  flushUnlessBusy();
  for (const NewUIScreen* screen : m_loadedScreens) map.push_back(screen->GetUIScreenInfo());
}

// ---- loading ---------------------------------------------------------------------------------

NewUIScreen* NewUIScreenManager::LoadScreen(const char* file, const char* name, const char* type, bool callPostLoad) {
  // The screen exists at once, but FindScreen does not see it until a flush or LoadScreenMap moves
  // it to the loaded list. The manager owns it, so the caller must not delete the returned
  // pointer.
  NewUIScreen* screen = MenuFactory::CreateMenu(file, name, type, callPostLoad);
  if (screen == nullptr) {
    loadFailure(type, name, file);
    return nullptr;
  }
  screen->m_type = type != nullptr ? type : "";
  moveToEnd(m_pendingLoads, screen);
  return screen;
}

// Takes ownership: the screen is deleted on unloading or with the manager.
void NewUIScreenManager::AddScreen(NewUIScreen* screen) {
  if (screen != nullptr) moveToEnd(m_pendingLoads, screen);
}

// The screen stays valid until a flush gets to it. A null is queued as well and skipped there.
void NewUIScreenManager::UnloadScreen(NewUIScreen* screen) { moveToEnd(m_pendingUnloads, screen); }

void NewUIScreenManager::UnloadAllScreens() {
  for (NewUIScreen* screen : m_loadedScreens) moveToEnd(m_pendingUnloads, screen);
}

void NewUIScreenManager::ReloadScreen(NewUIScreen* screen) {
  if (screen == nullptr) return;
  // A copy, because the flush below deletes the screen the values come from.
  const UIScreenInfo info = screen->GetUIScreenInfo();
  moveToEnd(m_pendingUnloads, screen);
  Flush();
  if (m_dispatching > 0 || m_updating || m_flushing) {
    // The tree being walked must outlive the walk: the whole reload waits for the next flush.
    m_pendingReloads.push_back(info);
    return;
  }
  loadAgain(info);
}

void NewUIScreenManager::loadAgain(const UIScreenInfo& info) {
  if (LoadScreen(info.filename.c_str(), info.name.c_str(), info.type.c_str(), true) == nullptr) return;
  // ActivateScreen looks the name up in the loaded list, so the new screen has to be flushed into
  // it first. The second flush then puts it on the active stack.
  Flush();
  if (info.activated) ActivateScreen(info.name.c_str(), ePopup);
  Flush();
}

void NewUIScreenManager::ReloadScreen(const char* name) {
  if (NewUIScreen* screen = FindScreen(name, true)) ReloadScreen(screen);
}

void NewUIScreenManager::ReloadAllScreens() {
  if (m_dispatching > 0 || m_updating || m_flushing) {
    m_reloadAllPending = true;
    return;
  }
  Flush();
  UIScreenInfoList infos;
  // The descriptions are copied while the screens still exist. LoadScreenMap then rebuilds the
  // loaded list in the same order, and the screens that were active are activated in that order
  // too.
  for (const NewUIScreen* screen : m_loadedScreens) infos.push_back(screen->GetUIScreenInfo());
  for (const UIScreenInfo& info : infos) {
    if (NewUIScreen* screen = FindScreen(info.name.c_str(), false)) moveToEnd(m_pendingUnloads, screen);
  }
  Flush();
  LoadScreenMap(infos);
  for (const UIScreenInfo& info : infos) {
    if (info.activated) ActivateScreen(info.name.c_str(), ePopup);
  }
}

void NewUIScreenManager::UnloadRemembered() {
  // Needed because GetLoadedScreenMap appends to what is there.
  m_remembered.clear();
  GetLoadedScreenMap(m_remembered);
  UnloadAllScreens();
  Flush();
}

void NewUIScreenManager::ReloadRemembered() {
  // The list is moved to a local before loading, so screens loaded here cannot disturb it, and a
  // second call finds nothing to reload.
  const UIScreenInfoList remembered = std::move(m_remembered);
  m_remembered.clear();
  LoadScreenMap(remembered);
  ActivateScreenMap(remembered);
  Flush();
}

// ---- activation ------------------------------------------------------------------------------

void NewUIScreenManager::flushUnlessBusy() {
  // Flush itself also declines during dispatch and drawing, so callers cannot count on pending
  // requests having been applied.
  if (!m_updating && !m_flushing) Flush();
}

// screenOf returns the base type, so the screen is cast to it for the comparison. A null element
// belongs to no screen.
bool NewUIScreenManager::belongsTo(const InterfaceElement* element, const NewUIScreen* screen) const {
  return element != nullptr && screenOf(element) == static_cast<const ElementScreen*>(screen);
}

// The screen is shown at once through SetActive, but joins the active stack only at the next
// flush. A disabled root skips SetActive; the request is still queued, and Flush tests the root
// again. An unknown transition is logged and treated as a popup.
void NewUIScreenManager::ActivateScreen(NewUIScreen* screen, ScreenTransitionType transition) {
  if (screen == nullptr || screen->m_active) return;
  if (transition == eTransition) {
    flushUnlessBusy();
    if (!m_activeScreens.empty() && m_activeScreens.back() != nullptr) {
      flushUnlessBusy();
      // The top may already be switched off and merely waiting for the flush to leave the stack;
      // it is then not deactivated twice.
      if (!m_activeScreens.empty() && m_activeScreens.back()->m_active) deactivate(m_activeScreens.back());
    }
  } else if (transition != ePopup) {
    dbTracef("Warning: unknown ScreenTransitionType: %d", static_cast<int>(transition));
  }
  if (screen->m_rootElement->m_enabled) screen->SetActive(true);
  // Focus held in another screen is taken away, unless the new screen lets clicks through and so
  // leaves the one below in use.
  if (ms_focusedElement != nullptr && !belongsTo(ms_focusedElement, screen) && !screen->m_clickThrough) {
    InterfaceElement* focused = ms_focusedElement;
    focused->HandleEvent(eFocusLost, EventInfo{});
    SetFocus(nullptr);
  }
  moveToEnd(m_pendingActivations, screen);
  // A screen sits on only one of the two lists, so the last request before a flush wins: activate
  // followed by deactivate leaves just the deactivation.
  remove(m_pendingDeactivations, screen);
}

void NewUIScreenManager::ActivateScreen(const char* name, ScreenTransitionType transition) {
  NewUIScreen* screen = FindScreen(name, true);
  if (screen == nullptr) {
    dbTracef("Screen with that name was not found in the m_loadedScreens list %s:", name != nullptr ? name : "");
    return;
  }
  ActivateScreen(screen, transition);
}

// The screen goes quiet at once but stays on the stack until the flush, so its place in
// m_activeScreens does not prove it active; m_active does.
void NewUIScreenManager::deactivate(NewUIScreen* screen) {
  screen->SetActive(false);
  if (belongsTo(ms_focusedElement, screen)) {
    ms_focusedElement->HandleEvent(eFocusLost, EventInfo{});
    SetFocus(nullptr);
  }
  moveToEnd(m_pendingDeactivations, screen);
  remove(m_pendingActivations, screen);
  // Hover events follow the active stack, which the screen is about to leave, so the elements
  // under the mouse are told of the exit now.
  if (screen->m_rootElement->m_mouseOver) {
    EventInfo info;
    info.m_position = NewUIScreen::GetCurrentMousePosition();
    HandleElementEvent(screen->m_rootElement, eMouseExit, info);
  }
}

void NewUIScreenManager::DeactivateScreen(NewUIScreen* screen) {
  if (screen == nullptr || !screen->m_active) return;
  deactivate(screen);
}

void NewUIScreenManager::DeactivateScreen(const char* name) {
  NewUIScreen* screen = FindScreen(name, true);
  if (screen == nullptr) {
    dbTracef("Screen with that name was not found in the m_loadedScreens list %s:", name != nullptr ? name : "");
    return;
  }
  DeactivateScreen(screen);
}

void NewUIScreenManager::ActivateAllScreens() {
  // A copy, since activating runs scripts that may change the loaded list.
  const std::vector<NewUIScreen*> screens = m_loadedScreens;
  for (NewUIScreen* screen : screens) ActivateScreen(screen, ePopup);
}

void NewUIScreenManager::DeactivateAllScreens() {
  const std::vector<NewUIScreen*> screens = m_loadedScreens;
  for (NewUIScreen* screen : screens) DeactivateScreen(screen);
}

void NewUIScreenManager::SetAllScreensEnabled(bool enabled) {
  // Brings freshly loaded screens into the list so that they are switched too. Inactive screens
  // are included.
  Flush();
  for (NewUIScreen* screen : m_loadedScreens) screen->m_rootElement->SetEnabled(enabled);
}

bool NewUIScreenManager::IsActive(const char* name) const {
  if (name == nullptr) return false;
  // Looks at the stack and not at m_active, so a screen activated since the last flush is not
  // reported yet.
  for (const NewUIScreen* screen : m_activeScreens) {
    if (screen->m_name == name) return true;
  }
  return false;
}

NewUIScreen* NewUIScreenManager::GetTopLevelScreen() {
  flushUnlessBusy();
  return m_activeScreens.empty() ? nullptr : m_activeScreens.back();
}

const std::vector<NewUIScreen*>& NewUIScreenManager::GetActiveScreenList() {
  // The caller gets the live list and not a copy; a later flush may change it during a walk.
  Flush();
  return m_activeScreens;
}

void NewUIScreenManager::Flush() {
  // Inside a flush, an update or an event's dispatch the lists and trees are being walked;
  // the requests stay pending until the next flush.
  if (m_flushing || m_updating || m_dispatching > 0 || m_drawing) return;
  // Hooks and scripts called from the phases below may ask for a flush again, which then returns
  // at once. What they queue is taken up by its loop if that has not finished, and otherwise waits
  // for the next flush.
  m_flushing = true;
  while (!m_pendingUnloads.empty()) {
    NewUIScreen* screen = m_pendingUnloads.back();
    m_pendingUnloads.pop_back();
    if (screen == nullptr) continue;
    // Removing the screen from the other lists before the delete keeps the later phases from
    // touching a dead pointer.
    remove(m_loadedScreens, screen);
    remove(m_activeScreens, screen);
    remove(m_pendingActivations, screen);
    remove(m_pendingDeactivations, screen);
    remove(m_pendingLoads, screen);
    if (m_currentScreen == screen) m_currentScreen = nullptr;
    delete screen;
  }
  while (!m_pendingLoads.empty()) {
    // Taken from the end, so screens queued as A, B enter the loaded list as B, A.
    NewUIScreen* screen = m_pendingLoads.back();
    m_pendingLoads.pop_back();
    moveToEnd(m_loadedScreens, screen);
  }
  while (!m_pendingDeactivations.empty()) {
    NewUIScreen* screen = m_pendingDeactivations.back();
    m_pendingDeactivations.pop_back();
    screen->OnFocus(false);
    remove(m_activeScreens, screen);
    // Usually done already when the request was made, in which case this has no effect.
    screen->SetActive(false);
    if (belongsTo(ms_topLevelElement, screen)) ms_topLevelElement = nullptr;
    screen->OnPostActivate(false);
    // The screen now on top takes over: with A, B, C on the stack, deactivating C ends with B
    // gaining focus.
    if (!m_activeScreens.empty()) m_activeScreens.back()->OnFocus(true);
  }
  while (!m_pendingActivations.empty()) {
    // Taken from the front, unlike the other lists, so the screen requested last ends on top.
    NewUIScreen* screen = m_pendingActivations.front();
    m_pendingActivations.erase(m_pendingActivations.begin());
    // The request is dropped, not kept until the root is enabled.
    if (!screen->m_rootElement->m_enabled) continue;
    screen->SetActive(true);
    // A screen already on the stack is raised to the top.
    moveToEnd(m_activeScreens, screen);
    screen->OnPostActivate(true);
    screen->OnFocus(true);
  }
  // Must be cleared before the reloads: they flush themselves, and ReloadAllScreens would only
  // postpone itself again.
  m_flushing = false;
  // Reloads asked for while a tree was being walked.
  if (m_reloadAllPending) {
    // Cleared first because ReloadAllScreens calls Flush, which would otherwise come back here
    // without end.
    m_reloadAllPending = false;
    m_pendingReloads.clear();
    ReloadAllScreens();
  }
  while (!m_pendingReloads.empty()) {
    // Copied and erased before the load for the same reason: loadAgain flushes and reaches this
    // loop again.
    const UIScreenInfo info = m_pendingReloads.front();
    m_pendingReloads.erase(m_pendingReloads.begin());
    loadAgain(info);
  }
}

// ---- states ----------------------------------------------------------------------------------

void NewUIScreenManager::PushState() {
  // Applies pending requests so that the saved state matches what was asked for. The screens are
  // saved from bottom to top, and the deactivations below take them off the stack at the next
  // flush.
  Flush();
  UIScreenInfoList state;
  for (const NewUIScreen* screen : m_activeScreens) state.push_back(screen->GetUIScreenInfo());
  m_savedStates.push_back(std::move(state));
  const std::vector<NewUIScreen*> screens = m_loadedScreens;
  for (NewUIScreen* screen : screens) DeactivateScreen(screen);
}

void NewUIScreenManager::restoreState(const UIScreenInfoList& state) {
  for (const UIScreenInfo& info : state) {
    // Popups in saved order rebuild the stack from the bottom up. A screen that has since been
    // unloaded is only logged.
    if (info.activated) ActivateScreen(info.name.c_str(), ePopup);
  }
}

void NewUIScreenManager::PopState() {
  Flush();
  if (m_savedStates.empty()) return;
  // Taken off the saved list before restoring, so a script that pushes or pops a state meanwhile
  // does not meet this one again. Screens active now are not deactivated; the restored ones go on
  // top of them.
  const UIScreenInfoList state = std::move(m_savedStates.back());
  m_savedStates.pop_back();
  restoreState(state);
}

void NewUIScreenManager::PopAll() {
  while (!m_savedStates.empty()) {
    // Puts the previously restored state on the stack before the next one. States come back newest
    // first, so the screens of the oldest end up on top, apart from those already active.
    Flush();
    const UIScreenInfoList state = std::move(m_savedStates.back());
    m_savedStates.pop_back();
    restoreState(state);
  }
}

// ---- lookup ----------------------------------------------------------------------------------

NewUIScreen* NewUIScreenManager::FindScreen(const char* name, bool warn) const {
  if (name != nullptr) {
    // The first match wins, and screens still waiting to be loaded are not found.
    for (NewUIScreen* screen : m_loadedScreens) {
      if (screen->m_name == name) return screen;
    }
  }
  if (warn && !ScriptedFE::isActive()) dbTracef("Warning, screen with name %s does not exist", name != nullptr ? name : "");
  return nullptr;
}

NewUIScreen* NewUIScreenManager::FindScreen(unsigned long id, bool warn) const {
  for (NewUIScreen* screen : m_loadedScreens) {
    if (screen->m_rootElement->m_id == id) return screen;
  }
  if (warn) dbTracef("Warning, screen with id %d does not exist", static_cast<int>(id));
  return nullptr;
}

// ---- focus and mouse ownership ---------------------------------------------------------------

void NewUIScreenManager::SetFocus(InterfaceElement* element) {
  while (element != nullptr && element->m_giveParentFocus && element->m_parent != nullptr) element = element->m_parent;
  // Above, the focus has moved up to the first ancestor that keeps it. The pointer is changed
  // before the events go out, so a handler asking for the focus sees the new owner.
  if (element != ms_focusedElement) {
    InterfaceElement* old = ms_focusedElement;
    ms_focusedElement = element;
    if (old != nullptr) old->HandleEvent(eFocusLost, EventInfo{});
    if (element != nullptr) element->HandleEvent(eFocusGained, EventInfo{});
  }
  // Worked out even when the focused element stays the same, because its screen may have rebuilt
  // its regions. A screen without a region, such as an inactive one, leaves key focus with none.
  region* focusRegion = nullptr;
  if (ms_focusedElement != nullptr) {
    if (auto* screen = dynamic_cast<NewUIScreen*>(screenOf(ms_focusedElement))) focusRegion = screen->GetRegion(0);
  }
  regKeyFocusRegionSet(focusRegion);
}

// The remembered press is dropped, so a press made before the change cannot become a click after
// it.
void NewUIScreenManager::SetTopLevelElement(InterfaceElement* element) {
  ms_topLevelElement = element;
  m_pressedElement = nullptr;
}

// Only pointers are compared and element is never read, so it may already be partly destroyed.
void NewUIScreenManager::OnElementDestruction(InterfaceElement* element) {
  if (ms_mouseInputLock == element) ms_mouseInputLock = nullptr;
  if (ms_topLevelElement == element) ms_topLevelElement = nullptr;
  if (m_pressedElement == element) m_pressedElement = nullptr;
  if (ms_focusedElement == element) {
    // The dying element is told nothing more.
    ms_focusedElement = nullptr;
    regKeyFocusRegionSet(nullptr);
  }
}

// ---- per frame -------------------------------------------------------------------------------

void NewUIScreenManager::UpdateFunction(float seconds) {
  // The last chance to apply requests before the walk, as Flush does nothing while m_updating is
  // set.
  Flush();
  m_updating = true;
  // Truncates to whole milliseconds: 0.0167 s becomes 16.
  const unsigned long ms = static_cast<unsigned long>(seconds * 1000.0f);
  const std::vector<NewUIScreen*> active = m_activeScreens;
  for (NewUIScreen* screen : active) {
    m_currentScreen = screen;
    // Screens marked callUpdateWhenInactive are left to the second loop, which takes them whether
    // active or not, so none is updated twice in a frame.
    if (!screen->m_callUpdateWhenInactive && screen->m_rootElement->m_enabled) screen->Update(ms);
  }
  const std::vector<NewUIScreen*> loaded = m_loadedScreens;
  for (NewUIScreen* screen : loaded) {
    m_currentScreen = screen;
    if (screen->m_callUpdateWhenInactive) screen->Update(ms);
  }
  m_currentScreen = nullptr;
  // Cleared before the input, so that the events' own flush can apply what the updates asked for.
  m_updating = false;
  HandleInput(seconds);
  if (SharedGraphicFactory* graphics = SharedGraphicFactory::Instance()) graphics->UpdateAll(ms);
}

void NewUIScreenManager::HandleInput(float seconds) {
  m_mouseTaken = false;
  const Vector_2i p = NewUIScreen::GetCurrentMousePosition();
  if (p.x == m_lastMousePos.x && p.y == m_lastMousePos.y) {
    // Zero means the mouse moved in this frame, which the test for eMouseMoved relies on. With
    // frames of 0.25 s the time runs 0.25, 0.5, 0.75, 1.0 and then stops growing.
    if (m_timeMouseHasBeenStill < 1.0f) m_timeMouseHasBeenStill += seconds;
  } else {
    m_timeMouseHasBeenStill = 0.0f;
  }
  m_lastMousePos = p;
  EventInfo info;
  info.m_position = p;
  if (InputInterface* input = NewUIScreen::Input()) {
    // Key codes 1, 2 and 4 are equal to the button bits, the same ones the region callback uses
    // for left, right and centre.
    if (input->keyIsDown(1)) info.m_button.m_buttons |= 1;
    if (input->keyIsDown(2)) info.m_button.m_buttons |= 2;
    if (input->keyIsDown(4)) info.m_button.m_buttons |= 4;
    if (input->keyIsDown(3)) info.m_button.m_wheel |= 3;
    if (input->keyIsDown(5)) info.m_button.m_wheel |= 5;
  }
  info.m_modifier.m_modifiers = NewUIScreen::HeldModifiers();
  if (m_timeMouseHasBeenStill == 0.0f) HandleEvent(eMouseMoved, info);
  info.m_position = p;
  // Sent in each frame and not just after a move, so hovering stays right when elements move or
  // appear under a resting mouse.
  HandleEvent(eMouseEnter, info);
}

bool NewUIScreenManager::HandleEvent(EventType type, EventInfo& info) {
  Flush();
  // A counter and not a flag, as a handler may send an event of its own; Flush stays blocked until
  // the outermost one returns. Requests made by handlers therefore never delete an element whose
  // handler is still running.
  ++m_dispatching;
  const bool result = route(type, info);
  --m_dispatching;
  return result;
}

bool NewUIScreenManager::route(EventType type, EventInfo& info) {
  if (ms_mouseInputLock != nullptr) {
    m_mouseTaken = true;
    InterfaceElement* holder = ms_mouseInputLock;
    if (type == eMouseReleased || type == eMouseReleasedAgain) {
      // Released before the event is delivered, so the handler may take a new lock.
      ms_mouseInputLock = nullptr;
      return HandleElementEvent(holder, type, info);
    }
    const Vector_2i saved = info.m_position;
    const Vector_2i absolute = holder->GetAbsolutePosition();
    // HandleElementEvent expects a position relative to the parent and subtracts the element's
    // own. With the mouse at 250, the holder at absolute 200 and at 30 in its parent, 250 - 200 +
    // 30 = 80 is passed, which becomes 50 inside the holder.
    info.m_position.x = saved.x - absolute.x + holder->m_position.x;
    info.m_position.y = saved.y - absolute.y + holder->m_position.y;
    const bool result = HandleElementEvent(holder, type, info);
    info.m_position = saved;
    return result;
  }
  if (ms_topLevelElement != nullptr) {
    InterfaceElement* top = ms_topLevelElement;
    if (strictlyInside(top->GetAbsoluteDimensions(), info.m_position)) {
      m_mouseTaken = true;
      return HandleElementEvent(top, type, info);
    }
    // Releasing outside closes the element. Other events outside end here unhandled, so the
    // screens below get nothing while it is open.
    if (type == eMouseReleased || type == eMouseReleasedAgain) {
      screensUpCalls().closeDropDownList(top);
      ms_topLevelElement = nullptr;
      m_pressedElement = nullptr;
      return true;
    }
    return false;
  }
  if (ms_focusedElement != nullptr) {
    if (type == eKeyPressed || type == eKeyReleased || type == eKeyRepeat) {
      // Keys 3 and 5 stand for the wheel and are passed on as wheel events.
      if (info.m_key == 3 || info.m_key == 5) {
        // One notch scrolls once.
        info.m_button.m_wheel |= info.m_key;
        ms_focusedElement->HandleEvent(info.m_key == 3 ? eMouseWheelUp : eMouseWheelDown, info);
      } else {
        ms_focusedElement->HandleEvent(type, info);
      }
      return true;
    }
    // The press takes the focus away but is not used up: it goes on to the screens, where the
    // element hit can take focus again.
    if (type == eMousePressed) {
      ms_focusedElement->HandleEvent(eFocusLost, EventInfo{});
      SetFocus(nullptr);
    }
  }
  bool hovered = false;
  const std::vector<NewUIScreen*> stack = m_activeScreens;
  // From the top of the stack down. An event that a screen does not handle goes on to the next one
  // under the point.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    NewUIScreen* screen = *it;
    m_currentScreen = screen;
    region* first = screen->GetRegion(0);
    // A screen with no region is not counted as disabled; it is still tested by its rectangles.
    if (!screen->m_rootElement->m_enabled || (first != nullptr && (first->status & RSF_Disabled) != 0)) {
      m_currentScreen = nullptr;
      continue;
    }
    const bool inside = screen->RegionsContainPoint(info.m_position);
    const Vector_2i saved = info.m_position;
    info.m_position.x -= screen->m_position.x;
    info.m_position.y -= screen->m_position.y;
    if (!hovered && inside && !screen->m_clickThrough) {
      m_mouseTaken = true;
      // Only the uppermost screen under the mouse is entered; those further down are sent an exit
      // instead. Enter and exit never end the walk, so that it reaches them.
      if (type == eMouseEnter) hovered = true;
      if (HandleElementEvent(screen->m_rootElement, type, info) && type != eMouseEnter && type != eMouseExit) {
        info.m_position = saved;
        return true;
      }
    } else if (type == eMouseEnter || type == eMouseExit) {
      HandleElementEvent(screen->m_rootElement, eMouseExit, info);
    }
    info.m_position = saved;
    m_currentScreen = nullptr;
  }
  return false;
}

// Takes a position relative to the parent and restores it on every return. For an element at (40,
// 20) with margins of 5, a point (100, 50) reaches the children as (55, 25) and the element's own
// handler as (60, 30). Children come before their parent, and the first to handle an event ends
// it.
bool NewUIScreenManager::HandleElementEvent(InterfaceElement* element, EventType type, EventInfo& info) {
  const Vector_2i saved = info.m_position;
  info.m_position.x -= element->m_position.x + element->m_marginWidth;
  info.m_position.y -= element->m_position.y + element->m_marginHeight;
  const bool hoverEvent = type == eMouseEnter || type == eMouseExit;
  // A disabled element keeps other events from its children, but hover still goes through so that
  // no child stays marked as under the mouse.
  if (element->m_enabled || hoverEvent) {
    InterfaceElement* target = nullptr;
    // A snapshot: a handler may change the children.
    const std::vector<InterfaceElement*> children = element->m_children;
    // The last child is asked first. For eMouseEnter just one child becomes the target, and others
    // still marked get an exit.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      InterfaceElement* child = *it;
      if (target == nullptr && strictlyInside(child->GetDimensions(), info.m_position)) {
        if (type == eMouseEnter) {
          if (child->m_visible && element->m_visible)
            target = child;
          else if (child->m_mouseOver)
            HandleElementEvent(child, eMouseExit, info);
        } else if (type == eMouseExit) {
          if (child->m_mouseOver) HandleElementEvent(child, eMouseExit, info);
        } else if (element->m_visible && HandleElementEvent(child, type, info)) {
          info.m_position = saved;
          return true;
        }
      } else if (hoverEvent && child->m_mouseOver) {
        HandleElementEvent(child, eMouseExit, info);
      }
    }
    // Sent after the loop, so that the element left hears its exit before the new one is entered.
    if (type == eMouseEnter && target != nullptr) HandleElementEvent(target, eMouseEnter, info);
  }
  info.m_position.x += element->m_marginWidth;
  info.m_position.y += element->m_marginHeight;
  // A hidden element turns either hover event into an exit and reports the event unhandled, so it
  // goes on to whatever lies beneath. A press it had received is forgotten.
  if (!element->m_visible) {
    if (element == m_pressedElement) m_pressedElement = nullptr;
    if (hoverEvent) element->HandleEvent(eMouseExit, info);
    info.m_position = saved;
    return false;
  }
  if (!element->m_enabled) {
    if (element == m_pressedElement) m_pressedElement = nullptr;
    if (type == eUpdate) {
      info.m_position = saved;
      return false;
    }
    if (hoverEvent) {
      element->HandleEvent(type, info);
      info.m_position = saved;
      return false;
    }
    // A visible but disabled element swallows the event, so a click on it does not fall through to
    // what is behind.
    info.m_position = saved;
    return true;
  }
  const bool result = element->HandleEvent(type, info);
  info.m_position = saved;
  if (result) {
    if (type == eMousePressed || type == eMousePressedAgain) m_pressedElement = element;
    // A click is a release on the element that took the press: pressing A and releasing over B
    // clicks neither. The double click comes with the second press, and that press's release gives
    // eMouseClickedAgain. These follow the handler of the raw event, with the position restored
    // because the nested call shifts it again.
    if (type == eMouseReleased && element == m_pressedElement) {
      HandleElementEvent(element, eMouseClicked, info);
    } else if (type == eMousePressedAgain) {
      HandleElementEvent(element, eMouseDoubleClicked, info);
    } else if (type == eMouseReleasedAgain && element == m_pressedElement) {
      HandleElementEvent(element, eMouseClickedAgain, info);
    }
  }
  info.m_position = saved;
  return result;
}

// ---- drawing ---------------------------------------------------------------------------------

void NewUIScreenManager::drawScreens() {
  // Chosen anew for each drawing, so a change of m_proxy takes effect with the next one.
  RenderUIPrim::SetRenderProxy(m_proxy != nullptr ? m_proxy : m_renderer.get());
  if (!m_pendingUnloads.empty() || !m_pendingLoads.empty() || !m_pendingActivations.empty() ||
      !m_pendingDeactivations.empty())
    Flush();
  if (m_activeScreens.empty()) return;
  UIRenderProxy* proxy = RenderUIPrim::GetRenderProxy();
  proxy->RenderBegin();
  // Blocks Flush, so a draw script's requests cannot delete screens in the middle of the walk.
  m_drawing = true;
  const std::vector<NewUIScreen*> stack = m_activeScreens;
  for (NewUIScreen* screen : stack) {
    m_currentScreen = screen;
    screen->Draw();
  }
  m_currentScreen = nullptr;
  // Drawn after the screens so that it lies above them, at its absolute position because no parent
  // draws it here.
  if (ms_topLevelElement != nullptr)
    ms_topLevelElement->Draw2(ms_topLevelElement->GetAbsolutePosition(), Rect_i{0, 0, 800, 600});
  m_drawing = false;
  proxy->RenderEnd();
  m_drewScreens = true;
}

void NewUIScreenManager::DrawFunction() {
  // The interface draws in 2-D with alpha blending, no depth test or writes and an identity
  // model-view matrix; the renderer's state is put back afterwards. Without a rendering table
  // (headless runs) only the screens' own drawing happens.
  const bool table = gl.ensureCaps != nullptr;
  // Each state is read before it is changed, so that the second block below can put it back; a
  // state added here needs its counterpart there.
  CapChanges changes[kMaxCapChanges];
  changes[0] = CapChanges{allCaps, false};
  unsigned int source = 0, destination = 0;
  bool depthTest = false, depthWrite = false;
  ComparisonFunc depthFunc = lessFunc;
  MatrixMode matrixMode = modelviewMatrix;
  if (table) {
    // The list is passed without a length and ends with allCaps, so a new capability belongs
    // before that.
    static const BooleanCap kCaps[] = {gouraudCap, blendCap, allCaps};
    gl.ensureCaps(kCaps, changes);
    source = gl.getSrcBlend();
    destination = gl.getDestBlend();
    gl.setSrcBlend(0x304);
    gl.setDestBlend(0x305);
    depthTest = gl.getCap(depthbufferCap);
    gl.setCap(depthbufferCap, false);
    depthWrite = gl.getDepthWrite();
    gl.setDepthWrite(false);
    depthFunc = gl.getDepthFunc();
    gl.setDepthFunc(lessFunc);
    // setMatrixMode returns the former mode, which is kept for the end. The push applies to the
    // model-view stack.
    matrixMode = gl.setMatrixMode(modelviewMatrix);
    gl.pushMatrix();
    matrix4 identity;
    gl.genIdentity(identity);
    gl.setMatrix(identity);
  }
  bool drew = false;
  if (ms_i != nullptr) {
    // Reset first, so that drew speaks for this pass only; with no active screen it stays false
    // and the default-state check is left out.
    ms_i->m_drewScreens = false;
    ms_i->drawScreens();
    drew = ms_i != nullptr && ms_i->m_drewScreens;
  }
  if (table) {
    // Selected again because the drawing may have changed the mode, and the pop must hit the stack
    // that was pushed.
    gl.setMatrixMode(modelviewMatrix);
    gl.popMatrix();
    gl.setMatrixMode(matrixMode);
    gl.setDepthWrite(depthWrite);
    gl.setCap(depthbufferCap, depthTest);
    gl.setDepthFunc(depthFunc);
    gl.setSrcBlend(source);
    gl.setDestBlend(destination);
    gl.restoreCaps(changes);
    if (drew) gl.checkDefaultState("done UI batch", static_cast<DefaultOpenGLState>(2));
  }
}

}  // namespace UI
