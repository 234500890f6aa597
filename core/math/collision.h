#pragma once
// Geometric primitives of the simulation and the exact tests between them.
//
// Pure functions on single-precision values: no allocation, no state, the same result on
// every copy of a game. Boolean tests return true when the shapes touch or overlap; each
// test's boundary rule is stated on its declaration because they differ. Callers pass valid
// shapes (minimum <= maximum, unit box axes); nothing here reports errors.

#include <cfloat>
#include <cstdint>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"

namespace Collision {

/// An axis-aligned box.
struct AABB {
  vector3 min;
  vector3 max;

  /// Both corners at the origin.
  AABB() = default;
  AABB(const vector3& min_, const vector3& max_) : min(min_), max(max_) {}
  /// Grows the box to the union with other.
  void Add(const AABB& other);

  /// The inverted box of the largest floats: adding any box to it yields that box.
  static const AABB EMPTY;
};

struct Sphere {
  vector3 center;
  float radius = 0.0f;

  Sphere() = default;
  Sphere(const vector3& center_, float radius_) : center(center_), radius(radius_) {}
  const vector3& GetCenter() const { return center; }
  float GetRadius() const { return radius; }
  /// Centre ± radius on each axis.
  void ComputeAABB(AABB& out) const;
};

/// The segment from origin (t = 0) to origin + direction (t = 1).
struct Segment {
  vector3 origin;
  vector3 direction;

  Segment() = default;
  Segment(const vector3& origin_, const vector3& direction_) : origin(origin_), direction(direction_) {}
};

/// The box of a segment's end points, to turn boxes down before the segment test: Misses(box)
/// is exactly whether Intersect(box, segment) finds both end points beyond one face of the box
/// (the same comparisons, without branches), so it never turns down a box the test accepts.
struct SegmentBounds {
  vector3 lo;
  vector3 hi;

  explicit SegmentBounds(const Segment& segment) {
    const vector3 end = segment.origin + segment.direction;
    Set(segment.origin.x, end.x, lo.x, hi.x);
    Set(segment.origin.y, end.y, lo.y, hi.y);
    Set(segment.origin.z, end.z, lo.z, hi.z);
  }
  bool Misses(const AABB& box) const {
    // Joined without branches: which axis turns a box down is not foreseeable.
    return (static_cast<int>(Beyond(lo.x, hi.x, box.min.x, box.max.x)) |
            static_cast<int>(Beyond(lo.y, hi.y, box.min.y, box.max.y)) |
            static_cast<int>(Beyond(lo.z, hi.z, box.min.z, box.max.z))) != 0;
  }

 private:
  // An end that is not a number lies beyond no face: both bounds are then not a number.
  static void Set(float a, float b, float& lo, float& hi) {
    const bool unordered = a != a || b != b;
    lo = unordered ? a + b : (a < b ? a : b);
    hi = unordered ? a + b : (a < b ? b : a);
  }
  // Both ends below the minimum, or both above the maximum and neither below the minimum (an
  // end point's code marks the minimum's side first).
  static bool Beyond(float lo, float hi, float min, float max) { return (hi < min) | ((lo > max) & !(lo < min)); }
};

/// Every point within radius of a segment.
struct Capsule {
  Segment segment;
  float radius = 0.0f;

  Capsule() = default;
  /// The segment from the sphere's centre along direction, with the sphere's radius.
  Capsule(const Sphere& sphere, const vector3& direction)
      : segment(sphere.center, direction), radius(sphere.radius) {}
  /// The box of both end points widened by the radius.
  void ComputeAABB(AABB& out) const;
};

/// An oriented box: centre, three unit axes (the rows of an orientation) and the
/// half-lengths along them.
struct OBB {
  vector3 center;
  vector3 axis[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  vector3 extents;

  /// Centre at the origin, identity axes, zero extents.
  OBB() = default;
  /// The axis-aligned box between two corners.
  OBB(const vector3& min, const vector3& max) { Set(min, max); }
  /// Centre (min + max) / 2, identity axes, extents |max - min| / 2 per axis.
  void Set(const vector3& min, const vector3& max);
  /// The eight corners: C∓a0∓a1∓a2 in the order -,-,- / +,-,- / +,+,- / -,+,- then the
  /// same with +a2 (ai = axis i × extent i). Drawing and rectangle picking rely on it.
  void ComputeVertices(vector3 out[8]) const;
  /// The smallest axis-aligned box around the corners.
  void ComputeAABB(AABB& out) const;
};

/// origin + s·edge0 + t·edge1 with s, t >= 0 and s + t <= 1.
struct Triangle {
  vector3 origin;
  vector3 edge0;
  vector3 edge1;

  Triangle() = default;
  Triangle(const vector3& origin_, const vector3& edge0_, const vector3& edge1_)
      : origin(origin_), edge0(edge0_), edge1(edge1_) {}
};

/// A hit on a surface; a fresh point has t and distanceSqr at the largest float.
struct Point {
  vector3 position;
  vector3 normal;
  float distanceSqr = FLT_MAX;
  float t = FLT_MAX;
};

/// The entry and exit hits of a segment: nearPoint.t starts at the largest float,
/// farPoint.t at the smallest positive float.
struct PointPair {
  Point nearPoint;
  Point farPoint;

  PointPair() { farPoint.t = FLT_MIN; }
};

/// A triangle mesh with its triangles built from the vertex and index lists.
struct Mesh {
  std::vector<vector3> vertices;
  std::vector<uint16_t> indices;
  std::vector<Triangle> triangles;
  OBB bounds;

  /// Copies the lists and the box; each run of three indices makes one triangle. The index
  /// count must be a multiple of three and every index below the vertex count (the model
  /// reader checks both): a breach is fatal.
  Mesh(const std::vector<vector3>& vertices, const std::vector<uint16_t>& indices, const OBB& bounds);

  /// The nearest crossing with t below hit.t, written into hit with its unit normal
  /// (edge0 × edge1; (0, 0, 1) when degenerate). False, hit unchanged, when there is none.
  bool FindIntersection(const Segment& segment, Point& hit) const;
  /// Entry (smallest t, below hits.nearPoint.t) and exit (largest t, above hits.farPoint.t,
  /// normal reversed) crossings. False, hits unchanged, when there is none.
  bool FindIntersection(const Segment& segment, PointPair& hits) const;
};

/// Overlapping or touching boxes (separating axes, no tolerance).
bool Intersect(const OBB& a, const OBB& b);
/// The sphere reaches the box: distance <= radius.
bool Intersect(const OBB& box, const Sphere& sphere);
/// The segment meets the box.
bool Intersect(const OBB& box, const Segment& segment);
/// A conservative filter: gaps are measured from the sphere's bounding cube, so boxes a
/// little outside the sphere pass.
bool Intersect(const AABB& box, const Sphere& sphere);
/// The segment meets the box (end-point codes, then the three cross-product axes).
bool Intersect(const AABB& box, const Segment& segment);
/// Overlapping or touching capsules.
bool Intersect(const Capsule& a, const Capsule& b);
/// Intersect(ak, bk) as bit k for the four pairs (a0, b0) to (a3, b3), computed side by side
/// with the same operations, so the answers are the same to the last bit of every distance.
/// Each capsule is handed over by itself: a caller that has them at hand builds no lists.
uint32_t Intersect4(const Capsule& a0, const Capsule& a1, const Capsule& a2, const Capsule& a3, const Capsule& b0,
                    const Capsule& b1, const Capsule& b2, const Capsule& b3);
/// The same with Intersect(*a[k], *b[k]) as bit k.
inline uint32_t Intersect4(const Capsule* const a[4], const Capsule* const b[4]) {
  return Intersect4(*a[0], *a[1], *a[2], *a[3], *b[0], *b[1], *b[2], *b[3]);
}
/// Intersect(*a[k], *b[k]) as bit k for eight pairs, with the same operations: eight lanes at
/// once where the processor has AVX2, else two fours.
uint32_t Intersect8(const Capsule* const a[8], const Capsule* const b[8]);
/// The triangle comes strictly closer to the centre than the radius.
bool Intersect(const Triangle& triangle, const Sphere& sphere);

/// The cross-product-axis step of the box-against-segment test: h is half the direction, m
/// the segment's midpoint relative to the box centre, s the box's half sizes.
bool MagicIntersect(const vector3& h, const vector3& m, const vector3& s);

/// Squared distance from point to the triangle; s and t of the closest point when given.
float DistanceSqr(const vector3& point, const Triangle& triangle, float* s = nullptr, float* t = nullptr);
/// Squared distance between the segments; the parameters of a closest pair when given.
float DistanceSqr(const Segment& a, const Segment& b, float* sa = nullptr, float* sb = nullptr);

/// Whether the segment crosses the triangle (Möller–Trumbore on both faces; |det| < 1e-6 is
/// parallel and never hits); the hit point and its t when it does.
bool FindIntersection(const Segment& segment, const Triangle& triangle, vector3& point, float* t = nullptr);
/// The crossings of the segment with the sphere's surface: count 0 to 2 and the points in
/// order of t. A segment wholly inside reports its exit beyond its end.
bool FindIntersection(const Segment& segment, const Sphere& sphere, int& count, vector3 points[2]);
/// The crossings of the segment with the box's surface: count 0 to 2. A segment wholly inside
/// reports none.
bool FindIntersection(const Segment& segment, const OBB& box, int& count, vector3 points[2]);
/// Whether the segment crosses the box's surface; distance (written in every case) along
/// the segment to the first crossing, 0 when it starts inside.
bool FindFirstIntersectionDistance(const Segment& segment, const OBB& box, float& distance);

}  // namespace Collision
