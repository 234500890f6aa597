#include "core/math/collision.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace {

using namespace Collision;

OBB UnitBoxAt(const vector3& c) { return OBB(c - vector3(0.5f, 0.5f, 0.5f), c + vector3(0.5f, 0.5f, 0.5f)); }

TEST(CollisionBoxes, TouchingIntersectsAnyGapSeparates) {
  struct Case {
    vector3 offset;
    bool hit;
  };
  for (const Case& c : {Case{{1.0f, 0.0f, 0.0f}, true}, Case{{0.0f, -1.0f, 0.0f}, true}, Case{{1.0f, 1.0f, 1.0f}, true},
                        Case{{1.0001f, 0.0f, 0.0f}, false}, Case{{0.0f, 0.0f, -1.0001f}, false},
                        Case{{0.5f, 0.5f, 0.5f}, true}}) {
    EXPECT_EQ(Intersect(UnitBoxAt({}), UnitBoxAt(c.offset)), c.hit) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
  }
}

TEST(CollisionBoxes, RotatedBoxesDecidedByEdgeAxes) {
  OBB turned = UnitBoxAt({1.2f, 0.0f, 0.0f});
  const float r = std::sqrt(0.5f);
  turned.axis[0] = {r, r, 0.0f};
  turned.axis[1] = {-r, r, 0.0f};
  EXPECT_TRUE(Intersect(UnitBoxAt({}), turned));  // its corner reaches x = 1.2 - 0.707
  turned.center = {1.3f, 0.0f, 0.0f};
  EXPECT_FALSE(Intersect(UnitBoxAt({}), turned));
}

TEST(CollisionSpheres, BoundaryRulesDiffer) {
  // OBB: touching counts.
  EXPECT_TRUE(Intersect(UnitBoxAt({}), Sphere({2.5f, 0.0f, 0.0f}, 2.0f)));
  EXPECT_FALSE(Intersect(UnitBoxAt({}), Sphere({2.5f, 0.0f, 0.0f}, 1.999f)));
  // Triangle: touching does not count.
  const Triangle tri({0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, {0.0f, 4.0f, 0.0f});
  EXPECT_FALSE(Intersect(tri, Sphere({1.0f, 1.0f, 2.0f}, 2.0f)));
  EXPECT_TRUE(Intersect(tri, Sphere({1.0f, 1.0f, 2.0f}, 2.001f)));
  // AABB filter: gaps from the sphere's bounding cube.
  const AABB box({1.5f, -1.0f, -1.0f}, {3.0f, 1.0f, 1.0f});
  EXPECT_TRUE(Intersect(box, Sphere({}, 1.0f)));
  EXPECT_FALSE(Intersect(AABB({2.5f, -1.0f, -1.0f}, {3.0f, 1.0f, 1.0f}), Sphere({}, 1.0f)));
}

TEST(CollisionDistances, PointToTriangleRegions) {
  const Triangle tri({0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f});
  struct Case {
    vector3 p;
    float d2;
  };
  for (const Case& c : {Case{{0.5f, 0.5f, 3.0f}, 9.0f}, Case{{-1.0f, -1.0f, 0.0f}, 2.0f}, Case{{3.0f, 0.0f, 0.0f}, 1.0f},
                        Case{{2.0f, 2.0f, 0.0f}, 2.0f}, Case{{1.0f, -2.0f, 0.0f}, 4.0f}, Case{{-3.0f, 1.0f, 0.0f}, 9.0f},
                        Case{{0.0f, 4.0f, 0.0f}, 4.0f}}) {
    EXPECT_NEAR(DistanceSqr(c.p, tri), c.d2, 1e-5f) << c.p.x << "," << c.p.y << "," << c.p.z;
  }
}

TEST(CollisionDistances, SegmentToSegmentAndCapsules) {
  const Segment a({0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f});
  EXPECT_NEAR(DistanceSqr(a, Segment({1.0f, 1.0f, -1.0f}, {0.0f, 0.0f, 2.0f})), 1.0f, 1e-6f);
  EXPECT_NEAR(DistanceSqr(a, Segment({3.0f, 3.0f, 0.0f}, {2.0f, 0.0f, 0.0f})), 10.0f, 1e-5f);  // parallel
  EXPECT_NEAR(DistanceSqr(a, Segment({1.0f, 2.0f, 0.0f}, {2.0f, 0.0f, 0.0f})), 4.0f, 1e-5f);   // parallel, overlapping
  EXPECT_NEAR(DistanceSqr(a, Segment({4.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f})), 4.0f, 1e-6f);   // a point
  const Capsule c0(Sphere({}, 0.5f), {2.0f, 0.0f, 0.0f});
  EXPECT_TRUE(Intersect(c0, Capsule(Sphere({1.0f, 1.0f, 0.0f}, 0.5f), {0.0f, 0.0f, 1.0f})));
  EXPECT_FALSE(Intersect(c0, Capsule(Sphere({1.0f, 1.01f, 0.0f}, 0.5f), {0.0f, 0.0f, 1.0f})));
}

// The four- and eight-at-once capsule tests against the one-at-a-time test over fixed-seed tables of
// pairs of every kind the distance has a branch for, with radii a unit in the last place either side of
// touching and pairs far from the origin, where the rounding decides.
TEST(CollisionDistances, FourAndEightCapsulesAtOnceAnswerAsOneAtATime) {
  std::mt19937 random(66);
  auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(random() % 1000001) / 1000000.0f; };
  auto point = [&](float half) { return vector3(uniform(-half, half), uniform(-half, half), uniform(-half, half)); };
  constexpr int kKinds = 8;
  int hits[kKinds] = {};
  int misses[kKinds] = {};
  auto make = [&](int kind, Capsule& a, Capsule& b) {
    a = Capsule(Sphere(point(60.0f), uniform(0.0f, 20.0f)), point(50.0f));
    b = Capsule(Sphere(point(60.0f), uniform(0.0f, 20.0f)), point(50.0f));
    switch (kind) {
      case 1:  // one or both a point
        if (random() % 2) a.segment.direction = {};
        if (random() % 2 || a.segment.direction.lengthSquared() != 0.0f) b.segment.direction = {};
        break;
      case 2:  // parallel, the same way or the other way, or so nearly that the test takes them as parallel
        if (random() % 2) {
          b.segment.direction = a.segment.direction * (random() % 2 ? 1.0f : uniform(-2.0f, 2.0f));
        } else {
          a.segment.direction = point(1.0f);
          b.segment.direction = a.segment.direction * uniform(-2.0f, 2.0f) + point(0.004f);
        }
        break;
      case 3: {  // far out, as fleets in a large map
        const vector3 far = point(40000.0f);
        a.segment.origin = a.segment.origin + far;
        b.segment.origin = b.segment.origin + far;
        break;
      }
      case 5: {  // touching (below), far out
        const vector3 far = point(30000.0f);
        a.segment.origin = a.segment.origin + far;
        b.segment.origin = b.segment.origin + far;
        break;
      }
      case 6:  // the closest points past the segments' ends
        b.segment.origin = a.segment.origin + a.segment.direction * uniform(1.2f, 3.0f) + point(5.0f);
        break;
      case 7: {  // not a number, or infinite, somewhere
        const float bad = random() % 2 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
        float* values[] = {&a.segment.origin.x, &a.segment.direction.y, &a.radius, &b.segment.origin.z, &b.segment.direction.x};
        *values[random() % 5] = bad;
        break;
      }
      default:
        break;
    }
    // Touching within a few units in the last place.
    if (kind == 4 || kind == 5 || (kind == 2 && random() % 2)) {
      float r = std::sqrt(DistanceSqr(a.segment, b.segment));
      for (int step = static_cast<int>(random() % 7) - 3; step != 0; step += step < 0 ? 1 : -1)
        r = std::nextafter(r, step < 0 ? 0.0f : FLT_MAX);
      a.radius = random() % 2 ? r : r * 0.5f;
      b.radius = a.radius == r ? 0.0f : r - a.radius;
    }
  };
  for (int round = 0; round < 20000; ++round) {
    std::array<Capsule, 8> as;
    std::array<Capsule, 8> bs;
    std::array<int, 8> kinds{};
    const Capsule* a[8];
    const Capsule* b[8];
    for (int k = 0; k < 8; ++k) {
      kinds[k] = static_cast<int>(random() % kKinds);
      make(kinds[k], as[k], bs[k]);
      a[k] = &as[k];
      b[k] = &bs[k];
    }
    // Now and then one capsule stands in several lanes, or on both sides.
    if (round % 11 == 0) b[3] = a[1];
    if (round % 13 == 0) a[2] = a[0];
    if (round % 17 == 0) b[6] = a[4];
    // Each four, and the eight as one.
    const uint32_t met = Intersect4(a, b) | Intersect4(a + 4, b + 4) << 4;
    const uint32_t eight = Intersect8(a, b);
    ASSERT_EQ(met >> 8, 0u);
    ASSERT_EQ(eight, met) << "round " << round;
    for (int k = 0; k < 8; ++k) {
      const bool one = Intersect(*a[k], *b[k]);
      ASSERT_EQ(((met >> k) & 1u) != 0, one) << "round " << round << " lane " << k << " kind " << kinds[k];
      ++(one ? hits : misses)[kinds[k]];
    }
  }
  // Every kind but the broken numbers both meets and misses.
  for (int kind = 0; kind + 1 < kKinds; ++kind) {
    EXPECT_GT(hits[kind], 100) << kind;
    EXPECT_GT(misses[kind], 100) << kind;
  }
}

TEST(CollisionSegments, AgainstTriangles) {
  const Triangle tri({0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f});
  vector3 point;
  float t = -1.0f;
  EXPECT_TRUE(FindIntersection(Segment({0.5f, 0.5f, 1.0f}, {0.0f, 0.0f, -2.0f}), tri, point, &t));
  EXPECT_FLOAT_EQ(t, 0.5f);
  EXPECT_EQ(point, vector3(0.5f, 0.5f, 0.0f));
  EXPECT_TRUE(FindIntersection(Segment({0.5f, 0.5f, -1.0f}, {0.0f, 0.0f, 2.0f}), tri, point));  // back face
  EXPECT_FALSE(FindIntersection(Segment({0.5f, 0.5f, 1.0f}, {0.0f, 0.0f, -0.5f}), tri, point));  // short
  EXPECT_FALSE(FindIntersection(Segment({0.5f, 0.5f, 0.0f}, {1.0f, 0.0f, 0.0f}), tri, point));   // in the plane
  EXPECT_FALSE(FindIntersection(Segment({0.5f, 0.5f, 1e-3f}, {1.0f, 0.0f, 0.0f}), tri, point));  // parallel above
}

TEST(CollisionSegments, AgainstSpheres) {
  const Sphere s({}, 1.0f);
  struct Case {
    Segment seg;
    int count;
    vector3 first;
  };
  const Case cases[] = {
      {Segment({-0.5f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}), 1, {1.0f, 0.0f, 0.0f}},   // inside: exit beyond its end
      {Segment({-2.0f, 1.0f, 0.0f}, {4.0f, 0.0f, 0.0f}), 1, {0.0f, 1.0f, 0.0f}},   // tangent
      {Segment({-3.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}), 1, {-1.0f, 0.0f, 0.0f}},  // ends on the near surface
      {Segment({-3.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}), 2, {-1.0f, 0.0f, 0.0f}},  // ends on the far surface
      {Segment({-3.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}), 0, {}},                   // short of it
      {Segment({-3.0f, 2.0f, 0.0f}, {6.0f, 0.0f, 0.0f}), 0, {}},                   // beside it
      {Segment({0.5f, 0.0f, 0.0f}, {}), 0, {}},                                   // no length, inside
      {Segment({-3.0f, 0.0f, 0.0f}, {}), 0, {}},                                  // no length, outside
  };
  for (const Case& c : cases) {
    int count = -1;
    vector3 points[2];
    EXPECT_EQ(FindIntersection(c.seg, s, count, points), c.count > 0);
    EXPECT_EQ(count, c.count);
    if (c.count > 0) {
      EXPECT_EQ(points[0], c.first);
    }
  }
}

TEST(CollisionSegments, AgainstBoxes) {
  const OBB box = UnitBoxAt({});
  int count = -1;
  vector3 points[2];
  float distance = -1.0f;
  const Segment inside({-0.2f, 0.0f, 0.0f}, {0.4f, 0.0f, 0.0f});
  EXPECT_FALSE(FindIntersection(inside, box, count, points));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(Intersect(box, inside));

  const Segment outward({0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f});
  EXPECT_TRUE(FindIntersection(outward, box, count, points));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(points[0], vector3(0.5f, 0.0f, 0.0f));
  EXPECT_TRUE(FindFirstIntersectionDistance(outward, box, distance));
  EXPECT_EQ(distance, 0.0f);

  const Segment through({-2.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f});
  EXPECT_TRUE(FindIntersection(through, box, count, points));
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(FindFirstIntersectionDistance(through, box, distance));
  EXPECT_FLOAT_EQ(distance, 1.5f);

  const Segment beside({-2.0f, 0.6f, 0.0f}, {4.0f, 0.0f, 0.0f});
  EXPECT_FALSE(FindIntersection(beside, box, count, points));
  EXPECT_FALSE(Intersect(box, beside));
}

TEST(CollisionSegments, AgainstAxisAlignedBoxes) {
  const AABB box({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
  EXPECT_TRUE(Intersect(box, Segment({0.0f, 0.0f, 0.0f}, {5.0f, 5.0f, 0.0f})));     // an end inside
  EXPECT_FALSE(Intersect(box, Segment({2.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f})));     // both beyond max x
  EXPECT_TRUE(Intersect(box, Segment({-2.0f, 0.5f, 0.0f}, {4.0f, 0.0f, 0.0f})));     // through
  EXPECT_FALSE(Intersect(box, Segment({0.5f, 2.5f, 0.0f}, {2.0f, -2.0f, 0.0f})));    // past the corner
  EXPECT_TRUE(Intersect(box, Segment({0.0f, 1.5f, 0.0f}, {1.5f, -1.5f, 0.0f})));     // clips the corner
}

TEST(CollisionShapes, ConstructorsAndBoxes) {
  AABB box = AABB::EMPTY;
  box.Add(AABB({1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}));
  EXPECT_EQ(box.min, vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(box.max, vector3(4.0f, 5.0f, 6.0f));

  vector3 corners[8];
  OBB().ComputeVertices(corners);
  for (const vector3& c : corners) EXPECT_EQ(c, vector3::zero);
  const OBB obb({4.0f, 5.0f, 6.0f}, {1.0f, 2.0f, 3.0f});  // corners given either way round
  EXPECT_EQ(obb.extents, vector3(1.5f, 1.5f, 1.5f));
  obb.ComputeVertices(corners);
  EXPECT_EQ(corners[1], vector3(4.0f, 2.0f, 3.0f));
  EXPECT_EQ(corners[7], vector3(1.0f, 5.0f, 6.0f));
  AABB around;
  obb.ComputeAABB(around);
  EXPECT_EQ(around.min, vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(around.max, vector3(4.0f, 5.0f, 6.0f));

  Capsule({{1.0f, 0.0f, 0.0f}, 0.5f}, {-2.0f, 1.0f, 0.0f}).ComputeAABB(around);
  EXPECT_EQ(around.min, vector3(-1.5f, -0.5f, -0.5f));
  EXPECT_EQ(around.max, vector3(1.5f, 1.5f, 0.5f));
}

// The boxes around an oriented box and around a capsule equal, bit for bit, the least and greatest
// of the corners (of the ends) taken one by one, for boxes turned any way, flat, far out, with both
// zeros, infinities and numbers that are not a number in any field.
TEST(CollisionShapes, TheBoxesAroundOrientedBoxesAndCapsulesAreTheirCornersLeastAndGreatest) {
  std::mt19937 random(29);
  auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(random() % 1000001) / 1000000.0f; };
  auto point = [&](float half) { return vector3(uniform(-half, half), uniform(-half, half), uniform(-half, half)); };
  const auto bits = [](const vector3& v) {
    std::array<uint32_t, 3> out;
    std::memcpy(out.data(), &v, sizeof out);
    return out;
  };
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  for (int round = 0; round < 20000; ++round) {
    OBB box;
    box.center = point(random() % 4 == 0 ? 40000.0f : 100.0f);
    for (vector3& a : box.axis) a = point(1.0f);
    box.extents = point(30.0f);
    float* fields[] = {&box.center.x, &box.center.z, &box.axis[0].y, &box.axis[2].x, &box.extents.x, &box.extents.z};
    switch (round % 7) {
      case 1:  // upright, as a ship at rest, with corners on equal coordinates
        box.axis[0] = {1.0f, 0.0f, 0.0f};
        box.axis[1] = {0.0f, 1.0f, 0.0f};
        box.axis[2] = {0.0f, 0.0f, 1.0f};
        break;
      case 2:  // flat or of no size about a zero of either sign: corners of both zeros
        box.extents.y = 0.0f;
        if (random() % 2) box.extents = {};
        if (random() % 2) box.axis[1] = {-0.0f, 0.0f, -0.0f};
        box.center = random() % 2 ? vector3(-0.0f, 0.0f, -0.0f) : vector3(0.0f, -0.0f, 0.0f);
        break;
      case 3:
        *fields[random() % 6] = random() % 2 ? -0.0f : 0.0f;
        break;
      case 5:  // near the largest floats: some corners overflow, others not
        box.center = point(1.5e38f);
        box.extents = point(1e38f);
        break;
      case 4:  // one or two fields not a number or infinite: some corners then are, others not
        for (int k = 1 + static_cast<int>(random() % 2); k > 0; --k) {
          *fields[random() % 6] = random() % 3 == 0 ? kNan : (random() % 2 ? kInf : -kInf);
        }
        break;
      default:
        break;
    }
    vector3 corners[8];
    box.ComputeVertices(corners);
    AABB want(corners[0], corners[0]);
    for (int i = 1; i < 8; ++i) {
      want.min.minimum(corners[i]);
      want.max.maximum(corners[i]);
    }
    AABB got;
    box.ComputeAABB(got);
    ASSERT_EQ(bits(got.min), bits(want.min)) << "round " << round;
    ASSERT_EQ(bits(got.max), bits(want.max)) << "round " << round;
    // A capsule from the box's centre along its first axis, the extents' y as its radius.
    const Capsule capsule(Sphere(box.center, box.extents.y), box.axis[0] * box.extents.x);
    const vector3 end = capsule.segment.origin + capsule.segment.direction;
    vector3 lo = capsule.segment.origin;
    vector3 hi = capsule.segment.origin;
    lo.minimum(end);
    hi.maximum(end);
    const vector3 r{capsule.radius, capsule.radius, capsule.radius};
    capsule.ComputeAABB(got);
    ASSERT_EQ(bits(got.min), bits(lo - r)) << "capsule round " << round;
    ASSERT_EQ(bits(got.max), bits(hi + r)) << "capsule round " << round;
  }
}

TEST(CollisionMeshes, NearestAndEntryExitHits) {
  // Two parallel squares (four triangles) at z = 0 and z = 1, the second degenerate-free.
  const std::vector<vector3> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {0, 0, 2}, {0, 0, 2}, {0, 0, 2}};
  const Mesh mesh(v, {0, 1, 2, 3, 4, 5}, OBB());
  ASSERT_EQ(mesh.triangles.size(), 2u);
  const Segment seg({0.25f, 0.25f, 3.0f}, {0.0f, 0.0f, -4.0f});

  Point hit;
  ASSERT_TRUE(mesh.FindIntersection(seg, hit));
  EXPECT_FLOAT_EQ(hit.t, 0.5f);
  EXPECT_EQ(hit.normal, vector3(0.0f, 0.0f, 1.0f));
  EXPECT_FLOAT_EQ(hit.distanceSqr, 4.0f);

  PointPair hits;
  ASSERT_TRUE(mesh.FindIntersection(seg, hits));
  EXPECT_FLOAT_EQ(hits.nearPoint.t, 0.5f);
  EXPECT_FLOAT_EQ(hits.farPoint.t, 0.75f);
  EXPECT_EQ(hits.farPoint.normal, vector3(0.0f, 0.0f, -1.0f));

  Point untouched;
  untouched.t = 0.1f;
  EXPECT_FALSE(mesh.FindIntersection(seg, untouched));
  EXPECT_EQ(untouched.t, 0.1f);
  EXPECT_EQ(untouched.distanceSqr, FLT_MAX);
}

}  // namespace
