// The debug library (getinfo, getlocal, setlocal, setcallhook, setlinehook) over the debug
// interface, and the published traceback used by the default _ERRORMESSAGE.

#include "lua/interp/lib_debug.h"

#include <cstdio>
#include <cstring>

#include "lauxlib.h"
#include "lua.h"
#include "lua/interp/lib_support.h"
#include "luadebug.h"
#include "lualib.h"

namespace lua4 {
namespace {

using lib::checkInt;

void setField(lua_State* L, const char* key, const char* value) {
  lua_pushstring(L, key);
  if (value != nullptr)
    lua_pushstring(L, value);
  else
    lua_pushnil(L);
  lua_settable(L, -3);
}

void setField(lua_State* L, const char* key, int value) {
  lua_pushstring(L, key);
  lua_pushnumber(L, value);
  lua_settable(L, -3);
}

int dbGetinfo(lua_State* L) {
  lua_Debug ar{};
  const char* options = luaL_opt_string(L, 2, "flnSu");
  char withFunction[20];
  if (lua_isnumber(L, 1)) {
    if (!lua_getstack(L, lib::toInteger<int>(lua_tonumber(L, 1)), &ar)) {
      lua_pushnil(L);  // no function at that level
      return 1;
    }
  } else if (lua_isfunction(L, 1)) {
    // ">" asks lua_getinfo for the function on the top of the stack.
    lua_pushvalue(L, 1);
    std::snprintf(withFunction, sizeof withFunction, ">%.10s", options);
    options = withFunction;
  } else {
    luaL_argerror(L, 1, "function or level expected");
  }
  if (!lua_getinfo(L, options, &ar)) luaL_argerror(L, 2, "invalid option");
  // Option `f' has pushed the function; it sits below the new table.
  lua_newtable(L);
  for (; *options != '\0'; options++) {
    switch (*options) {
      case 'S':
        setField(L, "source", ar.source);
        if (ar.source != nullptr) setField(L, "short_src", ar.short_src);
        setField(L, "linedefined", ar.linedefined);
        setField(L, "what", ar.what);
        break;
      case 'l':
        setField(L, "currentline", ar.currentline);
        break;
      case 'u':
        setField(L, "nups", ar.nups);
        break;
      case 'n':
        setField(L, "name", ar.name);
        setField(L, "namewhat", ar.namewhat);
        break;
      case 'f':
        lua_pushstring(L, "func");
        lua_pushvalue(L, -3);
        lua_settable(L, -3);
        break;
      default:
        break;
    }
  }
  return 1;
}

int dbGetlocal(lua_State* L) {
  lua_Debug ar{};
  if (!lua_getstack(L, checkInt(L, 1), &ar)) luaL_argerror(L, 1, "level out of range");
  const char* name = lua_getlocal(L, &ar, checkInt(L, 2));
  if (name == nullptr) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushstring(L, name);
  lua_pushvalue(L, -2);  // the value lua_getlocal pushed
  return 2;
}

int dbSetlocal(lua_State* L) {
  lua_Debug ar{};
  if (!lua_getstack(L, checkInt(L, 1), &ar)) luaL_argerror(L, 1, "level out of range");
  luaL_checkany(L, 3);
  const int n = checkInt(L, 2);
  lua_settop(L, 3);  // lua_setlocal takes the value from the top
  const char* name = lua_setlocal(L, &ar, n);
  if (name != nullptr)
    lua_pushstring(L, name);
  else
    lua_pushnil(L);
  return 1;
}

// The scripts' hook functions live in the registry under these keys.
constexpr const char* kCallHookKey = "lua4.debug.callhook";
constexpr const char* kLineHookKey = "lua4.debug.linehook";

/// Calls the script hook stored under key with the value on the top of the stack.
void callScriptHook(lua_State* L, const char* key) {
  const int top = lua_gettop(L);
  lua_getregistry(L);
  lua_pushstring(L, key);
  lua_rawget(L, -2);
  if (lua_isfunction(L, -1)) {
    lua_pushvalue(L, top);
    lua_rawcall(L, 1, 0);
  }
  lua_settop(L, top);
}

void callHook(lua_State* L, lua_Debug* ar) {
  lua_pushstring(L, ar->event);
  callScriptHook(L, kCallHookKey);
  lua_pop(L, 1);
}

void lineHook(lua_State* L, lua_Debug* ar) {
  lua_pushnumber(L, ar->currentline);
  callScriptHook(L, kLineHookKey);
  lua_pop(L, 1);
}

/// Installs (a function) or removes (nil) the script hook under key; returns the old one.
int setScriptHook(lua_State* L, const char* key, lua_Hook hook, lua_Hook (*install)(lua_State*, lua_Hook)) {
  lua_settop(L, 1);
  if (lua_isnil(L, 1))
    install(L, nullptr);
  else if (lua_isfunction(L, 1))
    install(L, hook);
  else
    luaL_argerror(L, 1, "function expected");
  lua_getregistry(L);
  lua_pushstring(L, key);
  lua_rawget(L, -2);  // the old hook, the result
  lua_pushstring(L, key);
  lua_pushvalue(L, 1);
  lua_rawset(L, -4);
  return 1;
}

int dbSetcallhook(lua_State* L) { return setScriptHook(L, kCallHookKey, callHook, lua_setcallhook); }

int dbSetlinehook(lua_State* L) { return setScriptHook(L, kLineHookKey, lineHook, lua_setlinehook); }

// A deep stack shows its first levels, a "..." line and its last levels.
constexpr int kHeadLevels = 11;
constexpr int kTailLevels = 10;

void addLevel(luaL_Buffer* b, lua_State* L, int level, lua_Debug* ar) {
  char line[160];
  std::snprintf(line, sizeof line, "%4d:  ", level);
  luaL_addstring(b, line);
  lua_getinfo(L, "Snl", ar);
  const char* source = ar->source;
  const char namewhat = ar->namewhat != nullptr ? ar->namewhat[0] : '\0';
  const char* name = ar->name != nullptr ? ar->name : "?";
  switch (namewhat) {
    case 'g':  // global
    case 'l':  // local
      std::snprintf(line, sizeof line, "function `%.50s'", name);
      break;
    case 'f':  // field
      std::snprintf(line, sizeof line, "method `%.50s'", name);
      break;
    case 't':  // tag method
      std::snprintf(line, sizeof line, "`%.50s' tag method", name);
      break;
    default: {
      const char what = ar->what != nullptr ? ar->what[0] : '\0';
      if (what == 'm')
        std::snprintf(line, sizeof line, "main of %.70s", ar->short_src);
      else if (what == 'C')
        std::snprintf(line, sizeof line, "%.70s", ar->short_src);
      else
        std::snprintf(line, sizeof line, "function <%d:%.70s>", ar->linedefined, ar->short_src);
      source = nullptr;  // already named
    }
  }
  luaL_addstring(b, line);
  if (ar->currentline > 0) {
    std::snprintf(line, sizeof line, " at line %d", ar->currentline);
    luaL_addstring(b, line);
  }
  if (source != nullptr) {
    std::snprintf(line, sizeof line, " [%.70s]", ar->short_src);
    luaL_addstring(b, line);
  }
  luaL_addstring(b, "\n");
}

const luaL_reg kDebugLib[] = {
    {"getlocal", dbGetlocal},
    {"getinfo", dbGetinfo},
    {"setcallhook", dbSetcallhook},
    {"setlinehook", dbSetlinehook},
    {"setlocal", dbSetlocal},
};

}  // namespace

namespace lib {

void pushTraceback(lua_State* L) {
  lua_Debug ar{};
  int deepest = 0;  // level 0 is the running C function
  while (lua_getstack(L, deepest + 1, &ar)) deepest++;
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  if (deepest > 0) luaL_addstring(&b, "stack traceback:\n");
  const bool elide = deepest > kHeadLevels + kTailLevels + 1;
  for (int level = 1; level <= deepest; level++) {
    if (elide && level == kHeadLevels + 1) {
      luaL_addstring(&b, "       ...\n");
      level = deepest - kTailLevels;
      continue;
    }
    if (lua_getstack(L, level, &ar)) addLevel(&b, L, level, &ar);
  }
  luaL_pushresult(&b);
}

namespace {

int reportError(lua_State* L, const char* head) {
  luaL_check_string(L, 1);
  lua_pushstring(L, head);
  lua_pushvalue(L, 1);
  lua_pushstring(L, "\n");
  pushTraceback(L);
  lua_concat(L, 4);
  lua_getglobal(L, LUA_ALERT);
  // Without an _ALERT function the report goes nowhere, rather than into an error loop.
  if (lua_isfunction(L, -1)) {
    lua_pushvalue(L, -2);
    lua_rawcall(L, 1, 0);
  }
  return 0;
}

}  // namespace

int errorMessage(lua_State* L) { return reportError(L, "error: "); }

int hostErrorMessage(lua_State* L) { return reportError(L, "parameter: "); }

}  // namespace lib
}  // namespace lua4

extern "C" void lua_dblibopen(lua_State* L) { luaL_openl(L, lua4::kDebugLib); }
