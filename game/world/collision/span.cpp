#include "game/world/collision/span.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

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
  // The binary exponent of a normal double, read from its bits.
  return static_cast<int>((std::bit_cast<uint64_t>(extent) >> 52) & 0x7FFu) - 1023 + 22;
}

// Every extent of the class lies below this.
double ExtentBound(int cls) { return cls == 0 ? 0.0 : std::ldexp(1.0, cls - 21); }

// A query checks this many of the largest boxes one by one before it lets the next class set
// how far back it starts.
constexpr int32_t kFewLargest = 8;

// A re-sort steps over this many places of the proxy's block before it searches the block by halves.
constexpr std::size_t kShortWalk = 8;

// A key's bits as an unsigned integer of the same order (no key is not a number). The two zeros
// come out side by side, and the run of equal keys takes them both.
uint32_t OrderedBits(float key) {
  const uint32_t bits = std::bit_cast<uint32_t>(key);
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// The key whose ordered bits these are.
float KeyOfOrderedBits(uint32_t bits) {
  return std::bit_cast<float>((bits & 0x80000000u) != 0 ? bits & 0x7FFFFFFFu : ~bits);
}

// Sorts by key, then rank among equal keys. The order is total (ranks differ), so any way of
// sorting leaves the same one: stably by the key's bits, eleven at a time from the lowest, then
// each run of equal keys by rank.
template <typename Entry>
void SortByDigits(std::vector<Entry>& entries, std::vector<Entry>& spare) {
  constexpr int kDigitBits = 11;
  constexpr uint32_t kDigits = 1u << kDigitBits;
  // The highest digit has the ten bits left.
  constexpr uint32_t kTopDigits = 1u << (32 - 2 * kDigitBits);
  const std::size_t n = entries.size();
  uint32_t counts[2 * kDigits + kTopDigits] = {};
  // While the digits are sorted, each key holds its ordered bits (worked out once), put back after.
  for (Entry& entry : entries) {
    const uint32_t bits = OrderedBits(entry.key);
    entry.key = std::bit_cast<float>(bits);
    ++counts[bits & (kDigits - 1)];
    ++counts[kDigits + ((bits >> kDigitBits) & (kDigits - 1))];
    ++counts[2 * kDigits + (bits >> (2 * kDigitBits))];
  }
  spare.resize(n);
  for (int d = 0; d < 3; ++d) {
    uint32_t* count = &counts[std::size_t(d) * kDigits];
    const int shift = d * kDigitBits;
    auto digit = [shift](const Entry& entry) { return (std::bit_cast<uint32_t>(entry.key) >> shift) & (kDigits - 1); };
    // A digit all the keys share moves nothing.
    if (count[digit(entries[0])] == n) continue;
    uint32_t at = 0;
    const uint32_t digits = d == 2 ? kTopDigits : kDigits;
    for (uint32_t b = 0; b < digits; ++b) at += std::exchange(count[b], at);
    for (const Entry& entry : entries) spare[count[digit(entry)]++] = entry;
    entries.swap(spare);
  }
  for (Entry& entry : entries) entry.key = KeyOfOrderedBits(std::bit_cast<uint32_t>(entry.key));
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && entries[j].key == entries[i].key) ++j;
    if (j - i > 1) {
      std::sort(entries.begin() + std::ptrdiff_t(i), entries.begin() + std::ptrdiff_t(j),
                [](const Entry& a, const Entry& b) { return a.rank < b.rank; });
    }
    i = j;
  }
}

// Sorts by insertion while the entries lie near their places; past one shift per entry the sort by
// digits costs less. False when it came to that.
template <typename Entry>
bool SortNearlySorted(std::vector<Entry>& entries, std::vector<Entry>& spare) {
  std::size_t shifts = 0;
  const std::size_t budget = entries.size();
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const Entry entry = entries[i];
    std::size_t k = i;
    for (; k > 0 && entry < entries[k - 1]; --k) entries[k] = entries[k - 1];
    entries[k] = entry;
    shifts += i - k;
    if (shifts > budget) {
      SortByDigits(entries, spare);
      return false;
    }
  }
  return true;
}

}  // namespace

Span::SharedScratch& Span::Shared() {
  static thread_local SharedScratch shared;
  return shared;
}

Span::ScratchLease::ScratchLease(const Span& span) : m_span(span), m_before(span.m_sweep) {
  SharedScratch& shared = Shared();
  m_shared = !shared.held;
  if (m_shared) {
    shared.held = true;
    span.m_sweep = &shared.scratch;
  } else {
    if (!span.m_ownScratch) span.m_ownScratch = std::make_unique<SweepScratch>();
    span.m_sweep = span.m_ownScratch.get();
  }
}

Span::ScratchLease::~ScratchLease() {
  if (m_shared) Shared().held = false;
  m_span.m_sweep = m_before;
}

inline void Span::Classify(Proxy* proxy) {
  const int cls = ExtentClass(proxy->bounds);
  if (cls != m_slotClasses[proxy->m_slot].extentClass) Reclassify(proxy, cls);
}

Span::Proxy::~Proxy() {
  if (span) span->Remove(this);
}

void Span::Proxy::Update(const AABB& box) {
  bounds = box;
  ++span->m_edits;
  span->Classify(this);
  const bool unordered = std::isnan(box.min.x) || std::isnan(box.min.z);
  // The waiting moves are sorted in while the lists still are.
  if (unordered) span->Settle();
  span->NoteKeys(this, unordered);
  if (span->Defer(m_slot, box)) return;
  const Slot& slot = span->m_slots[m_slot];
  span->m_lists[0].places[slot.at[0]].box = box;
  span->m_lists[1].places[slot.at[1]].box = box;
  span->UpdateAxis<0>(m_slot);
  span->UpdateAxis<1>(m_slot);
  if (span->m_retrySorted) span->RetrySorted();
}

void Span::SettleMoves() const {
  // Each proxy's last move, and along each axis its last move that changed its minimum and which
  // way, and how many proxies' minima changed. Both places of a proxy hold its box.
  std::size_t moved[2] = {0, 0};
  // The slots and their X places lie in no order of the moves: each is asked for some moves ahead,
  // the place once its slot has come.
  constexpr std::size_t kSlotsAhead = 16;
  constexpr std::size_t kPlacesAhead = 8;
  for (std::size_t i = 0; i < m_moves.size(); ++i) {
    if (i + kSlotsAhead < m_moves.size()) PrefetchBytes<1>(&m_slots[m_moves[i + kSlotsAhead].slot], sizeof(Slot));
    if (i + kPlacesAhead < m_moves.size()) {
      const Slot& ahead = m_slots[m_moves[i + kPlacesAhead].slot];
      if (ahead.move == kEnd) PrefetchBytes(&m_lists[0].places[ahead.at[0]], sizeof(Place));
    }
    const Move& move = m_moves[i];
    Slot& slot = m_slots[move.slot];
    if (slot.move == kEnd) slot.change[0] = slot.change[1] = kEnd;
    const AABB& before = slot.move == kEnd ? m_lists[0].places[slot.at[0]].box : m_moves[slot.move].box;
    const auto index = static_cast<uint32_t>(i);
    if (MinOf<0>(move.box) != MinOf<0>(before)) {
      moved[0] += slot.change[0] == kEnd;
      slot.change[0] = 2 * index + (MinOf<0>(move.box) > MinOf<0>(before));
    }
    if (MinOf<1>(move.box) != MinOf<1>(before)) {
      moved[1] += slot.change[1] == kEnd;
      slot.change[1] = 2 * index + (MinOf<1>(move.box) > MinOf<1>(before));
    }
    slot.move = index;
  }
  SettleAxis<0>(moved[0]);
  SettleAxis<1>(moved[1]);
  for (const Move& move : m_moves) m_slots[move.slot].move = kEnd;
  m_moves.clear();
}

template <int Axis>
void Span::SettleAxis(std::size_t moved) const {
  if (moved == 0) {
    for (const Move& move : m_moves) m_lists[Axis].places[m_slots[move.slot].at[Axis]].box = move.box;
  } else if (moved * kMovesPerMerge >= m_slots.size() - m_freeSlots.size()) {
    MergeMoves<Axis>();
  } else {
    // A few moves cost less one by one than a pass over the list.
    ReplayMoves<Axis>();
  }
}

template <int Axis>
void Span::ReplayMoves() const {
  List& list = m_lists[Axis];
  for (const Move& move : m_moves) {
    list.places[m_slots[move.slot].at[Axis]].box = move.box;
    UpdateAxis<Axis>(move.slot);
  }
}

namespace {

// Among equal minima, where the moves one by one leave a proxy whose last change of minimum came
// at move t: in front of those that did not change when it raised it, later ones further in front;
// behind them when it lowered it, later ones further behind.
constexpr uint32_t kUnmovedRank = 0x80000000u;
uint32_t Rank(uint32_t change) {
  const uint32_t t = change >> 1;
  return (change & 1u) != 0 ? kUnmovedRank - 1 - t : kUnmovedRank + t;
}

}  // namespace

template <int Axis>
void Span::MergeMoves() const {
  // Each move leaves the list sorted, so it is sorted by the last minima. Two proxies of one
  // minimum keep their order until one of them moves; the later of their last changes decides it:
  // a minimum that rose stops in front of its new equals, one that fell behind them, and one that
  // stays between its neighbours (each of whose minima is not above, or not below, its own) ends
  // on the same side of them. A proxy whose minimum did not change keeps its order among the
  // others that did not.
  List& list = m_lists[Axis];
  m_moved.clear();
  m_unmoved.clear();
  m_unmovedKeys.clear();
  for (std::size_t rank = 0; rank < list.chain.size(); ++rank) {
    const uint32_t block = list.chain[rank];
    // The list no other pass reads since the last merge comes from memory: each block asks for the
    // next while its own places are read.
    if (rank + 1 < list.chain.size()) PrefetchBlock(list, list.chain[rank + 1]);
    const Place* first = &list.places[std::size_t{block} * kBlock];
    const uint32_t count = list.blocks[block].count;
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t slot = first[k].slot;
      const Slot& s = m_slots[slot];
      if (s.move != kEnd && s.change[Axis] != kEnd) {
        m_moved.push_back(Moved{MinOf<Axis>(m_moves[s.move].box), Rank(s.change[Axis]), slot});
        continue;
      }
      m_unmoved.push_back(s.move == kEnd ? first[k] : Place{m_moves[s.move].box, slot});
      m_unmovedKeys.push_back(MinOf<Axis>(first[k].box));
    }
  }
  // Taken in the list's order, the moved proxies of a fleet flying together are nearly sorted; those
  // of fleets passing each other are not, and while the insertion keeps giving up, the sorts go
  // straight to digits for twice as many merges each time. The order is total: both ways leave it.
  int32_t& skips = m_digitSorts[Axis];
  if (skips > 0 && m_moved.size() > 1) {
    --skips;
    SortByDigits(m_moved, m_movedSpare);
  } else if (SortNearlySorted(m_moved, m_movedSpare)) {
    m_digitSortsAfterMiss[Axis] = 1;
  } else {
    skips = m_digitSortsAfterMiss[Axis];
    m_digitSortsAfterMiss[Axis] = std::min(2 * m_digitSortsAfterMiss[Axis], kMostDigitSorts);
  }
  // The blocks keep their counts; only the places in them change.
  const std::size_t unmoved = m_unmoved.size();
  std::size_t u = 0;
  std::size_t m = 0;
  for (const uint32_t block : list.chain) {
    Place* first = &list.places[std::size_t{block} * kBlock];
    const uint32_t count = list.blocks[block].count;
    for (uint32_t k = 0; k < count; ++k) {
      if (m < m_moved.size() &&
          (u == unmoved || m_moved[m].key < m_unmovedKeys[u] ||
           (!(m_unmovedKeys[u] < m_moved[m].key) && m_moved[m].rank < kUnmovedRank))) {
        const uint32_t slot = m_moved[m++].slot;
        first[k] = Place{m_moves[m_slots[slot].move].box, slot};
      } else {
        first[k] = m_unmoved[u++];
      }
    }
    NoteAt<Axis>(block * kBlock, block * kBlock + count);
  }
}

std::unique_ptr<Span::Proxy> Span::CreateProxy(const AABB& box, void* user) {
  Settle();
  ++m_edits;
  auto proxy = std::make_unique<Proxy>();
  proxy->bounds = box;
  proxy->user = user;
  proxy->span = this;
  if (m_freeSlots.empty()) {
    proxy->m_slot = static_cast<uint32_t>(m_slots.size());
    m_slots.push_back(Slot{{0, 0}, kEnd, {kEnd, kEnd}});
    m_proxies.push_back(nullptr);
    m_slotClasses.push_back(SlotClass{0, -1, false});
  } else {
    proxy->m_slot = m_freeSlots.back();
    m_freeSlots.pop_back();
  }
  m_proxies[proxy->m_slot] = proxy.get();
  m_settleAt = 4 * (m_slots.size() - m_freeSlots.size()) + kBlock;
  Classify(proxy.get());
  NoteKeys(proxy.get(), std::isnan(box.min.x) || std::isnan(box.min.z));
  InsertObject<0>(proxy->m_slot, box);
  InsertObject<1>(proxy->m_slot, box);
  return proxy;
}

void Span::Remove(Proxy* proxy) {
  Settle();
  if (m_grid != nullptr && m_grid->usable && m_grid->builtAt == m_edits) m_grid->gone[proxy->m_slot] = 1;
  Declassify(proxy);
  NoteKeys(proxy, false);
  Erase<0>(m_slots[proxy->m_slot].at[0]);
  Erase<1>(m_slots[proxy->m_slot].at[1]);
  m_proxies[proxy->m_slot] = nullptr;
  m_freeSlots.push_back(proxy->m_slot);
  m_settleAt = 4 * (m_slots.size() - m_freeSlots.size()) + kBlock;
  if (!m_sorted && m_lists[0].chain.empty()) m_retrySorted = true;
  if (m_retrySorted) RetrySorted();
}

void Span::Reclassify(Proxy* proxy, int cls) {
  Declassify(proxy);
  SlotClass& at = m_slotClasses[proxy->m_slot];
  std::vector<uint32_t>& members = m_classMembers[cls];
  at.extentClass = static_cast<int8_t>(cls);
  at.member = static_cast<uint32_t>(members.size());
  members.push_back(proxy->m_slot);
  m_classesUsed |= uint64_t{1} << cls;
}

void Span::Declassify(Proxy* proxy) {
  SlotClass& at = m_slotClasses[proxy->m_slot];
  const int cls = at.extentClass;
  if (cls < 0) return;
  std::vector<uint32_t>& members = m_classMembers[cls];
  const uint32_t last = members.back();
  members[at.member] = last;
  m_slotClasses[last].member = at.member;
  members.pop_back();
  at.extentClass = -1;
  if (members.empty()) m_classesUsed &= ~(uint64_t{1} << cls);
}

void Span::NoteKeys(Proxy* proxy, bool unordered) {
  bool& noted = m_slotClasses[proxy->m_slot].unorderedKey;
  if (unordered == noted) return;
  noted = unordered;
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
  for (int axis = 0; axis < 2; ++axis) {
    const List& list = m_lists[axis];
    const uint32_t head = list.Head();
    for (uint32_t prev = head, at = head == kEnd ? kEnd : list.Next(head); at != kEnd; prev = at, at = list.Next(at)) {
      const AABB& a = list.places[prev].box;
      const AABB& b = list.places[at].box;
      if (axis == 0 ? b.min.x < a.min.x : b.min.z < a.min.z) return;
    }
  }
  m_sorted = true;
}

uint32_t Span::QueryStart(float lo) const {
  if (!m_sorted) return m_lists[0].Head();
  // The largest classes holding no more than a few boxes between them are checked box by box;
  // every other box is shorter than the bound of the next class down.
  const uint64_t huge = uint64_t{1} << kHugeClass;
  uint64_t rest = m_classesUsed & ~huge;
  auto countOf = [this](int cls) { return static_cast<int32_t>(m_classMembers[cls].size()); };
  int32_t few = countOf(kHugeClass);
  int bounding = -1;
  while (rest != 0) {
    const int cls = 63 - std::countl_zero(rest);
    if (few + countOf(cls) > kFewLargest) {
      bounding = cls;
      break;
    }
    few += countOf(cls);
    rest &= ~(uint64_t{1} << cls);
  }
  // A box of the classes below that reaches lo has an extent below the bound (rounding is monotone
  // and the bound a power of two), so its minimum lies above lo less the bound, and it is a double:
  // rounded to nearest, the difference cannot pass it.
  double start = bounding < 0 ? std::numeric_limits<double>::infinity()
                              : static_cast<double>(lo) - ExtentBound(bounding);
  if (std::isnan(start)) return m_lists[0].Head();
  const uint64_t checked = bounding < 0 ? m_classesUsed : m_classesUsed & ~((uint64_t{2} << bounding) - 1);
  for (uint64_t left = checked; left != 0; left &= left - 1) {
    for (const uint32_t slot : m_classMembers[std::countr_zero(left)]) {
      const AABB& box = m_proxies[slot]->bounds;
      if (static_cast<double>(box.min.x) < start && !(box.max.x < lo)) start = box.min.x;
    }
  }
  return PartitionPoint<0>([start](const Place& p) { return static_cast<double>(p.box.min.x) < start; });
}

bool Span::PrepareColumns(int axis) const {
  const List& list = m_lists[axis];
  std::size_t n = 0;
  for (const uint32_t block : list.chain) n += list.blocks[block].count;
  SweepScratch& scratch = *m_sweep;
  scratch.orderedSlots.resize(n);
  scratch.minima.resize(n);
  for (std::vector<float>& column : scratch.columns) column.resize(n);
  uint32_t* slots = scratch.orderedSlots.data();
  float* minima = scratch.minima.data();
  float* maxima = scratch.columns[0].data();
  float* lowY = scratch.columns[1].data();
  float* highY = scratch.columns[2].data();
  float* lowOther = scratch.columns[3].data();
  float* highOther = scratch.columns[4].data();
  std::size_t i = 0;
  uint32_t below = 0;
  for (const uint32_t block : list.chain) {
    const Place* first = &list.places[std::size_t{block} * kBlock];
    for (uint32_t k = 0; k < list.blocks[block].count; ++k, ++i) {
      const AABB& box = first[k].box;
      slots[i] = first[k].slot;
      minima[i] = axis == 0 ? box.min.x : box.min.z;
      maxima[i] = axis == 0 ? box.max.x : box.max.z;
      lowY[i] = box.min.y;
      highY[i] = box.max.y;
      lowOther[i] = axis == 0 ? box.min.z : box.min.x;
      highOther[i] = axis == 0 ? box.max.z : box.max.x;
      below |= static_cast<uint32_t>(!(maxima[i] >= minima[i]));
    }
  }
  return below == 0;
}

namespace {

// Whether a box's bounds are all numbers within limit and none is past its other end: such a
// box lies in the cells of its bounds.
bool InGrid(const AABB& box, float limit) {
  // Joined without branches; a bound that is not a number fails its comparisons.
  return (box.min.x >= -limit) & (box.min.x <= box.max.x) & (box.max.x <= limit) & (box.min.y >= -limit) &
         (box.min.y <= box.max.y) & (box.max.y <= limit) & (box.min.z >= -limit) & (box.min.z <= box.max.z) &
         (box.max.z <= limit);
}

// The cell along one axis of a bound, non-decreasing in the bound; a bound outside the grid falls
// into the first or the last cell. Rounded toward zero, as a non-negative one is the floor.
uint32_t GridCell(double v, double low, double scale, uint32_t count) {
  const double t = (v - low) * scale;
  return !(t > 0.0) ? 0u : (t < static_cast<double>(count) ? static_cast<uint32_t>(t) : count - 1);
}

}  // namespace

void Span::BuildGrid() const {
  if (m_grid == nullptr) m_grid = std::make_unique<SegmentGrid>();
  SegmentGrid& grid = *m_grid;
  grid.builtAt = m_edits;
  grid.usable = false;
  const List& list = m_lists[0];
  const std::size_t n = m_slots.size() - m_freeSlots.size();
  // The grid spans the boxes' minima across.
  double low[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  double high[2] = {-low[0], -low[1]};
  for (const uint32_t block : list.chain) {
    const Place* first = &list.places[std::size_t{block} * kBlock];
    for (uint32_t k = 0; k < list.blocks[block].count; ++k) {
      const AABB& box = first[k].box;
      if (!InGrid(box, kGridLimit)) continue;
      low[0] = std::min(low[0], static_cast<double>(box.min.y));
      high[0] = std::max(high[0], static_cast<double>(box.min.y));
      low[1] = std::min(low[1], static_cast<double>(box.min.z));
      high[1] = std::max(high[1], static_cast<double>(box.min.z));
    }
  }
  const auto side = static_cast<uint32_t>(
      std::clamp(std::floor(std::sqrt(static_cast<double>(n) / kPlacesPerGridCell)), 1.0, double{kMostGridCellsAlong}));
  grid.rows = high[0] > low[0] ? side : 1;
  grid.columns = high[1] > low[1] ? side : 1;
  if (grid.rows * grid.columns < 4) return;
  grid.lowY = low[0];
  grid.lowZ = low[1];
  grid.scaleY = grid.rows > 1 ? grid.rows / (high[0] - low[0]) : 0.0;
  grid.scaleZ = grid.columns > 1 ? grid.columns / (high[1] - low[1]) : 0.0;
  const uint32_t cells = grid.rows * grid.columns;
  grid.cellStart.assign(std::size_t{cells} + 1, 0);
  grid.cellReach.assign(cells, 0.0);
  grid.wide.clear();
  grid.gone.assign(m_slots.size(), 0);
  grid.ranges.resize(4 * n);
  // Counted, then filled in list order, so that each cell's entries are in list order.
  uint32_t order = 0;
  for (const uint32_t block : list.chain) {
    const Place* first = &list.places[std::size_t{block} * kBlock];
    for (uint32_t k = 0; k < list.blocks[block].count; ++k, ++order) {
      const AABB& box = first[k].box;
      uint32_t* range = &grid.ranges[4 * std::size_t{order}];
      range[0] = 1;
      range[1] = 0;
      if (InGrid(box, kGridLimit)) {
        range[0] = GridCell(box.min.y, grid.lowY, grid.scaleY, grid.rows);
        range[1] = GridCell(box.max.y, grid.lowY, grid.scaleY, grid.rows);
        range[2] = GridCell(box.min.z, grid.lowZ, grid.scaleZ, grid.columns);
        range[3] = GridCell(box.max.z, grid.lowZ, grid.scaleZ, grid.columns);
      }
      if (range[0] > range[1] || (range[1] - range[0] + 1) * (range[3] - range[2] + 1) > kMostGridCellsPerBox) {
        range[0] = 1;
        range[1] = 0;
        grid.wide.push_back(GridEntry{box, order, first[k].slot});
        continue;
      }
      for (uint32_t r = range[0]; r <= range[1]; ++r) {
        for (uint32_t c = range[2]; c <= range[3]; ++c) ++grid.cellStart[r * grid.columns + c + 1];
      }
    }
  }
  for (uint32_t c = 0; c < cells; ++c) grid.cellStart[c + 1] += grid.cellStart[c];
  grid.entries.resize(grid.cellStart[cells]);
  grid.fill.assign(grid.cellStart.begin(), grid.cellStart.end() - 1);
  order = 0;
  for (const uint32_t block : list.chain) {
    const Place* first = &list.places[std::size_t{block} * kBlock];
    for (uint32_t k = 0; k < list.blocks[block].count; ++k, ++order) {
      const uint32_t* range = &grid.ranges[4 * std::size_t{order}];
      if (range[0] > range[1]) continue;
      const AABB& box = first[k].box;
      const double reach = static_cast<double>(box.max.x) - static_cast<double>(box.min.x);
      for (uint32_t r = range[0]; r <= range[1]; ++r) {
        for (uint32_t c = range[2]; c <= range[3]; ++c) {
          const uint32_t cell = r * grid.columns + c;
          grid.entries[grid.fill[cell]++] = GridEntry{box, order, first[k].slot};
          grid.cellReach[cell] = std::max(grid.cellReach[cell], reach);
        }
      }
    }
  }
  grid.usable = true;
}

bool Span::GridQuery(const Segment& segment, uint32_t mask, std::vector<uint32_t>& slots) const {
  Settle();
  if (!m_sorted || m_slots.size() - m_freeSlots.size() < m_segmentGridFrom) return false;
  // A grid pays over several queries of one state of the lists: the first query after a change
  // walks, the next builds the grid.
  const bool again = m_gridQueryEdits == m_edits;
  m_gridQueryEdits = m_edits;
  if (m_grid == nullptr || m_grid->builtAt != m_edits) {
    if (!again) return false;
    BuildGrid();
  }
  SegmentGrid& grid = *m_grid;
  if (!grid.usable) return false;
  float lo;
  float hi;
  SegmentRange(segment, lo, hi);
  const SegmentBounds bounds(segment);
  const vector3 end = segment.origin + segment.direction;
  // The bounds along X and across are taken from these ends: all are numbers within the grid's
  // range when these are.
  const float ends[6] = {segment.origin.x, segment.origin.y, segment.origin.z, end.x, end.y, end.z};
  double magnitude = 0.0;
  for (const float e : ends) {
    if (!(std::fabs(static_cast<double>(e)) <= kGridLimit)) return false;
    magnitude = std::max(magnitude, std::fabs(static_cast<double>(e)));
  }
  // A box the query returns touches the end points' box across (SegmentLanes), and its bounds
  // fall into cells no lower than the lower end's and no higher than the upper end's.
  const uint32_t r0 = GridCell(bounds.lo.y, grid.lowY, grid.scaleY, grid.rows);
  const uint32_t r1 = GridCell(bounds.hi.y, grid.lowY, grid.scaleY, grid.rows);
  const uint32_t c0 = GridCell(bounds.lo.z, grid.lowZ, grid.scaleZ, grid.columns);
  const uint32_t c1 = GridCell(bounds.hi.z, grid.lowZ, grid.scaleZ, grid.columns);
  if ((r1 - r0 + 1) * (c1 - c0 + 1) * kGridShareWalked > grid.rows * grid.columns) return false;
  ++m_gridQueries;
  const SegmentLanes lanes(bounds, lo);
  grid.found.clear();
  // The walk's tests: it returns a box whose minimum along X is not past hi, that the lanes do not
  // turn down, that the segment meets and whose categories meet the mask.
  auto test = [&](const GridEntry& entry) {
    if (!(entry.box.min.x <= hi) || lanes.Beyond(entry.box) || grid.gone[entry.slot] != 0 ||
        !Collision::Intersect(entry.box, segment))
      return;
    if ((mask & m_proxies[entry.slot]->categoryBits) != 0) grid.found.emplace_back(entry.order, entry.slot);
  };
  // The segment meets a box it returns (within the test's rounding, far below margin) at a point
  // of the box's rows and columns: in each row, the columns the segment crosses within that row,
  // both widened by the margin.
  const double margin = 1.0 + 1e-4 * magnitude;
  const double oy = segment.origin.y;
  const double oz = segment.origin.z;
  const double dy = static_cast<double>(end.y) - oy;
  const double dz = static_cast<double>(end.z) - oz;
  for (uint32_t r = r0; r <= r1; ++r) {
    uint32_t from = c0;
    uint32_t to = c1;
    if (r0 != r1 && dy != 0.0) {
      // The segment's stretch within the row widened by the margin, as parameters from origin.
      const double rowLow = r == 0 ? -std::numeric_limits<double>::infinity() : grid.lowY + r / grid.scaleY - margin;
      const double rowHigh =
          r + 1 == grid.rows ? std::numeric_limits<double>::infinity() : grid.lowY + (r + 1) / grid.scaleY + margin;
      double t0 = (rowLow - oy) / dy;
      double t1 = (rowHigh - oy) / dy;
      if (t0 > t1) std::swap(t0, t1);
      t0 = std::max(t0, 0.0);
      t1 = std::min(t1, 1.0);
      if (t0 <= t1) {
        const double z0 = oz + dz * t0;
        const double z1 = oz + dz * t1;
        from = std::max(from, GridCell(std::min(z0, z1) - margin, grid.lowZ, grid.scaleZ, grid.columns));
        to = std::min(to, GridCell(std::max(z0, z1) + margin, grid.lowZ, grid.scaleZ, grid.columns));
      }
    }
    for (uint32_t c = from; c <= to; ++c) {
      const uint32_t cell = r * grid.columns + c;
      // A box the query returns ends at lo or past it, so its minimum lies no further below lo
      // than the cell's longest extent (a margin for the rounding of the bound).
      const double low = static_cast<double>(lo) - grid.cellReach[cell] - 1.0;
      const GridEntry* begin = grid.entries.data() + grid.cellStart[cell];
      const GridEntry* stop = grid.entries.data() + grid.cellStart[cell + 1];
      const GridEntry* e =
          std::partition_point(begin, stop, [low](const GridEntry& entry) { return static_cast<double>(entry.box.min.x) < low; });
      for (; e != stop && e->box.min.x <= hi; ++e) test(*e);
    }
  }
  for (const GridEntry& entry : grid.wide) test(entry);
  // A box of several cells is found in each: in list order, once.
  std::sort(grid.found.begin(), grid.found.end());
  slots.clear();
  for (std::size_t k = 0; k < grid.found.size(); ++k) {
    if (k == 0 || grid.found[k].first != grid.found[k - 1].first) slots.push_back(grid.found[k].second);
  }
  return true;
}

void Span::FillFilters() const {
  const uint32_t* slots = m_sweep->orderedSlots.data();
  const std::size_t count = m_sweep->orderedSlots.size();
  m_sweep->filters.resize(count);
  Filter* filters = m_sweep->filters.data();
  // The proxies lie in the slots' order, not the sweep's: each is asked for a few places ahead.
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(m_proxies[slots[i + kAhead]]);
    const Proxy* p = m_proxies[slots[i]];
    filters[i] = Filter{p->user, p->categoryBits, p->maskBits, p->groupId};
  }
}

bool Span::PrepareCells(int axis) const {
  // Searches need sorted lists, and too few places do not pay for the cells.
  if (!m_sorted) return false;
  const List& list = m_lists[axis];
  SweepScratch& scratch = *m_sweep;
  scratch.ordered.clear();
  for (const uint32_t block : list.chain) {
    const Place* first = &list.places[std::size_t{block} * kBlock];
    scratch.ordered.insert(scratch.ordered.end(), first, first + list.blocks[block].count);
  }
  const std::size_t n = scratch.ordered.size();
  if (n < kBlock) return false;
  scratch.minima.resize(n);
  for (std::size_t i = 0; i < n; ++i) scratch.minima[i] = axis == 0 ? scratch.ordered[i].box.min.x : scratch.ordered[i].box.min.z;

  // A bound across, its lower and upper end (an inside-out box meets what spans its inverted
  // interval, so the ends are taken in order).
  auto across = [](const AABB& box, int c, bool upper) {
    const float a = c == 1 ? box.min.y : (c == 0 ? box.min.x : box.min.z);
    const float b = c == 1 ? box.max.y : (c == 0 ? box.max.x : box.max.z);
    return upper ? std::max(a, b) : std::min(a, b);
  };
  auto unordered = [](const AABB& box, int c) {
    return c == 1 ? std::isnan(box.min.y) || std::isnan(box.max.y)
                  : (c == 0 ? std::isnan(box.min.x) || std::isnan(box.max.x) : std::isnan(box.min.z) || std::isnan(box.max.z));
  };
  // Rows along Y, columns along the other listed axis. Along each, a sample of the boxes gives
  // the width of its middle box and the range of their lower bounds; a cell is kCellWidths such
  // widths wide, and an axis along which the boxes do not spread has a single one (boxes beyond
  // the sample's range fall into the first or the last cells).
  const int cuts[2] = {1, axis == 0 ? 2 : 0};
  constexpr std::size_t kSample = 63;
  double sample[kSample];
  double widths[2] = {0.0, 0.0};
  double lows[2] = {0.0, 0.0};
  double highs[2] = {0.0, 0.0};
  for (int k = 0; k < 2; ++k) {
    const int c = cuts[k];
    const std::size_t count = std::min(n, kSample);
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (std::size_t s = 0; s < count; ++s) {
      const AABB& box = scratch.ordered[s * n / count].box;
      const double lo = across(box, c, false);
      const double hi = across(box, c, true);
      // Not a number (the count of the cells below turns such a span down) orders as the widest.
      sample[s] = std::isnan(hi - lo) ? std::numeric_limits<double>::infinity() : hi - lo;
      if (std::isfinite(lo)) low = std::min(low, lo), high = std::max(high, lo);
    }
    std::nth_element(sample, sample + count / 2, sample + count);
    // Flat boxes (a middle width of nothing) meet only those touching them: narrow cells then.
    const double width = sample[count / 2] > 0.0 ? sample[count / 2] : (high - low) / static_cast<double>(n);
    if (width > 0.0 && std::isfinite(width) && high > low) widths[k] = width, lows[k] = low, highs[k] = high;
  }
  if (!(widths[0] > 0.0) && !(widths[1] > 0.0)) return false;

  double counts[2];
  double scales[2];
  for (int k = 0; k < 2; ++k) {
    counts[k] = 1.0;
    scales[k] = 0.0;
    if (!(widths[k] > 0.0)) continue;
    const double width = kCellWidths * widths[k];
    counts[k] = std::min(std::floor((highs[k] - lows[k]) / width) + 1.0, static_cast<double>(kMostCellsAlong));
    scales[k] = counts[k] == static_cast<double>(kMostCellsAlong) ? counts[k] / (highs[k] - lows[k]) : 1.0 / width;
  }
  // No more cells than places: the fewer of rows and columns stays while the grid may be square.
  const double most = static_cast<double>(n);
  if (counts[0] * counts[1] > most) {
    const int fewer = counts[0] < counts[1] ? 0 : 1;
    const double side = std::floor(std::sqrt(most));
    if (counts[fewer] > side) counts[fewer] = side;
    counts[1 - fewer] = std::floor(most / counts[fewer]);
    for (int k = 0; k < 2; ++k) {
      if (counts[k] > 1.0) scales[k] = std::min(scales[k], counts[k] / (highs[k] - lows[k]));
    }
  }
  if (!(counts[0] * counts[1] >= 4.0)) return false;
  const auto rows = static_cast<uint32_t>(counts[0]);
  const auto columns = static_cast<uint32_t>(counts[1]);
  // Non-decreasing in the bound, so that two boxes that meet across share a row and a column.
  auto cellOf = [&](float v, int k) {
    // Along a single row or column the bound is not read (it may be infinite or not a number).
    return GridCell(v, lows[k], scales[k], k == 0 ? rows : columns);
  };
  scratch.gridColumns = columns;
  scratch.cellPlaces.resize(n);
  scratch.cellStart.assign(std::size_t{rows} * columns + 1, 0);
  uint32_t* cellStart = scratch.cellStart.data();
  // A bound that is not a number meets everything across: such a span is not cut along it.
  const bool cutRows = rows > 1;
  const bool cutColumns = columns > 1;
  std::size_t total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const AABB& box = scratch.ordered[i].box;
    if ((cutRows && unordered(box, cuts[0])) || (cutColumns && unordered(box, cuts[1]))) return false;
    const uint32_t row = cellOf(across(box, cuts[0], false), 0);
    const uint32_t rowsTouched = cellOf(across(box, cuts[0], true), 0) - row + 1;
    const uint32_t column = cellOf(across(box, cuts[1], false), 1);
    const uint32_t columnsTouched = cellOf(across(box, cuts[1], true), 1) - column + 1;
    const uint32_t cell = row * columns + column;
    scratch.cellPlaces[i] = CellPlace{cell, rowsTouched, columnsTouched, static_cast<uint32_t>(total)};
    total += std::size_t{rowsTouched} * columnsTouched;
    // Boxes spreading over many cells do not pay for them.
    if (total > kMostCellsPerPlace * n) return false;
    for (uint32_t r = 0; r < rowsTouched; ++r) {
      for (uint32_t c = 0; c < columnsTouched; ++c) ++cellStart[cell + r * columns + c + 1];
    }
  }
  const uint32_t cells = rows * columns;
  for (uint32_t c = 0; c < cells; ++c) cellStart[c + 1] += cellStart[c];
  scratch.entryOrders.resize(total);
  for (std::vector<float>& bounds : scratch.entryBounds) bounds.resize(total);
  scratch.placeEntries.resize(total);
  scratch.orderedSlots.resize(n);
  if (scratch.metBits.size() < n / 64 + 1) scratch.metBits.resize(n / 64 + 1);
  int32_t* orders = scratch.entryOrders.data();
  float* maxima = scratch.entryBounds[0].data();
  float* lowY = scratch.entryBounds[1].data();
  float* highY = scratch.entryBounds[2].data();
  float* lowOther = scratch.entryBounds[3].data();
  float* highOther = scratch.entryBounds[4].data();
  // Each cell's entries in the swept order, its start serving as the cursor and moved back after.
  for (std::size_t i = 0; i < n; ++i) {
    const CellPlace& place = scratch.cellPlaces[i];
    const AABB& box = scratch.ordered[i].box;
    scratch.orderedSlots[i] = scratch.ordered[i].slot;
    uint32_t* entryAt = &scratch.placeEntries[place.entries];
    for (uint32_t r = 0; r < place.rows; ++r) {
      for (uint32_t c = 0; c < place.columns; ++c) {
        const uint32_t at = cellStart[place.cell + r * columns + c]++;
        orders[at] = static_cast<int32_t>(i);
        maxima[at] = axis == 0 ? box.max.x : box.max.z;
        lowY[at] = box.min.y;
        highY[at] = box.max.y;
        lowOther[at] = axis == 0 ? box.min.z : box.min.x;
        highOther[at] = axis == 0 ? box.max.z : box.max.x;
        *entryAt++ = at;
      }
    }
  }
  for (uint32_t c = cells; c > 0; --c) cellStart[c] = cellStart[c - 1];
  cellStart[0] = 0;
  return true;
}

template <int Axis, typename Before>
uint32_t Span::PartitionPoint(Before before) const {
  const List& list = m_lists[Axis];
  // The first block whose first place is not before, then the block ahead of it.
  std::size_t lo = 0;
  std::size_t hi = list.chain.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (before(list.places[std::size_t{list.chain[mid]} * kBlock])) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == 0) return list.Head();
  const uint32_t block = list.chain[lo - 1];
  const Place* first = &list.places[std::size_t{block} * kBlock];
  const uint32_t count = list.blocks[block].count;
  const auto off = static_cast<uint32_t>(std::partition_point(first + 1, first + count, before) - first);
  if (off < count) return block * kBlock + off;
  return lo < list.chain.size() ? list.chain[lo] * kBlock : kEnd;
}

template <int Axis>
void Span::NoteAt(uint32_t from, uint32_t to) const {
  const List& list = m_lists[Axis];
  for (uint32_t i = from; i < to; ++i) m_slots[list.places[i].slot].at[Axis] = i;
}

template <int Axis>
void Span::InsertObject(uint32_t slot, const AABB& box) {
  const List& list = m_lists[Axis];
  const float key = MinOf<Axis>(box);
  // In front of every proxy with an equal minimum, as the walk from the head puts it.
  uint32_t before;
  if (m_sorted) {
    before = PartitionPoint<Axis>([key](const Place& p) { return MinOf<Axis>(p.box) < key; });
  } else {
    before = list.Head();
    while (before != kEnd && MinOf<Axis>(list.places[before].box) < key) before = list.Next(before);
  }
  InsertBefore<Axis>(before, Place{box, slot});
}

template <int Axis>
void Span::InsertBefore(uint32_t before, const Place& place) const {
  List& list = m_lists[Axis];
  auto newBlock = [&list](std::size_t rank) {
    uint32_t block;
    if (list.freeBlocks.empty()) {
      block = static_cast<uint32_t>(list.blocks.size());
      list.blocks.push_back({});
      list.places.resize(list.places.size() + kBlock);
    } else {
      block = list.freeBlocks.back();
      list.freeBlocks.pop_back();
    }
    list.blocks[block].count = 0;
    list.chain.insert(list.chain.begin() + static_cast<std::ptrdiff_t>(rank), block);
    for (std::size_t r = rank; r < list.chain.size(); ++r) list.blocks[list.chain[r]].rank = static_cast<uint32_t>(r);
    return block;
  };
  uint32_t block;
  uint32_t off;
  if (list.chain.empty()) {
    block = newBlock(0);
    off = 0;
  } else if (before == kEnd) {
    block = list.chain.back();
    off = list.blocks[block].count;
  } else {
    block = before / kBlock;
    off = before % kBlock;
  }
  if (list.blocks[block].count == kBlock) {
    const uint32_t rank = list.blocks[block].rank;
    if (off == 0 && rank > 0 && list.blocks[list.chain[rank - 1]].count < kBlock) {
      // The place ends the block in front instead of opening a full one.
      block = list.chain[rank - 1];
      off = list.blocks[block].count;
    } else {
      const uint32_t upper = newBlock(rank + std::size_t{1});
      constexpr uint32_t kHalf = kBlock / 2;
      std::copy(list.places.begin() + std::ptrdiff_t{block * kBlock + kHalf},
                list.places.begin() + std::ptrdiff_t{block * kBlock + kBlock},
                list.places.begin() + std::ptrdiff_t{upper * kBlock});
      list.blocks[block].count = kHalf;
      list.blocks[upper].count = kHalf;
      NoteAt<Axis>(upper * kBlock, upper * kBlock + kHalf);
      if (off > kHalf) {
        block = upper;
        off -= kHalf;
      }
    }
  }
  Place* first = &list.places[std::size_t{block} * kBlock];
  uint32_t& count = list.blocks[block].count;
  std::move_backward(first + off, first + count, first + count + 1);
  first[off] = place;
  ++count;
  NoteAt<Axis>(block * kBlock + off, block * kBlock + count);
}

template <int Axis>
void Span::DropBlock(uint32_t block) const {
  List& list = m_lists[Axis];
  const uint32_t rank = list.blocks[block].rank;
  list.chain.erase(list.chain.begin() + static_cast<std::ptrdiff_t>(rank));
  for (std::size_t r = rank; r < list.chain.size(); ++r) list.blocks[list.chain[r]].rank = static_cast<uint32_t>(r);
  list.blocks[block].count = 0;
  list.freeBlocks.push_back(block);
}

template <int Axis>
void Span::Join(uint32_t into, uint32_t from) const {
  List& list = m_lists[Axis];
  const uint32_t count = list.blocks[into].count;
  const uint32_t moved = list.blocks[from].count;
  std::copy(list.places.begin() + std::ptrdiff_t{from * kBlock}, list.places.begin() + std::ptrdiff_t{from * kBlock + moved},
            list.places.begin() + std::ptrdiff_t{into * kBlock + count});
  list.blocks[into].count = count + moved;
  NoteAt<Axis>(into * kBlock + count, into * kBlock + count + moved);
  DropBlock<Axis>(from);
}

template <int Axis>
void Span::Erase(uint32_t at) const {
  List& list = m_lists[Axis];
  const uint32_t block = at / kBlock;
  Place* first = &list.places[std::size_t{block} * kBlock];
  uint32_t& count = list.blocks[block].count;
  std::move(first + at % kBlock + 1, first + count, first + at % kBlock);
  --count;
  NoteAt<Axis>(at, block * kBlock + count);
  if (count == 0) {
    DropBlock<Axis>(block);
    return;
  }
  // A block a quarter full joins a neighbour when the two fill no more than half a block, so that
  // blocks stay full enough for walks and far enough from full that a join is not split again at
  // once.
  if (count >= kBlock / 4) return;
  const uint32_t rank = list.blocks[block].rank;
  if (rank + std::size_t{1} < list.chain.size() && count + list.blocks[list.chain[rank + 1]].count <= kBlock / 2) {
    Join<Axis>(block, list.chain[rank + 1]);
  } else if (rank > 0 && count + list.blocks[list.chain[rank - 1]].count <= kBlock / 2) {
    Join<Axis>(list.chain[rank - 1], block);
  }
}

template <int Axis>
void Span::UpdateAxis(uint32_t slot) const {
  List& list = m_lists[Axis];
  const uint32_t at = m_slots[slot].at[Axis];
  const float key = MinOf<Axis>(list.places[at].box);
  auto min = [&list](uint32_t k) { return MinOf<Axis>(list.places[k].box); };
  const uint32_t prev = list.Prev(at);
  const uint32_t next = list.Next(at);
  const bool fitsAfterPrev = prev == kEnd || key >= min(prev);
  if (fitsAfterPrev && (next == kEnd || key <= min(next))) return;
  const Place moving = list.places[at];
  if (m_sorted) {
    // Sorted lists: behind its equals when it moved down, in front of them when it moved up, as
    // the walk below leaves it. A way inside the proxy's block shifts the places between; a longer
    // one takes the proxy out and searches its place.
    const uint32_t block = at / kBlock;
    const uint32_t base = block * kBlock;
    Place* first = &list.places[base];
    const uint32_t off = at % kBlock;
    const uint32_t count = list.blocks[block].count;
    if (!fitsAfterPrev) {
      uint32_t k = off;
      for (std::size_t steps = 0; k > 0 && MinOf<Axis>(first[k - 1].box) > key && steps < kShortWalk; ++steps) --k;
      if (k > 0 && MinOf<Axis>(first[k - 1].box) > key && !(MinOf<Axis>(first[0].box) > key)) {
        k = static_cast<uint32_t>(std::partition_point(first, first + k, [key](const Place& p) {
                                    return !(MinOf<Axis>(p.box) > key);
                                  }) -
                                  first);
      }
      const uint32_t behind = k > 0 ? base + k - 1 : list.Prev(base);
      if (behind == kEnd || min(behind) <= key) {
        std::move_backward(first + k, first + off, first + off + 1);
        first[k] = moving;
        NoteAt<Axis>(base + k, base + off + 1);
        return;
      }
    } else {
      uint32_t k = off + 1;
      for (std::size_t steps = 0; k < count && MinOf<Axis>(first[k].box) < key && steps < kShortWalk; ++steps) ++k;
      if (k < count && MinOf<Axis>(first[k].box) < key && !(MinOf<Axis>(first[count - 1].box) < key)) {
        k = static_cast<uint32_t>(std::partition_point(first + k, first + count, [key](const Place& p) {
                                    return MinOf<Axis>(p.box) < key;
                                  }) -
                                  first);
      }
      const uint32_t ahead = k < count ? base + k : list.Next(base + count - 1);
      if (ahead == kEnd || min(ahead) >= key) {
        std::move(first + off + 1, first + k, first + off);
        first[k - 1] = moving;
        NoteAt<Axis>(base + off, base + k);
        return;
      }
    }
    Erase<Axis>(at);
    const uint32_t before =
        fitsAfterPrev ? PartitionPoint<Axis>([key](const Place& p) { return MinOf<Axis>(p.box) < key; })
                      : PartitionPoint<Axis>([key](const Place& p) { return MinOf<Axis>(p.box) <= key; });
    InsertBefore<Axis>(before, moving);
    return;
  }
  // The walk, over the list without the proxy: back past greater minima from its predecessor,
  // then on past smaller ones.
  const uint32_t predecessor = prev == kEnd ? kEnd : list.places[prev].slot;
  Erase<Axis>(at);
  uint32_t after = predecessor == kEnd ? kEnd : m_slots[predecessor].at[Axis];
  while (after != kEnd && min(after) > key) after = list.Prev(after);
  uint32_t before = after == kEnd ? list.Head() : list.Next(after);
  while (before != kEnd && min(before) < key) before = list.Next(before);
  InsertBefore<Axis>(before, moving);
}

namespace {

template <bool Upright>
uint32_t MeetsOfFour(const SweepRunColumns& c, const SweepRunBox& box, std::size_t from, std::size_t end,
                     uint32_t* found) {
  return SweepRunMeetsOf<Lanes, Masks, 4, Upright>(c, box, from, end, found);
}

template <bool Upright>
__attribute__((target("avx2"))) uint32_t MeetsOfEight(const SweepRunColumns& c, const SweepRunBox& box,
                                                      std::size_t from, std::size_t end, uint32_t* found) {
  return SweepRunMeetsOf<Lanes8, Masks8, 8, Upright>(c, box, from, end, found);
}

}  // namespace

SweepRunMeets SweepRunTestOfWidth(bool upright, int width) {
  if (width == 8) {
    if (!HasEightLanes()) return nullptr;
    return upright ? &MeetsOfEight<true> : &MeetsOfEight<false>;
  }
  if (width == 4) return upright ? &MeetsOfFour<true> : &MeetsOfFour<false>;
  return nullptr;
}

}  // namespace Internal
}  // namespace Collision
