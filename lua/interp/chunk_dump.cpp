// Writes prototypes in the published precompiled-chunk format of this machine: its byte
// order, a 4-byte int and Instruction, its size_t and an 8-byte number.

#include <bit>
#include <cstring>

#include "lua/interp/front_chunk.h"
#include "lua/interp/funcproto.h"
#include "lua/interp/opcodes.h"

namespace lua4 {
namespace {

constexpr bool kBigEndian = std::endian::native == std::endian::big;

class Writer {
 public:
  explicit Writer(Str& out) : out_(out) {}

  void byte(int b) { out_.push_back(static_cast<char>(b)); }

  void unsignedValue(uint64_t v, int size) {
    for (int k = 0; k < size; ++k) {
      int shift = 8 * (kBigEndian ? size - 1 - k : k);
      byte(static_cast<int>((v >> shift) & 0xFF));
    }
  }

  void int32(int32_t v) { unsignedValue(static_cast<uint32_t>(v), 4); }
  void size(size_t v) { unsignedValue(v, sizeof(size_t)); }
  void number(double v) { unsignedValue(std::bit_cast<uint64_t>(v), 8); }

  void string(const Str& s) {
    size(s.size() + 1);  // the terminating zero is part of the format
    out_.append(s);
    byte(0);
  }

  void function(const FuncProto& p) {
    string(p.source);
    int32(p.lineDefined);
    int32(p.numparams);
    byte(p.is_vararg ? 1 : 0);
    int32(p.maxstacksize);
    int32(static_cast<int32_t>(p.locvars.size()));
    for (const LocVar& v : p.locvars) {
      string(v.name);
      int32(v.startpc);
      int32(v.endpc);
    }
    lines(p);
    int32(static_cast<int32_t>(p.kstr.size()));
    for (const Str& s : p.kstr) string(s);
    int32(static_cast<int32_t>(p.knum.size()));
    for (Number n : p.knum) number(n);
    int32(static_cast<int32_t>(p.kproto.size()));
    for (const auto& child : p.kproto) function(*child);
    int32(static_cast<int32_t>(p.code.size()));
    for (Instruction i : p.code) unsignedValue(i, 4);
  }

 private:
  // The published encoding lists where each new, higher line begins: a negative entry skips
  // lines, a non-negative one is the position of the next line's first instruction.
  void lines(const FuncProto& p) {
    if (p.lineinfo.empty()) {
      int32(0);
      return;
    }
    Vec<int32_t> entries;
    int64_t line = 0;
    for (size_t pc = 0; pc < p.lineinfo.size(); ++pc) {
      int64_t wanted = p.lineinfo[pc];
      if (wanted <= line) continue;
      if (wanted > line + 1) entries.push_back(static_cast<int32_t>(-(wanted - line - 1)));
      entries.push_back(static_cast<int32_t>(pc));
      line = wanted;
    }
    entries.push_back(LINE_INFO_END);
    int32(static_cast<int32_t>(entries.size()));
    for (int32_t e : entries) int32(e);
  }

  Str& out_;
};

}  // namespace

Str dump(const FuncProto& proto) {
  Str out;
  Writer w(out);
  w.byte(CHUNK_ESCAPE);
  out.append(CHUNK_SIGNATURE);
  w.byte(CHUNK_VERSION);
  w.byte(kBigEndian ? 0 : 1);
  w.byte(4);  // int
  w.byte(sizeof(size_t));
  w.byte(sizeof(Instruction));
  w.byte(SIZE_INSTRUCTION);
  w.byte(SIZE_OP);
  w.byte(SIZE_B);
  w.byte(sizeof(Number));
  w.number(CHUNK_TEST_NUMBER);
  w.function(proto);
  return out;
}

}  // namespace lua4
