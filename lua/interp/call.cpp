// Calls, errors and the running of chunks.

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "lua/interp/state.h"
#include "lualib.h"

namespace lua4 {

namespace {

// Hands msg to _ERRORMESSAGE (when it is a function) before the stack unwinds, so that
// the handler can still walk the active calls. An error inside the handler ends the run
// with LUA_ERRERR instead of calling it again.
void message(lua_State* L, const char* msg) {
  if (L->inErrorHandler) breakRun(L, LUA_ERRERR);
  const Value* handler = tableGetStr(L->gt, newString(L, LUA_ERRORMESSAGE));
  if (handler->tt != TFUNCTION) return;
  Value fn = *handler;
  if (L->stackEnd - L->top < 4) breakRun(L, LUA_ERRERR);
  L->inErrorHandler = true;
  // an error a hook raises is reported with hooks allowed again, so that the count hook
  // also bounds a script's handler of it
  const bool oldHooks = L->allowhooks;
  if (L->counthook) L->allowhooks = true;
  push(L, fn);
  push(L, stringValue(newString(L, msg)));
  call(L, L->top - 2, 0);
  L->allowhooks = oldHooks;
  L->inErrorHandler = false;
}

struct DepthGuard {
  lua_State* L;
  explicit DepthGuard(lua_State* state) : L(state) {
    if (L->callDepth >= MAX_CALL_DEPTH) {
      // some depth is left for the handler of this very error
      if (L->callDepth >= MAX_CALL_DEPTH + 2 * LUA_MINSTACK) breakRun(L, LUA_ERRERR);
      if (!L->inErrorHandler) {
        L->stackLast = L->stackEnd;  // the handler gets the reserve, as for a full stack
        runError(L, "stack overflow");
      }
    }
    ++L->callDepth;
  }
  ~DepthGuard() { --L->callDepth; }
};

StkId callC(lua_State* L, Closure* cl, StkId base) {
  const int nup = cl->nupvalues;
  checkStack(L, nup + LUA_MINSTACK);
  StkId oldCbase = L->Cbase;
  L->Cbase = base;
  // upvalues of a C function come after its arguments
  for (int i = 0; i < nup; ++i) *L->top++ = cl->upvalues()[i];
  int n = cl->cfn(L);
  L->Cbase = oldCbase;
  if (n < 0) n = 0;
  if (n > L->top - base) n = static_cast<int>(L->top - base);
  return L->top - n;
}

}  // namespace

void breakRun(lua_State* L, int status) {
  if (L->protectedDepth == 0) {
    // Nothing can catch it: the report goes to the handler once (an error while reporting
    // comes straight back here), then the program ends through its fatal report.
    if (!L->exiting) {
      L->exiting = true;
      if (status != LUA_ERRMEM) message(L, "unable to recover; exiting\n");
    }
    lua_exit();
  }
  throw RuntimeError{status};
}

void runError(lua_State* L, const char* msg) {
  if (msg) message(L, msg);
  breakRun(L, LUA_ERRRUN);
}

void runErrorf(lua_State* L, const char* fmt, ...) {
  char buff[500];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buff, sizeof(buff), fmt, args);
  va_end(args);
  runError(L, buff);
}

void checkStack(lua_State* L, int n) {
  if (L->stackLast - L->top <= n) {
    if (L->stackLast > L->stack + L->stacksize) breakRun(L, LUA_ERRERR);  // overflow while handling one
    L->stackLast = L->stackEnd;
    runError(L, "stack overflow");
  }
}

namespace {

// Runs a hook with a frame of its own above the current top; hooks never run inside hooks.
void runHook(lua_State* L, lua_Hook hook, lua_Debug& ar) {
  StkId oldCbase = L->Cbase;
  StkId oldTop = L->top;
  L->Cbase = L->top;
  checkStack(L, LUA_MINSTACK);
  L->allowhooks = false;
  hook(L, &ar);
  L->allowhooks = true;
  L->top = oldTop;
  L->Cbase = oldCbase;
}

}  // namespace

void callHook(lua_State* L, StkId func, lua_Hook hook, const char* event) {
  if (!L->allowhooks) return;
  // the function is not running while its hook does: it has no current line
  L->ci.back().savedpc = nullptr;
  lua_Debug ar;
  std::memset(&ar, 0, sizeof(ar));
  ar._func = reinterpret_cast<lua_TObject*>(func);
  ar.event = event;
  runHook(L, hook, ar);
}

void lineHook(lua_State* L, StkId func, int line, lua_Hook hook) {
  if (!L->allowhooks) return;
  lua_Debug ar;
  std::memset(&ar, 0, sizeof(ar));
  ar._func = reinterpret_cast<lua_TObject*>(func);
  ar.event = "line";
  ar.currentline = line;
  runHook(L, hook, ar);
}

void countHook(lua_State* L, StkId func, lua_Hook hook) {
  if (!L->allowhooks) return;
  lua_Debug ar;
  std::memset(&ar, 0, sizeof(ar));
  ar._func = reinterpret_cast<lua_TObject*>(func);
  ar.event = "count";
  ar.currentline = -1;
  runHook(L, hook, ar);
}

void call(lua_State* L, StkId func, int nresults) {
  DepthGuard depth(L);
  if (func->tt != TFUNCTION) {
    // the `function' tag method is called with the object as its first argument
    const Value* tm = getTMbyObj(L, *func, TM_FUNCTION);
    if (!tm) typeError(L, func, "call");
    checkStack(L, 1);
    for (StkId p = L->top; p > func; --p) *p = *(p - 1);
    ++L->top;
    *func = *tm;
  }
  Closure* cl = clvalue(*func);
  // a Lua function's frame is checked before it becomes active, so that an overflow is
  // reported at the line of the call
  if (!cl->cfn && L->stackLast - (func + 1) <= cl->proto->fp->maxstacksize + 4) checkStack(L, static_cast<int>(L->stackLast - L->top));
  L->ci.push(func, cl);
  const int ciIndex = static_cast<int>(L->ci.size()) - 1;
  lua_Hook hook = L->callhook;
  if (hook) callHook(L, func, hook, "call");
  StkId firstResult = cl->cfn ? callC(L, cl, func + 1) : execute(L, ciIndex);
  if (hook) callHook(L, func, hook, "return");
  L->ci.pop();
  finishCall(L, func, firstResult, nresults);
}

Proto* makeProto(lua_State* L, std::unique_ptr<FuncProto> fp) {
  Proto* p = newObject<Proto>(L, TPROTO);
  p->fp = std::move(fp);
  FuncProto& f = *p->fp;
  // the code counts towards the threshold, so that loading chunks also leads to collections
  p->codeBytes = sizeof(FuncProto) + f.code.size() * sizeof(Instruction) + f.knum.size() * sizeof(Number) +
                 f.lineinfo.size() * sizeof(int) + f.locvars.size() * sizeof(LocVar) + f.kstr.size() * sizeof(Str);
  L->nblocks += p->codeBytes;
  p->source = newString(L, f.source.data(), f.source.size());
  if (!f.kstr.empty()) {
    p->kstr = static_cast<TString**>(reallocBlock(nullptr, 0, sizeof(TString*) * f.kstr.size()));
    L->nblocks += sizeof(TString*) * f.kstr.size();
    for (size_t i = 0; i < f.kstr.size(); ++i) p->kstr[i] = nullptr;
    p->nkstr = static_cast<int>(f.kstr.size());
    for (size_t i = 0; i < f.kstr.size(); ++i) p->kstr[i] = newString(L, f.kstr[i].data(), f.kstr[i].size());
  }
  if (!f.kproto.empty()) {
    p->kproto = static_cast<Proto**>(reallocBlock(nullptr, 0, sizeof(Proto*) * f.kproto.size()));
    L->nblocks += sizeof(Proto*) * f.kproto.size();
    for (size_t i = 0; i < f.kproto.size(); ++i) p->kproto[i] = nullptr;
    p->nkproto = static_cast<int>(f.kproto.size());
    for (size_t i = 0; i < f.kproto.size(); ++i) {
      if (!f.kproto[i]) throw Error{LUA_ERRSYNTAX, "missing nested function"};
      p->kproto[i] = makeProto(L, std::move(f.kproto[i]));
    }
  }
  return p;
}

int doBuffer(lua_State* L, const char* buff, size_t size, const char* name) {
  return protectedRun(L, [&] {
    std::unique_ptr<FuncProto> fp;
    const bool binary = isPrecompiled(buff, size);
    try {
      fp = binary ? undump(buff, size, name) : compile(buff, size, name);
    } catch (const Error& e) {
      if (e.status != LUA_ERRSYNTAX) throw;
      message(L, e.message.c_str());
      breakRun(L, LUA_ERRSYNTAX);
    }
    Proto* p = makeProto(L, std::move(fp));
    push(L, closureValue(newLuaClosure(L, p, 0)));
    checkGC(L);
    call(L, L->top - 1, LUA_MULTRET);
  });
}

}  // namespace lua4
