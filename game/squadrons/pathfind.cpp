#include "game/squadrons/pathfind.h"

#include <cmath>
#include <memory>
#include <new>

#include "core/fixedalloc.h"
#include "game/ships/shipcontroller.h"
#include "game/ships/upcalls.h"

const int32_t OBB_Axis[OBB_FaceCount] = {0, 0, 2, 2, 1, 1};
const float OBB_Signs[OBB_FaceCount] = {1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f};
const OBB_Face OBB_OppositeFace[OBB_FaceCount] = {OBB_Face1, OBB_Face0, OBB_Face3, OBB_Face2, OBB_Face5, OBB_Face4};

namespace {

using ObstacleAllocator = FixedSizeObjAllocator<PathFinderObstacleOBB, 500>;

// Made with the program's static objects and never destroyed, so path finders of static
// lifetime can still free their obstacles at exit.
ObstacleAllocator& s_obstaclePool = *new ObstacleAllocator;
bool s_failAllocations = false;

float& at(vector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
float at(const vector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// The outward unit normal of a face, in box-local coordinates.
vector3 faceNormal(int face) {
  vector3 n;
  at(n, OBB_Axis[face]) = OBB_Signs[face];
  return n;
}

vector3 normalised(vector3 v) { return v.Normalize(); }

// The distance between p and q measured on two axes only.
float planeDistance(const vector3& p, const vector3& q, int axisA, int axisB) {
  const float da = at(p, axisA) - at(q, axisA);
  const float db = at(p, axisB) - at(q, axisB);
  return std::sqrt(da * da + db * db);
}

// The point on the edge between two faces (face coordinates on their axes, 0 on the third).
vector3 edgeBase(const float* extents, int faceA, int faceB) {
  vector3 e;
  at(e, OBB_Axis[faceA]) = OBB_Signs[faceA] * extents[OBB_Axis[faceA]];
  at(e, OBB_Axis[faceB]) = OBB_Signs[faceB] * extents[OBB_Axis[faceB]];
  return e;
}

}  // namespace

PathFinderObstacleOBB::PathFinderObstacleOBB(const Collision::OBB& source, const vector3& travellerHalf,
                                             const vector3& motion, float extra) {
  const vector3 halfMotion = motion * 0.5f;
  for (int i = 0; i < 3; ++i) {
    const vector3& a = source.axis[i];
    const float traveller =
        std::fabs(travellerHalf.x * a.x) + std::fabs(travellerHalf.y * a.y) + std::fabs(travellerHalf.z * a.z);
    m_extents[i] = extra + traveller + std::fabs(dot(a, halfMotion)) + 1.2f * at(source.extents, i);
    m_axes[i] = a;
  }
  m_centre = source.center + halfMotion;
}

void* PathFinderObstacleOBB::operator new(std::size_t size) noexcept {
  if (size != sizeof(PathFinderObstacleOBB) || s_failAllocations) return nullptr;
  return s_obstaclePool.Allocate();
}

void PathFinderObstacleOBB::operator delete(void* slot, std::size_t) { s_obstaclePool.Deallocate(slot); }

int32_t PathFinderObstacleOBB::LiveCount() { return s_obstaclePool.GetLiveCount(); }

void PathFinderObstacleOBB::FailAllocationsForTest(bool on) { s_failAllocations = on; }

vector3 PathFinderObstacleOBB::toLocal(const vector3& p) const {
  const vector3 d = p - m_centre;
  return {dot(m_axes[0], d), dot(m_axes[1], d), dot(m_axes[2], d)};
}

vector3 PathFinderObstacleOBB::toWorld(const vector3& l) const {
  return m_centre + m_axes[0] * l.x + m_axes[1] * l.y + m_axes[2] * l.z;
}

bool PathFinderObstacleOBB::isPointInsideOrOnEdge(const vector3& p) const {
  const vector3 l = toLocal(p);
  for (int i = 0; i < 3; ++i) {
    if (at(l, i) < -m_extents[i] || at(l, i) > m_extents[i]) return false;
  }
  return true;
}

vector3 PathFinderObstacleOBB::getClosestPointOnEdge(const vector3& p, float margin) const {
  vector3 l = toLocal(p);
  int best = OBB_Face0;
  float bound = m_extents[0] + 10.0f;
  for (int f = 0; f < OBB_FaceCount; ++f) {
    const int axis = OBB_Axis[f];
    const float d = std::fabs(OBB_Signs[f] * m_extents[axis] - at(l, axis));
    if (d < bound) {
      bound = d;
      best = f;
    }
  }
  const int axis = OBB_Axis[best];
  at(l, axis) = OBB_Signs[best] * (m_extents[axis] + margin);
  return toWorld(l);
}

bool PathFinderObstacleOBB::getHitDist(const vector3& a, const vector3& b, OBB_Face& face, float* distance) const {
  const vector3 d = b - a;
  for (int f = 0; f < OBB_FaceCount; ++f) {
    const int axis = OBB_Axis[f];
    const float sign = OBB_Signs[f];
    const float outside = sign * at(a, axis) - m_extents[axis];
    if (outside < 0.0f || sign * at(d, axis) >= 0.0f) continue;
    const float run = std::fabs(at(d, axis));
    const vector3 p = a + d * (outside / run);
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    if (std::fabs(at(p, u)) > m_extents[u] || std::fabs(at(p, v)) > m_extents[v]) continue;
    if (outside > run) return false;
    face = static_cast<OBB_Face>(f);
    if (distance) *distance = (p - a).length();
    return true;
  }
  return false;
}

bool PathFinderObstacleOBB::isHitBySegment(const vector3& a, const vector3& b, float* distance) const {
  OBB_Face face;
  return getHitDist(toLocal(a), toLocal(b), face, distance);
}

std::size_t PathFinderObstacleOBB::findPathAround(PathRoute& route, std::size_t index, float margin) const {
  const vector3 a = toLocal(route[index]);
  const vector3 b = toLocal(route[index + 1]);
  const vector3 dir = normalised(b - a);

  OBB_Face entry;
  float tIn = 0.0f;
  if (!getHitDist(a, b, entry, &tIn)) return index;
  OBB_Face exit;
  float tOut = 0.0f;
  if (!getHitDist(b, a, exit, &tOut)) {
    route[index + 1] = toWorld(a + dir * tIn);
    return index;
  }
  const vector3 pIn = a + dir * tIn;
  const vector3 pOut = b - dir * tOut;
  if (exit == entry) return index;

  const vector3 nF = faceNormal(entry);
  const vector3 nG = faceNormal(exit);
  const int axisF = OBB_Axis[entry];

  if (exit == OBB_OppositeFace[entry]) {
    // Straight through: go over whichever side face unfolds to the shortest route.
    float bestCost = 0.0f;
    vector3 bestC1, bestC2;
    bool found = false;
    for (int s = 0; s < OBB_FaceCount; ++s) {
      if (s == entry || s == exit) continue;
      const vector3 nS = faceNormal(s);
      const int axisS = OBB_Axis[s];
      const vector3 e = normalised(cross(nF, nS));
      const vector3 e1 = edgeBase(m_extents, entry, s);
      const vector3 e2 = edgeBase(m_extents, s, exit);
      const float d1 = planeDistance(pIn, e1, axisF, axisS);
      const float d2 = planeDistance(pOut, e2, axisS, axisF);
      const float cIn = dot(e, pIn);
      const float cOut = dot(e, pOut);
      const float k = (cOut - cIn) / (d1 + d2 + 2.0f * m_extents[axisF]);
      const vector3 c1 = e1 + e * (cIn + d1 * k) + normalised(nF + nS) * margin;
      const vector3 c2 = e2 + e * (cOut - d2 * k) + normalised(nS + nG) * margin;
      const float cost = (pIn - c1).length() + (c1 - c2).length() + (c2 - pOut).length();
      if (!found || cost < bestCost) {
        found = true;
        bestCost = cost;
        bestC1 = c1;
        bestC2 = c2;
      }
    }
    const vector3 points[3] = {toWorld(pIn), toWorld(bestC1), toWorld(bestC2)};
    route.insert(route.begin() + static_cast<std::ptrdiff_t>(index + 1), points, points + 3);
    return index + 3;
  }

  // Adjacent faces: one corner on their shared edge.
  const int axisG = OBB_Axis[exit];
  const vector3 e = normalised(cross(nF, nG));
  const vector3 base = edgeBase(m_extents, entry, exit);
  const float d1 = planeDistance(pIn, base, axisF, axisG);
  const float d2 = planeDistance(pOut, base, axisF, axisG);
  const float sum = d1 + d2;
  const float w = sum == 0.0f ? 0.0f : d2 / sum;
  const vector3 c = base + e * (w * dot(e, pIn) + (1.0f - w) * dot(e, pOut)) + normalised(nF + nG) * margin;
  const vector3 points[2] = {toWorld(pIn), toWorld(c)};
  route.insert(route.begin() + static_cast<std::ptrdiff_t>(index + 1), points, points + 2);
  return index + 2;
}

PathFinder::PathFinder(float margin, bool optimize, bool) : m_margin(margin), m_optimize(optimize) {
  m_obstacles.reserve(8);
}

PathFinder::~PathFinder() { clearObjects(); }

void PathFinder::addObject(const Collision::OBB& box, const vector3& travellerHalf, const vector3& motion, float extra) {
  auto* obstacle = new PathFinderObstacleOBB(box, travellerHalf, motion, extra);
  if (!obstacle) return;
  m_obstacles.push_back(obstacle);
}

void PathFinder::clearObjects() {
  for (PathFinderObstacleOBB* obstacle : m_obstacles) delete obstacle;
  m_obstacles.clear();
}

bool PathFinder::startRoute(const vector3& start, const vector3& goal, PathRoute& route, bool* startInside,
                            bool* startMoved) {
  vector3 s = start;
  vector3 g = goal;
  bool moved = false;
  *startMoved = false;
  for (const PathFinderObstacleOBB* obstacle : m_obstacles) {
    if (obstacle->isPointInsideOrOnEdge(s)) {
      s = obstacle->getClosestPointOnEdge(s, m_margin);
      if (startInside) *startInside = true;
      *startMoved = true;
      moved = true;
    }
    if (obstacle->isPointInsideOrOnEdge(g)) {
      g = obstacle->getClosestPointOnEdge(g, m_margin);
      moved = true;
    }
  }
  route.push_back(start);
  if (*startMoved) route.push_back(s);
  route.push_back(g);
  return moved;
}

std::ptrdiff_t PathFinder::nearestHit(const vector3& a, const vector3& b, const TKNamespace::bit_vector* marks) const {
  std::ptrdiff_t best = -1;
  float bestDistance = 0.0f;
  for (std::size_t i = 0; i < m_obstacles.size(); ++i) {
    if (marks && (*marks)[i]) continue;
    float distance = 0.0f;
    if (!m_obstacles[i]->isHitBySegment(a, b, &distance)) continue;
    if (best < 0 || distance < bestDistance) {
      best = static_cast<std::ptrdiff_t>(i);
      bestDistance = distance;
    }
  }
  return best;
}

bool PathFinder::findPath(const vector3& start, const vector3& goal, PathRoute& route, bool* startInside) {
  route.clear();
  if (m_obstacles.empty()) {
    route.push_back(start);
    route.push_back(goal);
    return false;
  }
  m_marks.clear();
  m_marks.resize(m_obstacles.size(), false);
  bool startMoved = false;
  bool changed = startRoute(start, goal, route, startInside, &startMoved);

  std::size_t current = route.size() - 2;
  for (std::size_t pass = 0; pass < m_obstacles.size(); ++pass) {
    const std::ptrdiff_t hit = nearestHit(route[current], route.back(), &m_marks);
    if (hit < 0) break;
    current = m_obstacles[static_cast<std::size_t>(hit)]->findPathAround(route, current, m_margin);
    m_marks.set(static_cast<std::size_t>(hit), true);
    changed = true;
  }
  if (m_optimize) optimizePath(route);
  return changed;
}

bool PathFinder::findPathForShipAvoidance(const vector3& from, const vector3& to, vector3& next) {
  if (m_obstacles.empty()) {
    next = to;
    return false;
  }
  // One working route for the whole program: ship steering asks every step and must not
  // allocate once the route has grown to its usual length.
  static PathRoute s_route;
  s_route.clear();
  bool startMoved = false;
  bool changed = startRoute(from, to, s_route, nullptr, &startMoved);

  const std::size_t current = s_route.size() - 2;
  const std::ptrdiff_t hit = nearestHit(s_route[current], s_route.back(), nullptr);
  if (hit >= 0) {
    m_obstacles[static_cast<std::size_t>(hit)]->findPathAround(s_route, current, m_margin);
    changed = true;
  }
  if (!changed) return false;

  if (m_optimize) optimizePath(s_route);
  const std::size_t drop = startMoved ? 2 : 1;
  next = s_route[drop < s_route.size() ? drop : s_route.size() - 1];
  return true;
}

void PathFinder::optimizePath(PathRoute& route) const {
  for (std::size_t p = 0; p < route.size(); ++p) {
    for (std::size_t q = p + 1; q < route.size(); ++q) {
      bool blocked = false;
      for (const PathFinderObstacleOBB* obstacle : m_obstacles) {
        if (obstacle->isPointInsideOrOnEdge(route[p]) || obstacle->isPointInsideOrOnEdge(route[q]) ||
            obstacle->isHitBySegment(route[p], route[q])) {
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

namespace {

// A ship controller's planner: the controller lives in a lower layer and sees only its side.
class ShipAvoidancePlanner final : public ShipPathFinder {
 public:
  ShipAvoidancePlanner(float margin, bool optimize, bool flag) : m_planner(margin, optimize, flag) {}
  void addObject(const Collision::OBB& box, const vector3& extent, const vector3& motion, float extra) override {
    m_planner.addObject(box, extent, motion, extra);
  }
  void clearObjects() override { m_planner.clearObjects(); }
  bool findPathForShipAvoidance(const vector3& from, const vector3& to, vector3& next) override {
    return m_planner.findPathForShipAvoidance(from, to, next);
  }

 private:
  PathFinder m_planner;
};

ShipPathFinder* makeShipPlanner(float margin, bool optimize, bool flag) {
  return new ShipAvoidancePlanner(margin, optimize, flag);
}

}  // namespace

void PathFinder::fillUpCalls(ShipsUpCalls& ships) { ships.makePathFinder = &makeShipPlanner; }
