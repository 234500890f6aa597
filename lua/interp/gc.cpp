// The collector: stop-the-world mark and sweep, run when the bytes held reach the
// threshold, which is then set to twice what survived (as published).

#include <climits>

#include "lua/interp/state.h"

namespace lua4 {

void linkObject(lua_State* L, GCObject* o, size_t size, uint8_t tt) {
  o->tt = tt;
  o->serial = L->nextSerial++;
  o->gcnext = L->allObjects;
  L->allObjects = o;
  L->nblocks += size;
}

void freeBlock(lua_State* L, void* block, size_t size) {
  reallocHook()(block, size, 0);
  L->nblocks = L->nblocks > size ? L->nblocks - size : 0;
}

namespace {

struct Marker {
  GCObject* gray = nullptr;

  void mark(GCObject* o) {
    if (o == nullptr || o->marked) return;
    o->marked = true;
    if (o->tt == TTABLE || o->tt == TFUNCTION || o->tt == TPROTO) {
      o->gclist = gray;
      gray = o;
    }
  }
  void mark(const Value& v) {
    if (isCollectable(v.tt)) mark(v.gc);
  }

  void traverse(GCObject* o) {
    switch (o->tt) {
      case TTABLE: {
        Table* t = static_cast<Table*>(o);
        for (int i = 0; i < t->size; ++i) {
          const Node& n = t->node[i];
          // a key whose value is nil does not keep its object alive
          if (n.val.tt != TNIL) {
            mark(n.key);
            mark(n.val);
          }
        }
        break;
      }
      case TFUNCTION: {
        Closure* c = static_cast<Closure*>(o);
        mark(c->proto);
        for (int i = 0; i < c->nupvalues; ++i) mark(c->upvalues()[i]);
        break;
      }
      case TPROTO: {
        Proto* p = static_cast<Proto*>(o);
        mark(p->source);
        for (int i = 0; i < p->nkstr; ++i) mark(p->kstr[i]);
        for (int i = 0; i < p->nkproto; ++i) mark(p->kproto[i]);
        break;
      }
      default: break;
    }
  }

  void propagate() {
    while (gray) {
      GCObject* o = gray;
      gray = o->gclist;
      o->gclist = nullptr;
      traverse(o);
    }
  }
};

void markRoots(lua_State* L, Marker& m) {
  for (StkId p = L->stack; p < L->top; ++p) m.mark(*p);
  m.mark(L->gt);
  for (const Ref& r : L->refs)
    if (r.st == Ref::LOCK) m.mark(r.o);
  for (const TagInfo& ti : L->tags)
    for (const Value& tm : ti.tm) m.mark(tm);
  for (const CallInfo& ci : L->ci) m.mark(ci.cl);
  m.propagate();
}

void invalidateRefs(lua_State* L) {
  for (Ref& r : L->refs)
    if (r.st == Ref::HOLD && isCollectable(r.o.tt) && !r.o.gc->marked) {
      r.st = Ref::COLLECTED;
      r.o = Value();
    }
}

// Keys of nil entries whose objects die keep their slots (the published layout depends on
// them) but no longer point at freed memory.
void clearDeadKeys(lua_State* L) {
  for (GCObject* o = L->allObjects; o; o = o->gcnext) {
    if (o->tt != TTABLE || !o->marked) continue;
    Table* t = static_cast<Table*>(o);
    for (int i = 0; i < t->size; ++i) {
      Node& n = t->node[i];
      if (n.val.tt == TNIL && isCollectable(n.key.tt) && !n.key.gc->marked) {
        uint32_t h = n.key.tt == TSTRING ? tsvalue(n.key)->hash : n.key.gc->serial;
        n.key.tt = TDEADKEY;
        n.key.deadHash = h;
      }
    }
  }
}

void freeObject(lua_State* L, GCObject* o) {
  switch (o->tt) {
    case TSTRING: {
      TString* s = static_cast<TString*>(o);
      unlinkString(L, s);
      size_t size = sizeof(TString) + s->len + 1;
      s->~TString();
      freeBlock(L, s, size);
      break;
    }
    case TUSERDATA: {
      Udata* u = static_cast<Udata*>(o);
      unlinkUserdata(L, u);
      size_t size = sizeof(Udata) + u->blockSize;
      u->~Udata();
      freeBlock(L, u, size);
      break;
    }
    case TTABLE: {
      Table* t = static_cast<Table*>(o);
      freeTableNodes(L, t);
      t->~Table();
      freeBlock(L, t, sizeof(Table));
      break;
    }
    case TFUNCTION: {
      Closure* c = static_cast<Closure*>(o);
      size_t size = sizeof(Closure) + sizeof(Value) * static_cast<size_t>(c->nupvalues);
      c->~Closure();
      freeBlock(L, c, size);
      break;
    }
    case TPROTO: {
      Proto* p = static_cast<Proto*>(o);
      if (p->kstr) freeBlock(L, p->kstr, sizeof(TString*) * static_cast<size_t>(p->nkstr));
      if (p->kproto) freeBlock(L, p->kproto, sizeof(Proto*) * static_cast<size_t>(p->nkproto));
      L->nblocks = L->nblocks > p->codeBytes ? L->nblocks - p->codeBytes : 0;
      p->~Proto();
      freeBlock(L, p, sizeof(Proto));
      break;
    }
    default: break;
  }
}

bool hasGcMethod(lua_State* L, const Udata* u) { return getTM(L, u->tag, TM_GC) != nullptr; }

// Frees unmarked objects; userdata with a `gc' method that has not run yet survive this
// sweep and are returned, oldest first (the object list is newest first), for their methods.
GCObject* sweep(lua_State* L) {
  GCObject* pending = nullptr;
  GCObject** pp = &L->allObjects;
  while (GCObject* o = *pp) {
    if (o->marked) {
      o->marked = false;
      pp = &o->gcnext;
    } else if (o->tt == TUSERDATA && !static_cast<Udata*>(o)->finalized && hasGcMethod(L, static_cast<Udata*>(o))) {
      static_cast<Udata*>(o)->finalized = true;
      o->gclist = pending;
      pending = o;
      pp = &o->gcnext;
    } else {
      *pp = o->gcnext;
      freeObject(L, o);
    }
  }
  return pending;
}

void callGcMethod(lua_State* L, const Value& tm, const Value& arg) {
  // An error in one method must not keep the others from running.
  protectedRun(L, [&] {
    push(L, tm);
    push(L, arg);
    call(L, L->top - 2, 0);
  });
}

// Runs the `gc' methods of the pending userdata: tags from the last to the first, as
// published, and within a tag in creation order.
void runGcMethods(lua_State* L, GCObject* pending) {
  if (!pending) return;
  for (int tag = static_cast<int>(L->tags.size()) - 1; tag >= 0; --tag) {
    GCObject** pp = &pending;
    while (GCObject* o = *pp) {
      Udata* u = static_cast<Udata*>(o);
      if (u->tag != tag) {
        pp = &o->gclist;
        continue;
      }
      *pp = o->gclist;
      o->gclist = nullptr;
      if (const Value* tm = getTM(L, tag, TM_GC)) {
        Value method = *tm;
        callGcMethod(L, method, udataValue(u));
      }
    }
  }
  // a tag out of range (its method list shrank) cannot happen, but leave nothing linked
  for (GCObject* o = pending; o;) {
    GCObject* next = o->gclist;
    o->gclist = nullptr;
    o = next;
  }
}

}  // namespace

void collectGarbage(lua_State* L) {
  if (L->gcRunning) return;
  L->gcRunning = true;
  Marker m;
  markRoots(L, m);
  for (TString*& s : L->eventNameStrings)
    if (s && !s->marked) s = nullptr;
  invalidateRefs(L);
  clearDeadKeys(L);
  GCObject* pending = sweep(L);
  L->gcThreshold = 2 * L->nblocks;
  // The pending userdata are referenced from nowhere but this list while their methods
  // run; the collector stays off until they are done, so nothing frees them under it.
  runGcMethods(L, pending);
  if (const Value* tm = getTM(L, LUA_TNIL, TM_GC)) {
    Value method = *tm;
    callGcMethod(L, method, Value());
  }
  L->gcRunning = false;
}

void checkGC(lua_State* L) {
  if (L->nblocks >= L->gcThreshold) collectGarbage(L);
}

void collectAll(lua_State* L) {
  L->gcRunning = true;
  // every userdata still waiting for its method gets it, then everything goes
  GCObject* pending = nullptr;
  for (GCObject* o = L->allObjects; o; o = o->gcnext) {
    if (o->tt == TUSERDATA && !static_cast<Udata*>(o)->finalized && hasGcMethod(L, static_cast<Udata*>(o))) {
      static_cast<Udata*>(o)->finalized = true;
      o->gclist = pending;
      pending = o;
    }
  }
  runGcMethods(L, pending);
  while (GCObject* o = L->allObjects) {
    L->allObjects = o->gcnext;
    freeObject(L, o);
  }
}

}  // namespace lua4
