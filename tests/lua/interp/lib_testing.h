#pragma once
// A Lua state with the standard libraries, for the library tests: runs a chunk and describes
// its results, or the message of the error it raised.

#include <cstdio>
#include <string>

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

namespace vr2test {

class LibState {
 public:
  /// Opens a state with the string, math, io and debug libraries. With captureErrors, the
  /// error handler keeps the bare message (see run); otherwise the default handler stays.
  explicit LibState(bool captureErrors = true) : L_(lua_open(0)) {
    lua_strlibopen(L_);
    lua_mathlibopen(L_);
    lua_iolibopen(L_);
    lua_dblibopen(L_);
    if (captureErrors) {
      lua_pushcfunction(L_, keepError);
      lua_setglobal(L_, LUA_ERRORMESSAGE);
    }
  }
  ~LibState() { lua_close(L_); }
  LibState(const LibState&) = delete;
  LibState& operator=(const LibState&) = delete;

  lua_State* get() const { return L_; }

  /// Runs code and returns its results as text, e.g. `"ab" 3 nil`, or "error: <message>".
  std::string run(const std::string& code) {
    lastError().clear();
    const int base = lua_gettop(L_);
    const int status = lua_dobuffer(L_, code.data(), code.size(), code.c_str());
    if (status != 0) {
      lua_settop(L_, base);
      return "error: " + lastError();
    }
    std::string out;
    for (int i = base + 1; i <= lua_gettop(L_); i++) {
      if (!out.empty()) out += ' ';
      out += describe(i);
    }
    lua_settop(L_, base);
    return out;
  }

  /// The results of `return exprs`.
  std::string eval(const std::string& exprs) { return run("return " + exprs); }

 private:
  std::string describe(int i) {
    switch (lua_type(L_, i)) {
      case LUA_TNIL:
        return "nil";
      case LUA_TNUMBER: {
        char text[64];
        std::snprintf(text, sizeof text, "%.16g", lua_tonumber(L_, i));
        return text;
      }
      case LUA_TSTRING:
        return '"' + std::string(lua_tostring(L_, i), lua_strlen(L_, i)) + '"';
      default:
        return lua_typename(L_, lua_type(L_, i));
    }
  }

  static std::string& lastError() {
    static std::string message;
    return message;
  }

  static int keepError(lua_State* L) {
    lastError() = lua_isstring(L, 1) ? lua_tostring(L, 1) : "?";
    return 0;
  }

  lua_State* L_;
};

}  // namespace vr2test
