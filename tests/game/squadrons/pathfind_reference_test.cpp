// The planner against the plain form it replaced, where every containment and segment test
// turned its points into the box's frame afresh and the segment test walked the faces in a
// loop. Over fixed-seed tables of awkward boxes and points both must give the same routes,
// bit for bit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "core/math/collision.h"
#include "game/ships/shipcontroller.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/pathfind.h"
#include "support/allocation_count.h"
#include "support/lcg_random.h"

namespace {

// ---- the reference: the plain planner ----------------------------------------------------------

float At(const vector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

bool RefGetHitDist(const float* extents, const vector3& a, const vector3& b, OBB_Face& face, float* distance) {
  const vector3 d = b - a;
  for (int f = 0; f < OBB_FaceCount; ++f) {
    const int axis = OBB_Axis[f];
    const float sign = OBB_Signs[f];
    const float outside = sign * At(a, axis) - extents[axis];
    if (outside < 0.0f || sign * At(d, axis) >= 0.0f) continue;
    const float run = std::fabs(At(d, axis));
    const vector3 p = a + d * (outside / run);
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    if (std::fabs(At(p, u)) > extents[u] || std::fabs(At(p, v)) > extents[v]) continue;
    if (outside > run) return false;
    face = static_cast<OBB_Face>(f);
    if (distance) *distance = (p - a).length();
    return true;
  }
  return false;
}

bool RefHit(const PathFinderObstacleOBB& o, const vector3& a, const vector3& b, float* distance = nullptr) {
  OBB_Face face;
  return RefGetHitDist(o.getExtents(), o.toLocal(a), o.toLocal(b), face, distance);
}

bool RefInside(const PathFinderObstacleOBB& o, const vector3& p) {
  const vector3 l = o.toLocal(p);
  for (int i = 0; i < 3; ++i) {
    if (At(l, i) < -o.getExtents()[i] || At(l, i) > o.getExtents()[i]) return false;
  }
  return true;
}

// The point on the surface nearest to box-local l by face plane, pushed out by margin; the
// first face wins ties; in world coordinates. The face taken in *face when given.
vector3 RefClosestPointOnEdgeLocal(const PathFinderObstacleOBB& o, vector3 l, float margin, int* face = nullptr) {
  const float* e = o.getExtents();
  int best = OBB_Face0;
  float bound = e[0] + 10.0f;
  for (int f = 0; f < OBB_FaceCount; ++f) {
    const float d = std::fabs(OBB_Signs[f] * e[OBB_Axis[f]] - At(l, OBB_Axis[f]));
    if (d < bound) {
      bound = d;
      best = f;
    }
  }
  if (face) *face = best;
  const int axis = OBB_Axis[best];
  const float pushed = OBB_Signs[best] * (e[axis] + margin);
  if (axis == 0) l.x = pushed;
  if (axis == 1) l.y = pushed;
  if (axis == 2) l.z = pushed;
  return o.getCentre() + o.getAxis(0) * l.x + o.getAxis(1) * l.y + o.getAxis(2) * l.z;
}

class Reference {
 public:
  Reference(const PathFinder& finder, bool optimize) : m_finder(finder), m_optimize(optimize) {}

  bool findPath(const vector3& start, const vector3& goal, PathRoute& route, bool* startInside) const {
    route.clear();
    const std::size_t n = m_finder.getObstacleCount();
    if (n == 0) {
      route.push_back(start);
      route.push_back(goal);
      return false;
    }
    std::vector<bool> marks(n, false);
    bool startMoved = false;
    bool changed = startRoute(start, goal, route, startInside, &startMoved);
    std::size_t current = route.size() - 2;
    for (std::size_t pass = 0; pass < n; ++pass) {
      const std::ptrdiff_t hit = nearestHit(route[current], route.back(), &marks);
      if (hit < 0) break;
      current = m_finder.getObstacle(static_cast<std::size_t>(hit)).findPathAround(route, current, m_finder.getMargin());
      marks[static_cast<std::size_t>(hit)] = true;
      changed = true;
    }
    if (m_optimize) optimizePath(route);
    return changed;
  }

  bool findPathForShipAvoidance(const vector3& from, const vector3& to, vector3& next) const {
    if (m_finder.getObstacleCount() == 0) {
      next = to;
      return false;
    }
    PathRoute route;
    bool startMoved = false;
    bool changed = startRoute(from, to, route, nullptr, &startMoved);
    const std::size_t current = route.size() - 2;
    const std::ptrdiff_t hit = nearestHit(route[current], route.back(), nullptr);
    if (hit >= 0) {
      m_finder.getObstacle(static_cast<std::size_t>(hit)).findPathAround(route, current, m_finder.getMargin());
      changed = true;
    }
    if (!changed) return false;
    if (m_optimize) optimizePath(route);
    const std::size_t drop = startMoved ? 2 : 1;
    next = route[drop < route.size() ? drop : route.size() - 1];
    return true;
  }

  void optimizePath(PathRoute& route) const {
    for (std::size_t p = 0; p < route.size(); ++p) {
      for (std::size_t q = p + 1; q < route.size(); ++q) {
        bool blocked = false;
        for (std::size_t i = 0; i < m_finder.getObstacleCount(); ++i) {
          const PathFinderObstacleOBB& o = m_finder.getObstacle(i);
          if (RefInside(o, route[p]) || RefInside(o, route[q]) || RefHit(o, route[p], route[q])) {
            blocked = true;
            break;
          }
        }
        if (blocked || q == p + 1) continue;
        route.erase(route.begin() + static_cast<std::ptrdiff_t>(p + 1), route.begin() + static_cast<std::ptrdiff_t>(q));
        q = p + 1;
      }
    }
  }

 private:
  bool startRoute(const vector3& start, const vector3& goal, PathRoute& route, bool* startInside, bool* startMoved) const {
    vector3 s = start;
    vector3 g = goal;
    bool moved = false;
    *startMoved = false;
    for (std::size_t i = 0; i < m_finder.getObstacleCount(); ++i) {
      const PathFinderObstacleOBB& o = m_finder.getObstacle(i);
      if (RefInside(o, s)) {
        s = o.getClosestPointOnEdge(s, m_finder.getMargin());
        if (startInside) *startInside = true;
        *startMoved = true;
        moved = true;
      }
      if (RefInside(o, g)) {
        g = o.getClosestPointOnEdge(g, m_finder.getMargin());
        moved = true;
      }
    }
    route.push_back(start);
    if (*startMoved) route.push_back(s);
    route.push_back(g);
    return moved;
  }

  std::ptrdiff_t nearestHit(const vector3& a, const vector3& b, const std::vector<bool>* marks) const {
    std::ptrdiff_t best = -1;
    float bestDistance = 0.0f;
    for (std::size_t i = 0; i < m_finder.getObstacleCount(); ++i) {
      if (marks && (*marks)[i]) continue;
      float distance = 0.0f;
      if (!RefHit(m_finder.getObstacle(i), a, b, &distance)) continue;
      if (best < 0 || distance < bestDistance) {
        best = static_cast<std::ptrdiff_t>(i);
        bestDistance = distance;
      }
    }
    return best;
  }

  const PathFinder& m_finder;
  bool m_optimize;
};

// ---- the tables --------------------------------------------------------------------------------

using Random = vr2test::Lcg64Random;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(const vector3& a, const vector3& b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }
bool SameRoute(const PathRoute& a, const PathRoute& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!SameBits(a[i], b[i])) return false;
  }
  return true;
}

// A coordinate of a box-local point: anywhere near the box, often exactly on a face plane, the
// middle or twice out, now and then not a number.
float LocalCoordinate(Random& r, float extent) {
  switch (r.below(10)) {
    case 0: return extent;
    case 1: return -extent;
    case 2: return 0.0f;
    case 3: return 2.0f * extent;
    case 4: return -2.0f * extent;
    case 5: return r.chance(10) ? kNaN : std::nextafter(extent, 2.0f * extent + 1.0f);
    default: return r.uniform(-3.0f, 3.0f) * (extent + 1.0f);
  }
}

// A unit frame turned by a random quaternion, or a degenerate one: a zero axis, axes not of
// unit length, two equal axes.
void Axes(Random& r, Collision::OBB& box) {
  const float qw = r.uniform(-1, 1), qx = r.uniform(-1, 1), qy = r.uniform(-1, 1), qz = r.uniform(-1, 1);
  const float n = std::sqrt(qw * qw + qx * qx + qy * qy + qz * qz);
  const float w = qw / n, x = qx / n, y = qy / n, z = qz / n;
  box.axis[0] = vector3(1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y));
  box.axis[1] = vector3(2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x));
  box.axis[2] = vector3(2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y));
  switch (r.below(12)) {
    case 0: box.axis[r.below(3)] = vector3::zero; break;
    case 1: box.axis[r.below(3)] = box.axis[r.below(3)] * 3.0f; break;
    case 2: box.axis[1] = box.axis[0]; break;
    case 3:
      box.axis[0] = vector3(1, 0, 0);
      box.axis[1] = vector3(0, 1, 0);
      box.axis[2] = vector3(0, 0, 1);
      break;
    default: break;
  }
}

// A field of obstacles about the leg from a to b: turned boxes of all sizes (flat and empty
// ones too), some with a traveller, a motion and extra room, some holding an end. Into a path
// finder or a ship's planner.
template <typename Finder>
void Field(Random& r, Finder& finder, int count, const vector3& a, const vector3& b) {
  for (int k = 0; k < count; ++k) {
    Collision::OBB box;
    Axes(r, box);
    const float t = r.uniform(-0.2f, 1.2f);
    box.center = a + (b - a) * t + vector3(r.uniform(-40, 40), r.uniform(-40, 40), r.uniform(-40, 40));
    if (r.chance(10)) box.center = r.chance(50) ? a : b;
    box.extents = vector3(r.uniform(0, 30), r.uniform(0, 30), r.uniform(0, 30));
    if (r.chance(10)) box.extents.y = 0.0f;
    if (r.chance(3)) box.extents = vector3::zero;
    if (r.chance(2)) box.center.x = kNaN;
    const vector3 traveller = r.chance(50) ? vector3(r.uniform(0, 10), r.uniform(0, 10), r.uniform(0, 10)) : vector3::zero;
    const vector3 motion = r.chance(50) ? vector3(r.uniform(-30, 30), r.uniform(-30, 30), r.uniform(-30, 30)) : vector3::zero;
    finder.addObject(box, traveller, motion, r.chance(50) ? r.uniform(0, 20) : 0.0f);
  }
}

// A grid of touching world-axis cubes of half size 10 at whole coordinates, with ends on their
// faces, edges and corners: legs that graze and ends that sit exactly on the surface.
void Tiles(Random& r, PathFinder& finder, vector3& a, vector3& b) {
  const int count = 1 + r.below(8);
  for (int k = 0; k < count; ++k) {
    const vector3 c(20.0f * static_cast<float>(r.below(5)), 20.0f * static_cast<float>(r.below(3)),
                    20.0f * static_cast<float>(r.below(3)));
    // Grown by a fifth as obstacles: half size 12, so neighbours overlap by 4.
    finder.addObject(Collision::OBB(c - vector3(10, 10, 10), c + vector3(10, 10, 10)), vector3::zero, vector3::zero, 0.0f);
  }
  auto coordinate = [&r]() {
    const float grid[] = {-12, 0, 8, 12, 20, 28, 32, 40, 52, 60, 72, 80, 92, 120};
    return grid[r.below(14)];
  };
  a = vector3(coordinate(), coordinate(), coordinate());
  b = vector3(coordinate(), coordinate(), coordinate());
}

// ---- the comparisons ---------------------------------------------------------------------------

TEST(PathFinderReferenceTest, TheSegmentTestMatchesTheFaceWalk) {
  Random r(11);
  int hits = 0;
  for (int k = 0; k < 200000; ++k) {
    vector3 half(r.uniform(0, 40), r.uniform(0, 40), r.uniform(0, 40));
    if (r.chance(30)) half = vector3(static_cast<float>(r.below(20)), static_cast<float>(r.below(20)), 5.0f);
    if (r.chance(10)) half.z = 0.0f;
    PathFinder finder(1.0f, false);
    finder.addObject(Collision::OBB(-half, half), vector3::zero, vector3::zero, 0.0f);
    const PathFinderObstacleOBB& o = finder.getObstacle(0);
    const float* e = o.getExtents();
    const vector3 a(LocalCoordinate(r, e[0]), LocalCoordinate(r, e[1]), LocalCoordinate(r, e[2]));
    vector3 b(LocalCoordinate(r, e[0]), LocalCoordinate(r, e[1]), LocalCoordinate(r, e[2]));
    if (r.chance(3)) b = a;
    OBB_Face refFace = OBB_FaceCount, face = OBB_FaceCount;
    float refDistance = -1.0f, distance = -1.0f;
    const bool expected = RefGetHitDist(o.getExtents(), a, b, refFace, &refDistance);
    ASSERT_EQ(expected, o.getHitDist(a, b, face, &distance)) << k;
    ASSERT_EQ(refFace, face) << k;
    ASSERT_TRUE(SameBits(refDistance, distance)) << k << ": " << refDistance << " " << distance;
    ASSERT_EQ(expected, o.getHitDist(a, b, face)) << k;
    hits += expected ? 1 : 0;
  }
  // The table reaches both answers often.
  EXPECT_GT(hits, 20000);
  EXPECT_LT(hits, 180000);
}

// The planner tests the legs of a query against several boxes at once. World-axis boxes about
// the origin, so that the ends' coordinates are box-local ones: ends on and just past face
// planes, edges and corners of one box of the finder, which holds one to nine boxes (none, one
// or two whole groups and some left over), often of equal size (equal entry distances), some
// of them odd; the
// nearest box, its face and distance, and whether a leg is clear, as the face walk finds them.
TEST(PathFinderReferenceTest, LegsTestedAgainstSeveralBoxesAtOnceMatchTheFaceWalk) {
  Random r(19);
  int detours = 0, shortened = 0;
  for (int k = 0; k < 100000; ++k) {
    const bool optimize = r.chance(50);
    PathFinder finder(1.0f, optimize);
    const int count = 1 + r.below(9);
    vector3 half(r.uniform(0, 40), r.uniform(0, 40), r.uniform(0, 40));
    for (int i = 0; i < count; ++i) {
      if (r.chance(50)) half = vector3(r.uniform(0, 40), r.uniform(0, 40), r.uniform(0, 40));
      if (r.chance(20)) half = vector3(static_cast<float>(r.below(20)), static_cast<float>(r.below(20)), 5.0f);
      Collision::OBB box(-half, half);
      // Now and then turned inside out (both faces of an axis facing the same way), flat or
      // endless along an axis.
      for (float* c : {&box.extents.x, &box.extents.y, &box.extents.z}) {
        switch (r.below(30)) {
          case 0: case 1: *c = -*c; break;
          case 2: *c = 0.0f; break;
          case 3: *c = std::numeric_limits<float>::infinity(); break;
          default: break;
        }
      }
      finder.addObject(box, vector3::zero, vector3::zero, 0.0f);
    }
    auto end = [&] {
      const float* e = finder.getObstacle(static_cast<std::size_t>(r.below(count))).getExtents();
      return vector3(LocalCoordinate(r, e[0]), LocalCoordinate(r, e[1]), LocalCoordinate(r, e[2]));
    };
    const vector3 a = end();
    const vector3 b = r.chance(3) ? a : end();
    const Reference reference(finder, optimize);

    vector3 refNext(7, 8, 9), next(7, 8, 9);
    ASSERT_EQ(reference.findPathForShipAvoidance(a, b, refNext), finder.findPathForShipAvoidance(a, b, next)) << k;
    ASSERT_TRUE(SameBits(refNext, next)) << k;
    PathRoute expected, route;
    ASSERT_EQ(reference.findPath(a, b, expected, nullptr), finder.findPath(a, b, route)) << k;
    ASSERT_TRUE(SameRoute(expected, route)) << k;
    detours += expected.size() > 2 ? 1 : 0;
    // A route by a point far out: shortening drops it when the leg between the ends is clear.
    PathRoute around = {a, vector3(200, 200, 200), b};
    expected = around;
    Reference(finder, true).optimizePath(expected);
    finder.optimizePath(around);
    ASSERT_TRUE(SameRoute(expected, around)) << k;
    shortened += expected.size() == 2 ? 1 : 0;
  }
  EXPECT_GT(detours, 10000);
  EXPECT_GT(shortened, 10000);
}

// Boxes no ship has: flat, turned inside out (both faces of an axis face the same way), of
// infinite or not-a-number size; and legs with ends at infinity, lying in a face's plane, along
// an axis, through signed zeros, or of no length.
TEST(PathFinderReferenceTest, TheSegmentTestMatchesTheFaceWalkOnOddBoxes) {
  Random r(13);
  const float kInf = std::numeric_limits<float>::infinity();
  auto oddSize = [&r, kInf](float v) {
    switch (r.below(10)) {
      case 0: return -v;
      case 1: return 0.0f;
      case 2: return kInf;
      case 3: return kNaN;
      default: return v;
    }
  };
  auto oddEnd = [&r, kInf](vector3& p, const vector3& other) {
    for (float* c : {&p.x, &p.y, &p.z}) {
      switch (r.below(12)) {
        case 0: *c = kInf; break;
        case 1: *c = -kInf; break;
        case 2: *c = -0.0f; break;
        case 3: *c = (c == &p.x ? other.x : (c == &p.y ? other.y : other.z)); break;
        default: break;
      }
    }
  };
  int hits = 0;
  for (int k = 0; k < 200000; ++k) {
    Collision::OBB box;
    box.extents = vector3(oddSize(r.uniform(0, 40)), oddSize(r.uniform(0, 40)), oddSize(r.uniform(0, 40)));
    PathFinder finder(1.0f, false);
    finder.addObject(box, vector3::zero, vector3::zero, 0.0f);
    const PathFinderObstacleOBB& o = finder.getObstacle(0);
    const float* e = o.getExtents();
    vector3 a(LocalCoordinate(r, e[0]), LocalCoordinate(r, e[1]), LocalCoordinate(r, e[2]));
    vector3 b(LocalCoordinate(r, e[0]), LocalCoordinate(r, e[1]), LocalCoordinate(r, e[2]));
    oddEnd(a, b);
    oddEnd(b, a);
    if (r.chance(3)) b = a;
    OBB_Face refFace = OBB_FaceCount, face = OBB_FaceCount;
    float refDistance = -1.0f, distance = -1.0f;
    const bool expected = RefGetHitDist(e, a, b, refFace, &refDistance);
    ASSERT_EQ(expected, o.getHitDist(a, b, face, &distance)) << k;
    ASSERT_EQ(refFace, face) << k;
    // Not-a-number distances (from ends at infinity or boxes of no size) need not share their
    // sign: the reference negates by multiplying at run time.
    ASSERT_TRUE(SameBits(refDistance, distance) || (std::isnan(refDistance) && std::isnan(distance)))
        << k << ": " << refDistance << " " << distance;
    hits += expected ? 1 : 0;
  }
  EXPECT_GT(hits, 10000);
}

// The grown box against its formula written one axis at a time, and a point's box-local
// coordinates against the three dot products, over turned and degenerate frames, travellers,
// motions, extras and points of every sign, zeros, infinities and not-a-number.
TEST(PathFinderReferenceTest, TheGrownBoxAndItsFrameMatchTheAxisByAxisFormulas) {
  Random r(29);
  const float kInf = std::numeric_limits<float>::infinity();
  auto odd = [&r, kInf](float v) {
    switch (r.below(16)) {
      case 0: return -v;
      case 1: return 0.0f;
      case 2: return -0.0f;
      case 3: return kInf;
      case 4: return kNaN;
      case 5: return 1e-40f;
      default: return v;
    }
  };
  auto oddVector = [&](float range) { return vector3(odd(r.uniform(-range, range)), odd(r.uniform(-range, range)), odd(r.uniform(-range, range))); };
  for (int k = 0; k < 100000; ++k) {
    Collision::OBB box;
    Axes(r, box);
    box.center = oddVector(5000);
    box.extents = oddVector(300);
    const vector3 traveller = oddVector(50);
    const vector3 motion = oddVector(200);
    const float extra = odd(r.uniform(-30, 30));
    PathFinder finder(1.0f, false);
    finder.addObject(box, traveller, motion, extra);
    const PathFinderObstacleOBB& o = finder.getObstacle(0);
    const vector3 halfMotion = motion * 0.5f;
    const float sourceExtents[3] = {box.extents.x, box.extents.y, box.extents.z};
    for (int i = 0; i < 3; ++i) {
      const vector3& a = box.axis[i];
      const float grown = extra + (std::fabs(traveller.x * a.x) + std::fabs(traveller.y * a.y) + std::fabs(traveller.z * a.z)) +
                          std::fabs(dot(a, halfMotion)) + 1.2f * sourceExtents[i];
      // Not-a-number sizes need not share their payload.
      ASSERT_TRUE(SameBits(grown, o.getExtents()[i]) || (std::isnan(grown) && std::isnan(o.getExtents()[i])))
          << k << " axis " << i << ": " << grown << " " << o.getExtents()[i];
      ASSERT_TRUE(SameBits(a, o.getAxis(i))) << k;
    }
    const vector3 centre = box.center + halfMotion;
    for (const auto& [expected, actual] : {std::pair{centre.x, o.getCentre().x}, std::pair{centre.y, o.getCentre().y},
                                           std::pair{centre.z, o.getCentre().z}})
      ASSERT_TRUE(SameBits(expected, actual) || (std::isnan(expected) && std::isnan(actual))) << k;
    const vector3 p = r.chance(4) ? oddVector(5000) : o.getCentre() + oddVector(100);
    const vector3 d = p - o.getCentre();
    const vector3 local = o.toLocal(p);
    for (const auto& [expected, actual] : {std::pair{dot(box.axis[0], d), local.x}, std::pair{dot(box.axis[1], d), local.y},
                                           std::pair{dot(box.axis[2], d), local.z}})
      ASSERT_TRUE(SameBits(expected, actual) || (std::isnan(expected) && std::isnan(actual))) << k;
  }
}

// The containment test against the bound-by-bound loop, on points on, just past and far from
// every bound, for boxes of negative, zero and not-a-number sizes too.
TEST(PathFinderReferenceTest, TheContainmentTestMatchesTheLoop) {
  Random r(17);
  int inside = 0;
  for (int k = 0; k < 200000; ++k) {
    Collision::OBB box;
    Axes(r, box);
    box.center = vector3(r.uniform(-50, 50), r.uniform(-50, 50), r.uniform(-50, 50));
    box.extents = vector3(r.uniform(0, 30), r.uniform(0, 30), r.uniform(0, 30));
    switch (r.below(8)) {
      case 0: box.extents.x = -box.extents.x; break;
      case 1: box.extents.y = 0.0f; break;
      case 2: box.extents.z = kNaN; break;
      default: break;
    }
    PathFinder finder(1.0f, false);
    finder.addObject(box, vector3::zero, vector3::zero, 0.0f);
    const PathFinderObstacleOBB& o = finder.getObstacle(0);
    const float* e = o.getExtents();
    const vector3 l(LocalCoordinate(r, e[0]), LocalCoordinate(r, e[1]), LocalCoordinate(r, e[2]));
    bool expected = true;
    for (int i = 0; i < 3; ++i) expected = expected && !(At(l, i) < -e[i] || At(l, i) > e[i]);
    ASSERT_EQ(expected, o.isLocalPointInsideOrOnEdge(l)) << k;
    const vector3 p = box.center + vector3(r.uniform(-60, 60), r.uniform(-60, 60), r.uniform(-60, 60));
    ASSERT_EQ(RefInside(o, p), o.isPointInsideOrOnEdge(p)) << k;
    // The world point of l (on its bounds where the frame is the world's), turned and tested
    // at once.
    const vector3 q = o.getCentre() + o.getAxis(0) * l.x + o.getAxis(1) * l.y + o.getAxis(2) * l.z;
    vector3 local(kNaN, kNaN, kNaN);
    ASSERT_EQ(RefInside(o, q), o.toLocalInside(q, local)) << k;
    ASSERT_TRUE(SameBits(o.toLocal(q), local)) << k;
    inside += expected ? 1 : 0;
  }
  EXPECT_GT(inside, 10000);
  EXPECT_LT(inside, 190000);
}

// The nearest surface point against the face loop: points on faces, edges and corners (ties
// between faces), at the centre, far out and not a number, in boxes flat, cubic (every face
// as near), inside out or of not-a-number size.
TEST(PathFinderReferenceTest, TheNearestSurfacePointMatchesTheFaceLoop) {
  Random r(37);
  int faces[OBB_FaceCount] = {};
  for (int k = 0; k < 200000; ++k) {
    Collision::OBB box;
    Axes(r, box);
    box.center = vector3(r.uniform(-50, 50), r.uniform(-50, 50), r.uniform(-50, 50));
    const float h = r.uniform(0, 30);
    box.extents = r.chance(30) ? vector3(h, h, h) : vector3(r.uniform(0, 30), r.uniform(0, 30), r.uniform(0, 30));
    switch (r.below(10)) {
      case 0: box.extents.x = -box.extents.x; break;
      case 1: box.extents.y = 0.0f; break;
      case 2: box.extents.z = kNaN; break;
      default: break;
    }
    PathFinder finder(1.0f, false);
    finder.addObject(box, vector3::zero, vector3::zero, r.chance(50) ? 0.0f : r.uniform(0, 5));
    const PathFinderObstacleOBB& o = finder.getObstacle(0);
    const float* e = o.getExtents();
    vector3 l(LocalCoordinate(r, e[0]), LocalCoordinate(r, e[1]), LocalCoordinate(r, e[2]));
    if (r.chance(5)) l = vector3::zero;
    const float margin = r.chance(50) ? 1.0f : r.uniform(-1, 10);
    int face = 0;
    const vector3 expected = RefClosestPointOnEdgeLocal(o, l, margin, &face);
    ASSERT_TRUE(SameBits(expected, o.getClosestPointOnEdgeLocal(l, margin))) << k;
    const vector3 p = box.center + vector3(r.uniform(-60, 60), r.uniform(-60, 60), r.uniform(-60, 60));
    ASSERT_TRUE(SameBits(RefClosestPointOnEdgeLocal(o, o.toLocal(p), margin), o.getClosestPointOnEdge(p, margin))) << k;
    ++faces[face];
  }
  // The table reaches every face.
  for (int f = 0; f < OBB_FaceCount; ++f) EXPECT_GT(faces[f], 5000) << f;
}

TEST(PathFinderReferenceTest, RoutesMatchThePlainPlanner) {
  Random r(29);
  int detours = 0, moved = 0;
  for (int k = 0; k < 20000; ++k) {
    const bool optimize = !r.chance(10);
    PathFinder finder(r.chance(50) ? 1.0f : 0.1f, optimize);
    vector3 a(r.uniform(-100, 100), r.uniform(-100, 100), r.uniform(-100, 100));
    vector3 b(r.uniform(-100, 100), r.uniform(-100, 100), r.uniform(-100, 100));
    if (r.chance(20)) {
      Tiles(r, finder, a, b);
    } else {
      if (r.chance(3)) b = a;
      if (r.chance(1)) a.y = kNaN;
      Field(r, finder, r.below(r.chance(10) ? 40 : 12), a, b);
    }
    const Reference reference(finder, optimize);

    PathRoute expected, route = {vector3(1, 2, 3)};
    bool refInside = false, inside = false;
    const bool refChanged = reference.findPath(a, b, expected, &refInside);
    ASSERT_EQ(refChanged, finder.findPath(a, b, route, &inside)) << k;
    ASSERT_EQ(refInside, inside) << k;
    ASSERT_TRUE(SameRoute(expected, route)) << k << ": " << expected.size() << " points, " << route.size();
    detours += expected.size() > 3 ? 1 : 0;
    moved += refInside ? 1 : 0;

    vector3 refNext(7, 8, 9), next(7, 8, 9);
    ASSERT_EQ(reference.findPathForShipAvoidance(a, b, refNext), finder.findPathForShipAvoidance(a, b, next)) << k;
    ASSERT_TRUE(SameBits(refNext, next)) << k;
    // Asked again from the next point, as a ship does a step later.
    ASSERT_EQ(reference.findPathForShipAvoidance(refNext, b, refNext), finder.findPathForShipAvoidance(next, b, next)) << k;
    ASSERT_TRUE(SameBits(refNext, next)) << k;
  }
  EXPECT_GT(detours, 2000);
  EXPECT_GT(moved, 2000);
}

TEST(PathFinderReferenceTest, ShorteningMatchesThePlainPlanner) {
  Random r(47);
  for (int k = 0; k < 20000; ++k) {
    PathFinder finder(1.0f, true);
    vector3 a(r.uniform(-100, 100), r.uniform(-100, 100), r.uniform(-100, 100));
    vector3 b(r.uniform(-100, 100), r.uniform(-100, 100), r.uniform(-100, 100));
    if (r.chance(20)) {
      Tiles(r, finder, a, b);
    } else {
      Field(r, finder, r.below(10), a, b);
    }
    // Any route through the field: points on the leg, beside it, repeated, in a box.
    PathRoute route = {a};
    const int inner = r.below(8);
    for (int i = 0; i < inner; ++i) {
      switch (r.below(4)) {
        case 0: route.push_back(route.back()); break;
        case 1:
          if (finder.getObstacleCount() > 0) {
            route.push_back(finder.getObstacle(static_cast<std::size_t>(r.below(static_cast<int>(finder.getObstacleCount())))).getCentre());
            break;
          }
          [[fallthrough]];
        default:
          route.push_back(a + (b - a) * r.uniform(0, 1) + vector3(r.uniform(-50, 50), r.uniform(-50, 50), r.uniform(-50, 50)));
      }
    }
    route.push_back(b);
    PathRoute expected = route;
    Reference(finder, true).optimizePath(expected);
    finder.optimizePath(route);
    ASSERT_TRUE(SameRoute(expected, route)) << k << ": " << expected.size() << " points, " << route.size();
  }
}

// The working frames are shared by every planner: queries of different planners, and of one
// planner whose obstacles change, in turn, each answer as if alone.
TEST(PathFinderReferenceTest, PlannersTakingTurnsAnswerAsAlone) {
  Random r(83);
  PathFinder first(1.0f, true), second(0.1f, true);
  const Reference refFirst(first, true), refSecond(second, true);
  for (int k = 0; k < 5000; ++k) {
    const vector3 a(r.uniform(-100, 100), r.uniform(-100, 100), r.uniform(-100, 100));
    const vector3 b(r.uniform(-100, 100), r.uniform(-100, 100), r.uniform(-100, 100));
    PathFinder& finder = r.chance(50) ? first : second;
    if (r.chance(30)) finder.clearObjects();
    Field(r, finder, r.below(6), a, b);
    for (int q = 0; q < 3; ++q) {
      const bool useFirst = r.chance(50);
      PathFinder& asked = useFirst ? first : second;
      const Reference& reference = useFirst ? refFirst : refSecond;
      PathRoute expected, route;
      ASSERT_EQ(reference.findPath(a, b, expected, nullptr), asked.findPath(a, b, route)) << k;
      ASSERT_TRUE(SameRoute(expected, route)) << k;
      vector3 refNext(0, 0, 0), next(0, 0, 0);
      ASSERT_EQ(reference.findPathForShipAvoidance(b, a, refNext), asked.findPathForShipAvoidance(b, a, next)) << k;
      ASSERT_TRUE(SameBits(refNext, next)) << k;
    }
  }
}

// Ships' planners share one working finder while one at a time holds obstacles. Planners
// filled together, cleared in any order, and made or dropped while others hold obstacles each
// answer as a finder of their own with the same settings and obstacles.
TEST(PathFinderReferenceTest, ShipPlannersAnswerAsFindersOfTheirOwn) {
  ShipsUpCalls ships;
  PathFinder::fillUpCalls(ships);
  constexpr int kPlanners = 5;
  const float margins[kPlanners] = {1.0f, 0.1f, 2.5f, 1.0f, 0.1f};
  const bool optimize[kPlanners] = {true, true, false, false, true};
  struct Planner {
    std::unique_ptr<ShipPathFinder> planner;
    std::unique_ptr<PathFinder> alone;
    vector3 a, b;
  };
  Planner planners[kPlanners];
  Random r(131);
  auto make = [&](int i) {
    planners[i].planner.reset(ships.makePathFinder(margins[i], optimize[i], true));
    planners[i].alone = std::make_unique<PathFinder>(margins[i], optimize[i]);
    planners[i].a = vector3(r.uniform(-100, 100), r.uniform(-100, 100), r.uniform(-100, 100));
    planners[i].b = vector3(r.uniform(-100, 100), r.uniform(-100, 100), r.uniform(-100, 100));
  };
  for (int i = 0; i < kPlanners; ++i) make(i);
  int detours = 0, clear = 0;
  for (int k = 0; k < 30000; ++k) {
    const int i = static_cast<int>(r.below(kPlanners));
    Planner& p = planners[i];
    switch (r.below(8)) {
      case 0:
        p.planner->clearObjects();
        p.alone->clearObjects();
        break;
      case 1:
        if (r.chance(25)) make(i);
        break;
      case 2:
      case 3: {
        const int count = static_cast<int>(r.below(6));
        Random same = r;
        Field(same, *p.alone, count, p.a, p.b);
        Field(r, *p.planner, count, p.a, p.b);
        break;
      }
      default: {
        const vector3 from = p.a + vector3(r.uniform(-5, 5), r.uniform(-5, 5), r.uniform(-5, 5));
        vector3 expected(7, 8, 9), next(7, 8, 9);
        const bool detoured = p.alone->findPathForShipAvoidance(from, p.b, expected);
        ASSERT_EQ(detoured, p.planner->findPathForShipAvoidance(from, p.b, next)) << k;
        ASSERT_TRUE(SameBits(expected, next)) << k;
        detours += detoured ? 1 : 0;
        clear += !detoured && p.alone->getObstacleCount() > 0 ? 1 : 0;
      }
    }
  }
  EXPECT_GT(detours, 3000);
  EXPECT_GT(clear, 300);
}

// Ships ask every step: once the working route and frames have grown to the size of a query,
// asking again takes no memory.
TEST(PathFinderReferenceTest, RepeatedShipQueriesTakeNoMemory) {
  if (!VR2_COUNT_ALLOCATIONS) GTEST_SKIP() << "the sanitizer build does not count allocations";
  Random r(101);
  PathFinder finder(1.0f, true);
  const vector3 a(0, 0, 0), b(150, 20, 0);
  Field(r, finder, 10, a, b);
  std::vector<std::pair<vector3, vector3>> queries;
  for (int k = 0; k < 300; ++k) {
    const vector3 from = a + (b - a) * r.uniform(-0.2f, 0.8f) + vector3(r.uniform(-30, 30), r.uniform(-30, 30), 0);
    queries.emplace_back(from, from + vector3(r.uniform(20, 120), r.uniform(-20, 20), r.uniform(-20, 20)));
  }
  auto ask = [&] {
    int detours = 0;
    for (const auto& [from, to] : queries) {
      vector3 next = to;
      detours += finder.findPathForShipAvoidance(from, to, next) ? 1 : 0;
    }
    return detours;
  };
  const int first = ask();
  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  const int again = ask();
  vr2test::g_countAllocations = false;
  EXPECT_EQ(vr2test::g_allocations, 0);
  EXPECT_EQ(first, again);
  EXPECT_GT(again, 100);
}

}  // namespace
