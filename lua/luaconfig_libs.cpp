#include "lua/luaconfig_libs.h"

#include <cstring>

#include "core/debug.h"
#include "core/filepath.h"
#include "lauxlib.h"
#include "lua.h"
#include "lua/luaconfig.h"
#include "lualib.h"

namespace LuaConfigLibs {
namespace {

TextHook s_outputHook = nullptr;
TextHook s_alertHook = nullptr;

// "print": every argument through the global "tostring", handed to the output hook piece by
// piece with a tab between arguments and no line end; the hook decides what a line is.
int printToHook(lua_State* L) {
  const int count = lua_gettop(L);
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= count; ++i) {
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_rawcall(L, 1, 1);
    const char* text = lua_tostring(L, -1);
    if (text == nullptr) lua_error(L, "`tostring' must return a string to `print'");
    if (s_outputHook != nullptr) {
      if (i > 1) s_outputHook("\t");
      s_outputHook(text);
    }
    lua_pop(L, 1);
  }
  return 0;
}

int alertToHook(lua_State* L) {
  if (s_alertHook == nullptr) return 0;
  s_alertHook(luaL_check_string(L, 1));
  return 0;
}

void rawSetGlobal(lua_State* L, const char* name, lua_CFunction func) {
  lua_getglobals(L);
  lua_pushstring(L, name);
  if (func != nullptr)
    lua_pushcfunction(L, func);
  else
    lua_pushnil(L);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// Opens a library into a scratch global table and copies only the named globals into the
// state's own global table, so a minimal form leaves nothing else behind.
void openOnly(lua_State* L, void (*open)(lua_State*), const char* const* names) {
  const int top = lua_gettop(L);
  lua_getglobals(L);
  lua_newtable(L);
  lua_setglobals(L);
  open(L);
  lua_getglobals(L);
  lua_pushvalue(L, top + 1);
  lua_setglobals(L);
  for (; *names != nullptr; ++names) {
    lua_pushstring(L, *names);
    lua_pushstring(L, *names);
    lua_rawget(L, top + 2);
    lua_rawset(L, top + 1);
  }
  lua_settop(L, top);
}

// ---- file functions confined to the aliased folders ------------------------------------------

enum FileKind { kReadPath = 1, kWritePath = 2, kOpenfile = 3, kRename = 4 };

// The real path of an aliased game path, or false for a name that is no aliased path or that
// its alias's sources refuse (".." components, absolute paths, "|" commands).
bool toRealPath(const char* path, StreamMode mode, char* real) {
  if (std::strlen(path) >= size_t(FILEPATH_SIZE)) return false;
  std::strcpy(real, path);
  return FilePath::ContainsAlias(real) && FilePath::ConvertFromAlias(real, mode);
}

// Upvalues, which come after the script's arguments: the library's own function, then the
// FileKind. Names of files are turned into real paths before the library sees them; handles
// and absent names pass through unchanged.
int confinedFileCall(lua_State* L) {
  const int top = lua_gettop(L);
  const int kind = int(lua_tonumber(L, top));
  const int argCount = top - 2;
  lua_settop(L, top - 1);
  lua_insert(L, 1);
  StreamMode mode = kind == kReadPath ? SM_Read : SM_Write;
  if (kind == kOpenfile) {
    const char* openMode = argCount >= 2 ? lua_tostring(L, 3) : nullptr;
    mode = openMode != nullptr && std::strpbrk(openMode, "wa+") != nullptr ? SM_Write : SM_Read;
  }
  const int pathCount = kind == kRename ? 2 : 1;
  for (int i = 0; i < pathCount && i < argCount; ++i) {
    const int index = 2 + i;
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) continue;
    const char* path = lua_tostring(L, index);
    char real[FILEPATH_SIZE];
    if (!toRealPath(path, mode, real)) {
      dbTracef("LUA '%s' -- no file '%s' in the game's folders", LuaConfig::GetConfigName(L), path);
      lua_settop(L, 0);
      lua_pushnil(L);
      return 1;
    }
    lua_pushstring(L, real);
    lua_insert(L, index);
    lua_remove(L, index + 1);
  }
  lua_rawcall(L, argCount, LUA_MULTRET);
  return lua_gettop(L);
}

void confine(lua_State* L, const char* name, FileKind kind) {
  const int top = lua_gettop(L);
  lua_getglobals(L);
  lua_pushstring(L, name);
  lua_pushstring(L, name);
  lua_rawget(L, -3);
  if (lua_isfunction(L, -1)) {
    lua_pushnumber(L, kind);
    lua_pushcclosure(L, confinedFileCall, 2);
    lua_rawset(L, -3);
  }
  lua_settop(L, top);
}

}  // namespace

void OpenMinimalBase(lua_State* L) {
  static const char* const kNames[] = {"tostring", "tonumber", nullptr};
  openOnly(L, lua_baselibopen, kNames);
  rawSetGlobal(L, "_ALERT", alertToHook);
  rawSetGlobal(L, "print", printToHook);
  lua_getglobals(L);
  lua_pushstring(L, "_VERSION");
  lua_pushstring(L, "Lua 4.0");
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void OpenBase(lua_State* L) {
  // The base library brings an "_ERRORMESSAGE" of its own; the io library's one stays.
  lua_getglobals(L);
  lua_pushstring(L, LUA_ERRORMESSAGE);
  lua_rawget(L, -2);
  lua_baselibopen(L);
  lua_pushstring(L, LUA_ERRORMESSAGE);
  lua_insert(L, -2);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  rawSetGlobal(L, "_ALERT", alertToHook);
  rawSetGlobal(L, "print", printToHook);
  confine(L, "dofile", kReadPath);
}

void OpenMinimalIo(lua_State* L) {
  static const char* const kNames[] = {LUA_ERRORMESSAGE, nullptr};
  openOnly(L, lua_iolibopen, kNames);
}

void OpenIo(lua_State* L) {
  // Scripts from data and mods never run shell commands, end the program or change its
  // locale: the library's functions of those names are left out, and whatever the globals
  // held before stays.
  static const char* const kLeftOut[] = {"execute", "exit", "setlocale"};
  const int top = lua_gettop(L);
  lua_getglobals(L);
  for (const char* name : kLeftOut) {
    lua_pushstring(L, name);
    lua_rawget(L, top + 1);
  }
  lua_iolibopen(L);
  for (int i = 2; i >= 0; --i) {
    lua_pushstring(L, kLeftOut[i]);
    lua_insert(L, -2);
    lua_rawset(L, top + 1);
  }
  lua_settop(L, top);
  confine(L, "readfrom", kReadPath);
  confine(L, "writeto", kWritePath);
  confine(L, "appendto", kWritePath);
  confine(L, "openfile", kOpenfile);
  confine(L, "remove", kWritePath);
  confine(L, "rename", kRename);
}

void OpenString(lua_State* L) { lua_strlibopen(L); }
void OpenMath(lua_State* L) { lua_mathlibopen(L); }
void OpenDebug(lua_State* L) { lua_dblibopen(L); }

int Print(const char* text) {
  if (s_outputHook == nullptr) return 0;
  s_outputHook(text);
  return 1;
}

void SetOutputHook(TextHook hook) { s_outputHook = hook; }
void SetAlertHook(TextHook hook) { s_alertHook = hook; }

}  // namespace LuaConfigLibs
