// Loads precompiled chunks in the published format, from 32- or 64-bit machines of either
// byte order. A chunk is outside input: every count and size is bounded by the bytes that
// remain, and the code of every function is checked before it can run, so that a truncated
// or forged chunk is refused instead of reaching the virtual machine.

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>

#include "lua.h"
#include "lua/interp/codegen.h"
#include "lua/interp/front_chunk.h"
#include "lua/interp/front_opinfo.h"
#include "lua/interp/funcproto.h"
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
    int upvalues = 0;
    std::unique_ptr<FuncProto> main = function(0, &upvalues);
    if (upvalues != 0) fail("bad code in `%.99s'");  // the main function has no upvalues
    if (pos_ != size_) fail("`%.99s' apparently contains more than one chunk");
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

  /// Loads one function; *upvalues receives how many upvalues its code uses.
  std::unique_ptr<FuncProto> function(int depth, int* upvalues) {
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
    Vec<int> childUpvalues(n);
    for (int k = 0; k < n; ++k) p->kproto[k] = function(depth + 1, &childUpvalues[k]);

    n = count(instructionSize_);
    p->code.resize(n);
    for (Instruction& i : p->code) {
      uint64_t raw = unsignedValue(instructionSize_);
      if (raw > UINT32_MAX) fail("bad code in `%.99s'");  // the published fields use 32 bits
      i = static_cast<Instruction>(raw);
    }
    decodeLines(lines, *p);
    if (!verify(*p, childUpvalues, upvalues)) fail("bad code in `%.99s'");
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

  // Checks a function's code before it may run: every constant, prototype and local index
  // in range, every jump inside the code, and the stack within maxstacksize both along every
  // path and along the straight walk the runtime's debug analysis makes.
  bool verify(const FuncProto& p, const Vec<int>& childUpvalues, int* upvaluesUsed) {
    const int ncode = static_cast<int>(p.code.size());
    const int nkstr = static_cast<int>(p.kstr.size());
    const int nknum = static_cast<int>(p.knum.size());
    const int nkproto = static_cast<int>(p.kproto.size());
    if (ncode == 0 || getOpCode(p.code[ncode - 1]) != OP_END) return false;
    if (p.numparams < 0 || p.maxstacksize < 0 || p.maxstacksize > MAX_STACK) return false;
    const int start = p.numparams + (p.is_vararg ? 1 : 0);
    if (start > p.maxstacksize) return false;
    for (const LocVar& v : p.locvars) {
      if (v.startpc < 0 || v.endpc < v.startpc || v.endpc > ncode) return false;
    }

    // Arguments that do not depend on the stack.
    *upvaluesUsed = 0;
    for (int pc = 0; pc < ncode; ++pc) {
      Instruction i = p.code[pc];
      OpCode o = getOpCode(i);
      if (o >= NUM_OPCODES) return false;
      switch (o) {
        case OP_PUSHSTRING:
        case OP_GETGLOBAL:
        case OP_SETGLOBAL:
        case OP_GETDOTTED:
        case OP_PUSHSELF:
          if (getArgU(i) >= nkstr) return false;
          break;
        case OP_PUSHNUM:
        case OP_PUSHNEGNUM:
          if (getArgU(i) >= nknum) return false;
          break;
        case OP_PUSHUPVALUE:
          if (getArgU(i) >= MAX_UPVALUES) return false;
          *upvaluesUsed = std::max(*upvaluesUsed, getArgU(i) + 1);
          break;
        case OP_CLOSURE:
          if (getArgA(i) >= nkproto || getArgB(i) < childUpvalues[getArgA(i)]) return false;
          break;
        case OP_CREATETABLE:
          if (getArgU(i) > ncode) return false;  // every item takes an instruction
          break;
        case OP_PUSHNILJMP:
          if (pc + 2 >= ncode) return false;
          break;
        default:
          if (o >= OP_JMPNE && o != OP_PUSHNILJMP && o != OP_CLOSURE) {
            int target = pc + 1 + getArgS(i);
            if (target < 0 || target >= ncode) return false;
          }
          break;
      }
    }
    return straightWalk(p, start) && everyPath(p, start);
  }

  /// Stack effect of one instruction: values it needs on the stack and the level after it.
  /// Returns false when the instruction cannot run at level top.
  static bool step(const FuncProto& p, Instruction i, int top, int* after) {
    OpCode o = getOpCode(i);
    const OpInfo& info = kOpInfo[o];
    int need = info.pop;
    int result = 0;
    switch (o) {
      case OP_END:
        need = 0;
        result = top;
        break;
      case OP_RETURN:
        need = getArgU(i);
        result = getArgU(i);
        break;
      case OP_CALL:
        need = getArgA(i) + 1;
        result = getArgA(i) + (getArgB(i) == MULT_RET ? 1 : getArgB(i));
        break;
      case OP_TAILCALL:
        if (getArgB(i) > getArgA(i)) return false;
        need = getArgA(i) + 1;
        result = getArgB(i);
        break;
      case OP_FORPREP:
        need = 3;
        result = top;
        break;
      case OP_LFORPREP:
        need = 1;
        result = top + 2;
        break;
      case OP_PUSHNIL:
        need = 0;
        result = top + getArgU(i);
        break;
      case OP_POP:
        need = getArgU(i);
        result = top - need;
        break;
      case OP_GETLOCAL:
        if (getArgU(i) >= top) return false;
        result = top + 1;
        break;
      case OP_SETLOCAL:
      case OP_GETINDEXED:
        if (getArgU(i) >= top - 1) return false;
        result = top + info.push - info.pop;
        break;
      case OP_SETTABLE:
        if (getArgA(i) < 3) return false;
        need = std::max(getArgA(i), getArgB(i));
        result = top - getArgB(i);
        break;
      case OP_SETLIST:
        need = getArgB(i) + 1;
        result = top - getArgB(i);
        break;
      case OP_SETMAP:
        need = 2 * getArgU(i) + 1;
        result = top - 2 * getArgU(i);
        break;
      case OP_CONCAT:
        if (getArgU(i) < 2) return false;
        need = getArgU(i);
        result = top - getArgU(i) + 1;
        break;
      case OP_CLOSURE:
        need = getArgB(i);
        result = top - getArgB(i) + 1;
        break;
      default:
        result = top + info.push - info.pop;
        break;
    }
    if (need > top || result < 0 || result > p.maxstacksize) return false;
    *after = result;
    return true;
  }

  // The walk in code order (conditional jumps that keep their value are followed forward),
  // as the runtime's analysis of which instruction left a value does it.
  bool straightWalk(const FuncProto& p, int start) {
    const int ncode = static_cast<int>(p.code.size());
    Vec<int> expected(ncode + 1, -1);  // level a forward JMPONT/JMPONF brings to its target
    int top = start;
    for (int pc = 0; pc < ncode; ++pc) {
      if (expected[pc] >= 0 && expected[pc] != top) return false;
      Instruction i = p.code[pc];
      OpCode o = getOpCode(i);
      if ((o == OP_JMPONT || o == OP_JMPONF) && getArgS(i) > 0) {
        if (top < 1) return false;
        int target = pc + 1 + getArgS(i);
        if (expected[target] >= 0 && expected[target] != top) return false;
        expected[target] = top;
      }
      if (!step(p, i, top, &top)) return false;
    }
    return true;
  }

  // Every path from the start: each reachable instruction has one level, within bounds.
  // After a call that keeps all its results the level is open, and only an instruction that
  // takes everything up to the top (a call or a return) may follow.
  bool everyPath(const FuncProto& p, int start) {
    const int ncode = static_cast<int>(p.code.size());
    constexpr int kUnseen = INT_MIN;
    Vec<int> level(ncode, kUnseen);  // >= 0: known; < 0 and != kUnseen: open above -level-1
    Vec<int> work;
    auto reach = [&](int pc, int lvl) {
      if (pc < 0 || pc >= ncode) return false;
      if (level[pc] == kUnseen) {
        level[pc] = lvl;
        work.push_back(pc);
        return true;
      }
      return level[pc] == lvl;
    };
    if (!reach(0, start)) return false;
    while (!work.empty()) {
      int pc = work.back();
      work.pop_back();
      Instruction i = p.code[pc];
      OpCode o = getOpCode(i);
      int lvl = level[pc];
      if (lvl < 0) {
        // Open: results of a call start at `base'.
        int base = -lvl - 1;
        switch (o) {
          case OP_CALL:
            if (getArgA(i) >= base) return false;
            if (!reach(pc + 1, getArgB(i) == MULT_RET ? -getArgA(i) - 1 : getArgA(i) + getArgB(i))) return false;
            if (getArgB(i) != MULT_RET && getArgA(i) + getArgB(i) > p.maxstacksize) return false;
            continue;
          case OP_TAILCALL:
            if (getArgA(i) >= base || getArgB(i) > getArgA(i)) return false;
            continue;
          case OP_RETURN:
            if (getArgU(i) > base) return false;
            continue;
          default:
            return false;
        }
      }
      if (o == OP_CALL && getArgB(i) == MULT_RET) {
        if (getArgA(i) >= lvl) return false;
        if (!reach(pc + 1, -getArgA(i) - 1)) return false;
        continue;
      }
      int after = 0;
      if (!step(p, i, lvl, &after)) return false;
      int target = pc + 1 + getArgS(i);
      bool ok = true;
      switch (o) {
        case OP_END:
        case OP_RETURN:
        case OP_TAILCALL:
          break;
        case OP_JMP:
          ok = reach(target, lvl);
          break;
        case OP_JMPONT:
        case OP_JMPONF:
          ok = reach(target, lvl) && reach(pc + 1, after);
          break;
        case OP_PUSHNILJMP:
          ok = lvl + 1 <= p.maxstacksize && reach(pc + 2, lvl + 1);
          break;
        case OP_FORPREP:
          ok = lvl >= 3 && reach(target, lvl - 3) && reach(pc + 1, after);
          break;
        case OP_LFORPREP:
          ok = reach(target, lvl - 1) && reach(pc + 1, after);
          break;
        case OP_FORLOOP:
        case OP_LFORLOOP:
          ok = reach(target, lvl) && reach(pc + 1, after);
          break;
        default:
          if (o >= OP_JMPNE && o <= OP_JMPF)
            ok = reach(target, after) && reach(pc + 1, after);
          else
            ok = reach(pc + 1, after);
          break;
      }
      if (!ok) return false;
    }
    return true;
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
