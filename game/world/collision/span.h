#pragma once
// The sweep-and-prune broad phase: which proxies' boxes overlap and whose categories let
// them meet, and which proxies lie near a sphere or a segment.
//
// A span keeps its proxies in two lists, sorted by the minimum X and the minimum Z of their
// boxes, each a chain of small packed blocks of places holding a copy of the box. Nothing is
// rebuilt per step: a proxy whose box changes moves to its new place from its old one, shifting
// only the places of the blocks it leaves and enters. The moves wait until the lists are next read,
// and a step's moves of a whole fleet are then merged into the lists in one pass, in the order the
// moves one by one would leave. Each pair sweep runs along the axis that needed fewer tests last
// time; where the boxes crowd along it, the sweep sorts them into the cells of a grid across
// it and tests each box only against the later boxes of its cells. A proxy belongs
// to whoever created it and must be destroyed before its span; destroying it takes it out of the
// lists. Main thread only; no error reports (boxes must have minimum <= maximum).

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/math/collision.h"
#include "core/math/lanes.h"
#include "core/prefetch.h"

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

/// The two halves of the pair test: the boxes meet on all three axes (touching counts); the groups
/// and categories let the proxies meet.
inline bool Overlap(const AABB& p, const AABB& q) {
  // Six comparisons joined without branches: in a sweep most candidates fail one of them, and
  // which one is not foreseeable.
  return !(p.min.x > q.max.x) & !(q.min.x > p.max.x) & !(p.min.y > q.max.y) & !(q.min.y > p.max.y) &
         !(p.min.z > q.max.z) & !(q.min.z > p.max.z);
}
// Of two proxies, or of the sweep's copies of their groups, categories and masks.
template <class Filtered>
inline bool MayMeet(const Filtered& a, const Filtered& b) {
  if (a.groupId != 0 && a.groupId == b.groupId) return false;
  return (a.maskBits & b.categoryBits) != 0 || (b.maskBits & a.categoryBits) != 0;
}

// The inner test of the sweep: of a run of later places along the swept axis, those whose boxes
// meet the box the sweep is at. The same test is built twice, for four lanes at a time and for
// eight where the processor has the registers for it; both give the same indices in the same order.

/// The box a run is tested against: its minimum along the swept axis and its bounds along the two
/// others.
struct SweepRunBox {
  float low, lowAcross, highAcross, lowAlso, highAlso;
};

/// The later places' bounds, by swept index: maxima along the swept axis, then minima and maxima
/// along Y and along the other axis.
struct SweepRunColumns {
  const float* maxima;
  const float* lowY;
  const float* highY;
  const float* lowOther;
  const float* highOther;
};

/// Writes to found, in order, each index from from to end (exclusive) whose box meets box, and
/// returns how many. A place's maximum along the swept axis is tested against box.low only when
/// !upright: in a sorted list with no maximum below its minimum, every later place's maximum lies
/// at or past box.low. found has room for end - from + 4: lanes past the count are scratch.
using SweepRunMeets = uint32_t (*)(const SweepRunColumns& columns, const SweepRunBox& box, std::size_t from,
                                   std::size_t end, uint32_t* found);

/// The test of a SweepRunMeets, Width lanes at a time (L and M its floats and masks), noting
/// without a branch each place that meets (which ones do is not foreseeable), the indices that
/// meet packed to the front of Width stored at once. The places left over, fewer than Width, go
/// to the next narrower form, and the last ones one at a time. The columns are read through
/// copies of their pointers: the stores of found may alias anything.
template <typename L, typename M, int Width, bool Upright>
[[gnu::always_inline]] inline uint32_t SweepRunMeetsOf(const SweepRunColumns& columns, const SweepRunBox& box,
                                                       std::size_t j, std::size_t end, uint32_t* found) {
  const float* const maxima = columns.maxima;
  const float* const lowY = columns.lowY;
  const float* const highY = columns.highY;
  const float* const lowOther = columns.lowOther;
  const float* const highOther = columns.highOther;
  const L lows = L{} + box.low;
  const L lowsAcross = L{} + box.lowAcross;
  const L highsAcross = L{} + box.highAcross;
  const L lowsAlso = L{} + box.lowAlso;
  const L highsAlso = L{} + box.highAlso;
  uint32_t met = 0;
  // The first index of the lanes, kept in a register rather than spread afresh each time.
  M first = M{} + static_cast<int32_t>(j);
  for (; j + Width <= end; j += Width, first += Width) {
    L lowAcross, highAcross, lowAlso, highAlso;
    LoadLanesInto(lowAcross, lowY + j);
    LoadLanesInto(highAcross, highY + j);
    LoadLanesInto(lowAlso, lowOther + j);
    LoadLanesInto(highAlso, highOther + j);
    M apart = (lowAcross > highsAcross) | (lowsAcross > highAcross) | (lowAlso > highsAlso) | (lowsAlso > highAlso);
    if constexpr (!Upright) {
      L high;
      LoadLanesInto(high, maxima + j);
      apart |= lows > high;
    }
    const uint32_t meet = ~LaneBits(apart) & ((1u << Width) - 1u);
    M at;
    uint32_t count;
    if constexpr (Width == 8) {
      std::memcpy(&at, kPackedEight.lanes[meet], sizeof at);
      at += first;
      count = kPackedEight.counts[meet];
    } else {
      at = LoadMasks(kPackedLanes[meet]) + first;
      count = kLaneCounts[meet];
    }
    std::memcpy(found + met, &at, sizeof at);
    met += count;
  }
  if constexpr (Width > 4) {
    return met + SweepRunMeetsOf<Lanes, Masks, 4, Upright>(columns, box, j, end, found + met);
  } else {
    for (; j < end; ++j) {
      found[met] = static_cast<uint32_t>(j);
      met += !(box.low > maxima[j]) & !(lowY[j] > box.highAcross) & !(box.lowAcross > highY[j]) &
             !(lowOther[j] > box.highAlso) & !(box.lowAlso > highOther[j]);
    }
    return met;
  }
}

/// Each build of the test by its width (4 or 8), so that both can be checked on one machine;
/// null for a width the processor cannot run. The sweep itself is built for either width whole
/// (SweepColumns), the test inlined.
SweepRunMeets SweepRunTestOfWidth(bool upright, int width);

class Span {
 public:
  class Proxy;

 private:
  // One place of an axis list: a copy of the proxy's box, so that re-sorts, sweeps and queries read
  // contiguous memory, and the slot that names the proxy. A line of 64 bytes holds two whole places.
  struct alignas(32) Place {
    AABB box;
    uint32_t slot;
  };
  // A segment query reads a place's box as four floats from its minimum and four from its maximum.
  static_assert(sizeof(AABB) == 6 * sizeof(float) && offsetof(AABB, max) == 3 * sizeof(float) &&
                offsetof(Place, slot) == sizeof(AABB));
  // An axis list is a chain of blocks of up to kBlock places each, packed at the front of the
  // block's share of places; an insertion, a removal or a long move shifts the places of one or two
  // blocks, never the whole list. A place's index is its block times kBlock plus its offset. Blocks
  // are reused in the order they empty, never by address.
  static constexpr uint32_t kBlock = 64;
  static constexpr uint32_t kEnd = 0xFFFFFFFFu;
  struct Block {
    uint32_t count;
    // The block's index in the chain.
    uint32_t rank;
  };
  struct List {
    std::vector<Place> places;
    std::vector<Block> blocks;
    // The blocks in list order.
    std::vector<uint32_t> chain;
    std::vector<uint32_t> freeBlocks;

    uint32_t Head() const { return chain.empty() ? kEnd : chain.front() * kBlock; }
    uint32_t Next(uint32_t at) const {
      const uint32_t block = at / kBlock;
      if (at % kBlock + 1 < blocks[block].count) return at + 1;
      const uint32_t rank = blocks[block].rank + 1;
      return rank < chain.size() ? chain[rank] * kBlock : kEnd;
    }
    uint32_t Prev(uint32_t at) const {
      if (at % kBlock != 0) return at - 1;
      const uint32_t rank = blocks[at / kBlock].rank;
      return rank == 0 ? kEnd : chain[rank - 1] * kBlock + blocks[chain[rank - 1]].count - 1;
    }
  };
  /// Asks the caches for the places of a block of the list.
  static void PrefetchBlock(const List& list, uint32_t block) {
    PrefetchBytes(&list.places[std::size_t{block} * kBlock], list.blocks[block].count * sizeof(Place));
  }
  // Per proxy: its place in each axis list (the proxy itself is in m_proxies, apart, so that the
  // merges' reads and writes of slots touch fewer lines). Slots are reused in the order proxies
  // leave, never by address.
  struct Slot {
    uint32_t at[2];
    // While the moves settle: its last move in m_moves (kEnd otherwise), and per axis the last
    // move that changed its minimum, times two, plus one when it raised it (kEnd when none did).
    uint32_t move;
    uint32_t change[2];
  };
  // A box a proxy was given, waiting to be sorted into the lists.
  struct Move {
    AABB box;
    uint32_t slot;
  };
  // What the pair test and the pair need of a proxy, copied from each proxy as a sweep begins (its
  // owner may set categories, mask and group at any time): the sweep reads them by slot beside the
  // places instead of through the proxies, which lie all over memory.
  struct Filter {
    void* user;
    uint32_t categoryBits;
    uint32_t maskBits;
    int32_t groupId;
  };
  // Extents along X fall into classes by their binary exponent; a query starts at its lower bound
  // less the largest extent of the many, and checks the few largest boxes one by one.
  static constexpr int kExtentClasses = 64;
  // Below one waiting move per this many proxies the moves are made one by one.
  static constexpr std::size_t kMovesPerMerge = 16;
  // What a sweep over cells costs beside the walk, counted in the walk's tests (timed on fleets
  // of 1,000 and 2,000 a side, passing and in battle): sorting the places into cells costs about
  // kCellTestsPerProxy tests per proxy more than the walk's own work per proxy, and each test in
  // a cell about kCellTestCost. So the cells are tried only past that many tests per proxy in
  // the last sweep (a wall of capsules overlapping along the swept axis), and a sweep over cells
  // that spared fewer tests than it cost is followed by walks.
  static constexpr int64_t kCellTestsPerProxy = 128;
  static constexpr int64_t kCellTestCost = 3;
  static constexpr int32_t kWalksAfterPoorCells = 32;

 public:
  // One line of 64 bytes holds a whole proxy: its update and the sweep read nothing else of it.
  class alignas(64) Proxy : public Collision::Proxy {
    friend class Span;
    // Declared first, so that it fills the base's tail padding.
    uint32_t m_slot = 0;

   public:
    /// Takes the proxy out of both lists of its span.
    ~Proxy() override;
    /// Stores the box; the proxy is re-sorted in the X list, then the Z list, before the lists are
  /// next read.
    void Update(const AABB& box) override;

    /// Neighbours in the X and Z lists; null at the ends.
    Proxy* prevX() const { return span->Neighbour<0>(this, -1); }
    Proxy* nextX() const { return span->Neighbour<0>(this, 1); }
    Proxy* prevZ() const { return span->Neighbour<1>(this, -1); }
    Proxy* nextZ() const { return span->Neighbour<1>(this, 1); }

    Span* span = nullptr;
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
    Sweep([&](void* b, void* a) { pairs.emplace_back(b, a); });
  }
  /// The pairs a blocked sweep hands over at a time.
  static constexpr std::size_t kPairsPerBlock = 512;
  /// The pairs of one sweep as DetectCollisions gives them, handed over while the sweep finds
  /// them: consume(pairs, count) for each run of Pairs in order (the last of fewer; no call when
  /// none meet), so that a fleet's pairs pass through a block that stays in the cache instead of a
  /// list that leaves it. consume may change the block it is given, not the span.
  template <std::size_t Pairs = kPairsPerBlock, typename Consume>
  void DetectCollisionsInBlocks(Consume consume) const {
    SweepInBlocks<void, Pairs>(consume);
  }
  /// Appends the user of every proxy whose categories meet mask and whose box passes the
  /// sphere filter, in X order; out is not cleared.
  void Query(const Sphere& sphere, uint32_t mask, std::vector<void*>& out) const {
    QueryEach(sphere, mask, [&](Proxy* p) { out.push_back(p->user); });
  }
  /// As the sphere query with the box-against-segment test.
  void Query(const Segment& segment, uint32_t mask, std::vector<void*>& out) const {
    QuerySegment(segment, mask, [&](Proxy* p) { out.push_back(p->user); });
  }
  /// Nothing to collect: proxies leave the lists themselves. The world calls it before each sweep.
  void GarbageCollect() {}

  /// First proxy of the X list (smallest minimum X) and of the Z list; null when empty.
  Proxy* headX() const { return Head<0>(); }
  Proxy* headZ() const { return Head<1>(); }
  /// Candidate pairs the last sweep along each axis examined, less one per later sweep along
  /// the other axis.
  int32_t testsX() const { return m_testsX; }
  int32_t testsZ() const { return m_testsZ; }
  /// The tests per proxy of the last sweep past which the next may go over cells, and which a
  /// sweep over cells must spare to be followed by another (kCellTestsPerProxy). Tests lower it,
  /// so that crowds of a few hundred boxes go over cells too; the pairs, their order and the
  /// counters are the same either way.
  void SetCellTestsPerProxy(int64_t tests) { m_cellTestsPerProxy = tests; }
  /// The fewest proxies over which segment queries may go through the grid across the X list
  /// (kSegmentGridFrom); the results and their order are the same either way. Tests lower it.
  void SetSegmentGridFrom(std::size_t proxies) { m_segmentGridFrom = proxies; }
  /// How many segment queries the grid has answered (the rest walked the X list).
  uint64_t gridQueries() const { return m_gridQueries; }
  /// Sets both counters, as a loaded world's spans carry on from those its sweeps left.
  void SetTests(int32_t x, int32_t z) {
    m_testsX = x;
    m_testsZ = z;
  }

 protected:
  /// One sweep along the axis chosen by the counters; emit(later user, earlier user) for each pair.
  /// emit must not change the span.
  template <typename Emit>
  void Sweep(Emit emit) const;
  template <typename T, std::size_t Pairs, typename Consume>
  void SweepInBlocks(Consume consume) const {
    static_assert(Pairs > 0);
    std::pair<T*, T*> block[Pairs];
    std::size_t count = 0;
    Sweep([&](void* b, void* a) {
      block[count++] = {static_cast<T*>(b), static_cast<T*>(a)};
      if (count == Pairs) {
        consume(+block, Pairs);
        count = 0;
      }
    });
    if (count != 0) consume(+block, count);
  }
  /// emit(proxy) for each proxy the query returns, in X order. emit may create, move and destroy
  /// proxies other than the one it is given; the walk goes on after that proxy's place, as a walk
  /// along linked neighbours would.
  template <typename Shape, typename Emit>
  void QueryEach(const Shape& shape, uint32_t mask, Emit emit) const;
  /// emit(proxy) for each proxy the segment query returns, in X order; emit must not change the
  /// span. Through the grid where it serves, else as QueryEach.
  template <typename Emit>
  void QuerySegment(const Segment& segment, uint32_t mask, Emit emit) const {
    if (GridQuery(segment, mask, m_gridFound)) {
      for (const uint32_t slot : m_gridFound) emit(m_proxies[slot]);
      return;
    }
    QueryEach(segment, mask, emit);
  }

 private:
  template <int Axis>
  static float MinOf(const AABB& box) {
    return Axis == 0 ? box.min.x : box.min.z;
  }
  template <int Axis>
  static float MaxOf(const AABB& box) {
    return Axis == 0 ? box.max.x : box.max.z;
  }
  template <int Axis, typename Emit>
  void SweepAxis(Emit emit, int32_t& tests) const;
  template <int Axis, bool Crowded, typename Emit>
  void SweepAxisAs(Emit emit, int32_t& tests) const;
  /// The walk over the columns. Upright: the list is sorted and no maximum along the axis lies
  /// below its minimum, so every later place's maximum reaches this one's minimum, and that test
  /// is left out.
  template <int Axis, bool Crowded, bool Upright, typename Emit>
  void SweepColumns(Emit emit, int32_t& tests) const;
  // The sweep of SweepColumns built for AVX2, its run test eight lanes at a time, and the sweep
  // itself for a width of lanes (both builds' one body).
  template <int Axis, bool Crowded, bool Upright, typename Emit>
  __attribute__((target("avx2"))) void SweepColumnsWide(Emit emit, int32_t& tests) const;
  template <int Axis, bool Crowded, bool Upright, int Width, typename Emit>
  [[gnu::always_inline]] inline void SweepColumnsOf(Emit emit, int32_t& tests) const;
  /// Of sorted minima, the first after i past reach (n when none): the end of the walk from place
  /// i. Searched from last, the end found for an earlier place: neighbours mostly reach about as
  /// far, so a few steps first; but boxes of very different lengths lie side by side, so then
  /// strides that double, and halves.
  static std::size_t WalkEnd(const float* minima, std::size_t n, std::size_t i, std::size_t last, float reach) {
    constexpr int kSteps = 4;
    const auto within = [reach](float minimum) { return !(minimum > reach); };
    const std::size_t first = i + 1;
    std::size_t from = last > first ? last : first;
    // Past the reach is a suffix of sorted minima: of four minima side by side, the lanes past it
    // are the last ones, and how many are tells where the end lies among them.
    const Lanes reaches = Lanes{} + reach;
    if (from > first && !within(minima[from - 1])) {
      std::size_t upper = from - 1;
      if (upper >= first + kSteps) {
        const uint32_t past = LaneBits(LoadLanes(minima + upper - kSteps) > reaches);
        if (past != 15u) return upper - kLaneCounts[past];
        upper -= kSteps;
      } else {
        for (int k = 0; k < kSteps; ++k, --upper) {
          if (upper == first || within(minima[upper - 1])) return upper;
        }
      }
      std::size_t lower = first;
      for (std::size_t step = 1; upper - first > step; step *= 2) {
        if (within(minima[upper - step])) {
          lower = upper - step + 1;
          break;
        }
        upper -= step;
      }
      return static_cast<std::size_t>(std::partition_point(minima + lower, minima + upper, within) - minima);
    }
    if (from + kSteps <= n) {
      const uint32_t past = LaneBits(LoadLanes(minima + from) > reaches);
      if (past != 0) return from + kLaneCounts[~past & 15u];
      from += kSteps;
    } else {
      for (int k = 0; k < kSteps; ++k, ++from) {
        if (from == n || !within(minima[from])) return from;
      }
    }
    for (std::size_t step = 1; from < n; step *= 2) {
      const std::size_t probe = from + step - 1 < n ? from + step - 1 : n - 1;
      if (!within(minima[probe])) {
        return static_cast<std::size_t>(std::partition_point(minima + from, minima + probe, within) - minima);
      }
      from = probe + 1;
    }
    return n;
  }
  /// Where the walk of the last box of about this length ended, to search the next one's end
  /// from: boxes of very different lengths lie side by side. Lengths fall into quarters of each
  /// binary octave (the exponent's low six bits and the two bits after it), as lengths within
  /// one octave still differ by up to twice and reach ends far apart.
  static std::size_t& LastEndOf(std::size_t* lastEnds, float low, float reach) {
    const float length = reach - low;
    uint32_t bits;
    std::memcpy(&bits, &length, sizeof bits);
    return lastEnds[(bits >> 21) & 0xFFu];
  }
  /// Copies the swept list in order as columns: slots, minima and maxima along the axis, then
  /// the minima and maxima along Y and along the other listed axis. True when no maximum along the
  /// axis lies below its minimum or is not a number.
  bool PrepareColumns(int axis) const;
  /// The sweep over cells: the same pairs, order and counts as SweepAxisAs, each place tested
  /// only against the later places of the cells its box touches across the sweep. False, with
  /// nothing emitted, when the cells would not pay or cannot be made (PrepareCells).
  template <int Axis, typename Emit>
  bool SweepCells(Emit emit, int32_t& tests) const;
  /// Copies the swept list in order and sorts its places into the cells of a grid across it:
  /// rows along Y, columns along the other axis across (either may be a single one where the
  /// boxes do not spread along it). False when the lists are not sorted, a bound across that
  /// parts them is not a number, or the boxes would not spread over enough cells or touch too
  /// many.
  bool PrepareCells(int axis) const;
  /// The scratch's filters of the swept places (its ordered slots), in their order.
  void FillFilters() const;
  template <int Axis>
  Proxy* Neighbour(const Proxy* proxy, int step) const;
  template <int Axis>
  Proxy* Head() const;
  /// Notes the move of a proxy's box for the next Settle; false, with nothing noted, while the
  /// lists are not sorted.
  bool Defer(uint32_t slot, const AABB& box) {
    if (!m_sorted) return false;
    // Lists nobody reads (a pass that is switched off) settle now and then.
    if (m_moves.size() >= m_settleAt) SettleMoves();
    m_moves.push_back(Move{box, slot});
    return true;
  }
  /// Sorts the waiting moves into the lists, leaving the order their moves one by one would.
  void Settle() const {
    if (!m_moves.empty()) SettleMoves();
  }
  void SettleMoves() const;
  /// Sorts the waiting moves into one list; moved proxies' minima along its axis changed.
  template <int Axis>
  void SettleAxis(std::size_t moved) const;
  /// Sorts the proxies whose minimum moved along the axis into the list in one pass.
  template <int Axis>
  void MergeMoves() const;
  /// Makes each waiting move in turn along one axis.
  template <int Axis>
  void ReplayMoves() const;
  template <int Axis>
  void InsertObject(uint32_t slot, const AABB& box);
  template <int Axis>
  void UpdateAxis(uint32_t slot) const;
  /// Puts the place in front of the one at `before` (at the end for kEnd) and notes every moved
  /// place's index in its slot.
  template <int Axis>
  void InsertBefore(uint32_t before, const Place& place) const;
  /// Takes out the place at `at`; blocks left nearly empty join a neighbour.
  template <int Axis>
  void Erase(uint32_t at) const;
  template <int Axis>
  void NoteAt(uint32_t from, uint32_t to) const;
  template <int Axis>
  void DropBlock(uint32_t block) const;
  template <int Axis>
  void Join(uint32_t into, uint32_t from) const;
  /// The first place of a sorted list for which before(place) is false; kEnd when there is none.
  template <int Axis, typename Before>
  uint32_t PartitionPoint(Before before) const;
  void Remove(Proxy* proxy);
  // Inline: every update asks, and most keep their class.
  [[gnu::always_inline]] inline void Classify(Proxy* proxy);
  // Out of line: most updates keep their class, and their check then saves no registers.
  [[gnu::noinline]] void Reclassify(Proxy* proxy, int cls);
  void Declassify(Proxy* proxy);
  void NoteKeys(Proxy* proxy, bool unordered);
  void RetrySorted();
  /// The place in the X list a query over [lo, hi] along X may start from and still return what a
  /// walk from the head returns: every proxy before it ends below lo.
  uint32_t QueryStart(float lo) const;
  /// A segment query's bounds along X: the lower and the upper of its end points'.
  static void SegmentRange(const Segment& segment, float& lo, float& hi) {
    const float end = segment.origin.x + segment.direction.x;
    lo = segment.origin.x < end ? segment.origin.x : end;
    hi = segment.origin.x < end ? end : segment.origin.x;
  }
  // The box tests a segment query makes before the exact one, four at a time: lane k < 3 is the
  // end points' box against the box along that axis; lane 3 the box's maximum along X against the
  // query's lower bound. A lane of not a number holds no comparison.
  struct SegmentLanes {
    Lanes lo;
    Lanes hi;
    Lanes rangeLo;
    SegmentLanes(const SegmentBounds& bounds, float low)
        : lo{bounds.lo.x, bounds.lo.y, bounds.lo.z, std::numeric_limits<float>::quiet_NaN()},
          hi{bounds.hi.x, bounds.hi.y, bounds.hi.z, std::numeric_limits<float>::quiet_NaN()},
          rangeLo{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
                  std::numeric_limits<float>::quiet_NaN(), low} {}
    /// Whether a box is turned down: its minima and its maximum along X, then its maxima (and the
    /// four bytes after the box, whose lane holds no comparison), in one branch, as which boxes
    /// they turn down is not foreseeable.
    bool Beyond(const AABB& box) const {
      const Lanes minima = LoadLanes(&box.min.x);
      const Lanes maxima = LoadLanes(&box.max.x);
      return LaneBits((hi < minima) | ((lo > maxima) & ~(lo < minima)) | (rangeLo > minima)) != 0;
    }
  };
  /// The slots of the proxies a segment query returns, in list order, found through the grid
  /// across the X list (built afresh for the first query of lists unchanged since the one before);
  /// false, with the caller to walk the list, where the grid does not serve: too few proxies,
  /// unsorted lists, the first query after a change, a segment not within the grid's numbers or
  /// crossing much of it.
  bool GridQuery(const Segment& segment, uint32_t mask, std::vector<uint32_t>& slots) const;
  void BuildGrid() const;

  // Segment queries walk a slab of the X list as wide as the segment along X and as long as the
  // fleets across, most of it far off. The grid holds the list across Y and Z: per cell, in list
  // order, the boxes that touch it. A box whose bounds are not all numbers within kGridLimit, are
  // inside out or touch more than kMostGridCellsPerBox cells is tested by every query instead.
  // Moves and new proxies make a new grid; a proxy that leaves is only marked in it, as the others
  // keep their order.
  static constexpr std::size_t kSegmentGridFrom = 512;
  static constexpr float kGridLimit = 1e6f;
  static constexpr uint32_t kMostGridCellsPerBox = 16;
  // About this many places per cell, and no more cells along an axis than kMostGridCellsAlong.
  static constexpr std::size_t kPlacesPerGridCell = 4;
  static constexpr uint32_t kMostGridCellsAlong = 256;
  // A query whose segment crosses more than this share of the cells walks.
  static constexpr uint32_t kGridShareWalked = 4;
  struct GridEntry {
    // A copy of the place's box, its index in list order and its slot.
    AABB box;
    uint32_t order;
    uint32_t slot;
  };
  // The box tests read four bytes past a box.
  static_assert(offsetof(GridEntry, order) == sizeof(AABB));
  struct SegmentGrid {
    // The span's edits when it was built, and whether it serves.
    uint64_t builtAt = ~uint64_t{0};
    bool usable = false;
    uint32_t rows = 0;
    uint32_t columns = 0;
    double lowY = 0.0;
    double lowZ = 0.0;
    double scaleY = 0.0;
    double scaleZ = 0.0;
    // Per cell, where its entries begin (one more than cells) and the longest extent along X
    // among them.
    std::vector<uint32_t> cellStart;
    std::vector<double> cellReach;
    std::vector<GridEntry> entries;
    // The boxes every query tests, in list order.
    std::vector<GridEntry> wide;
    // Per slot, whether its proxy has left since the grid was built.
    std::vector<uint8_t> gone;
    // Per index in list order, its cells (the first row and the last, the first column and the
    // last), and per cell where its next entry goes, while the grid is built.
    std::vector<uint32_t> ranges;
    std::vector<uint32_t> fill;
    // A query's finds: index in list order and slot.
    std::vector<std::pair<uint32_t, uint32_t>> found;
  };
  std::size_t m_segmentGridFrom = kSegmentGridFrom;
  // Moves and new proxies in the lists, and their count at the last segment query.
  uint64_t m_edits = 0;
  mutable uint64_t m_gridQueryEdits = ~uint64_t{0};
  mutable uint64_t m_gridQueries = 0;
  mutable std::unique_ptr<SegmentGrid> m_grid;
  mutable std::vector<uint32_t> m_gridFound;

  // Carried from step to step; sweeps are const operations for their callers.
  mutable int32_t m_testsX = 0;
  mutable int32_t m_testsZ = 0;
  // Tests and meeting boxes of the last sweep: they choose how the next one runs.
  mutable int64_t m_lastTests = 0;
  mutable int64_t m_lastMet = 0;
  // Sweeps left to walk before cells are tried again.
  mutable int32_t m_cellsRest = 0;
  int64_t m_cellTestsPerProxy = kCellTestsPerProxy;
  // Rows and columns a grid may have each.
  static constexpr uint32_t kMostCellsAlong = 1u << 16;
  // A cell is this many widths of the middle box wide; past this many cells per place (boxes
  // spreading over many) the cells do not pay.
  static constexpr double kCellWidths = 2.0;
  static constexpr std::size_t kMostCellsPerPlace = 4;
  // The sweep over cells' working lists, rebuilt by each such sweep. Per place of the swept order:
  // its first cell, how many rows and columns it touches, and where its entries' indices (one per
  // cell, row by row) begin in placeEntries.
  struct CellPlace {
    uint32_t cell;
    uint32_t rows;
    uint32_t columns;
    uint32_t entries;
  };
  // What one sweep fills and reads, and nothing after it. The spans of a step sweep one after
  // another, so they share one set (a sweep begun within another's takes the span's own): the
  // next span's sweep then writes lines still in the cache instead of lines of its own.
  struct SweepScratch {
    // The filter values of the swept places' proxies, in the swept order: the pairs a sweep
    // tests lie near each other along it, and so do their filters.
    std::vector<Filter> filters;
    // The slots of the later places whose boxes meet the one a sweep is at.
    std::vector<uint32_t> met;
    // The swept list's places, slots and minima in order, and their cells; per cell, where its
    // entries begin (one more than cells, the last the end).
    std::vector<Place> ordered;
    std::vector<uint32_t> orderedSlots;
    std::vector<float> minima;
    // Beside those the walk's columns: maxima along the swept axis, then Y's and the other's.
    std::vector<float> columns[5];
    std::vector<CellPlace> cellPlaces;
    std::vector<uint32_t> placeEntries;
    std::vector<uint32_t> cellStart;
    // The cells' entries, each cell's in the swept order: per entry its place's index in that
    // order and as columns the bounds the walk tests (the maximum along the swept axis, then Y's
    // and the other's).
    std::vector<int32_t> entryOrders;
    std::vector<float> entryBounds[5];
    // Per place of the swept order, a bit while a box of several cells has found it (the bits
    // are cleared as they are read).
    std::vector<uint64_t> metBits;
    // The grid's columns per row.
    uint32_t gridColumns = 0;
  };
  // Lends the shared scratch to a sweep for its length, or the span's own while another sweep
  // holds it.
  class ScratchLease {
   public:
    explicit ScratchLease(const Span& span);
    ~ScratchLease();
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;

   private:
    const Span& m_span;
    SweepScratch* m_before;
    bool m_shared;
  };
  struct SharedScratch {
    SweepScratch scratch;
    bool held = false;
  };
  // Per thread, as each thread's spans sweep one after another.
  static SharedScratch& Shared();
  // The scratch of the sweep under way.
  mutable SweepScratch* m_sweep = nullptr;
  mutable std::unique_ptr<SweepScratch> m_ownScratch;

  // The X list and the Z list, and the proxies' slots: settled by the readers (Settle).
  mutable List m_lists[2];
  mutable std::vector<Slot> m_slots;
  // Per slot, its proxy (null while free).
  std::vector<Proxy*> m_proxies;
  // The waiting moves in the order they were made, and the merge's working lists.
  mutable std::vector<Move> m_moves;
  // How many waiting moves Defer lets pile up before it settles: four per live proxy and a block.
  std::size_t m_settleAt = kBlock;
  // A proxy whose minimum moved, by its minimum, then its place among its equals (Rank).
  struct Moved {
    float key;
    uint32_t rank;
    uint32_t slot;
    bool operator<(const Moved& o) const { return key < o.key || (!(o.key < key) && rank < o.rank); }
  };
  mutable std::vector<Moved> m_moved;
  mutable std::vector<Moved> m_movedSpare;
  // Per list, how many merges are left to sort by digits without trying insertion, and how many
  // the next miss of the insertion sets.
  static constexpr int32_t kMostDigitSorts = 32;
  mutable int32_t m_digitSorts[2] = {0, 0};
  mutable int32_t m_digitSortsAfterMiss[2] = {1, 1};
  mutable std::vector<Place> m_unmoved;
  mutable std::vector<float> m_unmovedKeys;
  std::vector<uint32_t> m_freeSlots;
  // A minimum that is not a number orders nothing: while one is in the span (or the lists it left
  // behind are out of order) no search is made and every place is found by walking the lists as
  // they stand.
  bool m_sorted = true;
  bool m_retrySorted = false;
  int32_t m_unorderedKeys = 0;
  // Per slot, its extent class (-1 when none), its place among the class's members and whether a
  // minimum of its box is not a number; kept by the span, so that a change of class touches no
  // other proxy.
  struct SlotClass {
    uint32_t member;
    int8_t extentClass;
    bool unorderedKey;
  };
  std::vector<SlotClass> m_slotClasses;
  // Per class, its members' slots in no particular order (a query takes the least of their minima).
  std::vector<uint32_t> m_classMembers[kExtentClasses];
  uint64_t m_classesUsed = 0;
};

static_assert(sizeof(Span::Proxy) == 64);

template <int Axis>
Span::Proxy* Span::Neighbour(const Proxy* proxy, int step) const {
  Settle();
  const List& list = m_lists[Axis];
  const uint32_t at = m_slots[proxy->m_slot].at[Axis];
  const uint32_t to = step < 0 ? list.Prev(at) : list.Next(at);
  return to == kEnd ? nullptr : m_proxies[list.places[to].slot];
}

template <int Axis>
Span::Proxy* Span::Head() const {
  Settle();
  const List& list = m_lists[Axis];
  return list.chain.empty() ? nullptr : m_proxies[list.places[list.Head()].slot];
}

template <typename Emit>
void Span::Sweep(Emit emit) const {
  Settle();
  const ScratchLease lease(*this);
  if (m_testsX > m_testsZ) {
    SweepAxis<1>(emit, m_testsZ);
    --m_testsX;
  } else {
    SweepAxis<0>(emit, m_testsX);
    --m_testsZ;
  }
}

template <int Axis, typename Emit>
void Span::SweepAxis(Emit emit, int32_t& tests) const {
  // Both ways give the same pairs in the same order. Where boxes seldom meet, the few meeting
  // proxies are read where they lie; among crowds of large boxes (avoidance capsules of fleets,
  // where one test in a few to one in twelve meets) copying every proxy's categories first pays.
  if (m_cellsRest > 0) {
    --m_cellsRest;
  } else if (m_lastTests > m_cellTestsPerProxy * static_cast<int64_t>(m_slots.size() - m_freeSlots.size()) &&
             SweepCells<Axis>(emit, tests)) {
    return;
  }
  if (m_lastMet * 32 > m_lastTests) {
    SweepAxisAs<Axis, true>(emit, tests);
  } else {
    SweepAxisAs<Axis, false>(emit, tests);
  }
}

template <int Axis, bool Crowded, typename Emit>
void Span::SweepAxisAs(Emit emit, int32_t& tests) const {
  const bool upright = PrepareColumns(Axis);
  if constexpr (Crowded) FillFilters();
  if (upright && m_sorted) {
    SweepColumns<Axis, Crowded, true>(emit, tests);
  } else {
    SweepColumns<Axis, Crowded, false>(emit, tests);
  }
}

template <int Axis, bool Crowded, bool Upright, typename Emit>
void Span::SweepColumns(Emit emit, int32_t& tests) const {
  if (HasEightLanes()) {
    SweepColumnsWide<Axis, Crowded, Upright>(emit, tests);
  } else {
    SweepColumnsOf<Axis, Crowded, Upright, 4>(emit, tests);
  }
}

template <int Axis, bool Crowded, bool Upright, typename Emit>
void Span::SweepColumnsWide(Emit emit, int32_t& tests) const {
  SweepColumnsOf<Axis, Crowded, Upright, 8>(emit, tests);
}

template <int Axis, bool Crowded, bool Upright, int Width, typename Emit>
void Span::SweepColumnsOf(Emit emit, int32_t& tests) const {
  using L = std::conditional_t<Width == 8, Lanes8, Lanes>;
  using M = std::conditional_t<Width == 8, Masks8, Masks>;
  const Filter* filters = m_sweep->filters.data();
  const std::size_t n = m_sweep->minima.size();
  const float* minima = m_sweep->minima.data();
  const float* maxima = m_sweep->columns[0].data();
  const float* lowY = m_sweep->columns[1].data();
  const float* highY = m_sweep->columns[2].data();
  const float* lowOther = m_sweep->columns[3].data();
  const float* highOther = m_sweep->columns[4].data();
  const uint32_t* slots = m_sweep->orderedSlots.data();
  const SweepRunColumns columns{maxima, lowY, highY, lowOther, highOther};
  // The indices in the swept order of the later places whose boxes meet the one the sweep is at.
  if (m_sweep->met.size() < n + 4) m_sweep->met.resize(n + 4);
  uint32_t* found = m_sweep->met.data();
  int64_t made = 0;
  int64_t metAll = 0;
  std::size_t lastEnds[256] = {};
  for (std::size_t i = 0; i < n; ++i) {
    // The later places up to the first minimum past the reach; a list out of order is walked.
    const float reach = maxima[i];
    std::size_t end = i + 1;
    if (!m_sorted) {
      while (end < n && !(minima[end] > reach)) ++end;
    } else {
      std::size_t& last = LastEndOf(lastEnds, minima[i], reach);
      end = last = WalkEnd(minima, n, i, last, reach);
    }
    made += static_cast<int64_t>(end - i - 1);
    // The rest of the box test; the minimum's side along the swept axis holds for the whole run.
    const SweepRunBox box{minima[i], lowY[i], highY[i], lowOther[i], highOther[i]};
    const uint32_t met = SweepRunMeetsOf<L, M, Width, Upright>(columns, box, i + 1, end, found);
    metAll += met;
    if constexpr (Crowded) {
      const Filter& first = filters[i];
      for (uint32_t k = 0; k < met; ++k) {
        const Filter& b = filters[found[k]];
        if (MayMeet(b, first)) emit(b.user, first.user);
      }
    } else {
      // Few boxes meet: their proxies are read where they lie.
      for (uint32_t k = 0; k < met; ++k) {
        Proxy* b = m_proxies[slots[found[k]]];
        Proxy* first = m_proxies[slots[i]];
        if (Internal::MayMeet(*b, *first)) emit(b->user, first->user);
      }
    }
  }
  tests = static_cast<int32_t>(made);
  m_lastTests = made;
  m_lastMet = metAll;
}

template <int Axis, typename Emit>
bool Span::SweepCells(Emit emit, int32_t& tests) const {
  if (!PrepareCells(Axis)) return false;
  FillFilters();
  const Filter* const filters = m_sweep->filters.data();
  SweepScratch& scratch = *m_sweep;
  const std::size_t n = scratch.ordered.size();
  const Place* ordered = scratch.ordered.data();
  const float* minima = scratch.minima.data();
  const uint32_t* cellStart = scratch.cellStart.data();
  const uint32_t* placeEntries = scratch.placeEntries.data();
  const int32_t* orders = scratch.entryOrders.data();
  const float* maxima = scratch.entryBounds[0].data();
  const float* lowY = scratch.entryBounds[1].data();
  const float* highY = scratch.entryBounds[2].data();
  const float* lowOther = scratch.entryBounds[3].data();
  const float* highOther = scratch.entryBounds[4].data();
  const uint32_t columns = scratch.gridColumns;
  int64_t made = 0;
  int64_t metAll = 0;
  int64_t celled = 0;
  // The entries of the later places whose boxes meet the one the sweep is at.
  if (scratch.met.size() < scratch.entryOrders.size() + 4) scratch.met.resize(scratch.entryOrders.size() + 4);
  uint32_t* found = scratch.met.data();
  uint64_t* bits = scratch.metBits.data();
  std::size_t lastEnds[256] = {};
  for (std::size_t i = 0; i < n; ++i) {
    const AABB& a = ordered[i].box;
    const float reach = MaxOf<Axis>(a);
    // The places the walk would test.
    std::size_t& last = LastEndOf(lastEnds, minima[i], reach);
    const std::size_t end = last = WalkEnd(minima, n, i, last, reach);
    made += static_cast<int64_t>(end - i - 1);
    // Of those, only the ones sharing a cell with this box can meet it: the rest of the box test
    // four entries at a time, as the walk's.
    const Lanes lows = Lanes{} + MinOf<Axis>(a);
    const Lanes lowsAcross = Lanes{} + a.min.y;
    const Lanes highsAcross = Lanes{} + a.max.y;
    const Lanes lowsAlso = Lanes{} + (Axis == 0 ? a.min.z : a.min.x);
    const Lanes highsAlso = Lanes{} + (Axis == 0 ? a.max.z : a.max.x);
    const Masks ends = Masks{} + static_cast<int32_t>(end);
    uint32_t met = 0;
    const CellPlace& place = scratch.cellPlaces[i];
    const uint32_t* at = placeEntries + place.entries;
    for (uint32_t r = 0; r < place.rows; ++r) {
      for (uint32_t c = 0; c < place.columns; ++c, ++at) {
        const uint32_t cell = place.cell + r * columns + c;
        const uint32_t cellEnd = cellStart[cell + 1];
        uint32_t e = *at + 1;
        Masks from = Masks{} + static_cast<int32_t>(e);
        bool more = true;
        for (; more && e + 4 <= cellEnd; e += 4, from += 4) {
          const Masks within = ends > LoadMasks(orders + e);
          const Masks apart = (LoadLanes(lowY + e) > highsAcross) | (lowsAcross > LoadLanes(highY + e)) |
                              (LoadLanes(lowOther + e) > highsAlso) | (lowsAlso > LoadLanes(highOther + e)) |
                              (lows > LoadLanes(maxima + e));
          const uint32_t inside = LaneBits(within);
          // The entries that meet, packed to the front of four stored at once.
          const uint32_t meet = inside & ~LaneBits(apart);
          const Masks packed = from + LoadMasks(kPackedLanes[meet]);
          std::memcpy(found + met, &packed, sizeof packed);
          met += kLaneCounts[meet];
          celled += kLaneCounts[inside];
          more = inside == 15u;
        }
        if (more) {
          for (; e < cellEnd && orders[e] < static_cast<int32_t>(end); ++e) {
            found[met] = e;
            met += !(lows[0] > maxima[e]) & !(lowY[e] > highsAcross[0]) & !(lowsAcross[0] > highY[e]) &
                   !(lowOther[e] > highsAlso[0]) & !(lowsAlso[0] > highOther[e]);
            ++celled;
          }
        }
      }
    }
    const Filter& first = filters[i];
    if (place.rows * place.columns == 1) {
      // One cell's entries lie in the swept order.
      metAll += met;
      for (uint32_t k = 0; k < met; ++k) {
        const Filter& b = filters[orders[found[k]]];
        if (MayMeet(b, first)) emit(b.user, first.user);
      }
    } else if (met != 0) {
      // A box met in several cells is found in each: the cells' finds are put back in the swept
      // order and counted once through a bit per place, read word by word.
      for (uint32_t k = 0; k < met; ++k) {
        const auto o = static_cast<uint32_t>(orders[found[k]]);
        bits[o / 64] |= uint64_t{1} << (o % 64);
      }
      for (std::size_t w = (i + 1) / 64; w <= (end - 1) / 64; ++w) {
        for (uint64_t word = bits[w]; word != 0; word &= word - 1, ++metAll) {
          const Filter& b = filters[w * 64 + static_cast<std::size_t>(std::countr_zero(word))];
          if (MayMeet(b, first)) emit(b.user, first.user);
        }
        bits[w] = 0;
      }
    }
  }
  tests = static_cast<int32_t>(made);
  m_lastTests = made;
  m_lastMet = metAll;
  if (made - kCellTestCost * celled <= m_cellTestsPerProxy * static_cast<int64_t>(n)) m_cellsRest = kWalksAfterPoorCells;
  return true;
}

template <typename Shape, typename Emit>
void Span::QueryEach(const Shape& shape, uint32_t mask, Emit emit) const {
  float lo;
  float hi;
  if constexpr (std::is_same_v<Shape, Sphere>) {
    lo = shape.center.x - shape.radius;
    hi = shape.center.x + shape.radius;
  } else {
    SegmentRange(shape, lo, hi);
  }
  // A segment's X range spans a slab of the fleets, most of it far off across: its end points'
  // box turns those down before the segment test.
  const SegmentLanes lanes = [&] {
    if constexpr (std::is_same_v<Shape, Segment>) {
      return SegmentLanes(SegmentBounds(shape), lo);
    } else {
      return SegmentLanes(SegmentBounds(Segment()), lo);
    }
  }();
  Settle();
  const List& list = m_lists[0];
  for (uint32_t i = QueryStart(lo); i != kEnd;) {
    const uint32_t block = i / kBlock;
    const Place* first = &list.places[std::size_t{block} * kBlock];
    const uint32_t count = list.blocks[block].count;
    uint32_t off = i % kBlock;
    Proxy* proxy = nullptr;
    for (; off < count; ++off) {
      const AABB& box = first[off].box;
      if (!(box.min.x <= hi)) return;
      // The box tests before the categories, which are read through the proxy.
      if constexpr (std::is_same_v<Shape, Segment>) {
        if (lanes.Beyond(box)) continue;
      } else {
        if (box.max.x < lo) continue;
      }
      if (!Collision::Intersect(box, shape)) continue;
      proxy = m_proxies[first[off].slot];
      if ((mask & proxy->categoryBits) != 0) break;
    }
    if (off == count) {
      const uint32_t rank = list.blocks[block].rank + 1;
      i = rank < list.chain.size() ? list.chain[rank] * kBlock : kEnd;
      continue;
    }
    const uint32_t slot = first[off].slot;
    emit(proxy);
    // What emit moved takes its place before the walk goes on.
    Settle();
    i = list.Next(m_slots[slot].at[0]);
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
    Sweep([&](void* b, void* a) { pairs.emplace_back(static_cast<T*>(b), static_cast<T*>(a)); });
  }
  /// As the untyped blocked sweep, blocks of pairs of T.
  template <std::size_t Pairs = kPairsPerBlock, typename Consume>
  void DetectCollisionsInBlocks(Consume consume) const {
    SweepInBlocks<T, Pairs>(consume);
  }
  void Query(const Sphere& sphere, uint32_t mask, std::vector<T*>& out) const {
    QueryEach(sphere, mask, [&](Proxy* p) { out.push_back(static_cast<T*>(p->user)); });
  }
  void Query(const Segment& segment, uint32_t mask, std::vector<T*>& out) const {
    QuerySegment(segment, mask, [&](Proxy* p) { out.push_back(static_cast<T*>(p->user)); });
  }
};

}  // namespace Collision
