#pragma once
// PathFinder: a greedy, cheap route planner around oriented boxes. Each obstacle is a box of
// the world grown by the traveller's size and stretched along the obstacle's own motion; a
// route is the start, detour points on box surfaces pushed out by a margin, and the goal. The
// planner goes around the nearest blocking box, then the next along the remaining leg, and
// finally drops points that have become unnecessary.
//
// Main thread only, inside the simulation step: single-precision arithmetic on deterministic
// inputs, obstacles walked in the order they were added. Obstacles come from one pool shared
// by every path finder; a pool that cannot grow leaves the obstacle out (addObject adds
// nothing), never a fault. Degenerate directions fall back to (0, 0, 1). Nothing here fails.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/math/collision.h"
#include "core/math/lanes.h"
#include "core/math/vector.h"
#include "base/tkbitvector.h"

struct ShipsUpCalls;

/// A face of an obstacle box: 0 +axis 0, 1 −axis 0, 2 +axis 2, 3 −axis 2, 4 +axis 1, 5 −axis 1.
enum OBB_Face : int32_t { OBB_Face0 = 0, OBB_Face1, OBB_Face2, OBB_Face3, OBB_Face4, OBB_Face5, OBB_FaceCount };
/// The axis each face is normal to, its side, and the face across the box.
extern const int32_t OBB_Axis[OBB_FaceCount];
extern const float OBB_Signs[OBB_FaceCount];
extern const OBB_Face OBB_OppositeFace[OBB_FaceCount];

/// A route: start first, goal last.
using PathRoute = std::vector<vector3>;

/// One obstacle box. Its storage comes from the shared pool through its own operator new,
/// which answers null (no construction) when the pool cannot grow.
class PathFinderObstacleOBB {
 public:
  /// The box of source grown for a traveller of half size travellerHalf (world axes), moving
  /// by motion per query, with extra added on every axis.
  PathFinderObstacleOBB(const Collision::OBB& source, const vector3& travellerHalf, const vector3& motion, float extra);

  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* slot, std::size_t size);
  /// Obstacles taken from the pool and not yet returned.
  static int32_t LiveCount();
  /// Fault injection for tests: while on, operator new answers null as an exhausted pool does.
  static void FailAllocationsForTest(bool on);

  /// Whether p lies inside the box or on its surface.
  bool isPointInsideOrOnEdge(const vector3& p) const;
  /// The same for a box-local point. Every bound is compared, without branches: the answer
  /// is rarely the same twice running, and the comparisons have no other effect.
  bool isLocalPointInsideOrOnEdge(const vector3& l) const {
    return !(l.x < -m_extents[0]) & !(l.x > m_extents[0]) & !(l.y < -m_extents[1]) & !(l.y > m_extents[1]) &
           !(l.z < -m_extents[2]) & !(l.z > m_extents[2]);
  }
  /// The point on the surface nearest to p (by face plane), pushed out by margin along the
  /// face's normal; the first face wins ties.
  vector3 getClosestPointOnEdge(const vector3& p, float margin) const { return getClosestPointOnEdgeLocal(toLocal(p), margin); }
  /// The same for p given box-local as l; the answer in world coordinates.
  vector3 getClosestPointOnEdgeLocal(vector3 l, float margin) const;
  /// Whether the segment a–b enters the box; its distance from a to the entry when given.
  /// A segment starting inside never hits; touching a face's edge counts.
  bool isHitBySegment(const vector3& a, const vector3& b, float* distance = nullptr) const;
  /// The same for box-local a and b, with the face entered.
  bool getHitDist(const vector3& a, const vector3& b, OBB_Face& face, float* distance = nullptr) const;
  /// Inserts the detour around this box after route[at] toward route[at + 1]; the index of the
  /// last point of the detour (at when nothing was inserted). When route[at + 1] lies inside,
  /// it is replaced by the entry point instead.
  std::size_t findPathAround(PathRoute& route, std::size_t at, float margin) const;
  /// The same for box-local a = route[at] and b = route[at + 1], where getHitDist(a, b) has
  /// found the entry face and the distance tIn to it.
  std::size_t findPathAroundEntered(PathRoute& route, std::size_t at, const vector3& a, const vector3& b, OBB_Face entry,
                                    float tIn, float margin) const;

  const float* getExtents() const { return m_extents; }
  const vector3& getCentre() const { return m_centre; }
  vector3 getAxis(int i) const { return {m_byAxis[0][i], m_byAxis[1][i], m_byAxis[2][i]}; }

  /// p in box-local coordinates: its offset from the centre along each axis.
  vector3 toLocal(const vector3& p) const {
    const Lanes l = localLanes(p);
    return {l[0], l[1], l[2]};
  }
  /// toLocal(p) into local, and whether the box holds it (isLocalPointInsideOrOnEdge), the
  /// bounds compared side by side.
  bool toLocalInside(const vector3& p, vector3& local) const {
    const Lanes l = localLanes(p);
    local = {l[0], l[1], l[2]};
    const Lanes e = LoadLanes(m_extents);
    return (LaneBits((l < -e) | (l > e)) & 7u) == 0;
  }

 private:
  vector3 toWorld(const vector3& l) const;
  // Lane i is dot(axis i, p - centre), with the dot product's operations in its order.
  Lanes localLanes(const vector3& p) const {
    const vector3 d = p - m_centre;
    return LoadLanes(m_byAxis[0]) * d.x + LoadLanes(m_byAxis[1]) * d.y + LoadLanes(m_byAxis[2]) * d.z;
  }

  // The three extents and a fourth lane (the extra room), so that four boxes' extents load as
  // four lanes each.
  float m_extents[4];
  vector3 m_centre;
  // The axes' x, y and z coordinates (axis i in lane i), four wide with a last lane of 0: every
  // route point of a query is turned into every box's frame, all three axes at once.
  float m_byAxis[3][4];
};

class PathFinder {
 public:
  /// A planner pushing detour points margin out of the boxes; optimize shortens routes after
  /// planning. The third argument is accepted and ignored.
  PathFinder(float margin, bool optimize, bool unused = false);
  /// Frees every obstacle.
  ~PathFinder();
  PathFinder(const PathFinder&) = delete;
  PathFinder& operator=(const PathFinder&) = delete;

  /// Adds an obstacle of box (see PathFinderObstacleOBB); nothing when the pool cannot grow.
  void addObject(const Collision::OBB& box, const vector3& travellerHalf, const vector3& motion, float extra);
  /// Frees every obstacle.
  void clearObjects();

  /// Plans from start to goal into route (emptied first). True when the route differs from the
  /// straight line (an end moved out of a box, or a detour added); *startInside, when given, is
  /// set when the start lay inside a box.
  bool findPath(const vector3& start, const vector3& goal, PathRoute& route, bool* startInside = nullptr);
  /// The first point to steer for from from toward to: true with next set when the line is
  /// blocked or an end lies in a box; false with next untouched when nothing is in the way;
  /// false with next = to when there are no obstacles at all.
  bool findPathForShipAvoidance(const vector3& from, const vector3& to, vector3& next);
  /// Removes the points of route that a straight leg can skip.
  void optimizePath(PathRoute& route) const;

  /// Fills the ships' slot that makes their controllers' path finders: controllers plan their
  /// detours with path finders of this class.
  static void fillUpCalls(ShipsUpCalls& ships);

  void setMargin(float margin) { m_margin = margin; }
  float getMargin() const { return m_margin; }
  std::size_t getObstacleCount() const { return m_obstacles.size(); }
  const PathFinderObstacleOBB& getObstacle(std::size_t i) const { return *m_obstacles[i]; }

 private:
  /// Steps 2 and 3 of planning: moves the ends out of boxes; whether either moved. Leaves the
  /// route's points in the working frames (see pathfind.cpp).
  bool startRoute(const vector3& start, const vector3& goal, PathRoute& route, bool* startInside, bool* startMoved);
  /// The obstacle nearest along the leg from route[a] to route[b] (skipping marked ones when
  /// marks are given), or -1; face and distance of its entry when there is one.
  std::ptrdiff_t nearestHit(const PathRoute& route, std::size_t a, std::size_t b, const TKNamespace::bit_vector* marks,
                            OBB_Face& face, float& distance) const;
  /// Goes around obstacle hit, entered through face at distance, after route[at] on the leg
  /// to route[at + 1], keeping the working frames in step.
  std::size_t detour(PathRoute& route, std::size_t at, std::size_t hit, OBB_Face face, float distance) const;
  /// optimizePath over the route held in the working frames.
  void optimizeFramed(PathRoute& route) const;
  /// Whether route[p] sees route[q] (both in the working frames): no box holds either and
  /// no box is hit by the leg between them.
  bool sees(const PathRoute& route, std::size_t p, std::size_t q) const;
  /// The index of the point that follows route[p] once the route is shortened (the route
  /// itself is left as it is); p + 1 lies in the route.
  std::size_t farthestSeen(const PathRoute& route, std::size_t p) const;

  std::vector<PathFinderObstacleOBB*> m_obstacles;
  float m_margin;
  bool m_optimize;
  TKNamespace::bit_vector m_marks;
};
