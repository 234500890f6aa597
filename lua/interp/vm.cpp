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
  StkId base = L->top;
  checkStack(L, static_cast<int>(args.size()) + 1);
  *L->top++ = fn;
  for (const Value& arg : args) *L->top++ = arg;
  call(L, base, res ? 1 : 0);
  if (res) *res = *base;
  L->top = base;
}

// Calls a binary tag method (first operand's, else second's) with the event name as the
// third argument; false when neither operand has one.
bool callBinTM(lua_State* L, StkId a, StkId b, TMS event, StkId res) {
  const Value* tm = getTMbyObj(L, *a, event);
  if (!tm) tm = getTMbyObj(L, *b, event);
  if (!tm) return false;
  callTM(L, *tm, {*a, *b, stringValue(newString(L, eventNames[event]))}, res);
  return true;
}

void arith(lua_State* L, StkId a, StkId b, TMS event, StkId res) {
  if (!callBinTM(L, a, b, event, res)) binError(L, a, TNUMBER, "perform arithmetic on");
}

int stringCompare(const TString* l, const TString* r) {
  // byte order, a prefix first: strcoll in the C locale, kept whatever the process locale
  size_t n = l->len < r->len ? l->len : r->len;
  int c = std::memcmp(l->data(), r->data(), n);
  if (c != 0) return c;
  return l->len < r->len ? -1 : (l->len > r->len ? 1 : 0);
}

void adjustVarargs(lua_State* L, StkId base, int numparams) {
  int nextra = static_cast<int>(L->top - base) - numparams;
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

bool toNumber(Value* v) {
  if (v->tt == TNUMBER) return true;
  if (v->tt != TSTRING) return false;
  Number n;
  if (!str2number(tsvalue(*v)->data(), tsvalue(*v)->len, &n)) return false;
  *v = numberValue(n);
  return true;
}

bool toString(lua_State* L, Value* v) {
  if (v->tt == TSTRING) return true;
  if (v->tt != TNUMBER) return false;
  char buf[40];
  int len = number2str(v->n, buf);
  *v = stringValue(newString(L, buf, static_cast<size_t>(len)));
  return true;
}

Closure* newCClosure(lua_State* L, lua_CFunction f, int nup) {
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
  const Value* tm;
  if (t->tt == TTABLE && !getTM(L, hvalue(*t)->tag, TM_GETTABLE)) {
    const Value* h = tableGet(hvalue(*t), *key);
    if (h->tt != TNIL || !(tm = getTM(L, hvalue(*t)->tag, TM_INDEX))) {
      *res = *h;
      return;
    }
  } else {
    tm = getTMbyObj(L, *t, TM_GETTABLE);
    if (!tm) typeError(L, t, "index");
  }
  callTM(L, *tm, {*t, *key}, res);
}

void setTable(lua_State* L, StkId t, StkId key, StkId val) {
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
  Value v = *tableGetStr(L->gt, name);
  const Value* tm = getTMbyObj(L, v, TM_GETGLOBAL);
  if (!tm) {
    *res = v;
    return;
  }
  callTM(L, *tm, {stringValue(name), v}, res);
}

void setGlobal(lua_State* L, TString* name, StkId val) {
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
  if (l->tt == TNUMBER && r->tt == TNUMBER) return l->n < r->n;
  if (l->tt == TSTRING && r->tt == TSTRING) return stringCompare(tsvalue(*l), tsvalue(*r)) < 0;
  Value res;
  StkId slot = L->top;
  checkStack(L, 1);
  ++L->top;  // keeps the result slot below the method's frame
  if (!callBinTM(L, l, r, TM_LT, slot)) orderError(L, l, r);
  res = *slot;
  L->top = slot;
  return res.tt != TNIL;
}

void concat(lua_State* L, int total, StkId top) {
  do {
    int n = 2;
    if (!toString(L, top - 2) || !toString(L, top - 1)) {
      if (L->top < top) L->top = top;
      if (!callBinTM(L, top - 2, top - 1, TM_CONCAT, top - 2)) binError(L, top - 2, TSTRING, "concat");
    } else if (tsvalue(top[-1])->len > 0) {
      size_t tl = tsvalue(top[-1])->len + tsvalue(top[-2])->len;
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

StkId execute(lua_State* L, int ciIndex) {
  Closure* const cl = L->ci[static_cast<size_t>(ciIndex)].cl;
  Proto* const p = cl->proto;
  const FuncProto& f = *p->fp;
  const StkId base = L->ci[static_cast<size_t>(ciIndex)].func + 1;
  if (f.is_vararg) {
    adjustVarargs(L, base, f.numparams);
  } else {
    while (L->top < base + f.numparams) *L->top++ = Value();
    L->top = base + f.numparams;
  }
  // room for the locals and temporaries plus the frame of a tag method
  checkStack(L, f.maxstacksize + 4);
  const Instruction* const code = f.code.data();
  const Number* const knum = f.knum.data();
  TString** const kstr = p->kstr;
  const Instruction* pc = code;
  const lua_Hook linehook = f.lineinfo.empty() ? nullptr : L->linehook;
  StkId& top = L->top;
  for (;;) {
    const Instruction i = *pc++;
    L->ci[static_cast<size_t>(ciIndex)].savedpc = pc;
    if (linehook) {
      CallInfo& ci = L->ci[static_cast<size_t>(ciIndex)];
      const int at = static_cast<int>(pc - code) - 1;
      if (at == 0) ci.lastpc = 1;  // always report the first line
      const int line = f.lineinfo[static_cast<size_t>(at)];
      if (line != ci.line || at <= ci.lastpc) {
        ci.line = line;
        lineHook(L, base - 1, line, linehook);
      }
      L->ci[static_cast<size_t>(ciIndex)].lastpc = at;
    }
    switch (getOpCode(i)) {
      case OP_END:
        return top;
      case OP_RETURN:
        return base + getArgU(i);
      case OP_CALL: {
        const int nres = getArgB(i);
        call(L, base + getArgA(i), nres == MULT_RET ? LUA_MULTRET : nres);
        break;
      }
      case OP_TAILCALL:
        call(L, base + getArgA(i), LUA_MULTRET);
        return base + getArgB(i);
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
        StkId res = top++;
        *res = Value();
        getGlobal(L, kstr[getArgU(i)], res);
        top = res + 1;
        break;
      }
      case OP_GETTABLE: {
        StkId t = top - 2;
        getTable(L, t, t + 1, t);
        top = t + 1;
        break;
      }
      case OP_GETDOTTED: {
        StkId t = top - 1;
        *top++ = stringValue(kstr[getArgU(i)]);
        getTable(L, t, t + 1, t);
        top = t + 1;
        break;
      }
      case OP_GETINDEXED: {
        StkId t = top - 1;
        getTable(L, t, base + getArgU(i), t);
        top = t + 1;
        break;
      }
      case OP_PUSHSELF: {
        StkId t = top - 1;
        Value receiver = *t;
        *top++ = stringValue(kstr[getArgU(i)]);
        getTable(L, t, t + 1, t);
        t[1] = receiver;
        top = t + 2;
        break;
      }
      case OP_CREATETABLE:
        *top = tableValue(newTable(L, getArgU(i)));
        ++top;
        checkGC(L);
        break;
      case OP_SETLOCAL:
        base[getArgU(i)] = *--top;
        break;
      case OP_SETGLOBAL: {
        StkId v = top - 1;
        setGlobal(L, kstr[getArgU(i)], v);
        top = v;
        break;
      }
      case OP_SETTABLE: {
        StkId t = top - getArgA(i);
        setTable(L, t, t + 1, top - 1);
        top -= getArgB(i);
        break;
      }
      case OP_SETLIST: {
        int n = getArgB(i);
        const int first = getArgA(i) * LFIELDS_PER_FLUSH;
        if (top[-n - 1].tt != TTABLE) runError(L, "invalid instruction");  // only in forged code
        Table* t = hvalue(*(top - n - 1));
        for (; n > 0; --n) {
          *tableSetNum(L, t, n + first) = top[-1];
          --top;
        }
        break;
      }
      case OP_SETMAP: {
        int n = getArgU(i);
        if (top[-2 * n - 1].tt != TTABLE) runError(L, "invalid instruction");  // only in forged code
        Table* t = hvalue(*(top - 2 * n - 1));
        for (; n > 0; --n) {
          Value v = top[-1];
          *tableSet(L, t, top[-2]) = v;
          top -= 2;
        }
        break;
      }
      case OP_ADD:
      case OP_SUB:
      case OP_MULT:
      case OP_DIV: {
        StkId a = top - 2;
        StkId b = top - 1;
        if (!toNumber(a) || !toNumber(b)) {
          const OpCode op = getOpCode(i);
          arith(L, a, b, op == OP_ADD ? TM_ADD : op == OP_SUB ? TM_SUB : op == OP_MULT ? TM_MUL : TM_DIV, a);
        } else {
          switch (getOpCode(i)) {
            case OP_ADD: a->n = a->n + b->n; break;
            case OP_SUB: a->n = a->n - b->n; break;
            case OP_MULT: a->n = a->n * b->n; break;
            default: a->n = a->n / b->n; break;
          }
        }
        top = b;
        break;
      }
      case OP_ADDI: {
        StkId a = top - 1;
        if (!toNumber(a)) {
          *top++ = numberValue(getArgS(i));
          arith(L, a, a + 1, TM_ADD, a);
          top = a + 1;
        } else {
          a->n += getArgS(i);
        }
        break;
      }
      case OP_POW: {
        StkId a = top - 2;
        arith(L, a, a + 1, TM_POW, a);
        top = a + 1;
        break;
      }
      case OP_CONCAT: {
        const int n = getArgU(i);
        concat(L, n, top);
        top -= n - 1;
        checkGC(L);
        break;
      }
      case OP_MINUS: {
        StkId a = top - 1;
        if (!toNumber(a)) {
          *top++ = Value();
          arith(L, a, a + 1, TM_UNM, a);
          top = a + 1;
        } else {
          a->n = -a->n;
        }
        break;
      }
      case OP_NOT:
        top[-1] = top[-1].tt == TNIL ? numberValue(1) : Value();
        break;
      case OP_JMPNE:
        top -= 2;
        if (!rawEqual(top[0], top[1])) pc += getArgS(i);
        break;
      case OP_JMPEQ:
        top -= 2;
        if (rawEqual(top[0], top[1])) pc += getArgS(i);
        break;
      case OP_JMPLT: {
        bool jump = lessThan(L, top - 2, top - 1);
        top -= 2;
        if (jump) pc += getArgS(i);
        break;
      }
      case OP_JMPLE: {
        bool jump = !lessThan(L, top - 1, top - 2);
        top -= 2;
        if (jump) pc += getArgS(i);
        break;
      }
      case OP_JMPGT: {
        bool jump = lessThan(L, top - 1, top - 2);
        top -= 2;
        if (jump) pc += getArgS(i);
        break;
      }
      case OP_JMPGE: {
        bool jump = !lessThan(L, top - 2, top - 1);
        top -= 2;
        if (jump) pc += getArgS(i);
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
        ++pc;
        break;
      case OP_FORPREP: {
        if (!toNumber(top - 1)) runError(L, "`for' step must be a number");
        if (!toNumber(top - 2)) runError(L, "`for' limit must be a number");
        if (!toNumber(top - 3)) runError(L, "`for' initial value must be a number");
        const Number step = top[-1].n;
        if (step > 0 ? top[-3].n > top[-2].n : top[-3].n < top[-2].n) {
          top -= 3;
          pc += getArgS(i);
        }
        break;
      }
      case OP_FORLOOP: {
        if (top[-3].tt != TNUMBER) runError(L, "`for' index must be a number");
        const Number step = top[-1].n;
        top[-3].n += step;
        if (step > 0 ? top[-3].n > top[-2].n : top[-3].n < top[-2].n)
          top -= 3;
        else
          pc += getArgS(i);
        break;
      }
      case OP_LFORPREP: {
        if (top[-1].tt != TTABLE) runError(L, "`for' table must be a table");
        const Table* t = hvalue(top[-1]);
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
        Closure* c = newLuaClosure(L, p->kproto[getArgA(i)], nup);
        top -= nup;
        for (int k = 0; k < nup; ++k) c->upvalues()[k] = top[k];
        *top++ = closureValue(c);
        checkGC(L);
        break;
      }
      default:
        runError(L, "invalid instruction");
    }
  }
}

}  // namespace lua4
