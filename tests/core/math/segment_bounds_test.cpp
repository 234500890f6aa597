// The box of a segment's end points turns boxes down before the exact segment test: over a table of
// awkward boxes and segments (touching faces, inside-out boxes, zero lengths, infinities, values
// that are not numbers) it must turn down exactly the boxes whose end-point codes share a side.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "core/math/collision.h"
#include "support/lcg_random.h"

namespace {

using Collision::AABB;
using Collision::Segment;
using Collision::SegmentBounds;

// The end-point codes of the segment test as its reader sees them: below the minimum, else above
// the maximum, per axis.
uint32_t Code(const vector3& p, const AABB& box) {
  uint32_t code = 0;
  const float v[3] = {p.x, p.y, p.z}, lo[3] = {box.min.x, box.min.y, box.min.z}, hi[3] = {box.max.x, box.max.y, box.max.z};
  for (int k = 0; k < 3; ++k) {
    if (v[k] < lo[k]) {
      code |= 1u << (2 * k);
    } else if (v[k] > hi[k]) {
      code |= 2u << (2 * k);
    }
  }
  return code;
}

float Awkward(vr2test::LcgRandom& r) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  static const float values[] = {-2.0f, -1.0f, -0.0f, 0.0f, 1.0f, 2.0f, std::nextafter(1.0f, 2.0f), std::nextafter(1.0f, 0.0f),
                                 0.5f, kNan, kInf, -kInf, 1e30f, -1e30f, 3.0e38f};
  return values[r.Below(static_cast<int>(sizeof values / sizeof values[0]))];
}

TEST(SegmentBoundsTest, TurnsDownExactlyTheBoxesBothEndsLieBeyondOneFaceOf) {
  vr2test::LcgRandom r(61);
  int turnedDown = 0, accepted = 0;
  for (int i = 0; i < 200000; ++i) {
    // Mostly ordinary boxes and segments, each coordinate now and then an awkward value; some
    // boxes inside out.
    auto coord = [&r] { return r.Below(4) == 0 ? Awkward(r) : static_cast<float>(r.Below(7)) * 0.5f - 1.5f; };
    AABB box({coord(), coord(), coord()}, {coord(), coord(), coord()});
    if (r.Below(3) != 0) {
      // Ordered on each axis (a bound that is not a number stays where it is).
      if (box.max.x < box.min.x) std::swap(box.min.x, box.max.x);
      if (box.max.y < box.min.y) std::swap(box.min.y, box.max.y);
      if (box.max.z < box.min.z) std::swap(box.min.z, box.max.z);
    }
    vector3 origin{coord(), coord(), coord()};
    vector3 direction{coord(), coord(), coord()};
    switch (r.Below(5)) {
      case 0: direction = {}; break;                                    // a point
      case 1: direction.y = direction.z = 0.0f; break;                  // along X
      case 2: direction.x = direction.z = 0.0f; break;                  // along Y
      case 3: direction.x = direction.y = 0.0f; break;                  // along Z
      default: break;
    }
    const Segment segment(origin, direction);
    const bool misses = SegmentBounds(segment).Misses(box);
    const bool shareASide = (Code(origin, box) & Code(origin + direction, box)) != 0;
    ASSERT_EQ(misses, shareASide) << i;
    if (misses) {
      ASSERT_FALSE(Collision::Intersect(box, segment)) << i;
      ++turnedDown;
    } else {
      accepted += Collision::Intersect(box, segment);
    }
  }
  // The table reaches both answers often.
  EXPECT_GT(turnedDown, 20000);
  EXPECT_GT(accepted, 10000);
}

}  // namespace
