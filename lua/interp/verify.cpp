// The check of precompiled code. A chunk comes from outside and the machine runs its
// instructions without bounds checks, so every operand is checked against the function's
// constants and code, and every path through the code is followed once with the stack level
// it has there: paths that meet must agree, and no instruction may reach below the function's
// base or above its maxstacksize.

#include <climits>
#include <cstdio>

#include "lua.h"
#include "lua/interp/codegen.h"
#include "lua/interp/front_opinfo.h"
#include "lua/interp/funcproto.h"
#include "lua/interp/opcodes.h"

namespace lua4 {
namespace {

constexpr int kUnseen = INT_MIN;

/// A level after a call that keeps every result: the results begin at slot `base' and run
/// to an unknown top. Only an instruction that takes everything up to the top may follow.
constexpr int openLevel(int base) { return -base - 1; }
constexpr int openBase(int level) { return -level - 1; }

/// The operands that do not depend on the stack; *upvaluesRead grows to cover every upvalue read.
bool checkOperands(const FuncProto& f, const Vec<int>& childUpvalues, int* upvaluesRead) {
  const int ncode = static_cast<int>(f.code.size());
  const int nkstr = static_cast<int>(f.kstr.size());
  const int nknum = static_cast<int>(f.knum.size());
  const int nkproto = static_cast<int>(f.kproto.size());
  for (int pc = 0; pc < ncode; ++pc) {
    const Instruction i = f.code[static_cast<size_t>(pc)];
    const OpCode o = getOpCode(i);
    if (o >= NUM_OPCODES) return false;
    const int u = getArgU(i);
    if ((hasStringConstant(o) && u >= nkstr) || (hasNumberConstant(o) && u >= nknum)) return false;
    switch (o) {
      case OP_PUSHUPVALUE:
        if (u >= MAX_UPVALUES) return false;
        if (u + 1 > *upvaluesRead) *upvaluesRead = u + 1;
        break;
      case OP_CLOSURE:
        if (getArgA(i) >= nkproto || getArgB(i) < childUpvalues[static_cast<size_t>(getArgA(i))]) return false;
        break;
      case OP_CREATETABLE:
        if (u > ncode) return false;  // every item takes an instruction: no forged giant table
        break;
      case OP_SETTABLE:
        if (getArgA(i) < 3) return false;  // the table, its key and the value
        break;
      case OP_CONCAT:
        if (u < 2) return false;
        break;
      case OP_PUSHNILJMP:
        if (pc + 2 >= ncode) return false;
        break;
      default:
        if (hasJumpOffset(o)) {
          const int target = pc + 1 + getArgS(i);
          if (target < 0 || target >= ncode) return false;
        }
        break;
    }
  }
  return true;
}

/// Follows every path from the start with its stack level.
bool checkPaths(const FuncProto& f, int start) {
  const int ncode = static_cast<int>(f.code.size());
  const int max = f.maxstacksize;
  Vec<int> level(static_cast<size_t>(ncode), kUnseen);
  Vec<int> work;
  auto reach = [&](int pc, int lvl) {
    if (pc < 0 || pc >= ncode || lvl > max) return false;
    int& seen = level[static_cast<size_t>(pc)];
    if (seen == kUnseen) {
      seen = lvl;
      work.push_back(pc);
      return true;
    }
    return seen == lvl;
  };
  if (!reach(0, start)) return false;
  while (!work.empty()) {
    const int pc = work.back();
    work.pop_back();
    const Instruction i = f.code[static_cast<size_t>(pc)];
    const OpCode o = getOpCode(i);
    const int lvl = level[static_cast<size_t>(pc)];
    const int a = getArgA(i);
    const int b = getArgB(i);
    const int u = getArgU(i);
    // Below this slot lie values the instruction may not take: the whole level, or the
    // values beneath the open results of a call.
    const int top = lvl < 0 ? openBase(lvl) : lvl;
    if (lvl < 0 && o != OP_CALL && o != OP_TAILCALL && o != OP_RETURN) return false;
    switch (o) {
      case OP_END:
        continue;
      case OP_RETURN:
        if (u > top) return false;
        continue;
      case OP_TAILCALL:
        if (a >= top || b > a) return false;
        continue;
      case OP_CALL:
        if (a >= top) return false;
        if (!reach(pc + 1, b == MULT_RET ? openLevel(a) : a + b)) return false;
        continue;
      default:
        break;
    }
    const StackEffect e = stackEffect(i);
    if (e.need > lvl) return false;
    const int after = lvl - e.pop + e.push;
    if ((o == OP_GETLOCAL && u >= lvl) || ((o == OP_SETLOCAL || o == OP_GETINDEXED) && u >= lvl - 1)) return false;
    const int target = pc + 1 + getArgS(i);
    bool ok;
    switch (o) {
      case OP_JMP: ok = reach(target, lvl); break;
      case OP_JMPONT:
      case OP_JMPONF: ok = reach(target, lvl) && reach(pc + 1, after); break;  // the value stays when jumping
      case OP_PUSHNILJMP: ok = reach(pc + 2, lvl + 1); break;
      case OP_FORPREP: ok = reach(target, lvl - 3) && reach(pc + 1, after); break;
      case OP_LFORPREP: ok = reach(target, lvl - 1) && reach(pc + 1, after); break;
      case OP_FORLOOP:
      case OP_LFORLOOP: ok = reach(target, lvl) && reach(pc + 1, after); break;
      default: ok = (!hasJumpOffset(o) || reach(target, after)) && reach(pc + 1, after); break;
    }
    if (!ok) return false;
  }
  return true;
}

/// Checks f and its nested functions; *upvaluesRead receives how many upvalues f reads.
bool checkFunction(const FuncProto& f, int* upvaluesRead) {
  const size_t ncode = f.code.size();
  if (ncode == 0 || getOpCode(f.code.back()) != OP_END) return false;
  if (f.numparams < 0 || f.maxstacksize < 0 || f.maxstacksize > MAX_STACK) return false;
  const int start = f.numparams + (f.is_vararg ? 1 : 0);
  if (start > f.maxstacksize) return false;
  if (!f.lineinfo.empty() && f.lineinfo.size() != ncode) return false;
  for (const LocVar& v : f.locvars)
    if (v.startpc < 0 || v.endpc < v.startpc || static_cast<size_t>(v.endpc) > ncode) return false;
  Vec<int> childUpvalues;
  for (const auto& child : f.kproto) {
    int n = 0;
    if (!child || !checkFunction(*child, &n)) return false;
    childUpvalues.push_back(n);
  }
  *upvaluesRead = 0;
  return checkOperands(f, childUpvalues, upvaluesRead) && checkPaths(f, start);
}

}  // namespace

void verifyChunk(const FuncProto& main, const char* chunkName) {
  int upvalues = 0;
  // the main function is never a closure of anything
  if (checkFunction(main, &upvalues) && upvalues == 0) return;
  char message[200];
  std::snprintf(message, sizeof(message), "bad code in `%.99s'", chunkName ? chunkName : "?");
  throw Error{LUA_ERRSYNTAX, message};
}

}  // namespace lua4
