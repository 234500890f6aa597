#pragma once
// Script errors raised by the host, and the message of a script error for the loads that
// fail with it.
//
// LuaRaiseError is how host functions called by scripts (bound functions, tag methods) refuse
// bad script input: a Lua error that fails the script's call or load, never a fatal report.
//
// The interpreter hands the message of every error of a run to the global _ERRORMESSAGE
// before it unwinds. While a LuaErrorCapture lives, _ERRORMESSAGE is a function of the host
// that keeps the first message and then hands it on to the handler that was there before (if
// any), so traces stay as they were. A capture may nest inside another.

#include <string>

#include "lua.h"

/// Raises a Lua error in L with the printf-formatted message (cut at 511 characters). It leaves
/// by the interpreter's error handling, so call it only while a script runs in L.
[[noreturn]] void LuaRaiseError(lua_State* L, const char* format, ...) __attribute__((format(printf, 2, 3)));

class LuaErrorCapture {
 public:
  /// Starts keeping the first error message of L.
  explicit LuaErrorCapture(lua_State* L);
  /// Puts the earlier handler back, unless a script has set another meanwhile.
  ~LuaErrorCapture();
  LuaErrorCapture(const LuaErrorCapture&) = delete;
  LuaErrorCapture& operator=(const LuaErrorCapture&) = delete;

  /// The message of the first error since construction, or "" when there was none.
  std::string Message() const;

 private:
  lua_State* m_state;
  int m_oldHandlerRef;   ///< the handler that was there, kept by a locked reference
  int m_savedMessageRef; ///< an enclosing capture's message, put back at the end
};
