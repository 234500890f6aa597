#pragma once
// TargetListIndex: which members of a long target list may lie within a weapon's range, without
// reading every member's position.
//
// An attack order's squadrons share one list of targets, and every weapon of theirs that cannot
// hit its main target looks through that list for the first member in range that it can reach.
// The index keeps, per list, the members' positions sorted by grid cell, built once the same
// list is asked many times (kAsksBeforeIndex) while no watched body moved
// (RigidBody::watchedChanges) and its members stayed the same, or at its first ask after a
// change when it was asked that often before. A list drawn from another's members
// (Selection::drawnFrom: the lists an attack's formations filter from one fleet) is answered
// from the other's record, and its asks count for that one. A lookup returns the list indices
// of the members whose cells the range touches, widened so that every member the range test
// could accept is among them. Members whose position no rigid body holds are always returned;
// members at positions that are not finite, which no finite range accepts, never are. The
// caller still runs its exact tests on what is returned, in list order, so the choice is the
// plain walk's.
//
// Main thread only: one cache serves every weapon.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/math/vector.h"

class Selection;

namespace TargetListIndex {

/// Lists shorter than this are walked plainly.
constexpr uint32_t kMinMembers = 48;

/// After a change of the list or of a watched body, the asks before this one are refused,
/// unless the list was asked at least this often between the change and the one before.
/// In battles, lists asked fewer times than this between changes cost more to index than the
/// walks the index spares them.
constexpr uint32_t kAsksBeforeIndex = 48;

/// A cone from a mount that a lookup may also hold its members to: a position p with
/// d = p - mount lies inside when d.lengthSquared() <= nearSquared or when axis.d >= 0 and
/// (axis.d)^2 >= cosineSquared * d.lengthSquared(), all in float. Whoever passes a cone widens
/// it beyond the test it stands for by more than these operations' rounding.
struct Cone {
  vector3 axis;
  float cosineSquared = 0.0f;
  float nearSquared = 0.0f;
  /// The test above, one position at a time.
  bool holds(const vector3& mount, const vector3& p) const {
    const vector3 d = p - mount;
    const float lengthSquared = d.lengthSquared();
    const float along = axis.x * d.x + axis.y * d.y + axis.z * d.z;
    return lengthSquared <= nearSquared || (along >= 0.0f && along * along >= cosineSquared * lengthSquared);
  }
};

/// Into out (emptied first), ascending: the indices above after of list's members that may pass
/// Weapon::inRange(position, mount, range, either bound), and lie inside cone when one is given.
/// False, with out unspecified, when no index serves this lookup: the caller walks the list
/// itself.
bool candidates(const Selection& list, uint32_t after, const vector3& mount, float range, const Cone* cone,
                std::vector<uint32_t>& out);
inline bool candidates(const Selection& list, uint32_t after, const vector3& mount, float range,
                       std::vector<uint32_t>& out) {
  return candidates(list, after, mount, range, nullptr, out);
}

/// Asks early for what the tests of the members named a few places after names[n] read (the
/// object, its body, the body's state): a walk over scattered members overlaps its fetches.
void fetchAhead(const Selection& list, const std::vector<uint32_t>& names, std::size_t n);

/// The number of indices built since the program started (tests and benchmarks look).
uint64_t builds();

/// Forgets every index (tests start from nothing).
void reset();

}  // namespace TargetListIndex
