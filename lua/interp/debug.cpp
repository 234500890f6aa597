// Debug information: names of values in error messages, and the published debug interface.

#include <atomic>
#include <cstring>

#include "lua/interp/front_opinfo.h"
#include "lua/interp/opcodes.h"
#include "lua/interp/state.h"

namespace lua4 {

// States may run on other threads than the main one (sound, tasks).
std::atomic<unsigned long> s_peakSteps{0};

void notePeakSteps(unsigned long steps) {
  // A failed exchange reloads seen, so the loop ends once steps is stored or another thread has
  // stored a value at least as large. Relaxed order is enough because only this one number is
  // compared and stored.
  unsigned long seen = s_peakSteps.load(std::memory_order_relaxed);
  while (steps > seen && !s_peakSteps.compare_exchange_weak(seen, steps, std::memory_order_relaxed)) {
  }
}

namespace {

// Callers read cl->proto once this holds, so a frame with no closure must fail just as one of a C
// function does.
bool isLua(const CallInfo& ci) { return ci.cl && ci.cl->cfn == nullptr; }

// The instruction that last set stack slot stackpos before lastpc, following the code as
// the published interpreter does: straight on, except the jumps of `and' and `or'.
// Returns -1 when it cannot tell.
int lastSetter(const FuncProto& f, int lastpc, int stackpos) {
  const int limit = f.maxstacksize + 2;
  if (stackpos < 0 || stackpos >= limit) return -1;
  // Slots start at -1, so a parameter that no instruction has written since entry yields no name.
  Vec<int> setter(static_cast<size_t>(limit), -1);
  int top = f.numparams + (f.is_vararg ? 1 : 0);
  int pc = 0;
  const int n = static_cast<int>(f.code.size());
  while (pc < lastpc && pc < n) {
    const Instruction i = f.code[static_cast<size_t>(pc++)];
    const OpCode op = getOpCode(i);
    if (op == OP_RETURN) {
      // The walk goes on in code order past a return, with the level back at the U slots that lie
      // below the returned values.
      top = getArgU(i);
    } else if (op == OP_TAILCALL) {
      top = getArgB(i);
    } else if (op == OP_CALL) {
      // An open call has an unknown number of results and counts as one. Since pc has already
      // moved on, the setter is pc - 1: CALL 2 3 at position 7 marks slots 2, 3 and 4 with 7 and
      // leaves top at 5.
      int nres = getArgB(i) == MULT_RET ? 1 : getArgB(i);
      top = getArgA(i);
      for (int k = 0; k < nres && top < limit; ++k) setter[static_cast<size_t>(top++)] = pc - 1;
    } else if (op == OP_JMPONT || op == OP_JMPONF) {
      const int target = pc + getArgS(i);
      // JMPONF 3 at position 4 has target 8. With lastpc 9 the walk goes there and the kept value
      // gets the jump as its setter, for which objectName has no name. With lastpc 6 the position
      // lies inside the right operand, so the value is popped and the walk continues at 5.
      if (pc < target && target <= lastpc) {
        if (top >= 1) setter[static_cast<size_t>(top - 1)] = pc - 1;
        pc = target;
      } else {
        --top;
      }
    } else {
      const StackEffect e = stackEffect(i);
      top -= e.pop;
      if (top < 0) return -1;
      for (int k = 0; k < e.push && top < limit; ++k) setter[static_cast<size_t>(top++)] = pc - 1;
    }
    // Returns and calls set top straight from an operand, so it can pass the limit without any
    // push.
    if (top < 0 || top > limit) return -1;
  }
  return setter[static_cast<size_t>(stackpos)];
}

// The innermost active call whose frame holds obj.
const CallInfo* frameOf(lua_State* L, StkId obj) {
  // The strict comparison leaves a function's own slot to the frame of its caller, which is where
  // the value was pushed.
  for (size_t k = L->ci.size(); k-- > 0;)
    if (L->ci[k].func < obj) return &L->ci[k];
  return nullptr;
}

}  // namespace

int currentPc(const CallInfo& ci) {
  if (!isLua(ci) || ci.savedpc == nullptr) return -1;
  // savedpc is one past the instruction being run: code + 5 gives 4. A frame still at the start of
  // its code gives -1, which callers take as no position.
  return static_cast<int>(ci.savedpc - ci.cl->proto->fp->code.data()) - 1;
}

int currentLine(const CallInfo& ci) {
  const int pc = currentPc(ci);
  if (pc < 0) return -1;
  const Vec<int>& lines = ci.cl->proto->fp->lineinfo;
  return static_cast<size_t>(pc) < lines.size() ? lines[static_cast<size_t>(pc)] : -1;
}

/// The name of the n-th local (from 1) active at pc, or null.
const char* localName(const FuncProto& f, int n, int pc) {
  // Stopping at the first later startpc relies on locvars being ordered by startpc. Only live
  // variables count n down: with ranges 0-10, 2-5 and 6-12 at pc 7, n = 2 skips the second and
  // finds the third.
  for (size_t i = 0; i < f.locvars.size() && f.locvars[i].startpc <= pc; ++i) {
    if (pc < f.locvars[i].endpc && --n == 0) return f.locvars[i].name.c_str();
  }
  return nullptr;
}

/// What kind of name the value at obj has in the active Lua function ("global", "local",
/// "field") and the name itself; null when none.
const char* objectName(lua_State* L, const CallInfo& ci, StkId obj, const char** name) {
  if (!isLua(ci)) return nullptr;
  const Proto* p = ci.cl->proto;
  const FuncProto& f = *p->fp;
  const int pc = currentPc(ci);
  // Slot 0 is the one just above the function. The walk stops before pc, so the current
  // instruction is never taken for the setter of its own operand.
  const int setter = lastSetter(f, pc, static_cast<int>(obj - (ci.func + 1)));
  if (setter < 0) return nullptr;
  const Instruction i = f.code[static_cast<size_t>(setter)];
  switch (getOpCode(i)) {
    case OP_GETGLOBAL:
      *name = p->kstr[getArgU(i)]->data();
      return "global";
    case OP_GETLOCAL:
      *name = localName(f, getArgU(i) + 1, pc);
      return *name ? "local" : nullptr;
    case OP_PUSHSELF:
    case OP_GETDOTTED:
      *name = p->kstr[getArgU(i)]->data();
      return "field";
    default:
      return nullptr;
  }
}

void typeError(lua_State* L, StkId o, const char* op) {
  const char* name = nullptr;
  const CallInfo* ci = frameOf(L, o);
  const char* kind = ci ? objectName(L, *ci, o, &name) : nullptr;
  const char* t = typeName(o->tt);
  if (kind)
    runErrorf(L, "attempt to %.30s %.20s `%.40s' (a %.10s value)", op, kind, name, t);
  else
    runErrorf(L, "attempt to %.30s a %.10s value", op, t);
}

void binError(lua_State* L, StkId p1, int t, const char* op) {
  // The operands must be adjacent on the stack. If the first already has the wanted type t, the
  // second is to blame: for 1 + {} the message names the table.
  if (p1->tt == t) ++p1;
  typeError(L, p1, op);
}

void orderError(lua_State* L, StkId l, StkId r) {
  const char* t1 = typeName(l->tt);
  const char* t2 = typeName(r->tt);
  if (l->tt == r->tt)
    runErrorf(L, "attempt to compare two %.10s values", t1);
  else
    runErrorf(L, "attempt to compare %.10s with %.10s", t1, t2);
}

}  // namespace lua4

using namespace lua4;

namespace {

const CallInfo* findCall(lua_State* L, const lua_Debug* ar) {
  StkId func = reinterpret_cast<StkId>(ar->_func);
  for (size_t k = L->ci.size(); k-- > 0;)
    if (L->ci[k].func == func) return &L->ci[k];
  return nullptr;
}

/// The name the calling instruction gives the function of an active call.
bool nameByCaller(lua_State* L, const CallInfo* ci, lua_Debug* ar) {
  // The outermost call has no entry before it, so ci - 1 may only be formed after this test.
  if (ci == nullptr || ci == &L->ci.front()) return false;
  const CallInfo& caller = *(ci - 1);
  const int pc = currentPc(caller);
  if (pc < 0) return false;
  const Instruction i = caller.cl->proto->fp->code[static_cast<size_t>(pc)];
  const OpCode op = getOpCode(i);
  // The instruction names the callee only if it called that very slot. With caller.func at stack
  // slot 10, CALL 2 1 must match a function at slot 13; a tag method started by another
  // instruction fails here.
  if ((op != OP_CALL && op != OP_TAILCALL) || caller.func + 1 + getArgA(i) != ci->func) return false;
  const char* name = nullptr;
  const char* kind = objectName(L, caller, ci->func, &name);
  if (kind == nullptr) return false;
  ar->name = name;
  ar->namewhat = kind;
  return true;
}

/// A name for f by its value, as the published interface finds one: the first global that
/// holds it, else the event of a tag method it is.
bool nameByValue(lua_State* L, const Value& f, lua_Debug* ar) {
  const Table* g = L->gt;
  // Nodes are visited in table order, so a function held by several globals gets whichever name
  // comes first there.
  for (int i = 0; i < g->size; ++i) {
    const Node& n = g->node[i];
    if (n.key.tt == TSTRING && rawEqual(n.val, f)) {
      ar->name = tsvalue(n.key)->data();
      ar->namewhat = "global";
      return true;
    }
  }
  for (int e = 0; e < TM_N; ++e) {
    for (const TagInfo& tag : L->tags) {
      if (rawEqual(tag.tm[e], f)) {
        ar->name = eventNames[e];
        ar->namewhat = "tag-method";
        return true;
      }
    }
  }
  return false;
}

void funcName(lua_State* L, const CallInfo* ci, const Value& f, lua_Debug* ar) {
  // These defaults stand when neither lookup finds a name. A null ci skips straight to the search
  // by value.
  ar->name = nullptr;
  ar->namewhat = "";
  if (!nameByCaller(L, ci, ar)) nameByValue(L, f, ar);
}

}  // namespace

extern "C" {

LUA_API int lua_getstack(lua_State* L, int level, lua_Debug* ar) {
  if (level < 0 || static_cast<size_t>(level) >= L->ci.size()) return 0;
  // Level 0 is the innermost call, at the back of ci: with three calls, level 2 gives ci[0]. Only
  // _func is filled in, and the other functions find the call again through it.
  ar->_func = reinterpret_cast<lua_TObject*>(L->ci[L->ci.size() - 1 - static_cast<size_t>(level)].func);
  return 1;
}

LUA_API int lua_getinfo(lua_State* L, const char* what, lua_Debug* ar) {
  const CallInfo* ci = nullptr;
  Value fv;
  if (*what == '>') {
    // the function on top of the stack, not an active call: it is popped
    ++what;
    if (L->top <= L->Cbase || L->top[-1].tt != TFUNCTION) return 0;
    // ci stays null on this path, so 'l' reports -1 and 'n' can only search by value. The function
    // is gone from the stack unless 'f' pushes it back.
    fv = *--L->top;
  } else {
    ci = findCall(L, ar);
    StkId func = reinterpret_cast<StkId>(ar->_func);
    // Without an active call the slot must at least lie within the live stack before its type is
    // read.
    if (ci == nullptr && (func < L->stack || func >= L->top)) return 0;
    if (func->tt != TFUNCTION) return 0;
    fv = *func;
  }
  Closure* cl = clvalue(fv);
  for (; *what; ++what) {
    switch (*what) {
      case 'S':
        if (cl->cfn) {
          ar->source = "=C";
          ar->linedefined = -1;
          ar->what = "C";
        } else {
          ar->source = cl->proto->source->data();
          ar->linedefined = cl->proto->fp->lineDefined;
          ar->what = ar->linedefined == 0 ? "main" : "Lua";
        }
        chunkId(ar->short_src, ar->source, sizeof(ar->short_src));
        break;
      case 'l':
        ar->currentline = ci ? currentLine(*ci) : -1;
        break;
      case 'u':
        ar->nups = cl->nupvalues;
        break;
      case 'n':
        funcName(L, ci, fv, ar);
        break;
      case 'f':
        push(L, fv);
        break;
      default:
        // An unknown letter ends the scan at once; fields already filled, and a function pushed by
        // 'f', stay as they are.
        return 0;
    }
  }
  return 1;
}

LUA_API const char* lua_getlocal(lua_State* L, const lua_Debug* ar, int n) {
  const CallInfo* ci = findCall(L, ar);
  if (ci == nullptr || !isLua(*ci) || n < 1) return nullptr;
  const char* name = localName(*ci->cl->proto->fp, n, currentPc(*ci));
  StkId slot = ci->func + n;
  if (name == nullptr || slot >= L->top) return nullptr;
  push(L, *slot);
  return name;
}

LUA_API const char* lua_setlocal(lua_State* L, const lua_Debug* ar, int n) {
  // The value is popped before any check, so the stack shrinks by one whether or not the local is
  // found.
  Value v = *(L->top - 1);
  --L->top;
  const CallInfo* ci = findCall(L, ar);
  if (ci == nullptr || !isLua(*ci) || n < 1) return nullptr;
  const char* name = localName(*ci->cl->proto->fp, n, currentPc(*ci));
  StkId slot = ci->func + n;
  // A name starting with '(' cannot be written in source, so it marks an internal variable;
  // lua_getlocal reads these but they cannot be set here.
  if (name == nullptr || name[0] == '(' || slot >= L->top) return nullptr;
  *slot = v;
  return name;
}

LUA_API lua_Hook lua_setcallhook(lua_State* L, lua_Hook func) {
  lua_Hook old = L->callhook;
  L->callhook = func;
  return old;
}

LUA_API lua_Hook lua_setlinehook(lua_State* L, lua_Hook func) {
  lua_Hook old = L->linehook;
  L->linehook = func;
  return old;
}

LUA_API lua_Hook lua_setcounthook(lua_State* L, lua_Hook func, int count) {
  lua_Hook old = L->counthook;
  // A null hook or a count of zero or less switches the hook off and clears both counters;
  // otherwise hookcountleft starts at the full count.
  if (func == nullptr || count <= 0) {
    L->counthook = nullptr;
    L->hookcount = L->hookcountleft = 0;
  } else {
    L->counthook = func;
    L->hookcount = L->hookcountleft = count;
  }
  return old;
}

LUA_API unsigned long lua_getstepcount(lua_State* L) { return L->stepcount; }

// Reading and clearing are one atomic step, so a peak noted by another thread in between is not
// lost.
LUA_API unsigned long lua_takepeakstepsfortests(void) { return lua4::s_peakSteps.exchange(0); }

}  // extern "C"
