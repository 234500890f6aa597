// String interning and the table of userdata by pointer.

#include <cstring>

#include "lua/interp/state.h"

namespace lua4 {

// Keeps equal strings as one shared object and finds userdata by the pointer they carry. Both live
// in bucket arrays chained through hnext, whose sizes are powers of two so that a mask of the hash
// picks the bucket. Creation searches the chain first where sharing applies, grows the array when
// entries reach buckets, then links the new object at the head. Unlinking recomputes the bucket,
// so a linked object's hash or pointer value must not change.
uint32_t hashString(const char* s, size_t len) {
  // The published hash, in 32 bits as on the machines the game's data was written for;
  // long strings hash a prefix only.
  uint32_t h = static_cast<uint32_t>(len);
  // The step is odd and at least 1, so the loop ends. Below 32 bytes it is 1 and every byte
  // counts; for 100 bytes it is 3, and the first 33 bytes are hashed.
  size_t step = (len >> 5) | 1;
  for (size_t l = len; l >= step; l -= step) h = h ^ ((h << 5) + (h >> 2) + static_cast<unsigned char>(*s++));
  return h;
}

namespace {

template <class T>
void rehashBuckets(T**& buckets, int& size, int newSize, uint32_t (*hashOf)(const T*)) {
  // Allocated before the old array is touched, so a throw here leaves the table as it was.
  T** fresh = static_cast<T**>(reallocBlock(nullptr, 0, sizeof(T*) * static_cast<size_t>(newSize)));
  for (int i = 0; i < newSize; ++i) fresh[i] = nullptr;
  for (int i = 0; i < size; ++i) {
    T* p = buckets[i];
    while (p) {
      // Saved first, because relinking p overwrites its hnext.
      T* next = p->hnext;
      uint32_t b = hashOf(p) & static_cast<uint32_t>(newSize - 1);
      p->hnext = fresh[b];
      fresh[b] = p;
      p = next;
    }
  }
  if (buckets) reallocHook()(buckets, sizeof(T*) * static_cast<size_t>(size), 0);
  buckets = fresh;
  size = newSize;
}

uint32_t stringHash(const TString* s) { return s->hash; }

uint32_t pointerHash(const void* p) {
  // Only buckets the lookup; the table is never walked in this order.
  uint64_t x = reinterpret_cast<uintptr_t>(p);
  // Aligned pointers share zero low bits, and the mask keeps only low bits, so the high ones are
  // folded down.
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return static_cast<uint32_t>(x);
}

uint32_t udataHash(const Udata* u) { return pointerHash(u->value); }

}  // namespace

TString* newString(lua_State* L, const char* s, size_t len) {
  uint32_t h = hashString(s, len);
  if (L->stringsSize > 0) {
    for (TString* p = L->strings[h & static_cast<uint32_t>(L->stringsSize - 1)]; p; p = p->hnext)
      if (p->len == len && p->hash == h && std::memcmp(p->data(), s, len) == 0) {
        return p;
      }
  }
  if (len > MAX_STRING_SIZE) throw Error{LUA_ERRMEM, "not enough memory"};
  // Growth comes before the bucket is computed below, since the mask depends on the size. The 65th
  // string doubles 64 buckets to 128.
  if (L->stringsCount >= L->stringsSize) rehashBuckets(L->strings, L->stringsSize, L->stringsSize ? L->stringsSize * 2 : 64, stringHash);
  TString* ts = newObject<TString>(L, TSTRING, len + 1);
  ts->hash = h;
  ts->len = len;
  if (len) std::memcpy(ts->data(), s, len);
  ts->data()[len] = '\0';
  uint32_t b = h & static_cast<uint32_t>(L->stringsSize - 1);
  ts->hnext = L->strings[b];
  L->strings[b] = ts;
  ++L->stringsCount;
  return ts;
}

TString* newString(lua_State* L, const char* s) { return newString(L, s, std::strlen(s)); }

// s must be in the table: the walk has no end test.
void unlinkString(lua_State* L, TString* s) {
  TString** pp = &L->strings[s->hash & static_cast<uint32_t>(L->stringsSize - 1)];
  while (*pp != s) pp = &(*pp)->hnext;
  *pp = s->hnext;
  --L->stringsCount;
}

// Frees only the bucket arrays, not the objects chained in them.
void freeStringTable(lua_State* L) {
  if (L->strings) reallocHook()(L->strings, sizeof(TString*) * static_cast<size_t>(L->stringsSize), 0);
  if (L->udatas) reallocHook()(L->udatas, sizeof(Udata*) * static_cast<size_t>(L->udatasSize), 0);
  L->strings = nullptr;
  L->udatas = nullptr;
  L->stringsSize = L->udatasSize = 0;
}

namespace {

Udata* linkUserdata(lua_State* L, Udata* u) {
  uint32_t b = udataHash(u) & static_cast<uint32_t>(L->udatasSize - 1);
  u->hnext = L->udatas[b];
  L->udatas[b] = u;
  ++L->udatasCount;
  return u;
}

// Called before the object is created, so a failed growth cannot leave a userdata outside its
// bucket.
void growUserdata(lua_State* L) {
  if (L->udatasCount >= L->udatasSize) rehashBuckets(L->udatas, L->udatasSize, L->udatasSize ? L->udatasSize * 2 : 32, udataHash);
}

}  // namespace

// One pointer can have several userdata with different tags; LUA_ANYTAG takes the first in the
// chain.
Udata* userdataFor(lua_State* L, void* p, int tag) {
  if (L->udatasSize > 0) {
    for (Udata* u = L->udatas[pointerHash(p) & static_cast<uint32_t>(L->udatasSize - 1)]; u; u = u->hnext)
      if (u->value == p && (tag == LUA_ANYTAG || u->tag == tag)) return u;
  }
  growUserdata(L);
  Udata* u = newObject<Udata>(L, TUSERDATA);
  u->value = p;
  u->tag = tag == LUA_ANYTAG ? LUA_TUSERDATA : tag;
  return linkUserdata(L, u);
}

Udata* newUserdata(lua_State* L, size_t size) {
  if (size > static_cast<size_t>(INT32_MAX)) throw Error{LUA_ERRMEM, "not enough memory"};
  growUserdata(L);
  Udata* u = newObject<Udata>(L, TUSERDATA, size);
  u->blockSize = size;
  // The block directly follows the header. The value must be set before linking, which hashes it.
  u->value = size ? static_cast<void*>(u + 1) : nullptr;
  return linkUserdata(L, u);
}

void unlinkUserdata(lua_State* L, Udata* u) {
  Udata** pp = &L->udatas[udataHash(u) & static_cast<uint32_t>(L->udatasSize - 1)];
  while (*pp != u) pp = &(*pp)->hnext;
  *pp = u->hnext;
  --L->udatasCount;
}

}  // namespace lua4
