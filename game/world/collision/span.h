#pragma once
// The sweep-and-prune broad phase: which proxies' boxes overlap and whose categories let
// them meet, and which proxies lie near a sphere or a segment.
//
// A span keeps its proxies in two intrusive doubly linked lists, sorted by the minimum X and
// the minimum Z of their boxes. Nothing is rebuilt per step: a proxy whose box changes walks
// to its new place from its old one, and each pair sweep runs along the axis that needed
// fewer tests last time. A proxy belongs to whoever created it and must be destroyed before
// its span; destroying it unlinks it. Main thread only; no error reports (boxes must have
// minimum <= maximum).

#include <cstdint>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/math/collision.h"

namespace Collision {

/// An entry of a broad phase: the object it stands for, its box and its categories.
class Proxy {
 public:
  virtual ~Proxy() = default;
  /// Stores the new box.
  virtual void Update(const AABB& box) { bounds = box; }

  void* user = nullptr;
  AABB bounds;
  /// The categories this proxy belongs to.
  uint32_t categoryBits = 0xFFFFFFFFu;
  /// The categories this proxy wants to meet.
  uint32_t maskBits = 0xFFFFFFFFu;
  /// 0: no group; two proxies of the same non-zero group never pair.
  int32_t groupId = 0;
};

/// Whether two proxies may pair: not of one non-zero group, one wanting the other's
/// categories, and boxes overlapping or touching on all three axes.
bool Intersect(const Proxy& a, const Proxy& b);
/// False when mask and the proxy's categories share no bit, else the box-against-sphere
/// filter.
bool Intersect(const Proxy& proxy, const Sphere& sphere, uint32_t mask);
/// False when mask and the proxy's categories share no bit, else the box-against-segment test.
bool Intersect(const Proxy& proxy, const Segment& segment, uint32_t mask);

namespace Internal {

class Span {
 public:
  class Proxy;

 private:
  // Beside each list, a tree over the same proxies in the same order (equal minima included), so
  // that a query, an insertion or a long re-sort finds its place by a search instead of a walk.
  template <int Axis>
  struct ByMin {
    using is_transparent = void;
    bool operator()(const Proxy* a, const Proxy* b) const;
    bool operator()(const Proxy* a, double key) const;
    bool operator()(double key, const Proxy* b) const;
  };
  template <int Axis>
  using Index = std::multiset<Proxy*, ByMin<Axis>>;
  // Extents along X fall into classes by their binary exponent; a query starts at its lower bound
  // less the largest extent of the many, and checks the few largest boxes one by one.
  static constexpr int kExtentClasses = 64;

 public:
  class Proxy : public Collision::Proxy {
   public:
    /// Unlinks the proxy from both lists of its span.
    ~Proxy() override;
    /// Stores the box and re-sorts the proxy in the X list, then the Z list.
    void Update(const AABB& box) override;

    Proxy* prevX = nullptr;
    Proxy* nextX = nullptr;
    Proxy* prevZ = nullptr;
    Proxy* nextZ = nullptr;
    Span* span = nullptr;

   private:
    friend class Span;
    Index<0>::iterator m_atX;
    Index<1>::iterator m_atZ;
    // Neighbours among the proxies of the same extent class.
    Proxy* m_classPrev = nullptr;
    Proxy* m_classNext = nullptr;
    int m_extentClass = -1;
    bool m_unorderedKey = false;
  };

  Span() = default;
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;

  /// A new proxy with the box and user, all categories and mask bits, group 0, in both lists
  /// in front of every proxy with an equal minimum. The caller owns it.
  std::unique_ptr<Proxy> CreateProxy(const AABB& box, void* user);
  /// Appends every pair of one sweep, the later proxy of the swept axis first; pairs is not
  /// cleared. Updates the test counters.
  void DetectCollisions(std::vector<std::pair<void*, void*>>& pairs) const {
    Sweep([&](Proxy* b, Proxy* a) { pairs.emplace_back(b->user, a->user); });
  }
  /// Appends the user of every proxy whose categories meet mask and whose box passes the
  /// sphere filter, in X order; out is not cleared.
  void Query(const Sphere& sphere, uint32_t mask, std::vector<void*>& out) const {
    QueryEach(sphere, mask, [&](Proxy* p) { out.push_back(p->user); });
  }
  /// As the sphere query with the box-against-segment test.
  void Query(const Segment& segment, uint32_t mask, std::vector<void*>& out) const {
    QueryEach(segment, mask, [&](Proxy* p) { out.push_back(p->user); });
  }
  /// Nothing to collect: proxies unlink themselves. The world calls it before each sweep.
  void GarbageCollect() {}

  /// First proxy of the X list (smallest minimum X) and of the Z list.
  Proxy* headX() const { return m_headX; }
  Proxy* headZ() const { return m_headZ; }
  /// Candidate pairs the last sweep along each axis examined, less one per later sweep along
  /// the other axis.
  int32_t testsX() const { return m_testsX; }
  int32_t testsZ() const { return m_testsZ; }
  /// Sets both counters, as a loaded world's spans carry on from those its sweeps left.
  void SetTests(int32_t x, int32_t z) {
    m_testsX = x;
    m_testsZ = z;
  }

 protected:
  /// One sweep along the axis chosen by the counters; emit(later, earlier) for each pair.
  template <typename Emit>
  void Sweep(Emit emit) const;
  template <typename Shape, typename Emit>
  void QueryEach(const Shape& shape, uint32_t mask, Emit emit) const;

 private:
  template <int Axis>
  void InsertObject(Proxy* proxy);
  template <int Axis>
  void UpdateAxis(Proxy* proxy);
  template <int Axis>
  void Unlink(Proxy* proxy);
  template <int Axis>
  Index<Axis>& IndexOf();
  template <int Axis>
  static typename Index<Axis>::iterator& At(Proxy* proxy);
  void Remove(Proxy* proxy);
  void Classify(Proxy* proxy);
  void Declassify(Proxy* proxy);
  void NoteKeys(Proxy* proxy, bool unordered);
  void RebuildIndex();
  /// The proxy a query over [lo, hi] along X may start from and still return what a walk from the
  /// head returns: every proxy before it ends below lo.
  Proxy* QueryStart(float lo) const;

  Proxy* m_headX = nullptr;
  Proxy* m_headZ = nullptr;
  // Carried from step to step; sweeps are const operations for their callers.
  mutable int32_t m_testsX = 0;
  mutable int32_t m_testsZ = 0;

  Index<0> m_indexX;
  Index<1> m_indexZ;
  // A minimum that is not a number orders nothing: while one is in the span (or the lists it left
  // behind are out of order) the trees are off and every search walks the lists as they stand.
  bool m_indexed = true;
  bool m_retryIndex = false;
  int32_t m_unorderedKeys = 0;
  Proxy* m_classHead[kExtentClasses] = {};
  int32_t m_classCount[kExtentClasses] = {};
  uint64_t m_classesUsed = 0;
};

template <int Axis>
bool Span::ByMin<Axis>::operator()(const Proxy* a, const Proxy* b) const {
  return Axis == 0 ? a->bounds.min.x < b->bounds.min.x : a->bounds.min.z < b->bounds.min.z;
}
template <int Axis>
bool Span::ByMin<Axis>::operator()(const Proxy* a, double key) const {
  return static_cast<double>(Axis == 0 ? a->bounds.min.x : a->bounds.min.z) < key;
}
template <int Axis>
bool Span::ByMin<Axis>::operator()(double key, const Proxy* b) const {
  return key < static_cast<double>(Axis == 0 ? b->bounds.min.x : b->bounds.min.z);
}

template <typename Emit>
void Span::Sweep(Emit emit) const {
  if (m_testsX > m_testsZ) {
    m_testsZ = 0;
    for (Proxy* a = m_headZ; a; a = a->nextZ) {
      for (Proxy* b = a->nextZ; b && !(b->bounds.min.z > a->bounds.max.z); b = b->nextZ) {
        ++m_testsZ;
        if (Collision::Intersect(*b, *a)) emit(b, a);
      }
    }
    --m_testsX;
  } else {
    m_testsX = 0;
    for (Proxy* a = m_headX; a; a = a->nextX) {
      for (Proxy* b = a->nextX; b && !(b->bounds.min.x > a->bounds.max.x); b = b->nextX) {
        ++m_testsX;
        if (Collision::Intersect(*b, *a)) emit(b, a);
      }
    }
    --m_testsZ;
  }
}

template <typename Shape, typename Emit>
void Span::QueryEach(const Shape& shape, uint32_t mask, Emit emit) const {
  float lo;
  float hi;
  if constexpr (std::is_same_v<Shape, Sphere>) {
    lo = shape.center.x - shape.radius;
    hi = shape.center.x + shape.radius;
  } else {
    const float end = shape.origin.x + shape.direction.x;
    lo = shape.origin.x < end ? shape.origin.x : end;
    hi = shape.origin.x < end ? end : shape.origin.x;
  }
  for (Proxy* p = QueryStart(lo); p && p->bounds.min.x <= hi; p = p->nextX) {
    if (p->bounds.max.x < lo) continue;
    if (Collision::Intersect(*p, shape, mask)) emit(p);
  }
}

}  // namespace Internal

/// The broad phase whose user pointers are objects of type T.
template <class T>
class Span : public Internal::Span {
 public:
  std::unique_ptr<Proxy> CreateProxy(const AABB& box, T* user) { return Internal::Span::CreateProxy(box, user); }
  /// As the untyped sweep, pairs of T.
  void DetectCollisions(std::vector<std::pair<T*, T*>>& pairs) const {
    Sweep([&](Proxy* b, Proxy* a) { pairs.emplace_back(static_cast<T*>(b->user), static_cast<T*>(a->user)); });
  }
  void Query(const Sphere& sphere, uint32_t mask, std::vector<T*>& out) const {
    QueryEach(sphere, mask, [&](Proxy* p) { out.push_back(static_cast<T*>(p->user)); });
  }
  void Query(const Segment& segment, uint32_t mask, std::vector<T*>& out) const {
    QueryEach(segment, mask, [&](Proxy* p) { out.push_back(static_cast<T*>(p->user)); });
  }
};

}  // namespace Collision
