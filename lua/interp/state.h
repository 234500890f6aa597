#pragma once
// The interpreter state and the runtime's internal interfaces between its files.
//
// The stack is allocated once, at lua_open, with the size the host asks for, as in the
// published interpreter: pointers into it stay valid for the state's life, and a script that
// recurses without end meets "stack overflow" there.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>

#include "lua.h"
#include "luadebug.h"
#include "lua/interp/funcproto.h"
#include "lua/interp/object.h"

namespace lua4 {

/// Stack slots kept beyond the limit for the error message and its handler (which calls
/// _ALERT: two C functions with LUA_MINSTACK slots each, and their arguments).
inline constexpr int EXTRA_STACK = 128;
/// Stack size of lua_open(L, 0).
inline constexpr int DEFAULT_STACK_SIZE = 1024;
/// Nested calls allowed, as published; also bounds the C++ recursion of the runtime (calls
/// the machine cannot run in its own loop nest C++ frames), so that the host's own stack
/// cannot run out first.
inline constexpr int MAX_CALL_DEPTH = 1000;
/// Active calls the state can hold: the nesting limit plus the depth left to the handler of
/// a "stack overflow".
inline constexpr int MAX_CALL_INFOS = MAX_CALL_DEPTH + 2 * LUA_MINSTACK;

/// Tag-method events, in the published order.
enum TMS : int {
  TM_GETTABLE,
  TM_SETTABLE,
  TM_INDEX,
  TM_GETGLOBAL,
  TM_SETGLOBAL,
  TM_ADD,
  TM_SUB,
  TM_MUL,
  TM_DIV,
  TM_POW,
  TM_UNM,
  TM_LT,
  TM_CONCAT,
  TM_GC,
  TM_FUNCTION,
  TM_N
};

extern const char* const eventNames[TM_N];

/// The unwinding of a run-time error (or an error without message): caught where the
/// call was protected and turned into its result code. The message handler has already run.
struct RuntimeError {
  int status;
};

struct CallInfo {
  Value* func = nullptr;                  // the function's slot; arguments and locals follow
  Closure* cl = nullptr;
  const Instruction* savedpc = nullptr;   // next instruction of a Lua function
  lua_Hook linehook = nullptr;            // line hook of a Lua function, taken when it starts
  int line = 0;                           // line hook: line last reported
  int lastpc = -1;                        // line hook: instruction last run
  int nresults = 0;                       // results the caller wants, for calls the machine runs in its loop
  Value* tmResult = nullptr;              // where the result of a tag method run in the loop goes
};

/// The active calls, outermost first: a block of MAX_CALL_INFOS entries taken at lua_open,
/// which never moves. The nesting limit (call() and the machine check it before every push)
/// keeps the count within the block.
class CallList {
 public:
  CallList() = default;
  CallList(const CallList&) = delete;
  CallList& operator=(const CallList&) = delete;
  ~CallList() {
    if (first_) reallocHook()(first_, sizeof(CallInfo) * MAX_CALL_INFOS, 0);
  }
  void allocate() {
    first_ = static_cast<CallInfo*>(reallocBlock(nullptr, 0, sizeof(CallInfo) * MAX_CALL_INFOS));
    last_ = first_;
  }
  size_t size() const { return static_cast<size_t>(last_ - first_); }
  CallInfo& operator[](size_t k) { return first_[k]; }
  const CallInfo& operator[](size_t k) const { return first_[k]; }
  CallInfo& front() { return *first_; }
  CallInfo& back() { return last_[-1]; }
  CallInfo* begin() const { return first_; }
  CallInfo* end() const { return last_; }
  CallInfo* push(Value* func, Closure* cl) {
    CallInfo* ci = new (last_++) CallInfo();
    ci->func = func;
    ci->cl = cl;
    return ci;
  }
  void pop() { --last_; }
  /// Drops the calls from index n on.
  void cut(size_t n) { last_ = first_ + n; }

 private:
  CallInfo* first_ = nullptr;
  CallInfo* last_ = nullptr;
};

struct Ref {
  Value o;
  enum : uint8_t { FREE, LOCK, HOLD, COLLECTED } st = FREE;
  int nextFree = -1;
};

struct TagInfo {
  Value tm[TM_N];
};

}  // namespace lua4

struct lua_State {
  // stack
  lua4::Value* stack = nullptr;
  lua4::Value* top = nullptr;
  lua4::Value* stackLast = nullptr;   // slots from here on are for error handling only
  lua4::Value* stackEnd = nullptr;    // end of the block
  int stacksize = 0;
  lua4::Value* Cbase = nullptr;       // first argument of the running C function (API indices)
  lua4::CallList ci;                  // active calls, outermost first
  int callDepth = 0;
  int protectedDepth = 0;
  bool inErrorHandler = false;
  bool exiting = false;               // an unprotected error is on its way to lua_exit

  // globals, references, tags
  lua4::Table* gt = nullptr;
  lua4::Vec<lua4::Ref> refs;
  int refFree = -1;
  lua4::Vec<lua4::TagInfo> tags;      // by tag; size is last tag + 1
  lua4::TString* eventNameStrings[lua4::TM_N] = {};  // interned event names while they live; not roots

  // strings and userdata
  lua4::TString** strings = nullptr;  // interning table, chained by hnext
  int stringsSize = 0;
  int stringsCount = 0;
  lua4::Udata** udatas = nullptr;     // userdata by pointer, chained by hnext
  int udatasSize = 0;
  int udatasCount = 0;

  // collector
  lua4::GCObject* allObjects = nullptr;
  uint32_t nextSerial = 1;
  size_t nblocks = 0;                 // bytes held, as the collector counts them
  size_t gcThreshold = 0;
  bool gcRunning = false;

  // debugging
  lua_Hook callhook = nullptr;
  lua_Hook linehook = nullptr;
  bool allowhooks = true;
  // count hook: called each time hookcount instructions have run; the countdown and the step
  // count start again at each call from the host that no other run encloses
  lua_Hook counthook = nullptr;
  int hookcount = 0;
  int hookcountleft = 0;
  unsigned long stepcount = 0;        // instructions run since the outermost call began
};

namespace lua4 {

using StkId = Value*;

// ---- memory and objects (gc.cpp) --------------------------------------------------------

/// Links a new object into the state's list and counts its size bytes.
void linkObject(lua_State* L, GCObject* o, size_t size, uint8_t tt);
/// Allocates an object of type T with extra bytes after it, linked and counted.
template <class T>
T* newObject(lua_State* L, uint8_t tt, size_t extra = 0) {
  void* mem = reallocBlock(nullptr, 0, sizeof(T) + extra);
  T* o = new (mem) T();
  linkObject(L, o, sizeof(T) + extra, tt);
  return o;
}
/// Returns an object's memory to the hook (size bytes in all) and uncounts it.
void freeBlock(lua_State* L, void* block, size_t size);
/// Runs a collection when the counted bytes reach the threshold.
void checkGC(lua_State* L);
/// Marks, sweeps, runs `gc' tag methods and sets the threshold to twice what is held.
void collectGarbage(lua_State* L);
/// Frees every object of the state, running the `gc' tag methods of its userdata first.
void collectAll(lua_State* L);

// ---- strings (string.cpp) ----------------------------------------------------------------

TString* newString(lua_State* L, const char* s, size_t len);
TString* newString(lua_State* L, const char* s);
/// The published string hash, computed in 32 bits.
uint32_t hashString(const char* s, size_t len);
void unlinkString(lua_State* L, TString* s);
void freeStringTable(lua_State* L);

/// The userdata for pointer p and tag (LUA_ANYTAG: any), created with that tag when absent.
Udata* userdataFor(lua_State* L, void* p, int tag);
/// A userdata owning a new block of size bytes.
Udata* newUserdata(lua_State* L, size_t size);
void unlinkUserdata(lua_State* L, Udata* u);

// ---- tables (table.cpp) ------------------------------------------------------------------

Table* newTable(lua_State* L, int sizeHint);
void freeTableNodes(lua_State* L, Table* t);
/// The value at key, or a nil value when absent.
const Value* tableGet(const Table* t, const Value& key);
const Value* tableGetNum(const Table* t, Number key);
const Value* tableGetStr(const Table* t, TString* key);
/// The slot for key, inserted (with a nil value) when absent; errors on a nil key.
Value* tableSet(lua_State* L, Table* t, const Value& key);
Value* tableSetNum(lua_State* L, Table* t, Number key);
Value* tableSetStr(lua_State* L, Table* t, TString* key);
/// Index of the node after key's (first node for nil) holding a value, or -1 at the end.
int tableNext(lua_State* L, const Table* t, const Value& key);
/// The field "n" when it is a number, else the largest numeric key with a value.
int tableGetn(lua_State* L, const Table* t);
/// Bytes the collector counts for a node array of size nodes.
size_t tableBytes(int size);

// ---- tag methods (tagmethod.cpp) ---------------------------------------------------------

void initTags(lua_State* L);
inline int tagOf(const Value& v) {
  switch (v.tt) {
    case TUSERDATA: return uvalue(v)->tag;
    case TTABLE: return hvalue(v)->tag;
    default: return v.tt;
  }
}
/// The tag method for event on tag, or null.
inline const Value* getTM(lua_State* L, int tag, TMS event) {
  if (static_cast<unsigned>(tag) >= L->tags.size()) return nullptr;
  const Value* tm = &L->tags[static_cast<size_t>(tag)].tm[event];
  return tm->tt == TFUNCTION ? tm : nullptr;
}
inline const Value* getTMbyObj(lua_State* L, const Value& v, TMS event) { return getTM(L, tagOf(v), event); }
TString* internEventName(lua_State* L, TMS event);
/// The event's name as a string of the state (what binary tag methods get as third argument).
inline TString* eventName(lua_State* L, TMS event) {
  TString* s = L->eventNameStrings[event];
  return s ? s : internEventName(L, event);
}
/// Checks event's name and returns its number; errors on an unknown name.
TMS checkEvent(lua_State* L, const char* name);
void checkTag(lua_State* L, int tag);
/// Tags made by newtag (the only ones settag and lua_pushusertag accept besides the basic ones).
bool isUserTag(lua_State* L, int tag);
int newTag(lua_State* L);
bool validEvent(int tag, TMS event);

// ---- calls and errors (call.cpp) ---------------------------------------------------------

/// Calls the function at func with the values above it; leaves nresults results
/// (LUA_MULTRET: all) from func upwards and sets top after them.
void call(lua_State* L, StkId func, int nresults);
/// Runs fn protected; returns 0 or the error's status, with the stack cut back to
/// restoreTop (null: where it was).
template <class Fn>
int protectedRun(lua_State* L, Fn&& fn, StkId restoreTop = nullptr);
/// Raises a run-time error: hands msg (when not null) to _ERRORMESSAGE, then unwinds.
[[noreturn]] void runError(lua_State* L, const char* msg);
[[noreturn]] void runErrorf(lua_State* L, const char* fmt, ...);
/// Unwinds with status, without a message.
[[noreturn]] void breakRun(lua_State* L, int status);
/// Ensures n more slots above top, or raises "stack overflow".
void checkStack(lua_State* L, int n);
/// Moves the results of a finished call (firstResult up to top) down to func's slot and
/// adjusts them to nresults (LUA_MULTRET: all); top ends after them.
inline void finishCall(lua_State* L, StkId func, StkId firstResult, int nresults);
/// Pushes a value, raising "stack overflow" at the end of the block.
inline void push(lua_State* L, const Value& v);
/// Parses (or loads precompiled) and runs a chunk; the published result codes.
int doBuffer(lua_State* L, const char* buff, size_t size, const char* name);
/// Reads f to its end, closes it unless it is stdin, and runs it as lua_dofile runs the file
/// filename (null: the standard input) (api.cpp).
int doFile(lua_State* L, std::FILE* f, const char* filename);
void callHook(lua_State* L, StkId func, lua_Hook hook, const char* event);
void lineHook(lua_State* L, StkId func, int line, lua_Hook hook);
void countHook(lua_State* L, StkId func, lua_Hook hook);

// ---- virtual machine (vm.cpp) ------------------------------------------------------------

/// Runs the Lua function of frame ci; returns the first of its results (they end at top).
StkId execute(lua_State* L, int ciIndex);
/// Converts in place; true on success.
bool toNumber(Value* v);
bool toString(lua_State* L, Value* v);
/// res = t[key], with the gettable and index tag methods (called above top).
void getTable(lua_State* L, StkId t, StkId key, StkId res);
void setTable(lua_State* L, StkId t, StkId key, StkId val);
void getGlobal(lua_State* L, TString* name, StkId res);
void setGlobal(lua_State* L, TString* name, StkId val);
bool lessThan(lua_State* L, StkId l, StkId r);
/// Concatenates the total values below top into the first of them.
void concat(lua_State* L, int total, StkId top);
Closure* newCClosure(lua_State* L, lua_CFunction f, int nup);
Closure* newLuaClosure(lua_State* L, Proto* p, int nup);
/// Turns a front-end prototype (and its nested ones) into collectable runtime prototypes.
Proto* makeProto(lua_State* L, std::unique_ptr<FuncProto> fp);

// ---- debug information (debug.cpp) -------------------------------------------------------

[[noreturn]] void typeError(lua_State* L, StkId o, const char* op);
[[noreturn]] void binError(lua_State* L, StkId p1, int t, const char* op);
[[noreturn]] void orderError(lua_State* L, StkId l, StkId r);
/// The line of the instruction before savedpc of a Lua frame, or -1.
int currentLine(const CallInfo& ci);
int currentPc(const CallInfo& ci);

}  // namespace lua4

#include "lua/interp/call_inl.h"
