#pragma once
// Raw access to the globals of a state, for the host's own reads and writes: no "getglobal"
// or "setglobal" tag method runs, so no script code runs outside a protected call.

#include "lua.h"

/// Pushes the global name of L.
inline void LuaRawGetGlobal(lua_State* L, const char* name) {
  lua_getglobals(L);
  lua_pushstring(L, name);
  lua_rawget(L, -2);
  lua_remove(L, -2);
}

/// Sets the global name of L to the value on top of the stack, which it pops.
inline void LuaRawSetGlobal(lua_State* L, const char* name) {
  lua_getglobals(L);
  lua_pushstring(L, name);
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}
