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

void OpenMinimalBase(lua_State* L) { lua_minbaselibopen(L); }

void OpenBase(lua_State* L) {
  lua_hostbaselibopen(L);
  confine(L, "dofile", kReadPath);
}

void OpenMinimalIo(lua_State* L) { lua_miniolibopen(L); }

void OpenIo(lua_State* L) {
  lua_hostiolibopen(L);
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

int Print(const char* text) { return lua_print(text); }

void SetOutputHook(TextHook hook) { setOutputCallback(hook); }
void SetAlertHook(TextHook hook) { setAlertCallback(hook); }

}  // namespace LuaConfigLibs
