// Loads precompiled chunks in the published format, from 32- or 64-bit machines of either
// byte order. A chunk is outside input: every count and size is bounded by the bytes that
// remain, and the code of every function goes through the verifier before it is returned,
// so that a truncated or forged chunk is refused instead of reaching the virtual machine.

#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>

#include "lua.h"
#include "lua/interp/front_chunk.h"
#include "lua/interp/funcproto.h"
#include "lua/interp/lexer.h"
#include "lua/interp/opcodes.h"

namespace lua4 {
namespace {

/// Deepest nesting of functions a chunk may have (the compiler cannot nest deeper).
constexpr int MAX_FUNCTION_DEPTH = MAX_SYNTAX_LEVELS;

class Loader {
 public:
  Loader(const char* bytes, size_t size, const char* name) : bytes_(bytes), size_(size), name_(name ? name : "?") {}

  std::unique_ptr<FuncProto> load() {
    header();
    std::unique_ptr<FuncProto> main = function(0);
    if (pos_ != size_) fail("`%.99s' apparently contains more than one chunk");
    verifyChunk(*main, name_);
    return main;
  }

 private:
  [[noreturn]] void fail(const char* format) const {
    char message[200];
    std::snprintf(message, sizeof(message), format, name_);
    throw Error{LUA_ERRSYNTAX, message};
  }

  [[noreturn]] void truncated() const { fail("unexpected end of file in `%.99s'"); }

  size_t remaining() const { return size_ - pos_; }

  int byte() {
    if (pos_ >= size_) truncated();
    return static_cast<unsigned char>(bytes_[pos_++]);
  }

  uint64_t unsignedValue(int size) {
    if (remaining() < static_cast<size_t>(size)) truncated();
    uint64_t v = 0;
    for (int k = 0; k < size; ++k) {
      uint64_t b = static_cast<unsigned char>(bytes_[pos_ + k]);
      int shift = 8 * (bigEndian_ ? size - 1 - k : k);
      v |= b << shift;
    }
    pos_ += size;
    return v;
  }

  int32_t integer() {
    uint64_t raw = unsignedValue(intSize_);
    if (intSize_ == 4) return static_cast<int32_t>(static_cast<uint32_t>(raw));
    auto value = static_cast<int64_t>(raw);
    if (value < INT32_MIN || value > INT32_MAX) fail("bad code in `%.99s'");
    return static_cast<int32_t>(value);
  }

  /// A count of items that each take at least itemBytes of what remains.
  int count(size_t itemBytes) {
    int32_t n = integer();
    if (n < 0 || static_cast<uint64_t>(n) * itemBytes > remaining()) {
      if (n >= 0) truncated();
      fail("bad code in `%.99s'");
    }
    return n;
  }

  Number number() { return std::bit_cast<double>(unsignedValue(8)); }

  Str string() {
    uint64_t size = unsignedValue(sizeTSize_);
    if (size == 0) return Str();
    if (size > remaining()) truncated();
    Str s(bytes_ + pos_, static_cast<size_t>(size - 1));  // without the terminating zero
    pos_ += static_cast<size_t>(size);
    return s;
  }

  void checkSize(int expected, int accepted2, const char* what) {
    int read = byte();
    if (read == expected || read == accepted2) return;
    char message[200];
    std::snprintf(message, sizeof(message), "virtual machine mismatch in `%.99s':\n  %.20s is %d but read %d", name_,
                  what, expected, read);
    throw Error{LUA_ERRSYNTAX, message};
  }

  void header() {
    if (byte() != static_cast<unsigned char>(CHUNK_ESCAPE)) fail("bad signature in `%.99s'");
    for (const char* s = CHUNK_SIGNATURE; *s; ++s) {
      if (byte() != static_cast<unsigned char>(*s)) fail("bad signature in `%.99s'");
    }
    int version = byte();
    if (version != CHUNK_VERSION) {
      char message[200];
      std::snprintf(message, sizeof(message), "`%.99s' too %s:\n  read version %d.%d; expected at %s %d.%d", name_,
                    version > CHUNK_VERSION ? "new" : "old", version / 16, version % 16,
                    version > CHUNK_VERSION ? "most" : "least", CHUNK_VERSION / 16, CHUNK_VERSION % 16);
      throw Error{LUA_ERRSYNTAX, message};
    }
    bigEndian_ = byte() != 1;
    // Compilers on 32-bit and 64-bit machines differ in these sizes; both forms are read.
    checkSize(4, 8, "sizeof(int)");
    intSize_ = bytes_[pos_ - 1];
    checkSize(sizeof(size_t), sizeof(size_t) == 8 ? 4 : 8, "sizeof(size_t)");
    sizeTSize_ = bytes_[pos_ - 1];
    checkSize(sizeof(Instruction), 8, "sizeof(Instruction)");
    instructionSize_ = bytes_[pos_ - 1];
    checkSize(SIZE_INSTRUCTION, SIZE_INSTRUCTION, "SIZE_INSTRUCTION");
    checkSize(SIZE_OP, SIZE_OP, "SIZE_OP");
    checkSize(SIZE_B, SIZE_B, "SIZE_B");
    checkSize(sizeof(Number), sizeof(Number), "sizeof(Number)");
    Number test = number();
    if (!(std::fabs(test) < 1e18) || static_cast<long long>(test) != static_cast<long long>(CHUNK_TEST_NUMBER)) {
      char message[200];
      std::snprintf(message, sizeof(message), "unknown number format in `%.99s':\n  read %.16g; expected %.16g", name_,
                    test, CHUNK_TEST_NUMBER);
      throw Error{LUA_ERRSYNTAX, message};
    }
  }

  std::unique_ptr<FuncProto> function(int depth) {
    if (depth > MAX_FUNCTION_DEPTH) fail("too many nested functions in `%.99s'");
    std::unique_ptr<FuncProto> p(new FuncProto);
    p->source = string();
    p->lineDefined = integer();
    p->numparams = integer();
    p->is_vararg = byte() != 0;
    p->maxstacksize = integer();

    int n = count(sizeTSize_ + 2 * intSize_);
    p->locvars.resize(n);
    for (LocVar& v : p->locvars) {
      v.name = string();
      v.startpc = integer();
      v.endpc = integer();
    }

    n = count(intSize_);
    Vec<int32_t> lines(n);
    for (int32_t& e : lines) e = integer();

    n = count(sizeTSize_);
    p->kstr.resize(n);
    for (Str& s : p->kstr) s = string();
    n = count(sizeof(Number));
    p->knum.resize(n);
    for (Number& x : p->knum) x = number();
    // A function takes at least its source size, four ints and a byte before its counts.
    n = count(sizeTSize_ + 4 * intSize_ + 1);
    p->kproto.resize(n);
    for (auto& child : p->kproto) child = function(depth + 1);

    n = count(instructionSize_);
    p->code.resize(n);
    for (Instruction& i : p->code) {
      uint64_t raw = unsignedValue(instructionSize_);
      if (raw > UINT32_MAX) fail("bad code in `%.99s'");  // the published fields use 32 bits
      i = static_cast<Instruction>(raw);
    }
    decodeLines(lines, *p);
    return p;
  }

  // Turns the published line encoding into one line per instruction; as it is only debug
  // information, entries out of order are taken as they come rather than refused.
  static void decodeLines(const Vec<int32_t>& entries, FuncProto& p) {
    if (entries.empty()) return;
    p.lineinfo.assign(p.code.size(), 0);
    int64_t line = 0;
    size_t pc = 0;
    int current = 0;
    for (int32_t e : entries) {
      if (e < 0) {
        line -= e;
        continue;
      }
      if (e == LINE_INFO_END) break;
      for (; pc < p.code.size() && pc < static_cast<size_t>(e); ++pc) p.lineinfo[pc] = current;
      line += 1;
      if (line > INT_MAX) line = INT_MAX;
      current = static_cast<int>(line);
    }
    for (; pc < p.code.size(); ++pc) p.lineinfo[pc] = current;
  }

  const char* bytes_;
  size_t size_;
  size_t pos_ = 0;
  const char* name_;
  bool bigEndian_ = false;
  int intSize_ = 4;
  int sizeTSize_ = 4;
  int instructionSize_ = 4;
};

}  // namespace

std::unique_ptr<FuncProto> undump(const char* bytes, size_t size, const char* chunkName) {
  Loader loader(bytes, size, chunkName);
  return loader.load();
}

}  // namespace lua4
