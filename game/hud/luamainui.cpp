/*
 * Lets scripts switch game events on and off, bind Lua commands to keys and fire game events. Each
 * script function reads its arguments first, raising a Lua error on a bad one, and then acts
 * through MainScreen's static functions or the application's key binding list. Two tables pair the
 * script names with these functions, one table for each library. The two library objects enter the
 * registry from their constructors during static initialisation; Register later puts a table into
 * one Lua state and DeRegister takes it out. None of the functions returns a value to Lua.
 */
#include "game/hud/luamainui.h"

#include <cstdio>
#include <stdexcept>

#include "app/appobj.h"
#include "app/keybinding.h"
#include "game/hud/mainscreen.h"
#include "game/hud/mainui.h"
#include "lua.h"
#include "lua/luaconfig.h"
#include "lua/luaconvert.h"
#include "lua/luaerror.h"
#include "platform/platinterface.h"

namespace {

// The argument at index as a T, or a Lua error naming the function.
template <class T>
T argument(lua_State* L, const char* function, int index) {
  // The argument count is tested first, so a missing argument gives the same message as one of the
  // wrong kind.
  T value{};
  if (lua_gettop(L) < index || !LuaBinding::ParmTraits<T>::Pop(value, L, index))
    LuaRaiseError(L, "%s: argument %d must be a %s", function, index, LuaBinding::ParmTraits<T>::kExpected);
  return value;
}

// Checks the id here because MainScreen::EnableGameEvent indexes with at(), which throws
// std::out_of_range; a bad id thus becomes a Lua error before any C++ exception can cross the
// interpreter.
int32_t gameEvent(lua_State* L, const char* function, int index) {
  const int32_t event = argument<int32_t>(L, function, index);
  if (event < 0 || event >= MainScreen::kGameEvents)
    LuaRaiseError(L, "%s: game event %d is not one of 0 to %d", function, event, MainScreen::kGameEvents - 1);
  return event;
}

// Runs a game event; an id the interface throws on fails the script's call instead of
// unwinding through the interpreter.
void userEvent(lua_State* L, const char* function, int32_t event, int32_t data1, int32_t data2) {
  // The text is copied to a plain array so that the Lua error is raised after the catch block has
  // ended. Raising it may leave by longjmp, which would skip the destructor of the exception
  // object. Longer texts are cut to 255 characters.
  char message[256] = {};
  try {
    MainScreen::MainRegionUserEvent(event, data1, data2);
    return;
  } catch (const std::out_of_range& error) {
    std::snprintf(message, sizeof message, "%s", error.what());
  }
  LuaRaiseError(L, "%s (%d, %d, %d): %s", function, event, data1, data2, message);
}

// ---- luaappmainui ---------------------------------------------------------------------------

int disableAllCommands(lua_State* L) {
  const bool disable = argument<bool>(L, "MainUI_DisableAllCommands", 1);
  // The argument is read before this test, so a wrong one fails the call even without an
  // interface. The flag is inverted: true from the script switches the events off.
  if (MainUI::isCreated()) MainScreen::EnableAllGameEvents(!disable);
  return 0;
}

int disableCommand(lua_State* L) {
  const int32_t event = gameEvent(L, "MainUI_DisableCommand", 1);
  const bool disable = argument<bool>(L, "MainUI_DisableCommand", 2);
  if (MainUI::isCreated()) MainScreen::EnableGameEvent(event, !disable);
  return 0;
}

int pushEnabledCommandState(lua_State*) {
  if (MainUI::isCreated()) MainScreen::PushEnabledGameEvents();
  return 0;
}

int popEnabledCommandState(lua_State*) {
  // With nothing saved the pop changes nothing, and its result is dropped, so the script is not
  // told.
  if (MainUI::isCreated()) MainScreen::PopEnabledGameEvents();
  return 0;
}

int popAllEnabledCommandStates(lua_State*) {
  if (MainUI::isCreated()) MainScreen::PopAllEnabledGameEvents();
  return 0;
}

// Binds the command to count keys going down or up, then reapplies the bindings.
int bindKeys(lua_State* L, const char* function, const wchar_t* name, int count, KeyEvent event) {
  const char* command = argument<const char*>(L, function, 1);
  // Three is the largest count the wrappers below pass; a longer binding needs a larger array. The
  // keys follow the command: bind2 reads them from arguments 2 and 3.
  int keys[3] = {};
  for (int i = 0; i < count; ++i) keys[i] = argument<int>(L, function, 2 + i);
  AppObj* app = AppObj::Instance();
  if (app == nullptr) return 0;
  KeyBindingList& bindings = app->GetKeyBindingList();
  bindings.bind(name, command, event, static_cast<unsigned long>(count), keys, 0);
  // The list alone does not reach the region. Without a main region this call does nothing, and
  // MainScreen::Initialize applies the list when it creates one.
  MainScreen::ResetKeyBindings(bindings);
  return 0;
}

int bind1(lua_State* L) { return bindKeys(L, "bind1", L"debugbind1", 1, INKE_KeyDown); }
int bind2(lua_State* L) { return bindKeys(L, "bind2", L"debugbind2", 2, INKE_KeyDown); }
int bind3(lua_State* L) { return bindKeys(L, "bind3", L"debugbind3", 3, INKE_KeyDown); }
int bindup(lua_State* L) { return bindKeys(L, "bindup", L"debugbindup", 1, INKE_KeyUp); }

// ---- luagamemainui --------------------------------------------------------------------------

int mainUIUserEvent(lua_State* L) {
  userEvent(L, "MainUI_UserEvent", gameEvent(L, "MainUI_UserEvent", 1), 0, 0);
  return 0;
}

int mainUIUserEventData(lua_State* L) {
  const int32_t event = gameEvent(L, "MainUI_UserEventData", 1);
  userEvent(L, "MainUI_UserEventData", event, argument<int32_t>(L, "MainUI_UserEventData", 2), 0);
  return 0;
}

// Both values reach only an event that maps to an interface command; a key action is given data1
// alone.
int mainUIUserEventData2(lua_State* L) {
  const int32_t event = gameEvent(L, "MainUI_UserEventData2", 1);
  const int32_t data1 = argument<int32_t>(L, "MainUI_UserEventData2", 2);
  const int32_t data2 = argument<int32_t>(L, "MainUI_UserEventData2", 3);
  userEvent(L, "MainUI_UserEventData2", event, data1, data2);
  return 0;
}

struct Function {
  const char* name;
  lua_CFunction function;
};

// DeRegister clears by these same names, so a function added here needs no second entry elsewhere.
constexpr Function kAppFunctions[] = {
    {"MainUI_DisableAllCommands", disableAllCommands},
    {"MainUI_DisableCommand", disableCommand},
    {"MainUI_PushEnabledCommandState", pushEnabledCommandState},
    {"MainUI_PopEnabledCommandState", popEnabledCommandState},
    {"MainUI_PopAllEnabledCommandStates", popAllEnabledCommandStates},
    {"bind1", bind1},
    {"bind2", bind2},
    {"bind3", bind3},
    {"bindup", bindup},
};

constexpr Function kGameFunctions[] = {
    {"MainUI_UserEvent", mainUIUserEvent},
    {"MainUI_UserEventData", mainUIUserEventData},
    {"MainUI_UserEventData2", mainUIUserEventData2},
};

template <size_t N>
void registerFunctions(LuaConfig& config, const Function (&functions)[N]) {
  // Both libraries set the constants, so a script can name events and keys whichever of the two
  // its state has loaded.
  KeyBindingList::BindEventEnums(config);
  KeyBindingList::BindKeyDefines(config);
  for (const Function& f : functions) config.RegisterCFunc(f.name, f.function);
}

template <size_t N>
void deregisterFunctions(LuaConfig& config, const Function (&functions)[N]) {
  // Only the functions are cleared; the constants set at registration are left in the state.
  for (const Function& f : functions) config.ClearFunction(f.name);
}

LuaAppMainUILib s_appLibrary;
LuaGameMainUILib s_gameLibrary;

}  // namespace

// The registry is given this object's address, so the destructor has to remove it before the
// object goes.
LuaAppMainUILib::LuaAppMainUILib() { LuaLibMan::AddLibrary(kName, this); }
LuaAppMainUILib::~LuaAppMainUILib() { LuaLibMan::RemLibrary(kName, this); }
LuaAppMainUILib& LuaAppMainUILib::instance() { return s_appLibrary; }

bool LuaAppMainUILib::Register(LuaConfig& config) {
  registerFunctions(config, kAppFunctions);
  return true;
}

bool LuaAppMainUILib::DeRegister(LuaConfig& config) {
  deregisterFunctions(config, kAppFunctions);
  return true;
}

LuaGameMainUILib::LuaGameMainUILib() { LuaLibMan::AddLibrary(kName, this); }
LuaGameMainUILib::~LuaGameMainUILib() { LuaLibMan::RemLibrary(kName, this); }
LuaGameMainUILib& LuaGameMainUILib::instance() { return s_gameLibrary; }

bool LuaGameMainUILib::Register(LuaConfig& config) {
  registerFunctions(config, kGameFunctions);
  return true;
}

bool LuaGameMainUILib::DeRegister(LuaConfig& config) {
  deregisterFunctions(config, kGameFunctions);
  return true;
}

void mainUILibrariesInstall() {
  // Naming the objects keeps them, and so their registration, in the program.
  (void)LuaAppMainUILib::instance();
  (void)LuaGameMainUILib::instance();
}
