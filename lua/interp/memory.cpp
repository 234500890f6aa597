// The interpreter's one reallocation hook, and the program's use of it: every block from the
// memory pool "Lua", behind a header that records the size asked for.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/debug.h"
#include "core/mempool.h"
#include "lua.h"
#include "lualib.h"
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

// The published limit of one request, from the 32-bit sizes the interpreter was written for.
constexpr size_t kBlockTooBig = 0xFFFFFFFDu;

}  // namespace

void setReallocHook(ReallocHook hook) { s_hook = hook ? hook : systemRealloc; }

ReallocHook reallocHook() { return s_hook; }

void* reallocBlock(void* block, size_t oldSize, size_t newSize) {
  if (newSize >= kBlockTooBig) throw Error{LUA_ERRRUN, "memory allocation error: block too big"};
  void* result = s_hook(block, oldSize, newSize);
  if (result == nullptr && newSize != 0) throw Error{LUA_ERRMEM, "not enough memory"};
  return result;
}

}  // namespace lua4

namespace {

// The characters "LAMC" in front of every block of the pool.
constexpr uint32_t kBlockMarker = 0x4C414D43;
// The two header words sit just in front of the block; the 8 bytes before them keep the
// block at the pool's 16-byte alignment, which userdata and the host's types rely on.
constexpr size_t kHeaderSize = 8;
constexpr size_t kPrefixSize = 16;

// Built with the program's statics, before any state exists, and ended with them at exit.
MemoryPoolObj& luaPool() {
  static MemoryPoolObj pool("Lua", 0);
  return pool;
}
[[maybe_unused]] MemoryPoolObj& s_luaPoolAtStartUp = luaPool();

unsigned char* headerOf(void* block) { return static_cast<unsigned char*>(block) - kHeaderSize; }
void* poolBlockOf(void* block) { return static_cast<unsigned char*>(block) - kPrefixSize; }

uint32_t recordedSize(void* block) {
  uint32_t words[2];
  std::memcpy(words, headerOf(block), sizeof words);
  // a block from elsewhere here is a broken invariant of the host, not bad input
  dbAssert(words[0] == kBlockMarker);
  return words[1];
}

void* poolRealloc(void* block, size_t, size_t newSize) {
  if (newSize == 0) {
    luaOverload_free(block);
    return nullptr;
  }
  if (newSize > UINT32_MAX) return nullptr;
  return luaOverload_realloc(block, static_cast<unsigned int>(newSize));
}

}  // namespace

extern "C" void* luaOverload_realloc(void* block, unsigned int size) {
  uint32_t oldSize = 0;
  if (block != nullptr) {
    oldSize = recordedSize(block);
    // blocks never shrink, so a smaller request costs nothing
    if (size <= oldSize) return block;
  }
  auto* fresh = static_cast<unsigned char*>(MemPoolAlloc(luaPool().m_pool, static_cast<unsigned long>(size) + kPrefixSize));
  if (fresh == nullptr) return nullptr;
  unsigned char* result = fresh + kPrefixSize;
  const uint32_t words[2] = {kBlockMarker, size};
  std::memcpy(headerOf(result), words, sizeof words);
  if (block != nullptr) {
    std::memcpy(result, block, oldSize);
    MemPoolFree(luaPool().m_pool, poolBlockOf(block));
  }
  return result;
}

extern "C" void luaOverload_free(void* block) {
  if (block == nullptr) return;
  MemPoolFree(luaPool().m_pool, poolBlockOf(block));
}

extern "C" void LuaUsePoolAllocator(void) { lua4::setReallocHook(poolRealloc); }

extern "C" void lua_exit(void) {
  // The report names the interpreter's memory module as its source.
  g_dbFilename = "LuaMem";
  g_dbLineNum = __LINE__;
  dbFatalfAux("Lua -- Critical error");
}
