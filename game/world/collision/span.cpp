#include "game/world/collision/span.h"

#include <bit>
#include <cmath>
#include <limits>

namespace Collision {

bool Intersect(const Proxy& a, const Proxy& b) {
  if (a.groupId != 0 && a.groupId == b.groupId) return false;
  if ((a.maskBits & b.categoryBits) == 0 && (b.maskBits & a.categoryBits) == 0) return false;
  const AABB& p = a.bounds;
  const AABB& q = b.bounds;
  if (p.min.x > q.max.x || q.min.x > p.max.x) return false;
  if (p.min.y > q.max.y || q.min.y > p.max.y) return false;
  if (p.min.z > q.max.z || q.min.z > p.max.z) return false;
  return true;
}

bool Intersect(const Proxy& proxy, const Sphere& sphere, uint32_t mask) {
  if ((mask & proxy.categoryBits) == 0) return false;
  return Intersect(proxy.bounds, sphere);
}

bool Intersect(const Proxy& proxy, const Segment& segment, uint32_t mask) {
  if ((mask & proxy.categoryBits) == 0) return false;
  return Intersect(proxy.bounds, segment);
}

namespace Internal {

namespace {

// The links, list head and sort key of one axis: 0 is X, 1 is Z.
template <int Axis>
struct Links {
  static Span::Proxy*& Prev(Span::Proxy* p) { return Axis == 0 ? p->prevX : p->prevZ; }
  static Span::Proxy*& Next(Span::Proxy* p) { return Axis == 0 ? p->nextX : p->nextZ; }
  static float Min(const Span::Proxy* p) { return Axis == 0 ? p->bounds.min.x : p->bounds.min.z; }
};

// Links proxy after `after`, or at the head when after is null.
template <int Axis>
void LinkAfter(Span::Proxy*& head, Span::Proxy* after, Span::Proxy* proxy) {
  using L = Links<Axis>;
  Span::Proxy* next = after ? L::Next(after) : head;
  L::Prev(proxy) = after;
  L::Next(proxy) = next;
  if (next) L::Prev(next) = proxy;
  if (after) {
    L::Next(after) = proxy;
  } else {
    head = proxy;
  }
}

// Class 0: no extent; 1: below 2^-20; 2..62: extents in [2^(k-22), 2^(k-21)); 63: 2^41 and more,
// infinite or not a number, always checked one by one.
constexpr int kHugeClass = 63;

int ExtentClass(const AABB& box) {
  // Exact for any two floats, and of the right sign.
  const double extent = static_cast<double>(box.max.x) - static_cast<double>(box.min.x);
  if (!(extent < 0x1p41)) return kHugeClass;
  if (extent <= 0.0) return 0;
  if (extent < 0x1p-20) return 1;
  return std::ilogb(extent) + 22;
}

// Every extent of the class lies below this.
double ExtentBound(int cls) { return cls == 0 ? 0.0 : std::ldexp(1.0, cls - 21); }

// A query checks this many of the largest boxes one by one before it lets the next class set
// how far back it starts.
constexpr int32_t kFewLargest = 8;

// A re-sort walks this many proxies before it asks the tree instead.
constexpr int kShortWalk = 8;

}  // namespace

template <>
Span::Index<0>& Span::IndexOf<0>() {
  return m_indexX;
}
template <>
Span::Index<1>& Span::IndexOf<1>() {
  return m_indexZ;
}
template <>
Span::Index<0>::iterator& Span::At<0>(Proxy* proxy) {
  return proxy->m_atX;
}
template <>
Span::Index<1>::iterator& Span::At<1>(Proxy* proxy) {
  return proxy->m_atZ;
}

Span::Proxy::~Proxy() {
  if (span) span->Remove(this);
}

void Span::Proxy::Update(const AABB& box) {
  bounds = box;
  span->Classify(this);
  span->NoteKeys(this, std::isnan(box.min.x) || std::isnan(box.min.z));
  span->UpdateAxis<0>(this);
  span->UpdateAxis<1>(this);
  if (span->m_retryIndex) span->RebuildIndex();
}

std::unique_ptr<Span::Proxy> Span::CreateProxy(const AABB& box, void* user) {
  auto proxy = std::make_unique<Proxy>();
  proxy->bounds = box;
  proxy->user = user;
  proxy->span = this;
  Classify(proxy.get());
  NoteKeys(proxy.get(), std::isnan(box.min.x) || std::isnan(box.min.z));
  InsertObject<0>(proxy.get());
  InsertObject<1>(proxy.get());
  return proxy;
}

void Span::Remove(Proxy* proxy) {
  if (m_indexed) {
    m_indexX.erase(proxy->m_atX);
    m_indexZ.erase(proxy->m_atZ);
  }
  Declassify(proxy);
  NoteKeys(proxy, false);
  Unlink<0>(proxy);
  Unlink<1>(proxy);
  if (!m_indexed && !m_headX) m_retryIndex = true;
  if (m_retryIndex) RebuildIndex();
}

void Span::Classify(Proxy* proxy) {
  const int cls = ExtentClass(proxy->bounds);
  if (cls == proxy->m_extentClass) return;
  Declassify(proxy);
  proxy->m_extentClass = cls;
  proxy->m_classPrev = nullptr;
  proxy->m_classNext = m_classHead[cls];
  if (m_classHead[cls]) m_classHead[cls]->m_classPrev = proxy;
  m_classHead[cls] = proxy;
  ++m_classCount[cls];
  m_classesUsed |= uint64_t{1} << cls;
}

void Span::Declassify(Proxy* proxy) {
  const int cls = proxy->m_extentClass;
  if (cls < 0) return;
  if (proxy->m_classPrev) {
    proxy->m_classPrev->m_classNext = proxy->m_classNext;
  } else {
    m_classHead[cls] = proxy->m_classNext;
  }
  if (proxy->m_classNext) proxy->m_classNext->m_classPrev = proxy->m_classPrev;
  proxy->m_classPrev = proxy->m_classNext = nullptr;
  proxy->m_extentClass = -1;
  if (--m_classCount[cls] == 0) m_classesUsed &= ~(uint64_t{1} << cls);
}

void Span::NoteKeys(Proxy* proxy, bool unordered) {
  if (unordered == proxy->m_unorderedKey) return;
  proxy->m_unorderedKey = unordered;
  if (unordered) {
    ++m_unorderedKeys;
    if (m_indexed) {
      m_indexX.clear();
      m_indexZ.clear();
      m_indexed = false;
    }
  } else if (--m_unorderedKeys == 0) {
    m_retryIndex = true;
  }
}

void Span::RebuildIndex() {
  m_retryIndex = false;
  if (m_indexed || m_unorderedKeys > 0) return;
  // The lists keep whatever order they were left in; the trees may only mirror a sorted one.
  for (Proxy* p = m_headX; p && p->nextX; p = p->nextX) {
    if (p->nextX->bounds.min.x < p->bounds.min.x) return;
  }
  for (Proxy* p = m_headZ; p && p->nextZ; p = p->nextZ) {
    if (p->nextZ->bounds.min.z < p->bounds.min.z) return;
  }
  for (Proxy* p = m_headX; p; p = p->nextX) p->m_atX = m_indexX.insert(m_indexX.end(), p);
  for (Proxy* p = m_headZ; p; p = p->nextZ) p->m_atZ = m_indexZ.insert(m_indexZ.end(), p);
  m_indexed = true;
}

Span::Proxy* Span::QueryStart(float lo) const {
  if (!m_indexed) return m_headX;
  // The largest classes holding no more than a few boxes between them are checked box by box;
  // every other box is shorter than the bound of the next class down.
  const uint64_t huge = uint64_t{1} << kHugeClass;
  uint64_t rest = m_classesUsed & ~huge;
  int32_t few = m_classCount[kHugeClass];
  int bounding = -1;
  while (rest != 0) {
    const int cls = 63 - std::countl_zero(rest);
    if (few + m_classCount[cls] > kFewLargest) {
      bounding = cls;
      break;
    }
    few += m_classCount[cls];
    rest &= ~(uint64_t{1} << cls);
  }
  // Twice the bound leaves room for the rounding of the difference.
  double start = bounding < 0 ? std::numeric_limits<double>::infinity()
                              : static_cast<double>(lo) - 2.0 * ExtentBound(bounding);
  if (std::isnan(start)) return m_headX;
  const uint64_t checked = bounding < 0 ? m_classesUsed : m_classesUsed & ~((uint64_t{2} << bounding) - 1);
  for (uint64_t left = checked; left != 0; left &= left - 1) {
    for (const Proxy* q = m_classHead[std::countr_zero(left)]; q; q = q->m_classNext) {
      if (static_cast<double>(q->bounds.min.x) < start && !(q->bounds.max.x < lo)) start = q->bounds.min.x;
    }
  }
  const auto at = m_indexX.lower_bound(start);
  return at == m_indexX.end() ? nullptr : *at;
}

template <int Axis>
void Span::InsertObject(Proxy* proxy) {
  using L = Links<Axis>;
  Proxy*& head = Axis == 0 ? m_headX : m_headZ;
  const float key = L::Min(proxy);
  if (!m_indexed) {
    Proxy* after = nullptr;
    for (Proxy* p = head; p && L::Min(p) < key; p = L::Next(p)) after = p;
    LinkAfter<Axis>(head, after, proxy);
    return;
  }
  // In front of every proxy with an equal minimum, as the walk from the head puts it.
  auto& index = IndexOf<Axis>();
  const auto at = index.insert(index.lower_bound(static_cast<double>(key)), proxy);
  At<Axis>(proxy) = at;
  LinkAfter<Axis>(head, at == index.begin() ? nullptr : *std::prev(at), proxy);
}

template <int Axis>
void Span::Unlink(Proxy* proxy) {
  using L = Links<Axis>;
  Proxy*& head = Axis == 0 ? m_headX : m_headZ;
  Proxy* prev = L::Prev(proxy);
  Proxy* next = L::Next(proxy);
  if (prev) {
    L::Next(prev) = next;
  } else if (head == proxy) {
    head = next;
  }
  if (next) L::Prev(next) = prev;
  L::Prev(proxy) = nullptr;
  L::Next(proxy) = nullptr;
}

template <int Axis>
void Span::UpdateAxis(Proxy* proxy) {
  using L = Links<Axis>;
  Proxy*& head = Axis == 0 ? m_headX : m_headZ;
  const float key = L::Min(proxy);
  Proxy* prev = L::Prev(proxy);
  Proxy* next = L::Next(proxy);
  if ((!prev || key >= L::Min(prev)) && (!next || key <= L::Min(next))) return;
  Unlink<Axis>(proxy);
  // Back past the greater minima, then on past the smaller ones; a proxy that overtakes more
  // than a few finds the same place through the tree: behind its equals when it moved down, in
  // front of them when it moved up.
  bool walked = true;
  int steps = 0;
  Proxy* after = prev;
  while (after && L::Min(after) > key) {
    if (m_indexed && ++steps > kShortWalk) {
      walked = false;
      break;
    }
    after = L::Prev(after);
  }
  if (walked) {
    for (Proxy* p = after ? L::Next(after) : head; p && L::Min(p) < key; p = L::Next(p)) {
      if (m_indexed && ++steps > kShortWalk) {
        walked = false;
        break;
      }
      after = p;
    }
  }
  if (!m_indexed) {
    LinkAfter<Axis>(head, after, proxy);
    return;
  }
  auto& index = IndexOf<Axis>();
  auto& at = At<Axis>(proxy);
  auto node = index.extract(at);
  typename Index<Axis>::iterator before;
  if (walked) {
    before = after ? std::next(At<Axis>(after)) : index.begin();
  } else if (prev && key < L::Min(prev)) {
    before = index.upper_bound(static_cast<double>(key));
  } else {
    before = index.lower_bound(static_cast<double>(key));
  }
  at = index.insert(before, std::move(node));
  LinkAfter<Axis>(head, at == index.begin() ? nullptr : *std::prev(at), proxy);
}

}  // namespace Internal
}  // namespace Collision
