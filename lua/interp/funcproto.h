#pragma once
// The meeting point of the interpreter's front end (source text and precompiled chunks
// turned into function prototypes) and its runtime (which runs them).
//
// Instructions are those of the published Lua 4.0 virtual machine (see opcodes.h), so that
// precompiled chunks load without translation. Every allocation, here as anywhere in the
// interpreter, goes through the one reallocation hook.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lua4 {

using Number = double;
using Instruction = uint32_t;

// ---- memory --------------------------------------------------------------------------

/// The reallocation hook: frees when newSize is 0 (returning null), else returns a block of
/// newSize bytes holding the first min(oldSize, newSize) bytes of block, or null on failure.
using ReallocHook = void* (*)(void* block, size_t oldSize, size_t newSize);

/// Installs the hook (null restores the C library's allocator). Set once, before any state opens.
void setReallocHook(ReallocHook hook);
ReallocHook reallocHook();

/// Reallocates through the hook; throws Error{LUA_ERRMEM} when a non-zero request fails.
void* reallocBlock(void* block, size_t oldSize, size_t newSize);

/// Longest string a state may hold, in bytes. Results of `..', strrep and format that would be
/// longer are refused ("string size overflow") before anything is allocated for them.
inline constexpr size_t MAX_STRING_SIZE = size_t{64} << 20;

/// A block of n bytes (at least one) through the hook, returned when it goes out of scope,
/// as an error unwinds too.
struct ScratchBuffer {
  char* data = nullptr;
  size_t size = 0;
  explicit ScratchBuffer(size_t n) : data(static_cast<char*>(reallocBlock(nullptr, 0, n ? n : 1))), size(n ? n : 1) {}
  ~ScratchBuffer() { reallocHook()(data, size, 0); }
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;
};

/// Standard allocator over the hook, for the interpreter's own containers.
template <class T>
struct HookAllocator {
  using value_type = T;
  HookAllocator() noexcept = default;
  template <class U>
  HookAllocator(const HookAllocator<U>&) noexcept {}
  T* allocate(size_t n) { return static_cast<T*>(reallocBlock(nullptr, 0, n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { reallocHook()(p, n * sizeof(T), 0); }
  template <class U>
  bool operator==(const HookAllocator<U>&) const noexcept { return true; }
};

template <class T>
using Vec = std::vector<T, HookAllocator<T>>;
using Str = std::basic_string<char, std::char_traits<char>, HookAllocator<char>>;

/// Objects of classes deriving from this are allocated through the hook.
struct HookAllocated {
  static void* operator new(size_t size) { return reallocBlock(nullptr, 0, size); }
  static void operator delete(void* p, size_t size) noexcept { reallocHook()(p, size, 0); }
};

// ---- errors --------------------------------------------------------------------------

/// Thrown by the front end (LUA_ERRSYNTAX with the published message text) and by the
/// allocator (LUA_ERRMEM, "not enough memory"). The runtime catches it at the protected-call
/// boundary and reports it with the published result code.
struct Error {
  int status;
  std::string message;
};

// ---- function prototypes ---------------------------------------------------------------

struct LocVar : HookAllocated {
  Str name;
  int startpc = 0;  // first instruction where the variable is active
  int endpc = 0;    // first instruction where it is dead
};

/// One compiled function: its code, constants, nested functions and debug information.
struct FuncProto : HookAllocated {
  Vec<Number> knum;                          // numeric constants (OP_PUSHNUM, OP_PUSHNEGNUM)
  Vec<Str> kstr;                             // string constants (names of globals and fields too)
  Vec<std::unique_ptr<FuncProto>> kproto;    // nested functions (OP_CLOSURE)
  Vec<Instruction> code;                     // ends with OP_END
  Vec<int> lineinfo;                         // source line of each instruction (same size as code), or empty
  Vec<LocVar> locvars;                       // local variable names and their live ranges
  int numparams = 0;
  bool is_vararg = false;
  int maxstacksize = 0;                      // stack slots the function needs above its base
  int lineDefined = 0;
  Str source;                                // chunk name: "@file", "=name" or the source text itself
};

// ---- front end -------------------------------------------------------------------------

/// Compiles Lua 4.0 source text; chunkName names it in messages. Throws Error on failure.
std::unique_ptr<FuncProto> compile(const char* text, size_t size, const char* chunkName);

/// True when the bytes begin like a precompiled chunk (the escape character 0x1B).
bool isPrecompiled(const char* bytes, size_t size);

/// Loads a precompiled chunk in the published binary format (32- or 64-bit, either byte
/// order); a chunk that is truncated, forged or of another format throws Error (LUA_ERRSYNTAX).
std::unique_ptr<FuncProto> undump(const char* bytes, size_t size, const char* chunkName);

/// Checks that the code of a loaded chunk keeps every operand, jump and stack slot in range
/// along every path, so that the machine can run it unchecked; throws Error (LUA_ERRSYNTAX,
/// "bad code in `chunkName'") when it does not. undump runs it on every chunk it returns.
void verifyChunk(const FuncProto& main, const char* chunkName);

/// Writes a prototype in the published binary format of this machine.
Str dump(const FuncProto& proto);

/// Writes the published short form of a chunk name into out (bufflen bytes, terminated):
/// "=name" gives name, "@file" gives file `file', other text gives string "first line...".
void chunkId(char* out, const char* source, size_t bufflen);

}  // namespace lua4
