#include "lua/luaerror.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "lua/luaraw.h"

namespace {

// Registry key of the first message of the innermost capture.
constexpr const char* kMessageKey = "LuaErrorCapture message";

// Sets the message slot to the value on top; pops the value.
void setMessageSlot(lua_State* L) {
  lua_getregistry(L);
  lua_pushstring(L, kMessageKey);
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

void pushMessageSlot(lua_State* L) {
  lua_getregistry(L);
  lua_pushstring(L, kMessageKey);
  lua_rawget(L, -2);
  lua_remove(L, -2);
}

// The capturing _ERRORMESSAGE; its one upvalue, after the message, is the earlier handler.
int captureError(lua_State* L) {
  const int handler = lua_gettop(L);
  pushMessageSlot(L);
  const bool first = lua_isnil(L, -1);
  lua_pop(L, 1);
  if (first && lua_isstring(L, 1)) {
    lua_pushvalue(L, 1);
    setMessageSlot(L);
  }
  if (handler >= 2 && lua_isfunction(L, handler)) {
    lua_pushvalue(L, handler);
    lua_pushvalue(L, 1);
    lua_rawcall(L, 1, 0);
  }
  return 0;
}

}  // namespace

LuaErrorCapture::LuaErrorCapture(lua_State* L) : m_state(L) {
  const int top = lua_gettop(L);
  pushMessageSlot(L);
  m_savedMessageRef = lua_ref(L, 1);
  lua_pushnil(L);
  setMessageSlot(L);
  LuaRawGetGlobal(L, LUA_ERRORMESSAGE);
  lua_pushvalue(L, -1);
  m_oldHandlerRef = lua_ref(L, 1);
  lua_pushcclosure(L, captureError, 1);
  LuaRawSetGlobal(L, LUA_ERRORMESSAGE);
  lua_settop(L, top);
}

LuaErrorCapture::~LuaErrorCapture() {
  lua_State* L = m_state;
  const int top = lua_gettop(L);
  LuaRawGetGlobal(L, LUA_ERRORMESSAGE);
  const bool ours = lua_tocfunction(L, -1) == captureError;
  lua_pop(L, 1);
  if (ours) {
    if (!lua_getref(L, m_oldHandlerRef)) lua_pushnil(L);
    LuaRawSetGlobal(L, LUA_ERRORMESSAGE);
  }
  lua_unref(L, m_oldHandlerRef);
  if (!lua_getref(L, m_savedMessageRef)) lua_pushnil(L);
  setMessageSlot(L);
  lua_unref(L, m_savedMessageRef);
  lua_settop(L, top);
}

std::string LuaErrorCapture::Message() const {
  lua_State* L = m_state;
  pushMessageSlot(L);
  std::string message;
  if (lua_isstring(L, -1)) message.assign(lua_tostring(L, -1), lua_strlen(L, -1));
  lua_pop(L, 1);
  return message;
}

void LuaRaiseError(lua_State* L, const char* format, ...) {
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  lua_error(L, message);
  std::abort();  // lua_error leaves by the interpreter's error handling and never returns
}
