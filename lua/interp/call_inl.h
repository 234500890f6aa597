#pragma once
// Inline parts of the call machinery, included by state.h.

#include <new>

namespace lua4 {

inline void push(lua_State* L, const Value& v) {
  if (L->top >= L->stackEnd) breakRun(L, LUA_ERRERR);
  *L->top++ = v;
}

template <class Fn>
int protectedRun(lua_State* L, Fn&& fn, StkId restoreTop) {
  const ptrdiff_t oldTop = (restoreTop ? restoreTop : L->top) - L->stack;
  const ptrdiff_t oldCbase = L->Cbase - L->stack;
  const size_t oldCi = L->ci.size();
  const int oldDepth = L->callDepth;
  const bool oldHooks = L->allowhooks;
  const bool oldInHandler = L->inErrorHandler;
  int status = 0;
  ++L->protectedDepth;
  try {
    fn();
  } catch (const RuntimeError& e) {
    status = e.status;
  } catch (const Error& e) {
    status = e.status;
  } catch (const std::bad_alloc&) {
    status = LUA_ERRMEM;
  }
  --L->protectedDepth;
  if (status != 0) {
    L->top = L->stack + oldTop;
    L->Cbase = L->stack + oldCbase;
    L->ci.resize(oldCi);
    L->callDepth = oldDepth;
    L->allowhooks = oldHooks;
    L->inErrorHandler = oldInHandler;
    L->stackLast = L->stack + L->stacksize;
  }
  return status;
}

}  // namespace lua4
