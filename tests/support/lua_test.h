#pragma once
// Helpers for tests of the interpreter and of the Lua layers above it (header-only, so the
// shared test-support library does not link the interpreter).

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "lua.h"
#include "lua/interp/funcproto.h"

namespace vr2test {

/// While alive, the interpreter's reallocation hook serves `allowed` growing requests and
/// refuses the rest; frees and shrinks always succeed. Restores the default hook at the end.
class LuaAllocBudget {
 public:
  explicit LuaAllocBudget(long allowed) {
    allow(allowed);
    lua4::setReallocHook(&hook);
  }
  ~LuaAllocBudget() { lua4::setReallocHook(nullptr); }
  LuaAllocBudget(const LuaAllocBudget&) = delete;
  LuaAllocBudget& operator=(const LuaAllocBudget&) = delete;

  /// Serves `allowed` more growing requests from now on.
  void allow(long allowed) {
    s_allowed = allowed;
    s_count = 0;
  }
  /// True when a request was refused since the last allow.
  bool limitHit() const { return s_count > s_allowed; }

 private:
  static void* hook(void* block, size_t oldSize, size_t newSize) {
    if (newSize == 0) {
      std::free(block);
      return nullptr;
    }
    if (newSize > oldSize && s_count++ >= s_allowed) return nullptr;
    return std::realloc(block, newSize);
  }
  static inline long s_allowed = 0;
  static inline long s_count = 0;
};

/// The number in the global `name` of L, or NaN when it holds no number.
inline double globalNumber(lua_State* L, const char* name) {
  lua_getglobal(L, name);
  double value = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : std::nan("");
  lua_pop(L, 1);
  return value;
}

}  // namespace vr2test
