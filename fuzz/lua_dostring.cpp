// Feeds arbitrary text to lua_dostring and arbitrary bytes to lua_dobuffer (as a source or
// a precompiled chunk). Runs end with a result code, never a crash: the stack is small, memory
// is capped through the reallocation hook, and a hook stops runaway loops. The first byte
// chooses: odd for text, even for bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lauxlib.h"
#include "lua.h"
#include "luadebug.h"
#include "lualib.h"
#include "lua/interp/funcproto.h"

namespace {

constexpr size_t kMemoryLimit = 2u << 20;
constexpr int kStackSize = 256;
constexpr long kStepBudget = 5000;

size_t s_used = 0;
long s_steps = 0;

void* limitedRealloc(void* block, size_t oldSize, size_t newSize) {
  if (newSize == 0) {
    std::free(block);
    s_used -= oldSize;
    return nullptr;
  }
  if (newSize > oldSize && s_used + (newSize - oldSize) > kMemoryLimit) return nullptr;
  void* p = std::realloc(block, newSize);
  if (p) s_used = s_used - oldSize + newSize;
  return p;
}

void countStep(lua_State* L, lua_Debug*) {
  if (++s_steps > kStepBudget) lua_error(L, "step budget spent");
}

int ignore(lua_State*) { return 0; }

bool hasLineInfo(const lua4::FuncProto& p) {
  if (p.lineinfo.empty()) return false;
  for (const auto& child : p.kproto)
    if (child && !hasLineInfo(*child)) return false;
  return true;
}

// The line hook that bounds loops sees only code with line information; a precompiled
// chunk without it could loop for ever, as any script may, so such chunks are left out.
bool runnable(const char* bytes, size_t size) {
  if (!lua4::isPrecompiled(bytes, size)) return true;
  try {
    return hasLineInfo(*lua4::undump(bytes, size, "fuzz"));
  } catch (const lua4::Error&) {
    return true;  // refused: the refusal is what runs
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = [] {
    lua4::setReallocHook(limitedRealloc);
    return true;
  }();
  (void)installed;
  if (size == 0) return 0;
  if (!(data[0] & 1) && !runnable(reinterpret_cast<const char*>(data + 1), size - 1)) return 0;
  lua_State* L = lua_open(kStackSize);
  if (L == nullptr) return 0;
  s_steps = 0;
  // opening the libraries takes far less than the cap: outside a protected call a failure
  // would end the program
  lua_baselibopen(L);
  lua_strlibopen(L);
  lua_mathlibopen(L);
  lua_register(L, "_ALERT", ignore);
  lua_register(L, "print", ignore);
  // nothing from the file system: a path could name a device that blocks
  lua_pushnil(L);
  lua_setglobal(L, "dofile");
  lua_setlinehook(L, countStep);
  lua_setcallhook(L, countStep);
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  if (data[0] & 1) {
    const std::string text(bytes, size - 1);
    lua_dostring(L, text.c_str());
  } else {
    lua_dobuffer(L, bytes, size - 1, "fuzz");
  }
  lua_close(L);
  return 0;
}
