// The index of a target list's positions: every member the range test could pass (on either
// bound) is among the candidates, once each, in list order, above the index asked from; the
// range test itself over every member is the reference, over fixed-seed random tables of
// places near the range's bound to the last units of precision, on the index's cell edges, on
// top of each other, huge, infinite or not numbers, and of ranges large, tiny, zero or negative;
// then, with nothing moved, another list of the same members and the list itself changed (also
// two members swapped in place, its count the same), and the lists after bodies moved; and lists
// an attack filters from one fleet, answered from the fleet's record.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "game/commands/sharedtargets.h"
#include "game/weapons/targetlistindex.h"
#include "tests/game/weapons/gunship_fixture.h"

namespace {

using gunshiptest::WeaponWorld;

class TargetListIndexTest : public WeaponWorld {};

TEST_F(TargetListIndexTest, TheCandidatesHoldEveryMemberTheRangeTestPasses) {
  Player them(1, 1);
  std::mt19937 random(6603);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> pick(0, 99);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<Ship*> field;
  for (int i = 0; i < 200; ++i) field.push_back(&Gunship(&them, {}));
  const float kRanges[] = {5000.0f, 1000.0001f, 3.3f, 0.0f, -2500.0f, 1e7f, 777.77f};
  TargetListIndex::reset();
  int passed = 0, extra = 0;
  for (int round = 0; round < 60; ++round) {
    // A list made now may sit where an earlier round's did: the index starts afresh.
    TargetListIndex::reset();
    const float range = kRanges[round % 7];
    const float spread = std::fabs(range) * 4.0f + 10.0f;
    const vector3 mount{unit(random) * spread, unit(random) * spread, unit(random) * spread};
    // A power of two near the range: the cells' edges.
    const float edge = std::ldexp(1.0f, std::ilogb(std::fabs(range) + 1.0f));
    const size_t count = round % 5 == 4 ? 48 : field.size();
    Selection list(round % 2 == 0 ? 0u : UntrackedMask);
    for (size_t i = 0; i < count; ++i) {
      vector3 at{unit(random) * spread, unit(random) * spread, unit(random) * spread};
      const int kind = pick(random);
      if (kind < 25) {
        // Within a few units in the last place of the range's bound, along an axis or a diagonal.
        vector3 direction = kind % 2 == 0 ? vector3{0.0f, 0.0f, 1.0f} : vector3{0.6f, 0.0f, 0.8f};
        if (kind % 3 == 0) direction = -direction;
        at = mount + direction * std::fabs(range);
        for (int steps = pick(random) % 7 - 3; steps != 0; steps += steps > 0 ? -1 : 1)
          at.z = std::nextafter(at.z, steps > 0 ? inf : -inf);
      } else if (kind < 35) {
        at = {std::round(at.x / edge) * edge, std::round(at.y / edge) * edge, std::round(at.z / edge) * edge};
      } else if (kind < 40) {
        at = mount;
      } else if (kind < 45) {
        at = field[0]->getPosition();  // on top of another member
      } else if (kind < 47) {
        at.y = nan;
      } else if (kind < 49) {
        at.x = kind % 2 == 0 ? inf : -inf;
      } else if (kind < 51) {
        at = {3e38f, -3e38f, 1e30f};
      }
      field[i]->setPosition(at);
      field[i]->changedPosition();
      list.push_back_no_find(field[i]);
      if (pick(random) < 3) list.push_back_no_find(field[i]);
    }
    std::vector<uint32_t> candidates;
    auto check = [&](const Selection& list, const char* which, bool servedBefore = false) {
      // A list asked often before its bodies moved is indexed at once; another, from its last
      // refused ask on. Each check asks often enough for the next to find it indexed at once.
      for (uint32_t ask = 1; ask < (servedBefore ? 1u : TargetListIndex::kAsksBeforeIndex); ++ask)
        EXPECT_FALSE(TargetListIndex::candidates(list, 0, mount, range, candidates))
            << which << ": the first asks only record";
      const uint32_t afters[] = {0u, 1u, list.size() / 2, list.size() - 1};
      for (uint32_t ask = 0; ask < std::max(4u, TargetListIndex::kAsksBeforeIndex); ++ask) {
        const uint32_t after = afters[ask % 4];
        ASSERT_TRUE(TargetListIndex::candidates(list, after, mount, range, candidates)) << round << " " << which;
        EXPECT_TRUE(std::is_sorted(candidates.begin(), candidates.end()) &&
                    std::adjacent_find(candidates.begin(), candidates.end()) == candidates.end())
            << round;
        size_t next = 0;
        for (uint32_t i = after + 1; i < list.size(); ++i) {
          const bool in = next < candidates.size() && candidates[next] == i;
          if (in) ++next;
          const vector3& at = list[i]->getPosition();
          const bool passes = Weapon::inRange(at, mount, range, true) || Weapon::inRange(at, mount, range, false);
          EXPECT_TRUE(in || !passes) << which << " round " << round << " member " << i << " at " << at.x << " "
                                     << at.y << " " << at.z;
          passed += passes;
          extra += in && !passes;
        }
        EXPECT_EQ(next, candidates.size()) << "only members above " << after << ", round " << round << " " << which;
      }
    };
    check(list, "list");
    // Nothing moved since: another list of the same members backwards, then the first one
    // with a member taken from its front to its back, and another with one left out.
    Selection backwards(round % 2 == 0 ? 0u : UntrackedMask);
    for (uint32_t i = list.size(); i-- > 0;) backwards.push_back_no_find(list[i]);
    check(backwards, "backwards");
    Sob* front = list[0];
    list.remove(front);
    list.push_back_no_find(front);
    check(list, "turned", true);
    list.remove(list[list.size() / 3]);
    if (list.size() < TargetListIndex::kMinMembers) continue;
    check(list, "shorter", true);
    // Two members swapped in place through a writable walk, the count and the set the same.
    std::iter_swap(list.begin() + 1, list.end() - 2);
    check(list, "swapped", true);
    // Then bodies move: the list served before is indexed at its first ask after, also once a
    // member left it; a list of the same members never asked records first.
    auto move = [&] {
      for (size_t i = round % 3; i < count; i += 3) {
        vector3 at{unit(random) * spread, unit(random) * spread, unit(random) * spread};
        if (i % 2 == 0) at = mount + vector3{0.0f, std::fabs(range), 0.0f};
        if (i % 4 == 0) at.y = std::nextafter(at.y, pick(random) < 50 ? inf : -inf);
        field[i]->setPosition(at);
        field[i]->changedPosition();
      }
    };
    move();
    check(list, "moved", true);
    Selection same(round % 2 == 0 ? 0u : UntrackedMask);
    for (Sob* member : list) same.push_back_no_find(member);
    check(same, "never asked");
    move();
    list.remove(list[0]);
    if (list.size() < TargetListIndex::kMinMembers) continue;
    check(list, "moved and shorter", true);
    // Asked once between two moves, it walks plainly again after the second.
    move();
    EXPECT_TRUE(TargetListIndex::candidates(list, 0, mount, range, candidates)) << round;
    move();
    for (uint32_t ask = 1; ask < TargetListIndex::kAsksBeforeIndex; ++ask)
      EXPECT_FALSE(TargetListIndex::candidates(list, 0, mount, range, candidates)) << round << " ask " << ask;
    EXPECT_TRUE(TargetListIndex::candidates(list, 0, mount, range, candidates)) << round;
  }
  EXPECT_GT(passed, 1000);
  EXPECT_LT(extra, passed * 4) << "the candidates are few beside the members in range";
}

// Members on the range's sphere in every direction, a few units in the last place inside or
// outside it, around mounts at random places, on cell edges and far out: every one the range
// test passes is a candidate, wherever the sphere cuts the index's cells.
TEST_F(TargetListIndexTest, EveryMemberOnTheRangesSphereThatTheTestPassesIsACandidate) {
  Player them(1, 1);
  std::mt19937 random(6604);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> pick(0, 99);
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<Ship*> field;
  for (int i = 0; i < 400; ++i) field.push_back(&Gunship(&them, {}));
  const float kRanges[] = {5000.0f, 1200.0f, 900.0f, 3.3f, 1e7f, 777.77f};
  // Far out, the cells' numbers are large and, farther, the members on a small sphere stand on
  // the mount itself.
  const float kMounts[] = {0.0f, 1024.0f, 3e5f, -6e9f, 4e13f, 3e17f};
  int passed = 0;
  for (int round = 0; round < 72; ++round) {
    TargetListIndex::reset();
    const float range = kRanges[round % 6];
    const float far = kMounts[(round / 6) % 6];
    vector3 mount{far + unit(random) * range, unit(random) * range, far};
    if (round % 3 == 0) mount = {far, far, far - range};  // the sphere through a corner of cells
    Selection list;
    for (Ship* member : field) {
      vector3 direction{unit(random), unit(random), unit(random)};
      if (direction.length() < 0.1f) direction = {0.0f, 0.0f, 1.0f};
      direction.Normalize();
      vector3 at = mount + direction * range;
      const int steps = pick(random) % 9 - 4;
      for (int k = 0; k < std::abs(steps); ++k) at.z = std::nextafter(at.z, steps > 0 ? inf : -inf);
      member->setPosition(at);
      member->changedPosition();
      list.push_back_no_find(member);
    }
    std::vector<uint32_t> candidates;
    for (uint32_t ask = 1; ask < TargetListIndex::kAsksBeforeIndex; ++ask)
      EXPECT_FALSE(TargetListIndex::candidates(list, 0, mount, range, candidates));
    ASSERT_TRUE(TargetListIndex::candidates(list, 0, mount, range, candidates)) << round;
    size_t next = 0;
    for (uint32_t i = 1; i < list.size(); ++i) {
      const bool in = next < candidates.size() && candidates[next] == i;
      if (in) ++next;
      const vector3& at = list[i]->getPosition();
      const bool passes = Weapon::inRange(at, mount, range, true) || Weapon::inRange(at, mount, range, false);
      EXPECT_TRUE(in || !passes) << "round " << round << " member " << i;
      passed += passes;
    }
    EXPECT_EQ(next, candidates.size()) << round;
  }
  EXPECT_GT(passed, 5000);
}

// A lookup held to a cone names the members in range that the cone's own test holds, and no
// others: around mounts near and far, along axes every way, for cones narrow, wide, of no
// width and of a whole half-space, with near balls of none, some and every member, over members
// on the cone's edge to the last units of precision, on the near ball's bound, on the mount,
// behind it, not numbers; and the same list without the cone names all it named before.
TEST_F(TargetListIndexTest, ALookupHeldToAConeNamesTheMembersInRangeInsideIt) {
  Player them(1, 1);
  std::mt19937 random(6607);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> pick(0, 99);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<Ship*> field;
  for (int i = 0; i < 300; ++i) field.push_back(&Gunship(&them, {}));
  const float kCosines[] = {0.766044f, 0.9999f, 0.01f, 0.0f, 1.0f, 0.5f};
  const float kNears[] = {0.0f, 50.0f, 900.0f, 1e30f, inf};
  const float kMounts[] = {0.0f, 2500.0f, -4e5f, 3e7f};
  int held = 0, leftOut = 0;
  for (int round = 0; round < 60; ++round) {
    TargetListIndex::reset();
    const float range = round % 4 == 3 ? 777.77f : 5000.0f;
    const float far = kMounts[(round / 5) % 4];
    vector3 mount{far + unit(random) * range, far + unit(random) * range, unit(random) * range};
    TargetListIndex::Cone cone;
    cone.axis = {unit(random), unit(random), unit(random)};
    if (cone.axis.length() < 0.1f) cone.axis = {0.0f, 1.0f, 0.0f};
    cone.axis.Normalize();
    const float cosine = kCosines[round % 6];
    cone.cosineSquared = cosine * cosine;
    const float near = kNears[(round / 6) % 5];
    cone.nearSquared = near * near;
    // A direction square to the axis, to turn it by the cone's half angle.
    vector3 side = cross(cone.axis, vector3{0.6f, 0.0f, 0.8f});
    side.Normalize();
    // The direction within the cone nearest a coordinate axis, along which the cone reaches
    // farthest that way.
    auto farthest = [&](int axis, float sign) {
      vector3 toward;
      (&toward.x)[axis] = sign;
      const float cosineTo = dot(cone.axis, toward);
      if (cosineTo < cosine) {
        vector3 across = toward - cone.axis * cosineTo;
        across.Normalize();
        toward = cone.axis * cosine + across * std::sqrt(1.0f - cosine * cosine);
      }
      return toward;
    };
    // In some rounds the cone's reach along +x ends a few units past a cell's edge (cells of
    // 4096 for this range): a box drawn narrower than the cone loses that cell's members.
    const bool onEdge = round % 3 == 2 && range == 5000.0f;
    if (onEdge) {
      const float reach = range * farthest(0, 1.0f).x;
      mount.x = std::round((mount.x + reach) / 4096.0f) * 4096.0f - reach + 1.0f + 3.0f * std::fabs(unit(random));
    }
    Selection list(round % 2 == 0 ? 0u : UntrackedMask);
    for (Ship* member : field) {
      vector3 direction{unit(random), unit(random), unit(random)};
      if (direction.length() < 0.1f) direction = {0.0f, 0.0f, 1.0f};
      direction.Normalize();
      float distance = range * std::fabs(unit(random));
      const int kind = pick(random);
      if (kind < 30) {
        const float angle = std::acos(cosine);
        direction = cone.axis * std::cos(angle) + side * std::sin(angle);
      } else if (kind < 40) {
        distance = std::min(near, range);
      } else if (kind < 45) {
        distance = 0.0f;
      } else if (kind < 50) {
        direction = -cone.axis;
      } else if (kind < 62) {
        direction = onEdge ? farthest(0, 1.0f) : farthest(kind % 3, kind % 2 == 0 ? 1.0f : -1.0f);
        distance = range;
      }
      vector3 at = mount + direction * distance;
      if (kind < 40 || (kind >= 50 && kind < 62))
        for (int steps = pick(random) % 7 - 3; steps != 0; steps += steps > 0 ? -1 : 1)
          at.y = std::nextafter(at.y, steps > 0 ? inf : -inf);
      if (kind >= 96) at.z = nan;
      member->setPosition(at);
      member->changedPosition();
      list.push_back_no_find(member);
    }
    std::vector<uint32_t> coned, plain;
    for (uint32_t ask = 1; ask < TargetListIndex::kAsksBeforeIndex; ++ask)
      EXPECT_FALSE(TargetListIndex::candidates(list, 0, mount, range, &cone, coned));
    const uint32_t afters[] = {0u, 7u, list.size() / 2};
    for (const uint32_t after : afters) {
      ASSERT_TRUE(TargetListIndex::candidates(list, after, mount, range, &cone, coned)) << round;
      ASSERT_TRUE(TargetListIndex::candidates(list, after, mount, range, plain)) << round;
      std::vector<uint32_t> expected;
      for (uint32_t i = after + 1; i < list.size(); ++i) {
        const vector3& at = list[i]->getPosition();
        const bool inRange = Weapon::inRange(at, mount, range, true) || Weapon::inRange(at, mount, range, false);
        if (!inRange) continue;
        if (cone.holds(mount, at)) {
          expected.push_back(i);
          ++held;
        } else {
          ++leftOut;
        }
      }
      EXPECT_EQ(coned, expected) << "round " << round << " after " << after;
      EXPECT_TRUE(std::includes(plain.begin(), plain.end(), coned.begin(), coned.end())) << round;
    }
  }
  EXPECT_GT(held, 3000);
  EXPECT_GT(leftOut, 3000);
}

// Lists filtered from one fleet's list hang off it: the index answers each from the fleet's
// record, which their asks build together and which serves them all; each answer holds every
// member of the list asked that the range test passes, by its own indices. After a member dies,
// after a filter again and once a list is its own, the answers stay the lists' own.
bool NotRejected(Sob* sob, void* rejected) { return static_cast<std::set<const Sob*>*>(rejected)->count(sob) == 0; }

TEST_F(TargetListIndexTest, ListsFilteredFromOneFleetAreAnsweredFromItsRecord) {
  Player them(1, 1);
  std::mt19937 random(6611);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> pick(0, 99);
  constexpr float kSpread = 4000.0f;
  constexpr float kRange = 2500.0f;
  Selection fleet;
  for (int i = 0; i < 200; ++i)
    fleet.push_back(&Gunship(&them, {unit(random) * kSpread, unit(random) * kSpread, unit(random) * kSpread}));
  TargetListIndex::reset();
  SharedTargets whole(fleet);
  SharedTargets fewer(whole.get());
  SharedTargets others(whole.get());
  std::set<const Sob*> rejectedByFewer, rejectedByOthers;
  for (uint32_t i = 0; i < fleet.size(); ++i) {
    if (pick(random) < 30) rejectedByFewer.insert(fleet[i]);
    if (pick(random) < 10) rejectedByOthers.insert(fleet[i]);
  }
  fewer.keepWhere(&NotRejected, &rejectedByFewer);
  others.keepWhere(&NotRejected, &rejectedByOthers);
  const uint32_t* places = nullptr;
  ASSERT_EQ(fewer.get().drawnFrom(&places), &whole.get());
  ASSERT_EQ(others.get().drawnFrom(&places), &whole.get());
  ASSERT_EQ(whole.get().drawnFrom(&places), nullptr);

  std::vector<uint32_t> candidates;
  int checked = 0;
  // Every member of list the range test passes from mount, above after, is named, by list's
  // indices, in order, once each, and nothing at or below after.
  auto holdsEveryPassing = [&](const Selection& list, uint32_t after, const vector3& mount, const char* which) {
    ASSERT_TRUE(std::is_sorted(candidates.begin(), candidates.end()) &&
                std::adjacent_find(candidates.begin(), candidates.end()) == candidates.end())
        << which;
    ASSERT_TRUE(candidates.empty() || (candidates.front() > after && candidates.back() < list.size())) << which;
    for (uint32_t i = after + 1; i < list.size(); ++i) {
      const vector3& at = list[i]->getPosition();
      if (!Weapon::inRange(at, mount, kRange, true) && !Weapon::inRange(at, mount, kRange, false)) continue;
      EXPECT_TRUE(std::binary_search(candidates.begin(), candidates.end(), i)) << which << " member " << i;
      ++checked;
    }
  };
  auto ask = [&](const SharedTargets& held, uint32_t after, const char* which) {
    const vector3 mount{unit(random) * kSpread, unit(random) * kSpread, unit(random) * kSpread};
    const bool served = TargetListIndex::candidates(held.get(), after, mount, kRange, candidates);
    if (served) holdsEveryPassing(held.get(), after, mount, which);
    return served;
  };

  // The two lists' asks count together: the fleet's record is built once, at the ask that
  // reaches the count, and serves both from then on.
  const uint64_t builds = TargetListIndex::builds();
  for (uint32_t n = 1; n < TargetListIndex::kAsksBeforeIndex; ++n)
    EXPECT_FALSE(ask(n % 2 == 0 ? fewer : others, 0, "recording")) << "ask " << n;
  EXPECT_TRUE(ask(fewer, 0, "fewer"));
  for (uint32_t n = 0; n < 40; ++n) {
    const uint32_t after = n % 4 == 0 ? 0 : static_cast<uint32_t>(pick(random));
    EXPECT_TRUE(ask(n % 2 == 0 ? fewer : others, after, n % 2 == 0 ? "fewer" : "others"));
  }
  EXPECT_EQ(TargetListIndex::builds(), builds + 1) << "one record serves both lists";

  // A member of both dies: it leaves the fleet's list, which passes the removal on to the lists
  // filtered from it (a dying object leaves every list so; the world's own lists keep it here,
  // as the test's world still holds the ship).
  Sob* dying = nullptr;
  for (uint32_t i = 0; i < fleet.size() && dying == nullptr; ++i)
    if (rejectedByFewer.count(fleet[i]) == 0 && rejectedByOthers.count(fleet[i]) == 0) dying = fleet[i];
  ASSERT_NE(dying, nullptr);
  const uint32_t before = fewer.size();
  const_cast<Selection&>(whole.get()).remove(dying);
  ASSERT_EQ(fewer.size(), before - 1);
  for (uint32_t n = 0; n < 20; ++n) EXPECT_TRUE(ask(n % 2 == 0 ? fewer : others, n % 3, "after a death"));

  // Filtered again, the list hangs off the fleet's list at other places.
  for (uint32_t i = 0; i < whole.size(); i += 7) rejectedByOthers.insert(whole[i]);
  others.keepWhere(&NotRejected, &rejectedByOthers);
  ASSERT_EQ(others.get().drawnFrom(&places), &whole.get());
  for (uint32_t n = 0; n < 20; ++n) EXPECT_TRUE(ask(n % 2 == 0 ? fewer : others, n % 5, "filtered again"));

  // An edit makes the list its own, answered from a record of its own.
  fewer.edit().remove(fewer[3]);
  ASSERT_EQ(fewer.get().drawnFrom(&places), nullptr);
  uint32_t served = 0;
  for (uint32_t n = 0; n < 2 * TargetListIndex::kAsksBeforeIndex; ++n) served += ask(fewer, n % 3, "its own");
  EXPECT_GT(served, 0u);
  EXPECT_GT(checked, 1000);
}

}  // namespace
