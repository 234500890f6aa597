#include "game/world/collision/span.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace Collision {

bool Intersect(const Proxy& a, const Proxy& b) {
  return Internal::MayMeet(a, b) && Internal::Overlap(a.bounds, b.bounds);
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

// A re-sort steps over this many places before it searches the rest by halves.
constexpr std::size_t kShortWalk = 8;

}  // namespace

Span::Proxy::~Proxy() {
  if (span) span->Remove(this);
}

void Span::Proxy::Update(const AABB& box) {
  bounds = box;
  span->Classify(this);
  span->NoteKeys(this, std::isnan(box.min.x) || std::isnan(box.min.z));
  const Slot& slot = span->m_slots[m_slot];
  span->m_lists[0][slot.at[0]].box = box;
  span->m_lists[1][slot.at[1]].box = box;
  span->UpdateAxis<0>(this);
  span->UpdateAxis<1>(this);
  if (span->m_retrySorted) span->RetrySorted();
}

std::unique_ptr<Span::Proxy> Span::CreateProxy(const AABB& box, void* user) {
  auto proxy = std::make_unique<Proxy>();
  proxy->bounds = box;
  proxy->user = user;
  proxy->span = this;
  if (m_freeSlots.empty()) {
    proxy->m_slot = static_cast<uint32_t>(m_slots.size());
    m_slots.push_back({});
  } else {
    proxy->m_slot = m_freeSlots.back();
    m_freeSlots.pop_back();
  }
  m_slots[proxy->m_slot].proxy = proxy.get();
  Classify(proxy.get());
  NoteKeys(proxy.get(), std::isnan(box.min.x) || std::isnan(box.min.z));
  InsertObject<0>(proxy->m_slot, box);
  InsertObject<1>(proxy->m_slot, box);
  return proxy;
}

void Span::Remove(Proxy* proxy) {
  Declassify(proxy);
  NoteKeys(proxy, false);
  Unlink<0>(proxy->m_slot);
  Unlink<1>(proxy->m_slot);
  m_slots[proxy->m_slot].proxy = nullptr;
  m_freeSlots.push_back(proxy->m_slot);
  if (!m_sorted && m_lists[0].empty()) m_retrySorted = true;
  if (m_retrySorted) RetrySorted();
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
    m_sorted = false;
  } else if (--m_unorderedKeys == 0) {
    m_retrySorted = true;
  }
}

void Span::RetrySorted() {
  m_retrySorted = false;
  if (m_sorted || m_unorderedKeys > 0) return;
  // The lists keep whatever order they were left in; searches may only be made in a sorted one.
  for (std::size_t i = 1; i < m_lists[0].size(); ++i) {
    if (m_lists[0][i].box.min.x < m_lists[0][i - 1].box.min.x) return;
  }
  for (std::size_t i = 1; i < m_lists[1].size(); ++i) {
    if (m_lists[1][i].box.min.z < m_lists[1][i - 1].box.min.z) return;
  }
  m_sorted = true;
}

std::size_t Span::QueryStart(float lo) const {
  if (!m_sorted) return 0;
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
  if (std::isnan(start)) return 0;
  const uint64_t checked = bounding < 0 ? m_classesUsed : m_classesUsed & ~((uint64_t{2} << bounding) - 1);
  for (uint64_t left = checked; left != 0; left &= left - 1) {
    for (const Proxy* q = m_classHead[std::countr_zero(left)]; q; q = q->m_classNext) {
      if (static_cast<double>(q->bounds.min.x) < start && !(q->bounds.max.x < lo)) start = q->bounds.min.x;
    }
  }
  const auto at = std::lower_bound(m_lists[0].begin(), m_lists[0].end(), start, [](const Place& p, double key) {
    return static_cast<double>(p.box.min.x) < key;
  });
  return static_cast<std::size_t>(at - m_lists[0].begin());
}

template <int Axis>
void Span::InsertObject(uint32_t slot, const AABB& box) {
  std::vector<Place>& list = m_lists[Axis];
  const float key = MinOf<Axis>(box);
  // In front of every proxy with an equal minimum, as the walk from the head puts it.
  std::size_t at = 0;
  if (m_sorted) {
    at = static_cast<std::size_t>(std::lower_bound(list.begin(), list.end(), key, [](const Place& p, float k) {
                                    return MinOf<Axis>(p.box) < k;
                                  }) -
                                  list.begin());
  } else {
    while (at < list.size() && MinOf<Axis>(list[at].box) < key) ++at;
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), Place{box, slot});
  for (std::size_t i = at; i < list.size(); ++i) m_slots[list[i].slot].at[Axis] = static_cast<uint32_t>(i);
}

template <int Axis>
void Span::Unlink(uint32_t slot) {
  std::vector<Place>& list = m_lists[Axis];
  const std::size_t at = m_slots[slot].at[Axis];
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
  for (std::size_t i = at; i < list.size(); ++i) m_slots[list[i].slot].at[Axis] = static_cast<uint32_t>(i);
}

template <int Axis>
void Span::MovePlace(std::size_t from, std::size_t to) {
  std::vector<Place>& list = m_lists[Axis];
  const Place moving = list[from];
  std::size_t first = to;
  std::size_t last = from;
  if (to < from) {
    std::move_backward(list.begin() + static_cast<std::ptrdiff_t>(to), list.begin() + static_cast<std::ptrdiff_t>(from),
                       list.begin() + static_cast<std::ptrdiff_t>(from + 1));
  } else {
    std::move(list.begin() + static_cast<std::ptrdiff_t>(from + 1), list.begin() + static_cast<std::ptrdiff_t>(to + 1),
              list.begin() + static_cast<std::ptrdiff_t>(from));
    first = from;
    last = to;
  }
  list[to] = moving;
  for (std::size_t i = first; i <= last; ++i) m_slots[list[i].slot].at[Axis] = static_cast<uint32_t>(i);
}

template <int Axis>
void Span::UpdateAxis(Proxy* proxy) {
  const std::vector<Place>& list = m_lists[Axis];
  const std::size_t n = list.size();
  const std::size_t i = m_slots[proxy->m_slot].at[Axis];
  const float key = MinOf<Axis>(list[i].box);
  const bool fitsAfterPrev = i == 0 || key >= MinOf<Axis>(list[i - 1].box);
  if (fitsAfterPrev && (i + 1 == n || key <= MinOf<Axis>(list[i + 1].box))) return;
  auto min = [&](std::size_t k) { return MinOf<Axis>(list[k].box); };
  std::size_t to;
  if (m_sorted) {
    // Sorted lists: behind its equals when it moved down, in front of them when it moved up, as
    // the walk below leaves it. A long way is searched by halves.
    if (!fitsAfterPrev) {
      std::size_t k = i;
      for (std::size_t steps = 0; k > 0 && min(k - 1) > key && steps < kShortWalk; ++steps) --k;
      if (k > 0 && min(k - 1) > key) {
        k = static_cast<std::size_t>(
            std::upper_bound(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(k), key,
                             [](float v, const Place& p) { return v < MinOf<Axis>(p.box); }) -
            list.begin());
      }
      to = k;
    } else {
      std::size_t k = i + 1;
      for (std::size_t steps = 0; k < n && min(k) < key && steps < kShortWalk; ++steps) ++k;
      if (k < n && min(k) < key) {
        k = static_cast<std::size_t>(std::lower_bound(list.begin() + static_cast<std::ptrdiff_t>(k), list.end(), key,
                                                      [](const Place& p, float v) { return MinOf<Axis>(p.box) < v; }) -
                                     list.begin());
      }
      to = k - 1;
    }
  } else {
    // The walk, over the list without the proxy: back past greater minima from its predecessor,
    // then on past smaller ones.
    auto without = [&](std::size_t k) { return min(k < i ? k : k + 1); };
    std::ptrdiff_t after = static_cast<std::ptrdiff_t>(i) - 1;
    while (after >= 0 && without(static_cast<std::size_t>(after)) > key) --after;
    for (std::size_t k = static_cast<std::size_t>(after + 1); k + 1 < n && without(k) < key; ++k) {
      after = static_cast<std::ptrdiff_t>(k);
    }
    to = static_cast<std::size_t>(after + 1);
  }
  if (to != i) MovePlace<Axis>(i, to);
}

}  // namespace Internal
}  // namespace Collision
