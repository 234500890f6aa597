#pragma once
// The runtime's values and garbage-collected objects.
//
// A Value is a tagged union of the six published types. Strings, userdata, tables,
// closures and prototypes are GCObjects, linked into their state's list of all objects
// and freed by the mark-and-sweep collector (gc.cpp).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "lua.h"
#include "lua/interp/funcproto.h"

namespace lua4 {

// Types, numbered as the published LUA_T* constants; the basic tags equal them.
enum : uint8_t {
  TUSERDATA = LUA_TUSERDATA,
  TNIL = LUA_TNIL,
  TNUMBER = LUA_TNUMBER,
  TSTRING = LUA_TSTRING,
  TTABLE = LUA_TTABLE,
  TFUNCTION = LUA_TFUNCTION,
  TPROTO,    // prototypes live in the object list but never in a Value
  TDEADKEY,  // a table key whose object was collected; keeps its slot and hash only
};

/// Tags below this are the basic types; newtag hands out tags from here on.
inline constexpr int NUM_TAGS = 6;

struct GCObject {
  GCObject* gcnext = nullptr;  // every object of the state, newest first
  GCObject* gclist = nullptr;  // gray list while marking, finaliser list while sweeping
  uint32_t serial = 0;         // creation order; hashes objects used as table keys
  uint8_t tt = TNIL;
  bool marked = false;
};

struct Value {
  uint8_t tt = TNIL;
  union {
    Number n;
    GCObject* gc;
    uint32_t deadHash;
  };
  Value() : n(0) {}
};

struct TString : GCObject {
  TString* hnext = nullptr;  // chain of the string table's bucket
  uint32_t hash = 0;
  size_t len = 0;
  char* data() { return reinterpret_cast<char*>(this + 1); }
  const char* data() const { return reinterpret_cast<const char*>(this + 1); }
};

struct alignas(16) Udata : GCObject {
  Udata* hnext = nullptr;  // chain of the userdata table's bucket (same pointer, any tag)
  void* value = nullptr;
  size_t blockSize = 0;    // bytes of the block owned by a lua_newuserdata userdata, after the header
  int tag = LUA_TUSERDATA;
  bool finalized = false;  // its `gc' tag method already ran
};

struct Node {
  Value key;
  Value val;
  int next = -1;  // next node of the same main position, or -1
};

struct Table : GCObject {
  Node* node = nullptr;
  int size = 0;       // a power of two
  int firstfree = 0;  // free slots are searched downwards from here
  int tag = LUA_TTABLE;
};

struct Proto : GCObject {
  std::unique_ptr<FuncProto> fp;  // code and debug information; nested prototypes are moved out into kproto
  TString** kstr = nullptr;
  Proto** kproto = nullptr;
  int nkstr = 0;
  int nkproto = 0;
  TString* source = nullptr;
  size_t codeBytes = 0;  // what the collector counts for fp's code and debug information
};

struct Closure : GCObject {
  lua_CFunction cfn = nullptr;  // a C function, or null for a Lua function
  Proto* proto = nullptr;
  int nupvalues = 0;
  Value* upvalues() { return reinterpret_cast<Value*>(this + 1); }
};

// ---- value helpers ----------------------------------------------------------------------

inline Value nilValue() { return Value(); }
inline Value numberValue(Number n) {
  Value v;
  v.tt = TNUMBER;
  v.n = n;
  return v;
}
inline Value objectValue(uint8_t tt, GCObject* o) {
  Value v;
  v.tt = tt;
  v.gc = o;
  return v;
}
inline Value stringValue(TString* s) { return objectValue(TSTRING, s); }
inline Value tableValue(Table* t) { return objectValue(TTABLE, t); }
inline Value closureValue(Closure* c) { return objectValue(TFUNCTION, c); }
inline Value udataValue(Udata* u) { return objectValue(TUSERDATA, u); }

inline TString* tsvalue(const Value& v) { return static_cast<TString*>(v.gc); }
inline Table* hvalue(const Value& v) { return static_cast<Table*>(v.gc); }
inline Closure* clvalue(const Value& v) { return static_cast<Closure*>(v.gc); }
inline Udata* uvalue(const Value& v) { return static_cast<Udata*>(v.gc); }
inline bool isCollectable(uint8_t tt) { return tt == TSTRING || tt == TTABLE || tt == TFUNCTION || tt == TUSERDATA; }

/// Raw equality: numbers by value, everything else by identity.
inline bool rawEqual(const Value& a, const Value& b) {
  if (a.tt != b.tt) return false;
  switch (a.tt) {
    case TNIL: return true;
    case TNUMBER: return a.n == b.n;
    case TDEADKEY: return false;
    default: return a.gc == b.gc;
  }
}

/// The published type names, by LUA_T* number ("no value" for LUA_TNONE).
const char* typeName(int t);

/// Reads a number as the published interpreter does: optional blanks, a decimal number,
/// optional blanks, nothing else; independent of the process locale.
bool str2number(const char* s, size_t len, Number* out);

/// Writes n in the "%.16g" form into buf (at least 32 bytes), locale-independent; returns the length.
int number2str(Number n, char* buf);

}  // namespace lua4
