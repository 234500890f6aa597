#pragma once
// AvoidedObstacles: the obstacles one ship's avoidance registered for its next step, each the
// other object's box and motion as they were when it was registered, with the ship's own half
// size turned into its axes and the extra distance it keeps.
//
// In a crowd every object is registered by each of its neighbours in one avoidance pass, and
// each of those records would be a copy of the same box and motion. The pass's copies are kept
// once instead, in one table of the pass, and a ship's list holds their places in it with the
// half size and distance it gave them all (one ship registers every obstacle of a pass at one
// orientation). A copy is shared only when its box and motion equal, bit for bit, what the
// object has when registered again, so what a list answers is what separate copies would be.
//
// The places themselves are kept by the table too, not in the lists: every registration of a
// pass is logged in one array, and grouped list by list (in the order of registration) before
// a list is read. A registration then writes a few bytes of arrays the pass keeps in the cache,
// not a line of its own in each ship's storage. A list's step clears it, and a cleared list
// leaves the pass.
//
// The table of a pass lives until the next pass begins (beginPass): the lists still holding its
// places then, those a step did not clear, copy their obstacles out in full first. Loaded
// obstacles are kept in full as well. In full or shared, a list answers its obstacles in the
// order they were registered. Main thread only, inside the world step.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/collision.h"
#include "core/math/vector.h"

class Sob;

class AvoidedObstacles {
 public:
  /// One obstacle: the arguments a path finder builds it from.
  struct Record {
    Record() = default;
    Record(const Collision::OBB& b, const vector3& e, const vector3& m, float x) : box(b), extent(e), motion(m), extra(x) {}
    Collision::OBB box;
    vector3 extent;
    vector3 motion;
    float extra = 0.0f;
  };

  AvoidedObstacles() = default;
  ~AvoidedObstacles();
  AvoidedObstacles(const AvoidedObstacles&) = delete;
  AvoidedObstacles& operator=(const AvoidedObstacles&) = delete;

  /// Registers other's box and motion as they are now, with the ship's turned half size and
  /// extra distance.
  void add(const Sob& other, const vector3& extent, float extra);
  /// Drops every obstacle.
  void clear();
  /// Replaces the obstacles with these (a load).
  void assign(std::vector<Record> records);

  bool empty() const { return (m_full == nullptr || m_full->empty()) && !m_held; }
  std::size_t size() const { return (m_full != nullptr ? m_full->size() : 0u) + (m_held ? s_table->counts[m_holder] : 0u); }
  /// Calls visit(box, extent, motion, extra) with each obstacle in the order registered.
  template <typename Visit>
  void forEach(Visit visit) const;
  /// The obstacles in the order registered, each in full.
  std::vector<Record> records() const;
  /// Asks the caches for the lists' storage ahead of a walk.
  void prefetch() const;

  /// Starts a new pass: lists holding places in the last pass's table copy them out, and the
  /// table is emptied for the new pass. Settled: the caller holds every object's box and motion
  /// as they are until endPass, so an object's copy taken in the pass stands for it unread.
  static void beginPass(bool settled = false);
  /// Groups the pass's registrations by list while they are still in the cache (a list read
  /// first groups them otherwise); from here on registrations read the objects again.
  static void endPass();
  /// Places in the table of the running pass (for tests: how many copies were kept).
  static std::size_t sharedCopies();

 private:
  // One object's box and motion in a pass's table.
  struct Copy {
    Collision::OBB box;
    vector3 motion;
  };
  // One registration: the list's index among the pass's holders and the place of the copy.
  struct Entry {
    uint32_t holder;
    uint32_t place;
  };
  // The table of a pass: its copies, the lists holding places in it (null once a list leaves),
  // each holder's count of registrations, and the registrations in the order made. Grouped,
  // places holds each holder's places together, from its start, in that order. Each object
  // met is marked with the pass and the place of its newest copy.
  struct Table {
    uint32_t pass = 1;
    bool grouped = true;
    // No object's box or motion changes until the pass ends (beginPass).
    bool settled = false;
    std::vector<Copy> copies;
    std::vector<AvoidedObstacles*> holders;
    // How many of the holders have not left: mostly none by the next pass, whose start then
    // walks no list.
    uint32_t staying = 0;
    // Every list that registered in the pass, left or not, gone or not: only asked for ahead.
    std::vector<const void*> met;
    std::vector<uint32_t> counts;
    std::vector<uint32_t> starts;
    std::vector<Entry> log;
    std::vector<uint32_t> places;
    uint32_t placeOf(const Sob& other);
    // A new copy of other's box and motion, marked on other as its newest.
    uint32_t newCopy(const Sob& other);
    void group();
  };
  // Never freed, so that lists outliving the program's statics still find it.
  static Table* const s_table;

  // The shared places, copied out in full after the records already full; the list leaves
  // the pass.
  void copyOut();
  // add for a list not yet in the pass, or one given another half size or distance.
  void addAnew(const Sob& other, const vector3& extent, float extra);
  // Leaves the running pass's holders, its places there no longer its own.
  void leave();
  // The first of the list's places in the grouped table and their count (none when not held).
  const uint32_t* sharedPlaces(uint32_t& count) const;

  // Records in full are rare (a load, a list a pass left behind): kept apart, so that the list
  // is small enough to share one line with what a ship's avoidance reads beside it.
  std::unique_ptr<std::vector<Record>> m_full;
  // The half size and extra distance of every shared place.
  vector3 m_sharedExtent;
  float m_sharedExtra = 0.0f;
  // Whether the list holds places in the running pass (one at least), and its index there.
  uint32_t m_holder = 0;
  bool m_held = false;
};

inline const uint32_t* AvoidedObstacles::sharedPlaces(uint32_t& count) const {
  count = 0;
  if (!m_held) return nullptr;
  Table& t = *s_table;
  if (!t.grouped) t.group();
  count = t.counts[m_holder];
  return t.places.data() + t.starts[m_holder];
}

template <typename Visit>
void AvoidedObstacles::forEach(Visit visit) const {
  if (m_full != nullptr) {
    for (const Record& r : *m_full) visit(r.box, r.extent, r.motion, r.extra);
  }
  uint32_t count;
  const uint32_t* places = sharedPlaces(count);
  for (uint32_t i = 0; i < count; ++i) {
    const Copy& c = s_table->copies[places[i]];
    visit(c.box, m_sharedExtent, c.motion, m_sharedExtra);
  }
}
