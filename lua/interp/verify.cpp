// The check of loaded code: a precompiled chunk comes from outside, and the machine runs
// its instructions without bounds checks, so every path through the code is followed
// once here with the stack depth it has, and anything out of range refuses the chunk.

#include "lua/interp/opcodes.h"
#include "lua/interp/state.h"

namespace lua4 {

namespace {

constexpr int MAX_STACK = 1 << 16;
constexpr int UNSEEN = -1;
// depth after a call that keeps every result: unknown, OPEN_BASE + the callee's slot at least
constexpr int OPEN_BASE = 1 << 20;

[[noreturn]] void refuse(const char* what) { throw Error{LUA_ERRSYNTAX, std::string("bad code in precompiled chunk: ") + what}; }

// Returns how many upvalues the function reads.
int verifyProto(const FuncProto& f);

struct Walker {
  const FuncProto& f;
  Vec<int> depth;
  Vec<int> work;
  Vec<int> childUpvalues;  // upvalues each nested function reads
  int upvaluesUsed = 0;

  explicit Walker(const FuncProto& proto) : f(proto), depth(proto.code.size(), UNSEEN) {
    for (const auto& child : proto.kproto) {
      if (!child) refuse("missing function");
      childUpvalues.push_back(verifyProto(*child));
    }
  }

  void reach(int pc, int d) {
    if (pc < 0 || static_cast<size_t>(pc) >= f.code.size()) refuse("jump out of the code");
    if (d >= OPEN_BASE) refuse("open results at a jump");
    int& seen = depth[static_cast<size_t>(pc)];
    if (seen == UNSEEN) {
      seen = d;
      work.push_back(pc);
    } else if (seen != d) {
      refuse("inconsistent stack depth");
    }
  }

  void need(bool ok, const char* what) {
    if (!ok) refuse(what);
  }

  void run() {
    const int max = f.maxstacksize;
    const int nk = static_cast<int>(f.knum.size());
    const int ns = static_cast<int>(f.kstr.size());
    const int np = static_cast<int>(f.kproto.size());
    reach(0, f.numparams + (f.is_vararg ? 1 : 0));
    while (!work.empty()) {
      const int pc = work.back();
      work.pop_back();
      const Instruction i = f.code[static_cast<size_t>(pc)];
      int d = depth[static_cast<size_t>(pc)];
      const int u = getArgU(i);
      const int a = getArgA(i);
      const int b = getArgB(i);
      const int s = getArgS(i);
      const int next = pc + 1;
      // Only a call, a tail call or a return may take the open results of a call.
      int openBase = -1;
      if (d >= OPEN_BASE) {
        openBase = d - OPEN_BASE;
        const OpCode op = getOpCode(i);
        need(op == OP_CALL || op == OP_TAILCALL || op == OP_RETURN, "open results not taken by a call");
      }
      auto pops = [&](int n) {
        need(n >= 0 && n <= d, "stack underflow");
        d -= n;
      };
      auto pushes = [&](int n) {
        need(n >= 0 && d + n <= max, "stack overflow");
        d += n;
      };
      switch (getOpCode(i)) {
        case OP_END: break;
        case OP_RETURN:
          need(openBase >= 0 ? u <= openBase : u <= d, "bad return");
          break;
        case OP_CALL:
        case OP_TAILCALL: {
          need(openBase >= 0 ? a < openBase : a < d, "bad call");
          if (getOpCode(i) == OP_TAILCALL) {
            need(b <= a, "bad tail call");
            break;
          }
          if (b == MULT_RET) {
            need(static_cast<size_t>(next) < f.code.size(), "jump out of the code");
            int& seen = depth[static_cast<size_t>(next)];
            if (seen == UNSEEN) {
              seen = OPEN_BASE + a;
              work.push_back(next);
            } else {
              need(seen == OPEN_BASE + a, "inconsistent stack depth");
            }
          } else {
            need(a + b <= max, "stack overflow");
            reach(next, a + b);
          }
          continue;
        }
        case OP_PUSHNIL: pushes(u); reach(next, d); break;
        case OP_POP: pops(u); reach(next, d); break;
        case OP_PUSHINT: pushes(1); reach(next, d); break;
        case OP_PUSHSTRING: need(u < ns, "bad string constant"); pushes(1); reach(next, d); break;
        case OP_PUSHNUM:
        case OP_PUSHNEGNUM: need(u < nk, "bad number constant"); pushes(1); reach(next, d); break;
        case OP_PUSHUPVALUE:
          if (u + 1 > upvaluesUsed) upvaluesUsed = u + 1;
          pushes(1);
          reach(next, d);
          break;
        case OP_GETLOCAL: need(u < d, "bad local"); pushes(1); reach(next, d); break;
        case OP_GETGLOBAL: need(u < ns, "bad string constant"); pushes(1); reach(next, d); break;
        case OP_GETTABLE: pops(2); pushes(1); reach(next, d); break;
        case OP_GETDOTTED: need(u < ns, "bad string constant"); pops(1); pushes(1); reach(next, d); break;
        case OP_GETINDEXED: need(u + 1 < d, "bad local"); pops(1); pushes(1); reach(next, d); break;
        case OP_PUSHSELF: need(u < ns, "bad string constant"); pops(1); pushes(2); reach(next, d); break;
        case OP_CREATETABLE: pushes(1); reach(next, d); break;
        case OP_SETLOCAL: pops(1); need(u < d, "bad local"); reach(next, d); break;
        case OP_SETGLOBAL: need(u < ns, "bad string constant"); pops(1); reach(next, d); break;
        case OP_SETTABLE: need(a >= 3 && a <= d, "bad table store"); pops(b); reach(next, d); break;
        case OP_SETLIST: need(b + 1 <= d, "bad list"); pops(b); reach(next, d); break;
        case OP_SETMAP: need(u <= MAX_STACK && 2 * u + 1 <= d, "bad map"); pops(2 * u); reach(next, d); break;
        case OP_ADD:
        case OP_SUB:
        case OP_MULT:
        case OP_DIV:
        case OP_POW: pops(2); pushes(1); reach(next, d); break;
        case OP_ADDI:
        case OP_MINUS:
        case OP_NOT: pops(1); pushes(1); reach(next, d); break;
        case OP_CONCAT: need(u >= 2, "bad concatenation"); pops(u); pushes(1); reach(next, d); break;
        case OP_JMPNE:
        case OP_JMPEQ:
        case OP_JMPLT:
        case OP_JMPLE:
        case OP_JMPGT:
        case OP_JMPGE: pops(2); reach(next, d); reach(next + s, d); break;
        case OP_JMPT:
        case OP_JMPF: pops(1); reach(next, d); reach(next + s, d); break;
        case OP_JMPONT:
        case OP_JMPONF: pops(1); reach(next + s, d + 1); reach(next, d); break;
        case OP_JMP: reach(next + s, d); break;
        case OP_PUSHNILJMP: pushes(1); reach(next + 1, d); break;
        case OP_FORPREP: need(d >= 3, "bad for"); reach(next, d); reach(next + s, d - 3); break;
        case OP_FORLOOP: need(d >= 3, "bad for"); reach(next + s, d); reach(next, d - 3); break;
        case OP_LFORPREP: need(d >= 1, "bad for"); pushes(2); reach(next, d); reach(next + s, d - 3); break;
        case OP_LFORLOOP: need(d >= 3, "bad for"); reach(next + s, d); reach(next, d - 3); break;
        case OP_CLOSURE: {
          need(a < np, "bad function");
          need(childUpvalues[static_cast<size_t>(a)] <= b, "missing upvalues");
          pops(b);
          pushes(1);
          reach(next, d);
          break;
        }
        default: refuse("unknown instruction");
      }
    }
  }
};

int verifyProto(const FuncProto& f) {
  if (f.code.empty()) refuse("no code");
  if (f.maxstacksize < 0 || f.maxstacksize > MAX_STACK) refuse("bad stack size");
  if (f.numparams < 0 || f.numparams + (f.is_vararg ? 1 : 0) > f.maxstacksize) refuse("bad parameters");
  if (!f.lineinfo.empty() && f.lineinfo.size() != f.code.size()) refuse("bad line information");
  Walker w(f);
  w.run();
  return w.upvaluesUsed;
}

}  // namespace

void verifyCode(const FuncProto& fp) {
  if (verifyProto(fp) > 0) refuse("main function with upvalues");
}

}  // namespace lua4
