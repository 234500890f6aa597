#include "core/math/collision.h"

#include <cmath>
#include <cstddef>

#include "core/debug.h"
#include "core/math/lanes.h"

namespace Collision {

const AABB AABB::EMPTY{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};

void AABB::Add(const AABB& other) {
  min.minimum(other.min);
  max.maximum(other.max);
}

namespace {

// Per lane, taken where take holds, else kept: with take a comparison of the two, as minimum and
// maximum choose (a lane of not a number compares false and is kept, or not taken).
Lanes SelectLanes(Masks take, Lanes taken, Lanes kept) {
  return reinterpret_cast<Lanes>((take & reinterpret_cast<Masks>(taken)) | (~take & reinterpret_cast<Masks>(kept)));
}

}  // namespace

void Sphere::ComputeAABB(AABB& out) const {
  const vector3 r{radius, radius, radius};
  out = AABB(center - r, center + r);
}

void Capsule::ComputeAABB(AABB& out) const {
  // The ends' least and greatest coordinates, as minimum and maximum take them, widened by the radius.
  const Lanes a = LanesOf(segment.origin);
  const Lanes b = a + LanesOf(segment.direction);
  const Lanes lo = SelectLanes(b < a, b, a) - radius;
  const Lanes hi = SelectLanes(b > a, b, a) + radius;
  out = AABB({lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]});
}

void OBB::Set(const vector3& min, const vector3& max) {
  center = (min + max) * 0.5f;
  axis[0] = {1.0f, 0.0f, 0.0f};
  axis[1] = {0.0f, 1.0f, 0.0f};
  axis[2] = {0.0f, 0.0f, 1.0f};
  const vector3 d = max - min;
  extents = vector3(std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)) * 0.5f;
}

void OBB::ComputeVertices(vector3 out[8]) const {
  const vector3 a0 = axis[0] * extents.x;
  const vector3 a1 = axis[1] * extents.y;
  const vector3 a2 = axis[2] * extents.z;
  const vector3& c = center;
  out[0] = c - a0 - a1 - a2;
  out[1] = c + a0 - a1 - a2;
  out[2] = c + a0 + a1 - a2;
  out[3] = c - a0 + a1 - a2;
  out[4] = c - a0 - a1 + a2;
  out[5] = c + a0 - a1 + a2;
  out[6] = c + a0 + a1 + a2;
  out[7] = c - a0 + a1 + a2;
}

void OBB::ComputeAABB(AABB& out) const {
  const Lanes a0 = LanesOf(axis[0]) * extents.x;
  const Lanes a1 = LanesOf(axis[1]) * extents.y;
  const Lanes a2 = LanesOf(axis[2]) * extents.z;
  const Lanes c = LanesOf(center);
  // A rounded sum never falls as one of its terms grows, so along each axis the least corner adds
  // each term with its lower sign and the greatest with its upper one. Where neither is zero nor
  // past the finite numbers (no term was then infinite or not a number), every corner of that value
  // has its very bits, and the one-by-one search below would end on one of them.
  const Lanes d0 = AbsLanes(a0);
  const Lanes d1 = AbsLanes(a1);
  const Lanes d2 = AbsLanes(a2);
  const Lanes least = c - d0 - d1 - d2;
  const Lanes greatest = c + d0 + d1 + d2;
  const Lanes largest = Lanes{} + FLT_MAX;
  const Masks plain =
      (AbsLanes(least) <= largest) & (AbsLanes(greatest) <= largest) & (least != Lanes{}) & (greatest != Lanes{});
  if ((LaneBits(plain) & 7u) == 7u) {
    out = AABB({least[0], least[1], least[2]}, {greatest[0], greatest[1], greatest[2]});
    return;
  }
  // The corners of ComputeVertices in that order, x, y and z side by side (the fourth lane unused),
  // each with the same sums; a coordinate is taken where it lies below the least so far (above the
  // greatest), as minimum and maximum take it.
  const Lanes corners[8] = {c - a0 - a1 - a2, c + a0 - a1 - a2, c + a0 + a1 - a2, c - a0 + a1 - a2,
                            c - a0 - a1 + a2, c + a0 - a1 + a2, c + a0 + a1 + a2, c - a0 + a1 + a2};
  Lanes lo = corners[0];
  Lanes hi = corners[0];
  for (int i = 1; i < 8; ++i) {
    lo = SelectLanes(corners[i] < lo, corners[i], lo);
    hi = SelectLanes(corners[i] > hi, corners[i], hi);
  }
  out = AABB({lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]});
}

Mesh::Mesh(const std::vector<vector3>& vertices_, const std::vector<uint16_t>& indices_, const OBB& bounds_)
    : vertices(vertices_), indices(indices_), bounds(bounds_) {
  if (indices.size() % 3 != 0) dbFatalf("Collision::Mesh: %zu indices are no whole triangles", indices.size());
  triangles.reserve(indices.size() / 3);
  for (std::size_t i = 0; i < indices.size(); i += 3) {
    for (std::size_t k = i; k < i + 3; ++k) {
      if (indices[k] >= vertices.size()) {
        dbFatalf("Collision::Mesh: index %u past %zu vertices", static_cast<unsigned>(indices[k]), vertices.size());
      }
    }
    const vector3& v0 = vertices[indices[i]];
    triangles.emplace_back(v0, vertices[indices[i + 1]] - v0, vertices[indices[i + 2]] - v0);
  }
}

namespace {

float ProjectedRadius(const OBB& box, const vector3& l) {
  return box.extents.x * std::fabs(dot(box.axis[0], l)) + box.extents.y * std::fabs(dot(box.axis[1], l)) +
         box.extents.z * std::fabs(dot(box.axis[2], l));
}

float Extent(const OBB& box, int i) { return i == 0 ? box.extents.x : i == 1 ? box.extents.y : box.extents.z; }

void SetNormalised(Point& p) {
  if (p.normal.length() > 0.0f) {
    p.normal.Normalize();
  } else {
    p.normal = {0.0f, 0.0f, 1.0f};
  }
}

// One slab clip of the segment parameter range [t0, t1].
bool Clip(float denom, float numer, float& t0, float& t1) {
  if (denom > 0.0f) {
    if (numer > denom * t1) return false;
    if (numer > denom * t0) t0 = numer / denom;
    return true;
  }
  if (denom < 0.0f) {
    if (numer > denom * t0) return false;
    if (numer > denom * t1) t1 = numer / denom;
    return true;
  }
  return numer <= 0.0f;
}

// Clips [0, 1] against the box's three slabs; true when every clip held and an end moved.
bool ClipToBox(const Segment& segment, const OBB& box, float& t0, float& t1) {
  t0 = 0.0f;
  t1 = 1.0f;
  const vector3 rel = segment.origin - box.center;
  for (int i = 0; i < 3; ++i) {
    const float o = dot(rel, box.axis[i]);
    const float d = dot(segment.direction, box.axis[i]);
    const float e = Extent(box, i);
    if (!Clip(d, -o - e, t0, t1) || !Clip(-d, o - e, t0, t1)) return false;
  }
  return t0 != 0.0f || t1 != 1.0f;
}

uint32_t OutCode(const vector3& p, const AABB& box) {
  uint32_t code = 0;
  if (p.x < box.min.x) code |= 0x01; else if (p.x > box.max.x) code |= 0x02;
  if (p.y < box.min.y) code |= 0x04; else if (p.y > box.max.y) code |= 0x08;
  if (p.z < box.min.z) code |= 0x10; else if (p.z > box.max.z) code |= 0x20;
  return code;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

bool Intersect(const OBB& a, const OBB& b) {
  const vector3 d = b.center - a.center;
  auto separates = [&](const vector3& l) {
    return std::fabs(dot(d, l)) > ProjectedRadius(a, l) + ProjectedRadius(b, l);
  };
  for (const vector3& l : a.axis) {
    if (separates(l)) return false;
  }
  for (const vector3& l : b.axis) {
    if (separates(l)) return false;
  }
  for (const vector3& ai : a.axis) {
    for (const vector3& bj : b.axis) {
      if (separates(cross(ai, bj))) return false;
    }
  }
  return true;
}

bool Intersect(const OBB& box, const Sphere& sphere) {
  const vector3 d = sphere.center - box.center;
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float excess = std::fabs(dot(d, box.axis[i])) - Extent(box, i);
    if (excess > 0.0f) sum += excess * excess;
  }
  return sum <= sphere.radius * sphere.radius;
}

bool Intersect(const OBB& box, const Segment& segment) {
  const vector3 h = segment.direction * 0.5f;
  const vector3 w = segment.origin + h - box.center;
  float hAbs[3];
  for (int i = 0; i < 3; ++i) {
    hAbs[i] = std::fabs(dot(h, box.axis[i]));
    if (std::fabs(dot(w, box.axis[i])) > Extent(box, i) + hAbs[i]) return false;
  }
  const vector3 n = cross(h, w);
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const int k = (i + 2) % 3;
    if (std::fabs(dot(n, box.axis[i])) > Extent(box, j) * hAbs[k] + Extent(box, k) * hAbs[j]) return false;
  }
  return true;
}

bool Intersect(const AABB& box, const Sphere& sphere) {
  const float r = sphere.radius;
  auto gap = [&](float c, float lo, float hi) {
    if (lo > c + r) return lo - (c + r);
    if (hi < c - r) return (c - r) - hi;
    return 0.0f;
  };
  const float gx = gap(sphere.center.x, box.min.x, box.max.x);
  if (gx > r) return false;
  const float gz = gap(sphere.center.z, box.min.z, box.max.z);
  if (gz > r) return false;
  const float gy = gap(sphere.center.y, box.min.y, box.max.y);
  if (gy > r) return false;
  return !(gx * gx + gy * gy + gz * gz > r * r);
}

bool MagicIntersect(const vector3& h, const vector3& m, const vector3& s) {
  if (std::fabs(h.y * m.z - h.z * m.y) > std::fabs(h.z) * s.y + std::fabs(h.y) * s.z) return false;
  if (std::fabs(h.z * m.x - h.x * m.z) > std::fabs(h.z) * s.x + std::fabs(h.x) * s.z) return false;
  if (std::fabs(h.x * m.y - h.y * m.x) > std::fabs(h.y) * s.x + std::fabs(h.x) * s.y) return false;
  return true;
}

bool Intersect(const AABB& box, const Segment& segment) {
  const uint32_t c0 = OutCode(segment.origin, box);
  const uint32_t c1 = OutCode(segment.origin + segment.direction, box);
  if (c0 & c1) return false;
  if (c0 == 0 || c1 == 0) return true;
  const vector3 h = segment.direction * 0.5f;
  const vector3 m = segment.origin + h - (box.min + box.max) * 0.5f;
  const vector3 s = (box.max - box.min) * 0.5f;
  return MagicIntersect(h, m, s);
}

bool Intersect(const Capsule& a, const Capsule& b) {
  const float r = a.radius + b.radius;
  return DistanceSqr(a.segment, b.segment) <= r * r;
}

namespace {

// Each lane held to [0, 1], in place (eight lanes are never passed by value).
[[gnu::always_inline]] inline void Clamp01(Lanes& v) {
  const Lanes zero{};
  const Lanes one = zero + 1.0f;
#if defined(__SSE__)
  // The minimum takes its first operand where it is below the second, else the second; the
  // maximum where it is above: v > 1 ? 1 : v, then w < 0 ? 0 : w, the same lanes for not a
  // number and both zeros as the selections below.
  v = __builtin_ia32_maxps(zero, __builtin_ia32_minps(one, v));
#else
  v = v < zero ? zero : (v > one ? one : v);
#endif
}

[[gnu::always_inline]] inline void Clamp01(Lanes8& v) {
  const Lanes8 zero{};
  const Lanes8 one = zero + 1.0f;
  v = v < zero ? zero : (v > one ? one : v);
}

template <typename L, typename M>
[[gnu::always_inline]] inline void AbsOf(const L& v, L& magnitude) {
  magnitude = reinterpret_cast<L>(reinterpret_cast<M>(v) & (M{} + 0x7FFFFFFF));
}

// The rows' four floats as four lanes each: lane k of the first is row k's first float, and so on.
// Of rows of eight, each half apart: lane k + 4 of the first is the first float of row k's second half.
template <typename L>
[[gnu::always_inline]] inline void Transpose(const L& r0, const L& r1, const L& r2, const L& r3, L& c0, L& c1, L& c2,
                                             L& c3) {
  if constexpr (sizeof(L) == 4 * sizeof(float)) {
    const L t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);
    const L t1 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
    const L t2 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
    const L t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
    c0 = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
    c1 = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
    c2 = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
    c3 = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
  } else {
    const L t0 = __builtin_shufflevector(r0, r1, 0, 8, 1, 9, 4, 12, 5, 13);
    const L t1 = __builtin_shufflevector(r2, r3, 0, 8, 1, 9, 4, 12, 5, 13);
    const L t2 = __builtin_shufflevector(r0, r1, 2, 10, 3, 11, 6, 14, 7, 15);
    const L t3 = __builtin_shufflevector(r2, r3, 2, 10, 3, 11, 6, 14, 7, 15);
    c0 = __builtin_shufflevector(t0, t1, 0, 1, 8, 9, 4, 5, 12, 13);
    c1 = __builtin_shufflevector(t0, t1, 2, 3, 10, 11, 6, 7, 14, 15);
    c2 = __builtin_shufflevector(t2, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    c3 = __builtin_shufflevector(t2, t3, 2, 3, 10, 11, 6, 7, 14, 15);
  }
}

// A capsule is seven floats in a row: origin, direction, radius. Each is read as its first four
// and its last four floats, and the capsules' reads turned into lanes: of eight, capsule k and
// capsule k + 4 share a row, each in a half.
static_assert(sizeof(vector3) == 3 * sizeof(float) && sizeof(Segment) == 6 * sizeof(float) &&
              sizeof(Capsule) == 7 * sizeof(float) && offsetof(Capsule, radius) == 6 * sizeof(float));
struct CapsuleLanes4 {
  Lanes ox, oy, oz, dx, dy, dz, r;
};
struct CapsuleLanes8 {
  Lanes8 ox, oy, oz, dx, dy, dz, r;
};
[[gnu::always_inline]] inline void Load(const Capsule* const c[4], CapsuleLanes4& out) {
  // Straight into registers, the four capsules written out: a loop kept its counter and went
  // through the stack.
  const auto* f0 = reinterpret_cast<const float*>(c[0]);
  const auto* f1 = reinterpret_cast<const float*>(c[1]);
  const auto* f2 = reinterpret_cast<const float*>(c[2]);
  const auto* f3 = reinterpret_cast<const float*>(c[3]);
  Lanes unused;
  Transpose(LoadLanes(f0), LoadLanes(f1), LoadLanes(f2), LoadLanes(f3), out.ox, out.oy, out.oz, unused);
  Transpose(LoadLanes(f0 + 3), LoadLanes(f1 + 3), LoadLanes(f2 + 3), LoadLanes(f3 + 3), out.dx, out.dy, out.dz, out.r);
}
[[gnu::always_inline]] inline void Load(const Capsule* const c[8], CapsuleLanes8& out) {
  Lanes8 rows[2][4];
  for (int k = 0; k < 4; ++k) {
    const auto* low = reinterpret_cast<const float*>(c[k]);
    const auto* high = reinterpret_cast<const float*>(c[k + 4]);
    for (int part = 0; part < 2; ++part) {
      const Lanes l = LoadLanes(low + 3 * part);
      const Lanes h = LoadLanes(high + 3 * part);
      rows[part][k] = __builtin_shufflevector(l, h, 0, 1, 2, 3, 4, 5, 6, 7);
    }
  }
  Lanes8 unused;
  Transpose(rows[0][0], rows[0][1], rows[0][2], rows[0][3], out.ox, out.oy, out.oz, unused);
  Transpose(rows[1][0], rows[1][1], rows[1][2], rows[1][3], out.dx, out.dy, out.dz, out.r);
}

// DistanceSqr of the segments in each lane: every branch's values are made and the lane's own
// branch picked, so each lane's distance is the one the scalar test computes.
template <typename L, typename M, typename C>
[[gnu::always_inline]] inline uint32_t CapsulesMeet(const C& a, const C& b) {
  // The radii's square first, so that the radii hold no registers through the rest.
  const L r = a.r + b.r;
  const L reach = r * r;
  const L zero{};
  const L one = zero + 1.0f;
  const L rx = a.ox - b.ox;
  const L ry = a.oy - b.oy;
  const L rz = a.oz - b.oz;
  const L aa = a.dx * a.dx + a.dy * a.dy + a.dz * a.dz;
  const L cc = b.dx * b.dx + b.dy * b.dy + b.dz * b.dz;
  const L f = b.dx * rx + b.dy * ry + b.dz * rz;
  const L d = a.dx * rx + a.dy * ry + a.dz * rz;
  const L bb = a.dx * b.dx + a.dy * b.dy + a.dz * b.dz;
  const L denom = aa * cc - bb * bb;
  L magnitude;
  AbsOf<L, M>(denom, magnitude);
  L sBoth = (bb * f - d * cc) / denom;
  Clamp01(sBoth);
  sBoth = magnitude < zero + 1e-5f ? zero : sBoth;
  const L tBoth = (bb * sBoth + f) / cc;
  L sLow = -d / aa;
  Clamp01(sLow);
  L sHigh = (bb - d) / aa;
  Clamp01(sHigh);
  const M below = tBoth < zero;
  const M above = tBoth > one;
  const L sLong = below ? sLow : (above ? sHigh : sBoth);
  const L tLong = below ? zero : (above ? one : tBoth);
  const M pointA = aa <= zero;
  const M pointB = cc <= zero;
  // Segments of no length are rare: where none is, each lane's pick is the long one.
  L s = sLong;
  L t = tLong;
  const M points = pointA | pointB;
  if (LaneBits(points) != 0) [[unlikely]] {
    L alone = f / cc;
    Clamp01(alone);
    s = pointA ? zero : (pointB ? sLow : sLong);
    t = pointA ? (pointB ? zero : alone) : (pointB ? zero : tLong);
  }
  const L bx = (a.ox + a.dx * s) - (b.ox + b.dx * t);
  const L by = (a.oy + a.dy * s) - (b.oy + b.dy * t);
  const L bz = (a.oz + a.dz * s) - (b.oz + b.dz * t);
  const L distance = bx * bx + by * by + bz * bz;
  const M met = distance <= reach;
  return LaneBits(met);
}

__attribute__((target("avx2"))) uint32_t IntersectEightLanes(const Capsule* const a[8], const Capsule* const b[8]) {
  CapsuleLanes8 la, lb;
  Load(a, la);
  Load(b, lb);
  return CapsulesMeet<Lanes8, Masks8>(la, lb);
}

uint32_t IntersectTwoFours(const Capsule* const a[8], const Capsule* const b[8]) {
  return Intersect4(a, b) | Intersect4(a + 4, b + 4) << 4;
}

}  // namespace

uint32_t Intersect4(const Capsule& a0, const Capsule& a1, const Capsule& a2, const Capsule& a3, const Capsule& b0,
                    const Capsule& b1, const Capsule& b2, const Capsule& b3) {
  const Capsule* const a[4] = {&a0, &a1, &a2, &a3};
  const Capsule* const b[4] = {&b0, &b1, &b2, &b3};
  CapsuleLanes4 la, lb;
  Load(a, la);
  Load(b, lb);
  return CapsulesMeet<Lanes, Masks>(la, lb);
}

}  // namespace Collision

bool HasEightLanes() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

namespace Collision {

uint32_t Intersect8(const Capsule* const a[8], const Capsule* const b[8]) {
  static const auto test = HasEightLanes() ? &IntersectEightLanes : &IntersectTwoFours;
  return test(a, b);
}

bool Intersect(const Triangle& triangle, const Sphere& sphere) {
  return DistanceSqr(sphere.center, triangle) < sphere.radius * sphere.radius;
}

namespace {

// The quadratic |origin + s·edge0 + t·edge1 − P|² in the terms of DistanceSqr below.
float Quadratic(float a, float b, float c, float d, float e, float f, float s, float t) {
  return s * (a * s + b * t + 2.0f * d) + t * (b * s + c * t + 2.0f * e) + f;
}

// The minimum along the edge u·edge (u in [0, 1]) of squared length len2, lin = edge·(origin − P).
float EdgeMin(float len2, float lin, float f, float& u) {
  if (lin >= 0.0f) {
    u = 0.0f;
    return f;
  }
  if (-lin >= len2) {
    u = 1.0f;
    return len2 + 2.0f * lin + f;
  }
  u = -lin / len2;
  return lin * u + f;
}

// The minimum on the edge s + t = 1 when the unconstrained one lies beyond it.
float Hypotenuse(float a, float b, float c, float d, float e, float f, float numer, float& s, float& t) {
  const float denom = a - 2.0f * b + c;
  if (numer >= denom) {
    s = 1.0f;
    t = 0.0f;
    return a + 2.0f * d + f;
  }
  s = numer / denom;
  t = 1.0f - s;
  return Quadratic(a, b, c, d, e, f, s, t);
}

// Beyond the vertex at t = 1: on the edge s + t = 1 or on the edge s = 0. With the roles of
// (a, d, s) and (c, e, t) swapped it serves the vertex at s = 1.
float Corner(float a, float b, float c, float d, float e, float f, float& s, float& t) {
  const float tmp0 = b + d;
  const float tmp1 = c + e;
  if (tmp1 > tmp0) return Hypotenuse(a, b, c, d, e, f, tmp1 - tmp0, s, t);
  s = 0.0f;
  return EdgeMin(c, e, f, t);
}

}  // namespace

// The minimum of the quadratic over the triangle by the region of its unconstrained minimum.
float DistanceSqr(const vector3& point, const Triangle& tri, float* sOut, float* tOut) {
  const vector3 diff = tri.origin - point;
  const float a = dot(tri.edge0, tri.edge0);
  const float b = dot(tri.edge0, tri.edge1);
  const float c = dot(tri.edge1, tri.edge1);
  const float d = dot(tri.edge0, diff);
  const float e = dot(tri.edge1, diff);
  const float f = dot(diff, diff);
  const float det = std::fabs(a * c - b * b);
  float s = b * e - c * d;
  float t = b * d - a * e;
  float dist;
  if (s + t <= det) {
    if (s < 0.0f && t < 0.0f) {
      if (d < 0.0f) {
        t = 0.0f;
        dist = EdgeMin(a, d, f, s);
      } else {
        s = 0.0f;
        dist = EdgeMin(c, e, f, t);
      }
    } else if (s < 0.0f) {
      s = 0.0f;
      dist = EdgeMin(c, e, f, t);
    } else if (t < 0.0f) {
      t = 0.0f;
      dist = EdgeMin(a, d, f, s);
    } else {
      const float inv = 1.0f / det;
      s *= inv;
      t *= inv;
      dist = Quadratic(a, b, c, d, e, f, s, t);
    }
  } else if (s < 0.0f) {
    dist = Corner(a, b, c, d, e, f, s, t);
  } else if (t < 0.0f) {
    dist = Corner(c, b, a, e, d, f, t, s);
  } else {
    const float numer = c + e - b - d;
    if (numer <= 0.0f) {
      s = 0.0f;
      t = 1.0f;
      dist = c + 2.0f * e + f;
    } else {
      dist = Hypotenuse(a, b, c, d, e, f, numer, s, t);
    }
  }
  if (sOut) *sOut = s;
  if (tOut) *tOut = t;
  return std::fabs(dist);
}

// Closest points of two segments; nearly parallel segments (|a·c - b²| < 1e-5) take the
// minimum from the end points.
float DistanceSqr(const Segment& s0, const Segment& s1, float* paramA, float* paramB) {
  const vector3 r = s0.origin - s1.origin;
  const float a = dot(s0.direction, s0.direction);
  const float c = dot(s1.direction, s1.direction);
  const float f = dot(s1.direction, r);
  float s = 0.0f;
  float t = 0.0f;
  if (a <= 0.0f && c <= 0.0f) {
    s = t = 0.0f;
  } else if (a <= 0.0f) {
    t = Clamp01(f / c);
  } else {
    const float d = dot(s0.direction, r);
    if (c <= 0.0f) {
      s = Clamp01(-d / a);
    } else {
      const float b = dot(s0.direction, s1.direction);
      const float denom = a * c - b * b;
      s = std::fabs(denom) < 1e-5f ? 0.0f : Clamp01((b * f - d * c) / denom);
      t = (b * s + f) / c;
      if (t < 0.0f) {
        t = 0.0f;
        s = Clamp01(-d / a);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = Clamp01((b - d) / a);
      }
    }
  }
  if (paramA) *paramA = s;
  if (paramB) *paramB = t;
  const vector3 between = (s0.origin + s0.direction * s) - (s1.origin + s1.direction * t);
  return std::fabs(dot(between, between));
}

bool FindIntersection(const Segment& segment, const Triangle& tri, vector3& point, float* tOut) {
  const vector3 p = cross(segment.direction, tri.edge1);
  const float det = dot(tri.edge0, p);
  if (det > -1e-6f && det < 1e-6f) return false;
  const vector3 q = segment.origin - tri.origin;
  const float u = dot(q, p) / det;
  if (u < 0.0f || u > 1.0f) return false;
  const vector3 r = cross(q, tri.edge0);
  const float v = dot(segment.direction, r) / det;
  if (v < 0.0f || u + v > 1.0f) return false;
  const float t = dot(tri.edge1, r) / det;
  if (t < 0.0f || t > 1.0f) return false;
  if (tOut) *tOut = t;
  point = segment.origin + segment.direction * t;
  return true;
}

bool FindIntersection(const Segment& segment, const Sphere& sphere, int& count, vector3 points[2]) {
  const vector3 delta = segment.origin - sphere.center;
  const float a = dot(segment.direction, segment.direction);
  const float b = dot(delta, segment.direction);
  const float c = dot(delta, delta) - sphere.radius * sphere.radius;
  const float disc = b * b - a * c;
  count = 0;
  // A segment of no length has no direction to cross the surface by (the roots below would
  // divide zero by zero and report a point of NaNs).
  if (a == 0.0f) return false;
  auto at = [&](float t) { return segment.origin + segment.direction * t; };
  if (disc < 0.0f) return false;
  if (disc > 0.0f) {
    const float root = std::sqrt(disc);
    const float t0 = (-b - root) / a;
    const float t1 = (-b + root) / a;
    if (t0 > 1.0f || t1 < 0.0f) return false;
    if (t0 < 0.0f) {
      count = 1;
      points[0] = at(t1);
    } else if (t1 > 1.0f) {
      count = 1;
      points[0] = at(t0);
    } else {
      count = 2;
      points[0] = at(t0);
      points[1] = at(t1);
    }
    return true;
  }
  const float t = -b / a;
  if (t < 0.0f || t > 1.0f) return false;
  count = 1;
  points[0] = at(t);
  return true;
}

bool FindIntersection(const Segment& segment, const OBB& box, int& count, vector3 points[2]) {
  float t0;
  float t1;
  count = 0;
  if (!ClipToBox(segment, box, t0, t1)) return false;
  auto at = [&](float t) { return segment.origin + segment.direction * t; };
  if (t0 > 0.0f) points[count++] = at(t0);
  if (t1 < 1.0f) points[count++] = at(t1);
  return count > 0;
}

bool FindFirstIntersectionDistance(const Segment& segment, const OBB& box, float& distance) {
  float t0;
  float t1;
  const bool crossing = ClipToBox(segment, box, t0, t1);
  distance = t0 * segment.direction.length();
  return crossing;
}

bool Mesh::FindIntersection(const Segment& segment, Point& hit) const {
  bool found = false;
  for (const Triangle& tri : triangles) {
    vector3 point;
    float t;
    if (Collision::FindIntersection(segment, tri, point, &t) && t < hit.t) {
      const vector3 d = point - segment.origin;
      hit.position = point;
      hit.normal = cross(tri.edge0, tri.edge1);
      hit.distanceSqr = dot(d, d);
      hit.t = t;
      found = true;
    }
  }
  if (found) SetNormalised(hit);
  return found;
}

bool Mesh::FindIntersection(const Segment& segment, PointPair& hits) const {
  bool found = false;
  for (const Triangle& tri : triangles) {
    vector3 point;
    float t;
    if (!Collision::FindIntersection(segment, tri, point, &t)) continue;
    const vector3 d = point - segment.origin;
    const vector3 n = cross(tri.edge0, tri.edge1);
    if (t < hits.nearPoint.t) {
      hits.nearPoint = {point, n, dot(d, d), t};
      found = true;
    }
    if (t > hits.farPoint.t) {
      hits.farPoint = {point, -n, dot(d, d), t};
      found = true;
    }
  }
  if (found) {
    SetNormalised(hits.nearPoint);
    SetNormalised(hits.farPoint);
  }
  return found;
}

}  // namespace Collision
