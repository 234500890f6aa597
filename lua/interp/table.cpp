// Tables: one node array of a power-of-two size with chained collisions, laid out and
// grown exactly as in the published interpreter, so that `next' walks keys in its order.

#include <cmath>

#include "lua/interp/state.h"

namespace lua4 {

namespace {

constexpr int MIN_POWER2 = 4;
constexpr int MAX_TABLE_SIZE = 1 << 26;

uint32_t numberHash(Number n) {
  // The published interpreter converts the number to a C long; NaN and numbers beyond
  // 64 bits get a fixed value here rather than an undefined one.
  if (!(n > -9.2e18 && n < 9.2e18)) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(n));
}

uint32_t keyHash(const Value& key) {
  switch (key.tt) {
    case TNUMBER: return numberHash(key.n);
    case TSTRING: return tsvalue(key)->hash;
    case TDEADKEY: return key.deadHash;
    default: return key.gc->serial;  // creation order, never the address
  }
}

int mainPosition(const Table* t, const Value& key) {
  return static_cast<int>(keyHash(key) & static_cast<uint32_t>(t->size - 1));
}

int power2(int n) {
  int p = MIN_POWER2;
  while (p <= n && p < MAX_TABLE_SIZE) p <<= 1;
  return p;
}

void setNodeVector(lua_State* L, Table* t, int size) {
  if (size > MAX_TABLE_SIZE) runError(L, "table overflow");
  Node* nodes = static_cast<Node*>(reallocBlock(nullptr, 0, sizeof(Node) * static_cast<size_t>(size)));
  for (int i = 0; i < size; ++i) new (&nodes[i]) Node();
  L->nblocks += tableBytes(size);
  t->node = nodes;
  t->size = size;
  t->firstfree = size - 1;
}

int numUse(const Table* t) {
  int used = 0;
  for (int i = 0; i < t->size; ++i)
    if (t->node[i].val.tt != TNIL) ++used;
  return used;
}

void rehash(lua_State* L, Table* t) {
  const int oldSize = t->size;
  Node* old = t->node;
  const int used = numUse(t);
  int newSize = oldSize;
  if (used >= oldSize - oldSize / 4)
    newSize = oldSize * 2;
  else if (used <= oldSize / 4 && oldSize > MIN_POWER2)
    newSize = oldSize / 2;
  setNodeVector(L, t, newSize);
  // the new array is in place; reinserting cannot fail for lack of room
  for (int i = 0; i < oldSize; ++i)
    if (old[i].val.tt != TNIL) *tableSet(L, t, old[i].key) = old[i].val;
  freeBlock(L, old, tableBytes(oldSize));
}

const Value nilObject;

}  // namespace

size_t tableBytes(int size) { return sizeof(Node) * static_cast<size_t>(size); }

Table* newTable(lua_State* L, int sizeHint) {
  int size = power2(sizeHint < 0 ? 0 : sizeHint);
  // the node array first: a failure leaves no half-made table in the object list
  Node* nodes = static_cast<Node*>(reallocBlock(nullptr, 0, sizeof(Node) * static_cast<size_t>(size)));
  Table* t;
  try {
    t = newObject<Table>(L, TTABLE);
  } catch (...) {
    reallocHook()(nodes, sizeof(Node) * static_cast<size_t>(size), 0);
    throw;
  }
  for (int i = 0; i < size; ++i) new (&nodes[i]) Node();
  L->nblocks += tableBytes(size);
  t->node = nodes;
  t->size = size;
  t->firstfree = size - 1;
  return t;
}

void freeTableNodes(lua_State* L, Table* t) {
  if (t->node) freeBlock(L, t->node, tableBytes(t->size));
  t->node = nullptr;
}

const Value* tableGet(const Table* t, const Value& key) {
  switch (key.tt) {
    case TNIL: return &nilObject;
    case TNUMBER: return tableGetNum(t, key.n);
    case TSTRING: return tableGetStr(t, tsvalue(key));
    default: break;
  }
  int n = mainPosition(t, key);
  do {
    const Node& node = t->node[n];
    if (rawEqual(node.key, key)) return &node.val;
    n = node.next;
  } while (n >= 0);
  return &nilObject;
}

const Value* tableGetNum(const Table* t, Number key) {
  int n = static_cast<int>(numberHash(key) & static_cast<uint32_t>(t->size - 1));
  do {
    const Node& node = t->node[n];
    if (node.key.tt == TNUMBER && node.key.n == key) return &node.val;
    n = node.next;
  } while (n >= 0);
  return &nilObject;
}

const Value* tableGetStr(const Table* t, TString* key) {
  int n = static_cast<int>(key->hash & static_cast<uint32_t>(t->size - 1));
  do {
    const Node& node = t->node[n];
    if (node.key.tt == TSTRING && node.key.gc == key) return &node.val;
    n = node.next;
  } while (n >= 0);
  return &nilObject;
}

Value* tableSet(lua_State* L, Table* t, const Value& key) {
  if (key.tt == TNIL) runError(L, "table index is nil");
  int mp = mainPosition(t, key);
  for (int n = mp; n >= 0; n = t->node[n].next)
    if (rawEqual(t->node[n].key, key)) return &t->node[n].val;
  Node* nodes = t->node;
  if (nodes[mp].key.tt != TNIL) {
    // the main position is taken: use the free slot, moving the occupant there when it is
    // not in its own main position
    int freePos = t->firstfree;
    if (nodes[freePos].key.tt != TNIL) {
      // only after a rehash failed for lack of memory: there is no free slot yet
      rehash(L, t);
      return tableSet(L, t, key);
    }
    int other;
    if (mp > freePos && (other = mainPosition(t, nodes[mp].key)) != mp) {
      while (nodes[other].next != mp) other = nodes[other].next;
      nodes[other].next = freePos;
      nodes[freePos] = nodes[mp];
      nodes[mp].next = -1;  // its stale value stays, as published: rehash counts it
    } else {
      nodes[freePos].next = nodes[mp].next;
      nodes[mp].next = freePos;
      mp = freePos;
    }
  }
  nodes[mp].key = key;
  for (;;) {
    if (nodes[t->firstfree].key.tt == TNIL) return &nodes[mp].val;
    if (t->firstfree == 0) break;
    --t->firstfree;
  }
  rehash(L, t);
  return tableSet(L, t, key);
}

Value* tableSetNum(lua_State* L, Table* t, Number key) { return tableSet(L, t, numberValue(key)); }

Value* tableSetStr(lua_State* L, Table* t, TString* key) { return tableSet(L, t, stringValue(key)); }

int tableNext(lua_State* L, const Table* t, const Value& key) {
  int i = 0;
  if (key.tt != TNIL) {
    const Value* v = tableGet(t, key);
    if (v == &nilObject) runError(L, "invalid key for `next'");
    i = static_cast<int>(reinterpret_cast<const Node*>(reinterpret_cast<const char*>(v) - offsetof(Node, val)) - t->node) + 1;
  }
  for (; i < t->size; ++i)
    if (t->node[i].val.tt != TNIL) return i;
  return -1;
}

namespace {

int saturateInt(Number n) {
  if (!(n == n)) return 0;
  if (n >= 2147483647.0) return INT32_MAX;
  if (n <= -2147483648.0) return INT32_MIN;
  return static_cast<int>(n);
}

}  // namespace

int tableGetn(lua_State* L, const Table* t) {
  const Value* n = tableGetStr(t, newString(L, "n"));
  if (n->tt == TNUMBER) return saturateInt(n->n);
  Number max = 0;
  for (int i = 0; i < t->size; ++i) {
    const Node& node = t->node[i];
    if (node.key.tt == TNUMBER && node.val.tt != TNIL && node.key.n > max) max = node.key.n;
  }
  return saturateInt(max);
}

}  // namespace lua4
