/*
 * Turns calls from Lua scripts into operations on the screens and elements of the screen manager.
 * The free functions take names or ids, look the target up again on each call through helpers such
 * as findScreen, findElement and findWidget, act on it, and keep no pointer afterwards. Register
 * ties each function to its UI_ name and stores the handles per config; DeRegister clears them for
 * that config. The static s_library enters itself in the library manager when it is constructed,
 * so the registry must be usable during static initialisation.
 */
#include "ui/widgets/luauserinterface.h"

#include <string>

#include "app/appobj.h"
#include "core/debug.h"
#include "core/localizer.h"
#include "lua/luabinding.h"
#include "lua/luaconfig.h"
#include "ui/render/uisound.h"
#include "ui/screens/dialog.h"
#include "ui/screens/screenmanager.h"
#include "ui/widgets/button.h"
#include "ui/widgets/text.h"
#include "ui/widgets/textbutton.h"
#include "ui/widgets/upcalls.h"

namespace UI {

namespace {

/// Localised label and button texts: 255 characters and the terminator.
constexpr unsigned long kInterfaceTextCapacity = 256;

// Asked again at each use, not cached. Callers test it for null first; once a screen has been
// found through it they use it without a second test.
NewUIScreenManager* manager() { return NewUIScreenManager::i(); }

// A plain cast with no range check: the script's number reaches the manager unchanged, so scripts
// should pass the ePopup or eTransition globals that Register sets.
ScreenTransitionType transitionOf(int transition) { return static_cast<ScreenTransitionType>(transition); }

/// The loaded screen of that name; traced when there is none.
NewUIScreen* findScreen(const char* name) { return manager() != nullptr ? manager()->FindScreen(name, true) : nullptr; }

/// The element of the named screen; report traces a screen that lacks it.
InterfaceElement* findElement(const char* screenName, const char* elementName, bool report) {
  NewUIScreen* screen = findScreen(screenName);
  // No trace here: findScreen has already asked the manager to report a missing screen, whatever
  // report says.
  if (screen == nullptr) return nullptr;
  InterfaceElement* element = screen->FindNamedElement(elementName);
  if (element == nullptr && report)
    dbTracef("Child element with name %s does not exist in screen %s", elementName, screenName);
  return element;
}

// The cast gives null for a null element and for one of another type. Callers therefore see a
// single null for a missing screen, a missing element and a wrong kind of widget; the last leaves
// no trace, even with report set.
template <class T>
T* findWidget(const char* screenName, const char* elementName, bool report) {
  return dynamic_cast<T*>(findElement(screenName, elementName, report));
}

/// The screen the manager is working for, or null with the trace of a missing current screen.
NewUIScreen* currentScreen() {
  NewUIScreen* screen = manager() != nullptr ? manager()->GetCurrentScreen() : nullptr;
  // The wording fits getCurrentScreenId, but the same trace also appears for the dialog and
  // next/previous functions, which then answer false.
  if (screen == nullptr) dbTracef("There is no current screen to get an id, returning 0");
  return screen;
}

/// The localised text of id (at most 255 characters); with a hot key not 0 it is a format whose
/// one "%s" takes the name of the key bound to it.
std::wstring hotkeyText(const char* id, unsigned long hotKey) {
  // Zero-filled, so a conversion that writes nothing leaves an empty text.
  wchar_t localised[kInterfaceTextCapacity] = {};
  Localizer::ConvertLocIDToLocalized(id, localised, kInterfaceTextCapacity);
  // Ends the text at index 255 whatever the conversion wrote, because FillKeyName gets no length.
  localised[kInterfaceTextCapacity - 1] = L'\0';
  return FillKeyName(localised, static_cast<int32_t>(hotKey));
}

// ---- the functions, in the order they are bound --------------------------------------------------

void showScreen(const char* screen, int transition) {
  if (manager() != nullptr) manager()->ActivateScreen(screen, transitionOf(transition));
}

void hideScreen(const char* screen) {
  if (manager() != nullptr) manager()->DeactivateScreen(screen);
}

// The unnamed int stays in the signature because the binding checks the argument count: scripts
// must pass it, although opening always uses ePopup.
void toggleScreen(const char* name, int) {
  NewUIScreen* screen = findScreen(name);
  if (screen == nullptr) return;
  // manager() needs no null test here, since findScreen could not have returned a screen without
  // it.
  if (screen->m_active)
    manager()->DeactivateScreen(screen);
  else
    manager()->ActivateScreen(screen, ePopup);
}

// Swaps two elements' visibility while the guard screen is closed.
void toggleScreenElement(const char* guard, const char* screenA, const char* elementA, const char* screenB,
                         const char* elementB) {
  // Everything is checked and looked up before the first write, so a failure at any step leaves
  // both elements as they were.
  if (guard == nullptr || screenA == nullptr || elementA == nullptr || screenB == nullptr || elementB == nullptr) return;
  NewUIScreen* guardScreen = findScreen(guard);
  if (guardScreen == nullptr || guardScreen->m_active) return;
  NewUIScreen* a = findScreen(screenA);
  if (a == nullptr) return;
  InterfaceElement* first = a->FindNamedElement(elementA);
  if (first == nullptr) return;
  NewUIScreen* b = findScreen(screenB);
  // One open screen of the two is enough; with both closed nothing is swapped.
  if (b == nullptr || (!a->m_active && !b->m_active)) return;
  InterfaceElement* second = b->FindNamedElement(elementB);
  if (second == nullptr) return;
  // The second element takes the first one's old state and its own is ignored, so two different
  // elements end with exactly one shown. If both were visible, the first is hidden and the second
  // stays; if both were hidden, only the first appears. Naming the same element twice leaves it
  // unchanged.
  const bool firstShown = first->m_visible;
  first->m_visible = !firstShown;
  second->m_visible = firstShown;
}

// A missing button only answers false, without an element trace, because report is off. The
// temporary string from hotkeyText lives until SetText returns.
bool setButtonTextHotkey(const char* screen, const char* name, const char* id, unsigned long hotKey) {
  auto* button = findWidget<TextButton>(screen, name, false);
  if (button == nullptr) return false;
  button->m_text.SetText(hotkeyText(id, hotKey).c_str(), true);
  return true;
}

// Does not go through FillKeyName, so a "%s" in the localised text is handed to the label as it
// stands. Use setLabelTextHotkey for texts that name a key.
bool setTextLabelText(const char* screen, const char* name, const char* id) {
  auto* label = findWidget<NewTextLabel>(screen, name, false);
  if (label == nullptr) return false;
  wchar_t text[kInterfaceTextCapacity] = {};
  Localizer::ConvertLocIDToLocalized(id, text, kInterfaceTextCapacity);
  text[kInterfaceTextCapacity - 1] = L'\0';
  label->SetText(text, true);
  return true;
}

bool setLabelTextHotkey(const char* screen, const char* name, const char* id, unsigned long hotKey) {
  auto* label = findWidget<NewTextLabel>(screen, name, false);
  if (label == nullptr) return false;
  label->SetText(hotkeyText(id, hotKey).c_str(), true);
  return true;
}

void reloadAllScreens() {
  if (manager() != nullptr) manager()->ReloadAllScreens();
}

void reloadScreen(const char* screen) {
  if (manager() != nullptr) manager()->ReloadScreen(screen);
}

// Works on the manager's top level screen, not on the current screen that the dialog and id
// functions use. With no such screen nothing is reloaded.
void reloadCurrentScreen() {
  if (manager() == nullptr) return;
  if (NewUIScreen* top = manager()->GetTopLevelScreen()) manager()->ReloadScreen(top);
}

bool setElementEnabled(const char* screen, const char* name, bool enabled) {
  InterfaceElement* element = findElement(screen, name, true);
  if (element == nullptr) return false;
  element->SetEnabled(enabled);
  return true;
}

bool setElementVisible(const char* screenName, const char* name, bool visible) {
  InterfaceElement* element = nullptr;
  // An empty screen name means the current screen; if there is none, the answer is false without a
  // trace. The name is read at once and must not be null.
  if (screenName[0] != '\0') {
    element = findElement(screenName, name, true);
  } else if (NewUIScreen* screen = manager() != nullptr ? manager()->GetCurrentScreen() : nullptr) {
    element = screen->FindNamedElement(name);
    // Prints the screen's own name, because the script passed an empty one.
    if (element == nullptr) dbTracef("Child element with name %s does not exist in screen %s", name, screen->m_name.c_str());
  }
  if (element == nullptr) return false;
  element->m_visible = visible;
  return true;
}

// Takes the element first and the screen second, the reverse of the other element functions.
void giveFocus(const char* name, const char* screenName) {
  // The manager's own trace is switched off by the false, since the next lines report the missing
  // screen themselves.
  NewUIScreen* screen = manager() != nullptr ? manager()->FindScreen(screenName, false) : nullptr;
  if (screen == nullptr) {
    dbTracef("screen with name %s does not exist", screenName);
    return;
  }
  InterfaceElement* element = screen->FindNamedElement(name);
  if (element == nullptr) {
    dbTracef("element with name %s does not exist", name);
    return;
  }
  manager()->SetFocus(element);
}

void exitApp() {
  // Lives until the function returns and so covers the call to Quit.
  LuaScopedGuard guard;
  if (AppObj* app = AppObj::Instance()) app->Quit();
}

bool flashButton(const char* screen, const char* name, int count) {
  auto* button = findWidget<NewButton>(screen, name, true);
  if (button == nullptr) return false;
  // The timer restarts only when the button was not flashing. A call during a flash replaces the
  // remaining count but keeps the running rhythm.
  if (button->m_flashCount == 0) button->m_flashTimer = 0;
  button->m_flashCount = count;
  return true;
}

bool stopFlashButton(const char* screen, const char* name) {
  auto* button = findWidget<NewButton>(screen, name, true);
  if (button == nullptr) return false;
  // Clears the flash phase along with the count; with the count at 0 the next flashButton starts
  // its timer from 0 again.
  button->m_flashOn = false;
  button->m_flashCount = 0;
  return true;
}

void setButtonPressed(const char* screen, const char* name, bool pressed) {
  if (auto* button = findWidget<NewButton>(screen, name, true)) button->SetPressed(pressed);
}

bool setScreenEnabled(const char* name, bool enabled) {
  NewUIScreen* screen = findScreen(name);
  if (screen == nullptr) return false;
  // Goes through the root element and leaves m_active alone, so an open screen stays open while
  // disabled.
  screen->m_rootElement->SetEnabled(enabled);
  return true;
}

// Showing a screen means activating it as a popup, and hiding it means deactivating it; no
// m_visible flag is written here. Unlike UI_ShowScreen, it tells the script whether the screen was
// found.
bool setScreenVisible(const char* name, bool visible) {
  NewUIScreen* screen = findScreen(name);
  if (screen == nullptr) return false;
  if (visible)
    manager()->ActivateScreen(screen, ePopup);
  else
    manager()->DeactivateScreen(screen);
  return true;
}

void setInterfaceEnabled(bool enabled) {
  if (manager() == nullptr) return;
  // Must come before the subtitle step, which would otherwise be overwritten when the interface is
  // switched off.
  manager()->SetAllScreensEnabled(enabled);
  // The subtitles stay readable while the rest of the interface is off.
  const char* subtitles = widgetsUpCalls().subtitleScreenName();
  // Neither a null name nor an unloaded subtitle screen is an error, so the lookup is made without
  // a trace.
  if (NewUIScreen* screen = subtitles != nullptr ? manager()->FindScreen(subtitles, false) : nullptr)
    screen->m_rootElement->SetEnabled(true);
}

// Activates or deactivates the screens as a whole, whereas setInterfaceEnabled only changes
// whether they are enabled.
void setInterfaceVisible(bool visible) {
  if (manager() == nullptr) return;
  if (visible)
    manager()->ActivateAllScreens();
  else
    manager()->DeactivateAllScreens();
}

// The saved state is held by the manager. Nothing here counts the calls, so scripts have to
// balance each push with a popState themselves.
void pushState() {
  if (manager() != nullptr) manager()->PushState();
}

void popState() {
  if (manager() != nullptr) manager()->PopState();
}

// The fourth string is required by the binding but not used.
bool showDialog(const char* name, const char* onAccept, const char* onCancel, const char*, int transition) {
  // A screen that exists but is not a UIDialog also becomes null and gets the same "not found"
  // trace.
  auto* dialog = dynamic_cast<UIDialog*>(findScreen(name));
  if (dialog == nullptr) {
    dbTracef("Dialog with name %s not found", name);
    return false;
  }
  // Both handlers are set before activation, so they are in place as soon as the dialog opens.
  // They replace those of an earlier showing.
  dialog->m_onAccept = onAccept;
  dialog->m_onCancel = onCancel;
  manager()->ActivateScreen(dialog, transitionOf(transition));
  return true;
}

/// The dialog whose root element has id; traced when there is none.
UIDialog* dialogById(unsigned long id) {
  auto* dialog = manager() != nullptr ? dynamic_cast<UIDialog*>(manager()->FindScreen(id, true)) : nullptr;
  if (dialog == nullptr) dbTracef("Dialog with id %d not found", static_cast<int>(id));
  return dialog;
}

/// The current screen as a dialog. Without a current screen there is none: no screen whose
/// root happens to have id 0 is taken for it.
UIDialog* currentDialog() {
  NewUIScreen* screen = currentScreen();
  // A current screen that is not a dialog gives null, with the trace coming from dialogById.
  return screen != nullptr ? dialogById(screen->m_rootElement->m_id) : nullptr;
}

bool dialogCancel() {
  UIDialog* dialog = currentDialog();
  if (dialog == nullptr) return false;
  dialog->Cancel();
  return true;
}

bool dialogAccept() {
  UIDialog* dialog = currentDialog();
  if (dialog == nullptr) return false;
  dialog->Accept();
  return true;
}

bool dialogAcceptId(int id) {
  // The step through uint32_t prevents sign extension where unsigned long has 64 bits: an id of
  // 4294967295 that arrives as -1 becomes 4294967295 again, not 18446744073709551615.
  UIDialog* dialog = dialogById(static_cast<unsigned long>(static_cast<uint32_t>(id)));
  if (dialog == nullptr) return false;
  dialog->Accept();
  return true;
}

bool dialogCancelId(int id) {
  UIDialog* dialog = dialogById(static_cast<unsigned long>(static_cast<uint32_t>(id)));
  if (dialog == nullptr) return false;
  dialog->Cancel();
  return true;
}

/// The current screen found again by its id, as the dialogs are; null, traced, when it is gone.
NewUIScreen* currentScreenById() {
  NewUIScreen* current = currentScreen();
  if (current == nullptr) return nullptr;
  const unsigned long id = current->m_rootElement->m_id;
  NewUIScreen* screen = manager()->FindScreen(id, true);
  if (screen == nullptr) dbTracef("Screen with id %d not found", static_cast<int>(id));
  return screen;
}

// The target is the one held by the screen itself, which scripts can change with setNextScreen.
bool nextScreen(int transition) {
  NewUIScreen* screen = currentScreenById();
  if (screen == nullptr) return false;
  screen->NextScreen(transitionOf(transition));
  return true;
}

bool previousScreen(int transition) {
  NewUIScreen* screen = currentScreenById();
  if (screen == nullptr) return false;
  screen->PreviousScreen(transitionOf(transition));
  return true;
}

bool setNextScreen(const char* name, const char* next) {
  NewUIScreen* screen = findScreen(name);
  if (screen == nullptr) return false;
  // Only the name is stored. It is not looked up here, so a misspelt name still answers true.
  screen->m_nextScreen = next;
  return true;
}

bool setPreviousScreen(const char* name, const char* previous) {
  NewUIScreen* screen = findScreen(name);
  if (screen == nullptr) return false;
  screen->m_previousScreen = previous;
  return true;
}

unsigned long getCurrentScreenId() {
  NewUIScreen* screen = currentScreen();
  return screen != nullptr ? screen->m_rootElement->m_id : 0;
}

// Silent when the screen is missing, unlike getCurrentScreenId, so scripts can use 0 to probe
// whether a screen is loaded.
unsigned long getScreenId(const char* name) {
  NewUIScreen* screen = manager() != nullptr ? manager()->FindScreen(name, false) : nullptr;
  return screen != nullptr ? screen->m_rootElement->m_id : 0;
}

// Like setElementPosition, it answers false without an element trace when the element is missing;
// a missing screen is still reported by findScreen.
bool setElementSize(const char* screen, const char* name, int width, int height) {
  InterfaceElement* element = findElement(screen, name, false);
  if (element == nullptr) return false;
  element->Resize(width, height);
  return true;
}

bool setElementPosition(const char* screen, const char* name, int x, int y) {
  InterfaceElement* element = findElement(screen, name, false);
  if (element == nullptr) return false;
  element->Move(x, y);
  return true;
}

// Reads the flag of the screen it finds and traces a missing one; isScreenActive below hands the
// name to the manager instead.
bool screenIsActive(const char* name) {
  NewUIScreen* screen = findScreen(name);
  return screen != nullptr && screen->m_active;
}

void playSound(const char* name) { UISoundManager::Instance()->PlaySound(name); }

bool isScreenActive(const char* name) { return manager() != nullptr && manager()->IsActive(name); }

bool isNamedElementVisible(const char* screen, const char* name) {
  InterfaceElement* element = findElement(screen, name, false);
  // Looks at the element's own flag only: an element of a closed screen can still answer true.
  return element != nullptr && element->m_visible;
}

void clearEventScreen() { widgetsUpCalls().clearEventScreen(); }

void addToEventScreen(const char* text) { widgetsUpCalls().addToEventScreen(text); }

// Constructed before main and destroyed at exit, which is what enters the library in the registry
// and removes it.
LuaUserInterfaceLib s_library;

}  // namespace

LuaUserInterfaceLib::LuaUserInterfaceLib() { LuaLibMan::AddLibrary(kName, this); }

LuaUserInterfaceLib::~LuaUserInterfaceLib() { LuaLibMan::RemLibrary(kName, this); }

LuaUserInterfaceLib& LuaUserInterfaceLib::instance() { return s_library; }

bool LuaUserInterfaceLib::Register(LuaConfig& config) {
  config.SetNumber("ePopup", ePopup);
  config.SetNumber("eTransition", eTransition);
  // Stores each handle under this config, which lets DeRegister drop them all with one call.
  auto keep = [&](const LuaBinding::Obj& handle) { StoreLuaBindingObj(config, handle); };
  LuaConfig* c = &config;
  // The quoted names are what scripts call, and the C++ signature decides which arguments are
  // accepted. Changing either one breaks existing scripts.
  keep(LuaBinding::Bind(c, "UI_ShowScreen", &showScreen, ""));
  keep(LuaBinding::Bind(c, "UI_HideScreen", &hideScreen, ""));
  keep(LuaBinding::Bind(c, "UI_ToggleScreen", &toggleScreen, ""));
  keep(LuaBinding::Bind(c, "UI_ToggleScreenElement", &toggleScreenElement, ""));
  keep(LuaBinding::Bind(c, "UI_SetButtonTextHotkey", &setButtonTextHotkey, ""));
  keep(LuaBinding::Bind(c, "UI_SetTextLabelText", &setTextLabelText, ""));
  keep(LuaBinding::Bind(c, "UI_SetLabelTextHotkey", &setLabelTextHotkey, ""));
  keep(LuaBinding::Bind(c, "UI_ReloadAllScreens", &reloadAllScreens, ""));
  keep(LuaBinding::Bind(c, "UI_ReloadScreen", &reloadScreen, ""));
  keep(LuaBinding::Bind(c, "UI_ReloadCurrentScreen", &reloadCurrentScreen, ""));
  keep(LuaBinding::Bind(c, "UI_SetElementEnabled", &setElementEnabled, ""));
  keep(LuaBinding::Bind(c, "UI_SetElementVisible", &setElementVisible, ""));
  keep(LuaBinding::Bind(c, "UI_GiveFocus", &giveFocus, ""));
  keep(LuaBinding::Bind(c, "UI_ExitApp", &exitApp, ""));
  keep(LuaBinding::Bind(c, "UI_FlashButton", &flashButton, ""));
  keep(LuaBinding::Bind(c, "UI_StopFlashButton", &stopFlashButton, ""));
  keep(LuaBinding::Bind(c, "UI_SetButtonPressed", &setButtonPressed, ""));
  keep(LuaBinding::Bind(c, "UI_SetScreenEnabled", &setScreenEnabled, ""));
  keep(LuaBinding::Bind(c, "UI_SetScreenVisible", &setScreenVisible, ""));
  keep(LuaBinding::Bind(c, "UI_SetInterfaceEnabled", &setInterfaceEnabled, ""));
  keep(LuaBinding::Bind(c, "UI_SetInterfaceVisible", &setInterfaceVisible, ""));
  keep(LuaBinding::Bind(c, "UI_PushState", &pushState, ""));
  keep(LuaBinding::Bind(c, "UI_PopState", &popState, ""));
  keep(LuaBinding::Bind(c, "UI_ShowDialog", &showDialog, ""));
  keep(LuaBinding::Bind(c, "UI_DialogCancel", &dialogCancel, ""));
  keep(LuaBinding::Bind(c, "UI_DialogAccept", &dialogAccept, ""));
  keep(LuaBinding::Bind(c, "UI_DialogAcceptID", &dialogAcceptId, ""));
  keep(LuaBinding::Bind(c, "UI_DialogCancelID", &dialogCancelId, ""));
  keep(LuaBinding::Bind(c, "UI_NextScreen", &nextScreen, ""));
  keep(LuaBinding::Bind(c, "UI_PreviousScreen", &previousScreen, ""));
  keep(LuaBinding::Bind(c, "UI_SetNextScreen", &setNextScreen, ""));
  keep(LuaBinding::Bind(c, "UI_SetPreviousScreen", &setPreviousScreen, ""));
  keep(LuaBinding::Bind(c, "UI_GetCurrentScreenID", &getCurrentScreenId, ""));
  keep(LuaBinding::Bind(c, "UI_GetScreenID", &getScreenId, ""));
  keep(LuaBinding::Bind(c, "UI_SetElementSize", &setElementSize, ""));
  keep(LuaBinding::Bind(c, "UI_SetElementPosition", &setElementPosition, ""));
  keep(LuaBinding::Bind(c, "UI_ScreenIsActive", &screenIsActive, ""));
  keep(LuaBinding::Bind(c, "UI_PlaySound", &playSound, ""));
  keep(LuaBinding::Bind(c, "UI_IsScreenActive", &isScreenActive, ""));
  keep(LuaBinding::Bind(c, "UI_IsNamedElementVisible", &isNamedElementVisible, ""));
  keep(LuaBinding::Bind(c, "UI_ClearEventScreen", &clearEventScreen, ""));
  keep(LuaBinding::Bind(c, "UI_AddToEventScreen", &addToEventScreen, ""));
  return true;
}

// Clears only the handles kept for this config; other configs keep theirs, and the library stays
// in the registry.
bool LuaUserInterfaceLib::DeRegister(LuaConfig& config) {
  ClearLuaBindingObj(config);
  return true;
}

}  // namespace UI
