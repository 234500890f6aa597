/*
 * Holds the fast paths around a call and the boundary where errors stop. Results are moved down
 * over the called function's slot, and protectedRun turns thrown errors into a status, rewinding
 * the stack, the call list and the flags to where they were before the run.
 */
#pragma once
// Inline parts of the call machinery, included by state.h.

#include <new>

namespace lua4 {

/// Keeps the largest step count of an outermost run for lua_takepeakstepsfortests.
void notePeakSteps(unsigned long steps);

inline void push(lua_State* L, const Value& v) {
  if (L->top >= L->stackEnd) breakRun(L, LUA_ERRERR);
  *L->top++ = v;
}

inline void finishCall(lua_State* L, StkId func, StkId firstResult, int nresults) {
  const int n = static_cast<int>(L->top - firstResult);
  // The ranges may overlap, but firstResult lies above func, so copying upwards reads each value
  // before its slot is overwritten.
  for (int i = 0; i < n; ++i) func[i] = firstResult[i];
  if (nresults == LUA_MULTRET) {
    L->top = func + n;
    return;
  }
  // When this holds, checkStack's own test holds too, so it raises the error and the filling below
  // is not reached.
  if (func + nresults > L->stackLast) {
    L->top = func + n;
    checkStack(L, nresults - n);
  }
  for (int i = n; i < nresults; ++i) func[i] = Value();
  L->top = func + nresults;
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
  if (L->protectedDepth == 0) {
    // a new run from the host: its steps are counted from zero
    L->stepcount = 0;
    L->hookcountleft = L->hookcount;
  }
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
  if (L->protectedDepth == 0) notePeakSteps(L->stepcount);
  if (status != 0) {
    L->top = L->stack + oldTop;
    L->Cbase = L->stack + oldCbase;
    L->ci.cut(oldCi);
    L->callDepth = oldDepth;
    L->allowhooks = oldHooks;
    L->inErrorHandler = oldInHandler;
    // Handling an overflow raises stackLast to stackEnd; left there, the next overflow would end
    // with LUA_ERRERR.
    L->stackLast = L->stack + L->stacksize;
  }
  return status;
}

}  // namespace lua4
