#pragma once
// Calls from the program into Lua functions, with typed arguments and a typed result.
//
// Call<R> calls a global function by name, CallRef<R> a function held by a reference of the
// state (LuaConfig::CreateRef). Execute pushes the arguments through ParmTraits, calls the
// function protected and reads one result of R's kind from it; it returns whether all of that
// succeeded, and leaves the stack top where it found it whatever happened. A runtime error of
// the called function has already been reported by the interpreter when Execute returns false.
//
// The result keeps its zero value (0, false, null) until a successful Execute writes it. A text
// result is a copy held by the call object, valid while the object lives and until its next
// Execute, never a pointer into a Lua string that the collector may free.

#include <string>
#include <type_traits>

#include "lua.h"
#include "lua/luaconvert.h"
#include "lua/luaraw.h"

class LuaConfig;

namespace LuaBinding {

/// The interpreter state of config, for the call objects (keeps lua/luaconfig.h out of here).
lua_State* GetCallState(LuaConfig* config);

/// The result store of a call object: a value of R, read from the top of the stack.
template <class R>
class CallResult {
 public:
  /// The result of the last successful Execute, or 0 / false before one.
  R GetResult() const { return m_result; }

 protected:
  bool ReadResult(lua_State* L) { return ParmTraits<R>::Pop(m_result, L, -1); }

  R m_result{};
};

/// Text results are copied out of the state before its stack is reset.
template <>
class CallResult<const char*> {
 public:
  /// The text of the last successful Execute (owned by this object), or null before one.
  const char* GetResult() const { return m_hasResult ? m_text.c_str() : nullptr; }

 protected:
  bool ReadResult(lua_State* L) {
    const char* text = nullptr;
    if (!ParmTraits<const char*>::Pop(text, L, -1)) return false;
    m_text.assign(text, lua_strlen(L, -1));
    m_hasResult = true;
    return true;
  }

  std::string m_text;
  bool m_hasResult = false;
};

template <>
class CallResult<void> {
 protected:
  bool ReadResult(lua_State*) { return true; }
};

/// Shared steps of Call and CallRef once the function value is on top of the stack.
template <class R>
class CallBase : public CallResult<R> {
 protected:
  template <class... Args>
  bool CallPushed(lua_State* L, int top, Args... args) {
    bool ok = lua_type(L, -1) == LUA_TFUNCTION;
    if (ok) {
      (ParmTraits<std::remove_cvref_t<Args>>::Push(args, L), ...);
      ok = lua_call(L, static_cast<int>(sizeof...(Args)), std::is_void_v<R> ? 0 : 1) == 0;
    }
    if (ok) ok = this->ReadResult(L);
    lua_settop(L, top);
    return ok;
  }
};

/// Calls the global function of a name.
template <class R>
class Call : public CallBase<R> {
 public:
  /// Calls the global name with args; true when a function was called without error and, for
  /// a non-void R, returned a value of R's kind. False, calling nothing, when name holds no
  /// function.
  template <class... Args>
  bool Execute(LuaConfig* config, const char* name, Args... args) {
    lua_State* L = GetCallState(config);
    const int top = lua_gettop(L);
    LuaRawGetGlobal(L, name);
    return this->CallPushed(L, top, args...);
  }
};

/// Calls the function held by a reference of the state.
template <class R>
class CallRef : public CallBase<R> {
 public:
  /// As Call::Execute for the value of ref; false, calling nothing, for the nil reference, a
  /// reference the state no longer holds, or a value that is no function.
  template <class... Args>
  bool Execute(LuaConfig* config, int ref, Args... args) {
    lua_State* L = GetCallState(config);
    const int top = lua_gettop(L);
    if (ref == LUA_REFNIL || !lua_getref(L, ref)) return false;
    return this->CallPushed(L, top, args...);
  }
};

}  // namespace LuaBinding
