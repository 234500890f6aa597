// The virtual machine: the published Lua 4.0 instruction set, with its tag-method events.

#include <cstring>
#include <initializer_list>

#include "lua/interp/opcodes.h"
#include "lua/interp/state.h"

namespace lua4 {

namespace {

// Calls the tag method fn with args in a frame above the top; its first result goes to res
// (none is kept when res is null). The values are copies: the stack slots they came from may
// be results of the call. Nothing here collects garbage, so unpushed copies stay alive.
void callTM(lua_State* L, Value fn, std::initializer_list<Value> args, StkId res) {
  // The frame starts at the current top and needs one slot for fn plus one for each argument. base
  // is used again after checkStack and call, so the stack must stay where it is.
  StkId base = L->top;
  checkStack(L, static_cast<int>(args.size()) + 1);
  *L->top++ = fn;
  for (const Value& arg : args) *L->top++ = arg;
  // The call leaves its result at base, where fn stood. It is copied to res before the top drops
  // back to base, so the caller finds L->top as it was.
  call(L, base, res ? 1 : 0);
  if (res) *res = *base;
  L->top = base;
}

// The binary tag method of an operation: the first operand's, else the second's, or null.
const Value* binTM(lua_State* L, StkId a, StkId b, TMS event) {
  // The first operand has priority: when both have a method for the event, the one of b is not
  // even looked up.
  const Value* tm = getTMbyObj(L, *a, event);
  return tm ? tm : getTMbyObj(L, *b, event);
}

// Calls a binary tag method with the event name as the third argument; false when neither
// operand has one.
bool callBinTM(lua_State* L, StkId a, StkId b, TMS event, StkId res) {
  // The operands are copied into the argument list before res is written, so res may be the slot
  // of a or b, as concat uses it.
  const Value* tm = binTM(L, a, b, event);
  if (!tm) return false;
  callTM(L, *tm, {*a, *b, stringValue(eventName(L, event))}, res);
  return true;
}

// The tag method of an arithmetic operation; raises when neither operand has one.
const Value* arithTM(lua_State* L, StkId a, StkId b, TMS event) {
  const Value* tm = binTM(L, a, b, event);
  // binError must not return here, because callers dereference the result without a test.
  if (!tm) binError(L, a, TNUMBER, "perform arithmetic on");
  return tm;
}

// Reads t[key] into res, or returns the gettable or index tag method the read goes to.
const Value* readTable(lua_State* L, StkId t, StkId key, StkId res) {
  const Value* tm;
  // A table without a gettable method is read raw. A nil found there goes to the index method if
  // its tag has one, else nil itself is the result. res is written only when null is returned, so
  // with a method pending a caller that passes t as res can still hand *t to it.
  if (t->tt == TTABLE && !getTM(L, hvalue(*t)->tag, TM_GETTABLE)) {
    const Value* h = tableGet(hvalue(*t), *key);
    if (h->tt != TNIL || !(tm = getTM(L, hvalue(*t)->tag, TM_INDEX))) {
      *res = *h;
      return nullptr;
    }
  } else {
    tm = getTMbyObj(L, *t, TM_GETTABLE);
    // typeError must not return either: callers take a null result to mean that res has been
    // filled.
    if (!tm) typeError(L, t, "index");
  }
  return tm;
}

int stringCompare(const TString* l, const TString* r) {
  // byte order, a prefix first: strcoll in the C locale, kept whatever the process locale
  size_t n = l->len < r->len ? l->len : r->len;
  // memcmp compares the common length as unsigned bytes and does not stop at a zero byte. For "ab"
  // and "abc" the two common bytes are equal, so the lengths decide and the result is -1.
  int c = std::memcmp(l->data(), r->data(), n);
  if (c != 0) return c;
  return l->len < r->len ? -1 : (l->len > r->len ? 1 : 0);
}

void adjustVarargs(lua_State* L, StkId base, int numparams) {
  // Packs the arguments past the fixed parameters into a table that takes the slot after them.
  // With numparams 1 and three arguments, nextra is 2: base[1] and base[2] become t[1] and t[2], n
  // is 2, and the table ends up in base[1].
  int nextra = static_cast<int>(L->top - base) - numparams;
  // Fewer arguments than parameters: the missing ones become nil and the table holds only n = 0.
  if (nextra < 0) {
    while (L->top < base + numparams) *L->top++ = Value();
    nextra = 0;
  }
  Table* t = newTable(L, 0);
  // the table is reachable from nowhere until pushed; nothing here collects
  for (int i = 0; i < nextra; ++i) *tableSetNum(L, t, i + 1) = base[numparams + i];
  *tableSetStr(L, t, newString(L, "n")) = numberValue(nextra);
  L->top = base + numparams;
  *L->top++ = tableValue(t);
}

}  // namespace

// Converts in place, so a numeric string in a stack slot is a number afterwards. On failure the
// value is left as it was.
bool toNumber(Value* v) {
  if (v->tt == TNUMBER) return true;
  if (v->tt != TSTRING) return false;
  Number n;
  if (!str2number(tsvalue(*v)->data(), tsvalue(*v)->len, &n)) return false;
  *v = numberValue(n);
  return true;
}

// Converts a number in place to a new string. The caller's slot is then what refers to that
// string, and values of other types are left alone.
bool toString(lua_State* L, Value* v) {
  if (v->tt == TSTRING) return true;
  if (v->tt != TNUMBER) return false;
  char buf[40];
  int len = number2str(v->n, buf);
  *v = stringValue(newString(L, buf, static_cast<size_t>(len)));
  return true;
}

Closure* newCClosure(lua_State* L, lua_CFunction f, int nup) {
  // The upvalues lie in the extra bytes requested behind the closure. That memory holds no Value
  // objects yet, so each one is constructed as nil before the closure is handed out.
  Closure* c = newObject<Closure>(L, TFUNCTION, sizeof(Value) * static_cast<size_t>(nup));
  c->cfn = f;
  c->nupvalues = nup;
  for (int i = 0; i < nup; ++i) new (&c->upvalues()[i]) Value();
  return c;
}

Closure* newLuaClosure(lua_State* L, Proto* p, int nup) {
  Closure* c = newObject<Closure>(L, TFUNCTION, sizeof(Value) * static_cast<size_t>(nup));
  c->proto = p;
  c->nupvalues = nup;
  for (int i = 0; i < nup; ++i) new (&c->upvalues()[i]) Value();
  return c;
}

void getTable(lua_State* L, StkId t, StkId key, StkId res) {
  // res may be the slot of t, since readTable leaves it alone when it returns a method and the
  // arguments are copied before the call.
  if (const Value* tm = readTable(L, t, key, res)) callTM(L, *tm, {*t, *key}, res);
}

void setTable(lua_State* L, StkId t, StkId key, StkId val) {
  // Only a table whose tag has no settable method is written raw. Any other value needs a method,
  // and typeError must not return without one because tm is dereferenced next.
  if (t->tt == TTABLE && !getTM(L, hvalue(*t)->tag, TM_SETTABLE)) {
    Value v = *val;
    *tableSet(L, hvalue(*t), *key) = v;
    return;
  }
  const Value* tm = getTMbyObj(L, *t, TM_SETTABLE);
  if (!tm) typeError(L, t, "index");
  callTM(L, *tm, {*t, *key, *val}, nullptr);
}

void getGlobal(lua_State* L, TString* name, StkId res) {
  // The method is chosen by the type or tag of the value the global holds now, not by its name.
  // The value is copied because the method may change the globals while it runs.
  Value v = *tableGetStr(L->gt, name);
  const Value* tm = getTMbyObj(L, v, TM_GETGLOBAL);
  if (!tm) {
    *res = v;
    return;
  }
  callTM(L, *tm, {stringValue(name), v}, res);
}

void setGlobal(lua_State* L, TString* name, StkId val) {
  // It is the old value, not the new one, that selects the setglobal method. The method gets the
  // name, the old value and the new one, and nothing is stored here in that case.
  Value old = *tableGetStr(L->gt, name);
  const Value* tm = getTMbyObj(L, old, TM_SETGLOBAL);
  if (!tm) {
    Value v = *val;
    *tableSetStr(L, L->gt, name) = v;
    return;
  }
  callTM(L, *tm, {stringValue(name), old, *val}, nullptr);
}

bool lessThan(lua_State* L, StkId l, StkId r) {
  // Two numbers or two strings are compared directly and never reach a tag method. Mixed types go
  // to the lt method, even a number against a numeric string.
  if (l->tt == TNUMBER && r->tt == TNUMBER) return l->n < r->n;
  if (l->tt == TSTRING && r->tt == TSTRING) return stringCompare(tsvalue(*l), tsvalue(*r)) < 0;
  Value res;
  StkId slot = L->top;
  checkStack(L, 1);
  ++L->top;  // keeps the result slot below the method's frame
  if (!callBinTM(L, l, r, TM_LT, slot)) orderError(L, l, r);
  // The result is read before the top drops below its slot. Any value but nil counts as true.
  res = *slot;
  L->top = slot;
  return res.tt != TNIL;
}

// Joins the values below top from the right until one is left, which ends in the lowest slot. Each
// round replaces n values by one, so total and top shrink by n - 1. For "a", "b", "c" one round
// takes n = 3, total falls from 3 to 1 and the loop ends.
void concat(lua_State* L, int total, StkId top) {
  do {
    int n = 2;
    if (!toString(L, top - 2) || !toString(L, top - 1)) {
      // The method's frame is built at L->top, so that must lie above the operands still waiting.
      if (L->top < top) L->top = top;
      if (!callBinTM(L, top - 2, top - 1, TM_CONCAT, top - 2)) binError(L, top - 2, TSTRING, "concat");
    } else if (tsvalue(top[-1])->len > 0) {
      size_t tl = tsvalue(top[-1])->len + tsvalue(top[-2])->len;
      // Takes in further operands to the left while they are strings or numbers, so a long chain
      // is copied once and not once per pair. The length is tested after each addition, before n
      // counts the operand. An operand that cannot convert ends the run and is met again in the
      // next round.
      while (n < total && toString(L, top - n - 1)) {
        tl += tsvalue(top[-n - 1])->len;
        if (tl > MAX_STRING_SIZE) break;
        ++n;
      }
      if (tl > MAX_STRING_SIZE) runError(L, "string size overflow");
      ScratchBuffer buffer(tl);
      size_t at = 0;
      for (int i = n; i > 0; --i) {
        const TString* s = tsvalue(top[-i]);
        std::memcpy(buffer.data + at, s->data(), s->len);
        at += s->len;
      }
      top[-n] = stringValue(newString(L, buffer.data, tl));
    }
    total -= n - 1;
    top -= n - 1;
  } while (total > 1);
}

// Whether the machine can run a call of fn, placed at func, in its own loop: a Lua function
// whose call raises nothing and reports to no call hook. Everything else goes through call().
inline bool enterable(lua_State* L, const Value& fn, StkId func) {
  // At the depth limit the call is left to call(), so the loop itself never pushes a frame beyond
  // MAX_CALL_DEPTH.
  if (fn.tt != TFUNCTION || L->callhook || L->callDepth >= MAX_CALL_DEPTH) return false;
  const Closure* c = clvalue(fn);
  // A set cfn marks a C function. With a maxstacksize of 10, more than 14 slots must remain past
  // func: the frame's own and four for a tag method with three arguments.
  return !c->cfn && L->stackLast - (func + 1) > c->proto->fp->maxstacksize + 4;
}

// Places a call of the tag method tm with args above top and pushes its frame, for the loop
// to run, when the loop can run it (else null: callTM() runs it). The frame's first result
// goes to res when it ends.
[[gnu::always_inline]] inline CallInfo* pushTMFrame(lua_State* L, const Value& tm, std::initializer_list<Value> args, StkId res) {
  const StkId func = L->top;
  // Both tests come before anything is written, so after a null result the stack is unchanged and
  // callTM can start afresh.
  if (L->stackLast - func <= static_cast<int>(args.size()) + 1 || !enterable(L, tm, func)) return nullptr;
  *L->top++ = tm;
  for (const Value& arg : args) *L->top++ = arg;
  ++L->callDepth;
  CallInfo* ci = L->ci.push(func, clvalue(tm));
  // One result is always asked for, so that endFrame finds a value at func to copy to res, nil if
  // the method returned nothing.
  ci->nresults = 1;
  ci->tmResult = res;
  return ci;
}

// Runs the frame at ciIndex and returns the slot of its first result, with L->top just past the
// last. startFrame prepares a frame, the loop runs its instructions, and endFrame hands the
// results to the calling frame and resumes it there. The entry frame's record is not popped here.
StkId execute(lua_State* L, int ciIndex) {
  // Calls of Lua functions from Lua code run in this loop, frame after frame, without
  // nesting C++ frames; the loop returns when the frame it was started for ends.
  CallInfo* const entry = &L->ci[static_cast<size_t>(ciIndex)];
  // entry is compared with ci after other frames have come and gone, so L->ci must not move its
  // records when it grows.
  CallInfo* ci = entry;
  Closure* cl;
  Proto* p;
  const FuncProto* f;
  StkId base;
  const Instruction* code;
  const Number* knum;
  TString** kstr;
  const Instruction* pc;
  lua_Hook linehook;
  bool counted;  // a count hook is set: each instruction counts down to it
  StkId firstResult;
  // top and pc live in registers; the state sees them before anything that may run code,
  // collect or raise an error
  StkId top;

#define LOAD_FRAME()       \
  cl = ci->cl;             \
  p = cl->proto;           \
  f = p->fp.get();         \
  base = ci->func + 1;     \
  code = f->code.data();   \
  knum = f->knum.data();   \
  kstr = p->kstr
// pc has already moved past the running instruction, so the saved value is where the frame resumes
// and savedpc[-1] is the instruction that made the call.
#define SYNC() (ci->savedpc = pc, L->top = top)
// Calls the tag method tm (a Value) with the given arguments above top, its result to res;
// top ends after res.
#define RUN_TM(tm, res, ...)                                                \
  do {                                                                      \
    const Value tmCopy = (tm);                                              \
    if (CallInfo* callee = pushTMFrame(L, tmCopy, {__VA_ARGS__}, (res))) { \
      ci = callee;                                                          \
      goto startFrame;                                                      \
    }                                                                       \
    callTM(L, tmCopy, {__VA_ARGS__}, (res));                                \
    top = (res) + 1;                                                        \
  } while (0)

// Reached for the entry frame, for each Lua call and for tag methods pushed by RUN_TM. The
// arguments run from ci->func + 1 to L->top.
startFrame:
  LOAD_FRAME();
  if (f->is_vararg) {
    adjustVarargs(L, base, f->numparams);
  } else {
    // With two parameters and one argument the loop fills base[1] with nil. With three arguments
    // it does not run, and setting the top to base + 2 drops the third.
    StkId last = base + f->numparams;
    for (StkId s = L->top; s < last; ++s) *s = Value();
    L->top = last;
  }
  // room for the locals and temporaries plus the frame of a tag method
  if (L->stackLast - L->top <= f->maxstacksize + 4) checkStack(L, f->maxstacksize + 4);
  top = L->top;
  pc = code;
  // Code without line information gets no line hook, since the lookup in lineinfo below would be
  // out of range. The choice is stored in the frame and restored when it resumes.
  linehook = ci->linehook = f->lineinfo.empty() ? nullptr : L->linehook;
  counted = L->counthook != nullptr;
  for (;;) {
    const Instruction i = *pc++;
    if (counted) [[unlikely]] {
      // The hook is tested again because it may have been removed since counted was set, and hooks
      // may be disabled for the moment.
      if (L->counthook != nullptr && L->allowhooks) {
        ++L->stepcount;
        if (--L->hookcountleft <= 0) {
          L->hookcountleft = L->hookcount;
          SYNC();
          countHook(L, base - 1, L->counthook);
        }
      }
    }
    if (linehook) {
      const int at = static_cast<int>(pc - code) - 1;
      if (at == 0) ci->lastpc = 1;  // always report the first line
      const int line = f->lineinfo[static_cast<size_t>(at)];
      // A line is reported when it differs from the last one or when the code did not move
      // forward. A loop written on one line that jumps from instruction 9 back to 3 is thus
      // reported on every pass.
      if (line != ci->line || at <= ci->lastpc) {
        ci->line = line;
        SYNC();
        lineHook(L, base - 1, line, linehook);
      }
      ci->lastpc = at;
    }
    switch (getOpCode(i)) {
      case OP_END:
        // No results: the first result is the top itself, so the range is empty.
        firstResult = top;
        goto endFrame;
      case OP_RETURN:
        firstResult = base + getArgU(i);
        goto endFrame;
      case OP_CALL:
      case OP_TAILCALL: {
        // The function lies in slot A with its arguments above it up to top. A tail call keeps
        // every result, as a call with MULT_RET does.
        const StkId func = base + getArgA(i);
        const int nres = getOpCode(i) == OP_TAILCALL || getArgB(i) == MULT_RET ? LUA_MULTRET : getArgB(i);
        SYNC();
        if (enterable(L, *func, func)) {
          ++L->callDepth;
          ci = L->ci.push(func, clvalue(*func));
          ci->nresults = nres;
          goto startFrame;
        }
        call(L, func, nres);
        top = L->top;
        // The results of a tail call become those of this frame, counted from slot B. When the
        // callee ran in this loop instead, the same step is done at the end of endFrame.
        if (getOpCode(i) == OP_TAILCALL) {
          firstResult = base + getArgB(i);
          goto endFrame;
        }
        break;
      }
      case OP_PUSHNIL:
        for (int n = getArgU(i); n > 0; --n) *top++ = Value();
        break;
      case OP_POP:
        top -= getArgU(i);
        break;
      case OP_PUSHINT:
        *top++ = numberValue(getArgS(i));
        break;
      case OP_PUSHSTRING:
        *top++ = stringValue(kstr[getArgU(i)]);
        break;
      case OP_PUSHNUM:
        *top++ = numberValue(knum[getArgU(i)]);
        break;
      case OP_PUSHNEGNUM:
        *top++ = numberValue(-knum[getArgU(i)]);
        break;
      case OP_PUSHUPVALUE:
        *top++ = cl->upvalues()[getArgU(i)];
        break;
      case OP_GETLOCAL:
        *top++ = base[getArgU(i)];
        break;
      case OP_GETGLOBAL: {
        TString* name = kstr[getArgU(i)];
        const Value* v = tableGetStr(L->gt, name);
        if (!getTMbyObj(L, *v, TM_GETGLOBAL)) {
          *top++ = *v;
          break;
        }
        const Value value = *v;
        // The result slot is reserved and set to nil before SYNC, so the method's frame is built
        // above it and the state sees a valid value there.
        StkId res = top++;
        *res = Value();
        SYNC();
        RUN_TM(*getTMbyObj(L, value, TM_GETGLOBAL), res, stringValue(name), value);
        break;
      }
      case OP_GETTABLE: {
        StkId t = top - 2;
        if (t->tt == TTABLE && !getTM(L, hvalue(*t)->tag, TM_GETTABLE)) {
          const Value* h = tableGet(hvalue(*t), t[1]);
          if (h->tt != TNIL || !getTM(L, hvalue(*t)->tag, TM_INDEX)) {
            *t = *h;
            top = t + 1;
            break;
          }
        }
        SYNC();
        // RUN_TM may jump to startFrame, and then the lines after it do not run. In that case
        // endFrame stores the result in t and sets top to t + 1.
        if (const Value* tm = readTable(L, t, t + 1, t)) RUN_TM(*tm, t, *t, t[1]);
        top = t + 1;
        break;
      }
      case OP_GETDOTTED: {
        StkId t = top - 1;
        TString* key = kstr[getArgU(i)];
        const Value* tm;
        if (t->tt == TTABLE && !getTM(L, hvalue(*t)->tag, TM_GETTABLE)) {
          const Value* h = tableGetStr(hvalue(*t), key);
          if (h->tt != TNIL || !(tm = getTM(L, hvalue(*t)->tag, TM_INDEX))) {
            *t = *h;
            break;
          }
          *top++ = stringValue(key);
          SYNC();
        } else {
          *top++ = stringValue(key);
          SYNC();
          // Never null here: either t is a table with a gettable method, or it is another type,
          // for which readTable finds a method or raises.
          tm = readTable(L, t, t + 1, t);
        }
        RUN_TM(*tm, t, *t, t[1]);
        break;
      }
      case OP_GETINDEXED: {
        StkId t = top - 1;
        StkId key = base + getArgU(i);
        SYNC();
        if (const Value* tm = readTable(L, t, key, t)) RUN_TM(*tm, t, *t, *key);
        top = t + 1;
        break;
      }
      case OP_PUSHSELF: {
        StkId t = top - 1;
        // The read overwrites slot t, so the receiver is saved first. getTable is used and not
        // RUN_TM because control must come back here to put the receiver above the function found.
        Value receiver = *t;
        *top++ = stringValue(kstr[getArgU(i)]);
        SYNC();
        getTable(L, t, t + 1, t);
        t[1] = receiver;
        top = t + 2;
        break;
      }
      case OP_CREATETABLE:
        SYNC();
        *top = tableValue(newTable(L, getArgU(i)));
        // The table must lie below L->top before checkGC, or a collection would not see it as in
        // use.
        L->top = ++top;
        checkGC(L);
        break;
      case OP_SETLOCAL:
        base[getArgU(i)] = *--top;
        break;
      case OP_SETGLOBAL: {
        StkId v = top - 1;
        SYNC();
        setGlobal(L, kstr[getArgU(i)], v);
        top = v;
        break;
      }
      case OP_SETTABLE: {
        // A is the distance from top to the table and B the number of values to drop. With A = 3
        // and B = 3 table, key and value all go; a smaller B leaves the lower ones for later
        // instructions.
        StkId t = top - getArgA(i);
        SYNC();
        setTable(L, t, t + 1, top - 1);
        top -= getArgB(i);
        break;
      }
      case OP_SETLIST: {
        int n = getArgB(i);
        // Items are stored from the last to the first. With A = 0 and three items, top[-1] goes to
        // index 3, then 2, then 1; a larger A shifts them by whole batches. The table stays on the
        // stack.
        const int first = getArgA(i) * LFIELDS_PER_FLUSH;
        SYNC();
        if (top[-n - 1].tt != TTABLE) runError(L, "invalid instruction");  // only in forged code
        Table* t = hvalue(*(top - n - 1));
        for (; n > 0; --n) {
          *tableSetNum(L, t, n + first) = top[-1];
          L->top = --top;
        }
        break;
      }
      case OP_SETMAP: {
        int n = getArgU(i);
        SYNC();
        if (top[-2 * n - 1].tt != TTABLE) runError(L, "invalid instruction");  // only in forged code
        Table* t = hvalue(*(top - 2 * n - 1));
        // Pairs are stored from the top down, so for a repeated key the pair pushed first is
        // written last and stays.
        for (; n > 0; --n) {
          Value v = top[-1];
          *tableSet(L, t, top[-2]) = v;
          top -= 2;
          L->top = top;
        }
        break;
      }
      case OP_ADD:
      case OP_SUB:
      case OP_MULT:
      case OP_DIV: {
        StkId a = top - 2;
        StkId b = top - 1;
        if (a->tt != TNUMBER || b->tt != TNUMBER) {
          SYNC();
          // A numeric string is converted in its slot. If the first operand converts and the
          // second does not, the method receives the first as a number.
          if (!toNumber(a) || !toNumber(b)) {
            const OpCode op = getOpCode(i);
            const TMS event = op == OP_ADD ? TM_ADD : op == OP_SUB ? TM_SUB : op == OP_MULT ? TM_MUL : TM_DIV;
            RUN_TM(*arithTM(L, a, b, event), a, *a, *b, stringValue(eventName(L, event)));
            break;
          }
        }
        switch (getOpCode(i)) {
          case OP_ADD: a->n = a->n + b->n; break;
          case OP_SUB: a->n = a->n - b->n; break;
          case OP_MULT: a->n = a->n * b->n; break;
          default: a->n = a->n / b->n; break;
        }
        top = b;
        break;
      }
      case OP_ADDI: {
        StkId a = top - 1;
        if (a->tt == TNUMBER || toNumber(a)) {
          a->n += getArgS(i);
        } else {
          *top++ = numberValue(getArgS(i));
          SYNC();
          RUN_TM(*arithTM(L, a, a + 1, TM_ADD), a, *a, a[1], stringValue(eventName(L, TM_ADD)));
        }
        break;
      }
      case OP_POW: {
        StkId a = top - 2;
        SYNC();
        // There is no built-in power: even two numbers go to the pow method, and without one
        // arithTM raises.
        RUN_TM(*arithTM(L, a, a + 1, TM_POW), a, *a, a[1], stringValue(eventName(L, TM_POW)));
        break;
      }
      case OP_CONCAT: {
        const int n = getArgU(i);
        SYNC();
        // The joined string replaces the lowest of the n operands, so n - 1 slots are dropped
        // before the collector may run.
        concat(L, n, top);
        top -= n - 1;
        L->top = top;
        checkGC(L);
        break;
      }
      case OP_MINUS: {
        StkId a = top - 1;
        if (a->tt == TNUMBER || toNumber(a)) {
          a->n = -a->n;
        } else {
          *top++ = Value();
          SYNC();
          RUN_TM(*arithTM(L, a, a + 1, TM_UNM), a, *a, a[1], stringValue(eventName(L, TM_UNM)));
        }
        break;
      }
      case OP_NOT:
        top[-1] = top[-1].tt == TNIL ? numberValue(1) : Value();
        break;
      // Equality is raw and calls no tag method. Jump offsets count from the next instruction, as
      // pc has already moved on: offset 2 at instruction 5 leads to 8.
      case OP_JMPNE:
        top -= 2;
        if (!rawEqual(top[0], top[1])) pc += getArgS(i);
        break;
      case OP_JMPEQ:
        top -= 2;
        if (rawEqual(top[0], top[1])) pc += getArgS(i);
        break;
      case OP_JMPLT:
      case OP_JMPLE:
      case OP_JMPGT:
      case OP_JMPGE: {
        // a < b for JMPLT; the others swap the operands or negate the outcome
        const OpCode op = getOpCode(i);
        StkId l = op == OP_JMPLT || op == OP_JMPGE ? top - 2 : top - 1;
        StkId r = op == OP_JMPLT || op == OP_JMPGE ? top - 1 : top - 2;
        bool less;
        if (l->tt == TNUMBER && r->tt == TNUMBER) {
          less = l->n < r->n;
        } else {
          SYNC();
          less = lessThan(L, l, r);
        }
        top -= 2;
        // For JMPLE with 2 and 2, less is 2 < 2 with the operands swapped, which is false and
        // differs from true, so the jump is taken.
        if (less != (op == OP_JMPLE || op == OP_JMPGE)) pc += getArgS(i);
        break;
      }
      case OP_JMPT:
        if ((--top)->tt != TNIL) pc += getArgS(i);
        break;
      case OP_JMPF:
        if ((--top)->tt == TNIL) pc += getArgS(i);
        break;
      case OP_JMPONT:
        if (top[-1].tt == TNIL)
          --top;
        else
          pc += getArgS(i);
        break;
      case OP_JMPONF:
        if (top[-1].tt != TNIL)
          --top;
        else
          pc += getArgS(i);
        break;
      case OP_JMP:
        pc += getArgS(i);
        break;
      case OP_PUSHNILJMP:
        *top++ = Value();
        // Skips the next instruction. If that one pushes a value, a jump straight to it yields the
        // value while this path yields nil, at the same stack level.
        ++pc;
        break;
      case OP_FORPREP: {
        SYNC();
        if (!toNumber(top - 1)) runError(L, "`for' step must be a number");
        if (!toNumber(top - 2)) runError(L, "`for' limit must be a number");
        if (!toNumber(top - 3)) runError(L, "`for' initial value must be a number");
        const Number step = top[-1].n;
        // Start, limit and step lie in top[-3] to top[-1]. If the start is already past the limit,
        // all three are dropped and the body is skipped. A step of zero is tested like a negative
        // one.
        if (step > 0 ? top[-3].n > top[-2].n : top[-3].n < top[-2].n) {
          top -= 3;
          pc += getArgS(i);
        }
        break;
      }
      case OP_FORLOOP: {
        // The index lives in a slot the body can assign to, so its type is tested on each pass.
        if (top[-3].tt != TNUMBER) {
          SYNC();
          runError(L, "`for' index must be a number");
        }
        const Number step = top[-1].n;
        top[-3].n += step;
        if (step > 0 ? top[-3].n > top[-2].n : top[-3].n < top[-2].n)
          top -= 3;
        else
          pc += getArgS(i);
        break;
      }
      case OP_LFORPREP: {
        SYNC();
        if (top[-1].tt != TTABLE) runError(L, "`for' table must be a table");
        const Table* t = hvalue(top[-1]);
        // A nil key asks for the first entry, and a negative result means there is none. Otherwise
        // key and value are pushed above the table, the three slots that OP_LFORLOOP works on.
        const int n = tableNext(L, t, Value());
        if (n < 0) {
          --top;
          pc += getArgS(i);
        } else {
          top[0] = t->node[n].key;
          top[1] = t->node[n].val;
          top += 2;
        }
        break;
      }
      case OP_LFORLOOP: {
        SYNC();
        if (top[-3].tt != TTABLE) runError(L, "invalid instruction");  // only in forged code
        const Table* t = hvalue(top[-3]);
        const int n = tableNext(L, t, top[-2]);
        if (n < 0) {
          top -= 3;
        } else {
          top[-2] = t->node[n].key;
          top[-1] = t->node[n].val;
          pc += getArgS(i);
        }
        break;
      }
      case OP_CLOSURE: {
        const int nup = getArgB(i);
        SYNC();
        Closure* c = newLuaClosure(L, p->kproto[getArgA(i)], nup);
        // The captured values are copied into the closure, which then takes the place of the
        // first. Later changes to the locals do not reach the copies.
        top -= nup;
        for (int k = 0; k < nup; ++k) c->upvalues()[k] = top[k];
        *top++ = closureValue(c);
        L->top = top;
        checkGC(L);
        break;
      }
      default:
        SYNC();
        runError(L, "invalid instruction");
    }
    continue;

  endFrame:
    L->top = top;
    if (ci == entry) return firstResult;
    {
      // The fields are read before the pop, which gives up the record.
      const StkId func = ci->func;
      const int nres = ci->nresults;
      const StkId tmResult = ci->tmResult;
      L->ci.pop();
      --L->callDepth;
      finishCall(L, func, firstResult, nres);
      top = L->top;
      if (tmResult) {
        *tmResult = *func;
        top = tmResult + 1;
      }
    }
    ci = &L->ci.back();
    LOAD_FRAME();
    pc = ci->savedpc;
    linehook = ci->linehook;
    counted = L->counthook != nullptr;
    // A frame that resumes after a tail call has nothing left to run, so it ends too. A chain of
    // tail calls unwinds here frame by frame.
    if (getOpCode(pc[-1]) == OP_TAILCALL) {
      firstResult = base + getArgB(pc[-1]);
      goto endFrame;
    }
  }
#undef RUN_TM
#undef SYNC
#undef LOAD_FRAME
}

}  // namespace lua4
