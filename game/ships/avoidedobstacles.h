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
// The table of a pass lives until the next pass begins (beginPass): the lists still holding its
// places then, those a step did not clear, copy their obstacles out in full first. Loaded
// obstacles are kept in full as well. In full or shared, a list answers its obstacles in the
// order they were registered. Main thread only, inside the world step.

#include <cstddef>
#include <cstdint>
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

  bool empty() const { return m_full.empty() && m_shared.empty(); }
  std::size_t size() const { return m_full.size() + m_shared.size(); }
  /// Calls visit(box, extent, motion, extra) with each obstacle in the order registered.
  template <typename Visit>
  void forEach(Visit visit) const;
  /// The obstacles in the order registered, each in full.
  std::vector<Record> records() const;
  /// Asks the caches for the lists' storage ahead of a walk.
  void prefetch() const;

  /// Starts a new pass: lists holding places in the last pass's table copy them out, and the
  /// table is emptied for the new pass.
  static void beginPass();
  /// Places in the table of the running pass (for tests: how many copies were kept).
  static std::size_t sharedCopies();

 private:
  // One object's box and motion in a pass's table.
  struct Copy {
    Collision::OBB box;
    vector3 motion;
  };
  // The table of a pass: its copies and the lists holding places in it. Each object met is
  // marked with the pass and the place of its newest copy.
  struct Table {
    uint32_t pass = 1;
    std::vector<Copy> copies;
    std::vector<AvoidedObstacles*> holders;
    uint32_t placeOf(const Sob& other);
  };
  // Never freed, so that lists outliving the program's statics still find it.
  static Table* const s_table;

  // The shared places, copied out in full after the records already full.
  void copyOut();

  std::vector<Record> m_full;
  std::vector<uint32_t> m_shared;
  // The half size and extra distance of every shared place.
  vector3 m_sharedExtent;
  float m_sharedExtra = 0.0f;
  // Whether the list is among the running pass's holders, and where.
  uint32_t m_holder = 0;
  bool m_held = false;
};

template <typename Visit>
void AvoidedObstacles::forEach(Visit visit) const {
  for (const Record& r : m_full) visit(r.box, r.extent, r.motion, r.extra);
  for (uint32_t place : m_shared) {
    const Copy& c = s_table->copies[place];
    visit(c.box, m_sharedExtent, c.motion, m_sharedExtra);
  }
}
