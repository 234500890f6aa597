// The published C interface (lua.h).
//
// Indices as published: positive ones count from the first argument of the running C
// function (from the bottom of the stack for the host), negative ones from the top. An
// index outside the stack reads as no value; one that must name a slot raises an error
// rather than touch memory outside the stack.

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "lua/interp/state.h"

using namespace lua4;

namespace {

// A nil shared by reads of an index outside the stack, so that lua_pushvalue still pushes exactly
// one value for such an index.
const Value noValue;

// With three values on the stack, 1 and -3 both give Cbase, 3 and -1 both give top - 1, and 4, -4
// and 0 give nullptr. Callers must test the result before using it.
StkId indexAcceptable(lua_State* L, int index) {
  if (index > 0) {
    StkId o = L->Cbase + (index - 1);
    return o < L->top ? o : nullptr;
  }
  if (index < 0) {
    if (-index > L->top - L->Cbase) return nullptr;
    return L->top + index;
  }
  return nullptr;
}

// Callers use the result untested, which works because runError does not return.
StkId indexValid(lua_State* L, int index) {
  StkId o = indexAcceptable(L, index);
  if (o == nullptr) runError(L, "invalid stack index");
  return o;
}

// The limit is stackEnd, which includes the EXTRA_STACK slots, while lua_stackspace counts only up
// to stackLast. Pushes can therefore still succeed when lua_stackspace reports zero or less.
void pushRoom(lua_State* L) {
  if (L->top >= L->stackEnd) runError(L, "stack overflow");
}

Table* tableAt(lua_State* L, int index) {
  StkId t = indexValid(L, index);
  if (t->tt != TTABLE) runError(L, "table expected");
  return hvalue(*t);
}

void apiPush(lua_State* L, const Value& v) {
  pushRoom(L);
  *L->top++ = v;
}

/// Ends the program as an error without a protected call does: a memory error at once, any
/// other through the error handler first.
[[noreturn]] void unprotectedError(lua_State* L, int status, const char* msg) {
  // A memory error skips msg altogether, which is why apiCall may pass nullptr with LUA_ERRMEM.
  if (status == LUA_ERRMEM) breakRun(L, LUA_ERRMEM);
  runError(L, msg);
}

/// Runs the body of an API function. An allocation that fails throws; inside a protected call
/// that is caught where the call was protected, but outside one it must not reach the host
/// as an exception: it ends the program like any unprotected error.
template <class Fn>
auto apiCall(lua_State* L, Fn&& fn) -> decltype(fn()) {
  // Inside a protected call nothing is caught here, so the exception travels on to the
  // protectedRun that has to turn it into a status. API functions may nest, as lua_pushstring does
  // with lua_pushlstring.
  if (L->protectedDepth > 0) return fn();
  try {
    return fn();
  } catch (const Error& e) {
    unprotectedError(L, e.status, e.message.c_str());
  } catch (const std::bad_alloc&) {
    unprotectedError(L, LUA_ERRMEM, nullptr);
  }
}

}  // namespace

extern "C" {

// ---- state --------------------------------------------------------------------------------

LUA_API lua_State* lua_open(int stacksize) {
  // Zero or less selects the default size, and larger requests are capped at 16777216 slots.
  if (stacksize <= 0) stacksize = DEFAULT_STACK_SIZE;
  if (stacksize > (1 << 24)) stacksize = 1 << 24;
  // The state itself comes straight from the hook, so failure shows as a null pointer. Later
  // allocations report failure by throwing, which the catch below turns into the same null result.
  void* mem = lua4::reallocHook()(nullptr, 0, sizeof(lua_State));
  if (mem == nullptr) return nullptr;
  lua_State* L = new (mem) lua_State();
  try {
    const size_t slots = static_cast<size_t>(stacksize) + EXTRA_STACK;
    L->stack = static_cast<Value*>(reallocBlock(nullptr, 0, sizeof(Value) * slots));
    // The block is raw memory, so every slot, the spare ones included, is constructed as nil
    // before use.
    for (size_t i = 0; i < slots; ++i) new (&L->stack[i]) Value();
    L->stacksize = stacksize;
    L->top = L->Cbase = L->stack;
    // With a stacksize of 1000, stackLast is slot 1000 and stackEnd is EXTRA_STACK slots further
    // on.
    L->stackLast = L->stack + stacksize;
    L->stackEnd = L->stack + slots;
    L->nblocks += sizeof(lua_State) + sizeof(Value) * slots;
    L->gcThreshold = SIZE_MAX;  // no collection while the state is built
    initTags(L);
    L->ci.allocate();
    L->gt = newTable(L, 0);
    // The registry must be the first reference added: it takes slot 0, so lua_getref(L, 0) finds
    // it. The lock keeps it retrievable there.
    Ref registry;
    registry.o = tableValue(newTable(L, 0));
    registry.st = Ref::LOCK;
    L->refs.push_back(registry);
    // Sets the first real threshold to twice what the new state uses: 20000 counted bytes give
    // 40000.
    L->gcThreshold = 2 * L->nblocks;
  } catch (const Error&) {
    // lua_close copes with a half-built state, including one whose stack was not allocated.
    lua_close(L);
    return nullptr;
  }
  return L;
}

// The order matters: objects go while the stack and string table still exist, then the strings,
// then the stack. The destructor is called by hand because the state was built with placement new.
// The sizes passed to the hook must equal those used in lua_open.
LUA_API void lua_close(lua_State* L) {
  if (L == nullptr) return;
  if (L->stack) collectAll(L);
  freeStringTable(L);
  if (L->stack) lua4::reallocHook()(L->stack, sizeof(Value) * (static_cast<size_t>(L->stacksize) + EXTRA_STACK), 0);
  L->~lua_State();
  lua4::reallocHook()(L, sizeof(lua_State), 0);
}

// ---- basic stack manipulation ---------------------------------------------------------------

LUA_API int lua_gettop(lua_State* L) { return static_cast<int>(L->top - L->Cbase); }

// A non-negative index is the new number of values: growing fills with nil, shrinking only lowers
// top. A negative index names the slot that becomes the top, so with three values -1 changes
// nothing, -2 pops one and -4 empties the stack.
LUA_API void lua_settop(lua_State* L, int index) {
  apiCall(L, [&] {
    if (index >= 0) {
      if (index > L->stackEnd - L->Cbase) runError(L, "stack overflow");
      StkId newTop = L->Cbase + index;
      while (L->top < newTop) *L->top++ = Value();
      L->top = newTop;
    } else {
      if (-(index + 1) > L->top - L->Cbase) runError(L, "invalid stack index");
      L->top += index + 1;
    }
  });
}

LUA_API void lua_pushvalue(lua_State* L, int index) {
  apiCall(L, [&] {
    StkId o = indexAcceptable(L, index);
    apiPush(L, o ? *o : noValue);
  });
}

// Closes the gap by moving the values above down one slot: removing index 2 from a, b, c, d leaves
// a, c, d. Positive indices above the removed slot shift by one.
LUA_API void lua_remove(lua_State* L, int index) {
  apiCall(L, [&] {
    StkId p = indexValid(L, index);
    while (++p < L->top) *(p - 1) = *p;
    --L->top;
  });
}

// Moves the top value down to index and the ones between up by one: index 1 turns a, b, c into c,
// a, b. The top value is saved first because the first move overwrites its slot.
LUA_API void lua_insert(lua_State* L, int index) {
  apiCall(L, [&] {
    StkId p = indexValid(L, index);
    Value v = *(L->top - 1);
    for (StkId q = L->top - 1; q > p; --q) *q = *(q - 1);
    *p = v;
  });
}

LUA_API int lua_stackspace(lua_State* L) { return static_cast<int>(L->stackLast - L->top); }

// ---- access functions -------------------------------------------------------------------------

LUA_API int lua_type(lua_State* L, int index) {
  StkId o = indexAcceptable(L, index);
  return o ? o->tt : LUA_TNONE;
}

LUA_API const char* lua_typename(lua_State*, int t) { return typeName(t); }

// Runs the conversion instead of testing the type, so a string that reads as a number counts too.
// lua_tonumber relies on the same toNumber leaving the number in the slot.
LUA_API int lua_isnumber(lua_State* L, int index) {
  StkId o = indexAcceptable(L, index);
  return o != nullptr && toNumber(o);
}

// Numbers count as strings because lua_tostring can convert them. Only the type is looked at, so
// the slot is unchanged.
LUA_API int lua_isstring(lua_State* L, int index) {
  int t = lua_type(L, index);
  return t == LUA_TSTRING || t == LUA_TNUMBER;
}

// A function written in Lua has a null cfn, which is what tells the two kinds apart.
LUA_API int lua_iscfunction(lua_State* L, int index) {
  StkId o = indexAcceptable(L, index);
  return o != nullptr && o->tt == TFUNCTION && clvalue(*o)->cfn != nullptr;
}

LUA_API int lua_tag(lua_State* L, int index) {
  StkId o = indexAcceptable(L, index);
  return o ? tagOf(*o) : LUA_NOTAG;
}

// An index outside the stack equals nothing, so two such indices compare as 0, while two nil slots
// are compared by rawEqual.
LUA_API int lua_equal(lua_State* L, int index1, int index2) {
  StkId a = indexAcceptable(L, index1);
  StkId b = indexAcceptable(L, index2);
  return a != nullptr && b != nullptr && rawEqual(*a, *b);
}

LUA_API int lua_lessthan(lua_State* L, int index1, int index2) {
  return apiCall(L, [&]() -> int {
    StkId a = indexAcceptable(L, index1);
    StkId b = indexAcceptable(L, index2);
    return a != nullptr && b != nullptr && lessThan(L, a, b);
  });
}

// The result 0 may mean the number zero, a value that does not convert or a missing one;
// lua_isnumber tells them apart.
LUA_API double lua_tonumber(lua_State* L, int index) {
  StkId o = indexAcceptable(L, index);
  return (o != nullptr && toNumber(o)) ? o->n : 0;
}

// Converts in the slot itself, so a number there becomes a string. Do not use it on a key during a
// lua_next walk: key 1 would become "1" and the next step would look up the wrong key. The
// returned pointer belongs to the string object and lasts only as long as that does.
LUA_API const char* lua_tostring(lua_State* L, int index) {
  return apiCall(L, [&]() -> const char* {
    StkId o = indexAcceptable(L, index);
    return (o != nullptr && toString(L, o)) ? tsvalue(*o)->data() : nullptr;
  });
}

// Returns the stored length, so zero bytes inside the string are counted. A number is converted in
// place, as in lua_tostring.
LUA_API size_t lua_strlen(lua_State* L, int index) {
  return apiCall(L, [&]() -> size_t {
    StkId o = indexAcceptable(L, index);
    return (o != nullptr && toString(L, o)) ? tsvalue(*o)->len : 0;
  });
}

LUA_API lua_CFunction lua_tocfunction(lua_State* L, int index) {
  StkId o = indexAcceptable(L, index);
  return (o != nullptr && o->tt == TFUNCTION) ? clvalue(*o)->cfn : nullptr;
}

LUA_API void* lua_touserdata(lua_State* L, int index) {
  StkId o = indexAcceptable(L, index);
  return (o != nullptr && o->tt == TUSERDATA) ? uvalue(*o)->value : nullptr;
}

// For a userdata this is the same address lua_touserdata gives, not that of the object holding it.
// Strings and numbers give nullptr.
LUA_API const void* lua_topointer(lua_State* L, int index) {
  StkId o = indexAcceptable(L, index);
  if (o == nullptr) return nullptr;
  switch (o->tt) {
    case TTABLE:
    case TFUNCTION: return o->gc;
    case TUSERDATA: return uvalue(*o)->value;
    default: return nullptr;
  }
}

// ---- push functions -----------------------------------------------------------------------------

LUA_API void lua_pushnil(lua_State* L) {
  apiCall(L, [&] { apiPush(L, Value()); });
}

LUA_API void lua_pushnumber(lua_State* L, double n) {
  apiCall(L, [&] { apiPush(L, numberValue(n)); });
}

// A null s is allowed when len is 0. checkGC comes after top is raised, so that the new string is
// already reachable from the stack if a collection runs; the other creating functions keep this
// order too.
LUA_API void lua_pushlstring(lua_State* L, const char* s, size_t len) {
  apiCall(L, [&] {
    pushRoom(L);
    *L->top = stringValue(newString(L, len ? s : "", len));
    ++L->top;
    checkGC(L);
  });
}

LUA_API void lua_pushstring(lua_State* L, const char* s) {
  apiCall(L, [&] {
    if (s == nullptr)
      lua_pushnil(L);
    else
      lua_pushlstring(L, s, std::strlen(s));
  });
}

// The top n values become the upvalues, the deepest one first: with a, b on top and n of 2, a is
// upvalue 0 and b is upvalue 1. They are copied out before the closure overwrites the lowest of
// their slots.
LUA_API void lua_pushcclosure(lua_State* L, lua_CFunction fn, int n) {
  apiCall(L, [&] {
    if (n < 0 || n > L->top - L->Cbase) runError(L, "invalid number of upvalues");
    Closure* c = newCClosure(L, fn, n);
    L->top -= n;
    for (int i = 0; i < n; ++i) c->upvalues()[i] = L->top[i];
    *L->top++ = closureValue(c);
    checkGC(L);
  });
}

LUA_API void lua_pushusertag(lua_State* L, void* u, int tag) {
  apiCall(L, [&] {
    if (!(tag == LUA_ANYTAG || tag == LUA_TUSERDATA || isUserTag(L, tag)))
      runErrorf(L, "invalid tag for a userdata (%d)", tag);
    pushRoom(L);
    *L->top = udataValue(userdataFor(L, u, tag));
    ++L->top;
    checkGC(L);
  });
}

// ---- get functions ------------------------------------------------------------------------------

LUA_API void lua_getglobal(lua_State* L, const char* name) {
  apiCall(L, [&] {
    pushRoom(L);
    // The result slot is taken and set to nil first, so it lies below top and holds a proper value
    // while getGlobal runs.
    StkId res = L->top++;
    *res = Value();
    getGlobal(L, newString(L, name), res);
  });
}

// The key's slot also receives the result, so the stack height stays the same.
LUA_API void lua_gettable(lua_State* L, int index) {
  apiCall(L, [&] {
    StkId t = indexValid(L, index);
    StkId key = L->top - 1;
    getTable(L, t, key, key);
  });
}

LUA_API void lua_rawget(lua_State* L, int index) {
  apiCall(L, [&] {
    Table* t = tableAt(L, index);
    L->top[-1] = *tableGet(t, L->top[-1]);
  });
}

LUA_API void lua_rawgeti(lua_State* L, int index, int n) {
  apiCall(L, [&] {
    Table* t = tableAt(L, index);
    apiPush(L, *tableGetNum(t, n));
  });
}

LUA_API void lua_getglobals(lua_State* L) {
  apiCall(L, [&] { apiPush(L, tableValue(L->gt)); });
}

// An event that the tag does not support pushes nil here, whereas lua_settagmethod raises an error
// for it. Unknown events and tags are passed to the checks first.
LUA_API void lua_gettagmethod(lua_State* L, int tag, const char* event) {
  apiCall(L, [&] {
    TMS e = checkEvent(L, event);
    checkTag(L, tag);
    const Value* tm = validEvent(tag, e) ? getTM(L, tag, e) : nullptr;
    apiPush(L, tm ? *tm : Value());
  });
}

// Returns 1 with one value pushed, or 0 with nothing pushed, so callers must test the result
// before they pop.
LUA_API int lua_getref(lua_State* L, int ref) {
  if (ref == LUA_REFNIL) {
    apiPush(L, Value());
    return 1;
  }
  if (ref >= 0 && static_cast<size_t>(ref) < L->refs.size() &&
      (L->refs[static_cast<size_t>(ref)].st == Ref::LOCK || L->refs[static_cast<size_t>(ref)].st == Ref::HOLD)) {
    apiPush(L, L->refs[static_cast<size_t>(ref)].o);
    return 1;
  }
  return 0;
}

LUA_API void lua_newtable(lua_State* L) {
  apiCall(L, [&] {
    pushRoom(L);
    *L->top = tableValue(newTable(L, 0));
    ++L->top;
    checkGC(L);
  });
}

// ---- set functions ------------------------------------------------------------------------------

LUA_API void lua_setglobal(lua_State* L, const char* name) {
  apiCall(L, [&] {
    StkId v = indexValid(L, -1);
    // The value stays on the stack until the assignment is done, which keeps it reachable while
    // the name string is created.
    setGlobal(L, newString(L, name), v);
    L->top = v;
  });
}

// Expects the key at -2 and the value at -1, and pops both. A negative index for the table is
// counted with them in place, so a table just below them is -3.
LUA_API void lua_settable(lua_State* L, int index) {
  apiCall(L, [&] {
    StkId t = indexValid(L, index);
    indexValid(L, -2);
    setTable(L, t, L->top - 2, L->top - 1);
    L->top -= 2;
  });
}

LUA_API void lua_rawset(lua_State* L, int index) {
  apiCall(L, [&] {
    Table* t = tableAt(L, index);
    indexValid(L, -2);
    // The value is copied before tableSet, which may add the key and hands back the slot to write
    // to.
    Value v = L->top[-1];
    *tableSet(L, t, L->top[-2]) = v;
    L->top -= 2;
  });
}

LUA_API void lua_rawseti(lua_State* L, int index, int n) {
  apiCall(L, [&] {
    Table* t = tableAt(L, index);
    indexValid(L, -1);
    Value v = L->top[-1];
    *tableSetNum(L, t, n) = v;
    --L->top;
  });
}

LUA_API void lua_setglobals(lua_State* L) {
  apiCall(L, [&] {
    StkId t = indexValid(L, -1);
    if (t->tt != TTABLE) runError(L, "table expected");
    L->gt = hvalue(*t);
    --L->top;
  });
}

// The new method is taken from the top of the stack, where nil clears the old one. It is popped
// only once it is stored.
LUA_API void lua_settagmethod(lua_State* L, int tag, const char* event) {
  apiCall(L, [&] {
    TMS e = checkEvent(L, event);
    checkTag(L, tag);
    if (!validEvent(tag, e))
      runErrorf(L, "cannot change `%.20s' tag method for type `%.20s'%.20s", eventNames[e], typeName(tag),
                (tag == LUA_TTABLE || tag == LUA_TUSERDATA) ? " with default tag" : "");
    StkId f = indexValid(L, -1);
    if (f->tt != TNIL && f->tt != TFUNCTION) runError(L, "Lua API error - tag method must be a function or nil");
    L->tags[static_cast<size_t>(tag)].tm[e] = *f;
    --L->top;
  });
}

// Pops the value and returns a number for lua_getref. Nil uses no slot. Freed slots are reused
// last in, first out: after lua_unref of 3 and then 5, the next two calls return 5 and 3, and only
// then does refs grow.
LUA_API int lua_ref(lua_State* L, int lock) {
  return apiCall(L, [&]() -> int {
    StkId v = indexValid(L, -1);
    int ref;
    if (v->tt == TNIL) {
      ref = LUA_REFNIL;
    } else {
      if (L->refFree >= 0) {
        ref = L->refFree;
        L->refFree = L->refs[static_cast<size_t>(ref)].nextFree;
      } else {
        L->refs.emplace_back();
        ref = static_cast<int>(L->refs.size()) - 1;
      }
      // The reference is taken after emplace_back, because growing refs may move its elements.
      Ref& r = L->refs[static_cast<size_t>(ref)];
      r.o = *v;
      r.st = lock ? Ref::LOCK : Ref::HOLD;
      r.nextFree = -1;
    }
    --L->top;
    return ref;
  });
}

// ---- "do" functions -------------------------------------------------------------------------------

LUA_API int lua_call(lua_State* L, int nargs, int nresults) {
  // Two arguments need three values on the stack, since the function lies below them. Too few
  // gives a status here rather than an error.
  if (nargs < 0 || nargs + 1 > L->top - L->Cbase) return LUA_ERRRUN;
  StkId func = L->top - (nargs + 1);
  return protectedRun(L, [&] { call(L, func, nresults); }, func);
}

// Unlike lua_call it returns no status: an error goes on to the enclosing protected call, or ends
// the program if there is none.
LUA_API void lua_rawcall(lua_State* L, int nargs, int nresults) {
  apiCall(L, [&] {
    if (nargs < 0 || nargs + 1 > L->top - L->Cbase) runError(L, "invalid number of arguments");
    call(L, L->top - (nargs + 1), nresults);
  });
}

// A null filename reads standard input. Once open, the file belongs to doFile, which closes it.
LUA_API int lua_dofile(lua_State* L, const char* filename) {
  return apiCall(L, [&]() -> int {
    std::FILE* f = filename ? std::fopen(filename, "rb") : stdin;
    if (f == nullptr) return LUA_ERRFILE;
    return lua4::doFile(L, f, filename);
  });
}

// The source text doubles as the chunk name and ends at its first zero byte; lua_dobuffer takes an
// explicit size instead.
LUA_API int lua_dostring(lua_State* L, const char* str) { return lua_dobuffer(L, str, std::strlen(str), str); }

LUA_API int lua_dobuffer(lua_State* L, const char* buff, size_t size, const char* name) {
  return doBuffer(L, buff, size, name ? name : "?");
}

// ---- garbage collection ---------------------------------------------------------------------------

LUA_API int lua_getgcthreshold(lua_State* L) {
  // Whole kilobytes, rounded down: 1536 bytes read as 1. Values too large for an int are reported
  // as INT_MAX.
  size_t kb = L->gcThreshold >> 10;
  return kb > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(kb);
}

LUA_API int lua_getgccount(lua_State* L) {
  size_t kb = L->nblocks >> 10;
  return kb > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(kb);
}

LUA_API void lua_setgcthreshold(lua_State* L, int newthreshold) {
  apiCall(L, [&] {
    if (newthreshold < 0) newthreshold = 0;
    // Widened before multiplying, so that a large kilobyte count does not overflow an int. The
    // check that follows lets a lowered threshold take effect now, not at the next allocation.
    L->gcThreshold = static_cast<size_t>(newthreshold) * 1024;
    checkGC(L);
  });
}

// ---- miscellaneous -------------------------------------------------------------------------------

LUA_API int lua_newtag(lua_State* L) {
  return apiCall(L, [&]() -> int { return newTag(L); });
}

// Only events that tagto supports are copied; its other entries keep what they had.
LUA_API int lua_copytagmethods(lua_State* L, int tagto, int tagfrom) {
  return apiCall(L, [&]() -> int {
    checkTag(L, tagto);
    checkTag(L, tagfrom);
    for (int e = 0; e < TM_N; ++e)
      if (validEvent(tagto, static_cast<TMS>(e)))
        L->tags[static_cast<size_t>(tagto)].tm[e] = L->tags[static_cast<size_t>(tagfrom)].tm[e];
    return tagto;
  });
}

// The tag belongs to the object, so every reference to that table or userdata sees the change. The
// object stays on the stack, and a value of another type raises an error, such as "cannot change
// the tag of a number".
LUA_API void lua_settag(lua_State* L, int tag) {
  apiCall(L, [&] {
    StkId o = indexValid(L, -1);
    if (!isUserTag(L, tag)) runErrorf(L, "tag %d was not created by `newtag'", tag);
    switch (o->tt) {
      case TTABLE: hvalue(*o)->tag = tag; break;
      case TUSERDATA: uvalue(*o)->tag = tag; break;
      default: runErrorf(L, "cannot change the tag of a %.20s", typeName(o->tt));
    }
  });
}

LUA_API void lua_error(lua_State* L, const char* s) {
  apiCall(L, [&] { runError(L, s); });
}

LUA_API void lua_unref(lua_State* L, int ref) {
  // Freeing a slot twice must be ignored: its nextFree would point to itself, and lua_ref would
  // then hand out the same slot again and again.
  if (ref < 0 || static_cast<size_t>(ref) >= L->refs.size() || L->refs[static_cast<size_t>(ref)].st == Ref::FREE) return;
  Ref& r = L->refs[static_cast<size_t>(ref)];
  r.st = Ref::FREE;
  r.o = Value();
  r.nextFree = L->refFree;
  L->refFree = ref;
}

// Replaces the key on top with the next one and pushes its value; at the end it pops the key and
// returns 0. Start with nil as the key, and between calls pop only the value, leaving the key for
// the next step.
LUA_API int lua_next(lua_State* L, int index) {
  return apiCall(L, [&]() -> int {
    Table* t = tableAt(L, index);
    StkId key = indexValid(L, -1);
    int n = tableNext(L, t, *key);
    if (n < 0) {
      --L->top;
      return 0;
    }
    *key = t->node[n].key;
    apiPush(L, t->node[n].val);
    return 1;
  });
}

LUA_API int lua_getn(lua_State* L, int index) {
  return apiCall(L, [&]() -> int { return tableGetn(L, tableAt(L, index)); });
}

LUA_API void lua_concat(lua_State* L, int n) {
  apiCall(L, [&] {
    if (n < 0 || n > L->top - L->Cbase) runError(L, "invalid number of values to concatenate");
    if (n == 0) {
      lua_pushlstring(L, "", 0);
      return;
    }
    // A single value is left as it is, so a number stays a number.
    if (n == 1) return;
    concat(L, n, L->top);
    // The result is in the lowest of the n slots: joining three values drops top by two.
    L->top -= n - 1;
    checkGC(L);
  });
}

// The returned block belongs to the userdata on the stack, so it can be used only while that
// userdata is kept reachable.
LUA_API void* lua_newuserdata(lua_State* L, size_t size) {
  return apiCall(L, [&]() -> void* {
    pushRoom(L);
    Udata* u = newUserdata(L, size);
    *L->top++ = udataValue(u);
    checkGC(L);
    return u->value;
  });
}

}  // extern "C"

// Takes over f and closes it on every path unless it is stdin. The whole text is read before any
// of it runs, so a read error runs nothing.
int lua4::doFile(lua_State* L, std::FILE* f, const char* filename) {
  Str text;
  bool readError = false;
  try {
    char chunk[8192];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) text.append(chunk, n);
    readError = std::ferror(f) != 0;
  } catch (const Error&) {
    if (f != stdin) std::fclose(f);
    return LUA_ERRMEM;
  }
  if (f != stdin) std::fclose(f);
  if (readError) return LUA_ERRFILE;
  size_t start = 0;
  if (!text.empty() && text[0] == '#') {
    // an executable script's first line; its newline stays so that line numbers hold
    while (start < text.size() && text[start] != '\n') ++start;
  }
  // By Lua's convention "@" marks a chunk name as a file name and "=" one to be shown as it
  // stands.
  Str name = filename ? Str("@") + filename : Str("=stdin");
  return doBuffer(L, text.data() + start, text.size() - start, name.c_str());
}
