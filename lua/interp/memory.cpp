#include <cstdlib>

#include "lua.h"
#include "lua/interp/funcproto.h"

namespace lua4 {
namespace {

void* systemRealloc(void* block, size_t, size_t newSize) {
  if (newSize == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, newSize);
}

ReallocHook s_hook = systemRealloc;

}  // namespace

void setReallocHook(ReallocHook hook) { s_hook = hook ? hook : systemRealloc; }

ReallocHook reallocHook() { return s_hook; }

void* reallocBlock(void* block, size_t oldSize, size_t newSize) {
  void* result = s_hook(block, oldSize, newSize);
  if (result == nullptr && newSize != 0) throw Error{LUA_ERRMEM, "not enough memory"};
  return result;
}

}  // namespace lua4
