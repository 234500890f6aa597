#include "game/squadrons/pathfind.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "core/fixedalloc.h"
#include "core/math/lanes.h"
#include "game/ships/shipcontroller.h"
#include "game/ships/upcalls.h"

namespace {

// The face tables as constants, so that the segment test unrolls over the faces.
constexpr int32_t kFaceAxis[OBB_FaceCount] = {0, 0, 2, 2, 1, 1};
constexpr float kFaceSign[OBB_FaceCount] = {1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f};

}  // namespace

const int32_t OBB_Axis[OBB_FaceCount] = {kFaceAxis[0], kFaceAxis[1], kFaceAxis[2],
                                         kFaceAxis[3], kFaceAxis[4], kFaceAxis[5]};
const float OBB_Signs[OBB_FaceCount] = {kFaceSign[0], kFaceSign[1], kFaceSign[2],
                                        kFaceSign[3], kFaceSign[4], kFaceSign[5]};
const OBB_Face OBB_OppositeFace[OBB_FaceCount] = {OBB_Face1, OBB_Face0, OBB_Face3, OBB_Face2, OBB_Face5, OBB_Face4};

namespace {

using ObstacleAllocator = FixedSizeObjAllocator<PathFinderObstacleOBB, 500>;

// Made with the program's static objects and never destroyed, so path finders of static
// lifetime can still free their obstacles at exit.
ObstacleAllocator& s_obstaclePool = *new ObstacleAllocator;
bool s_failAllocations = false;

// Coordinate i of v, the vector read as three floats: detours pick their axes at run time.
static_assert(sizeof(vector3) == 3 * sizeof(float));
float& at(vector3& v, int i) { return reinterpret_cast<float*>(&v)[i]; }
float at(const vector3& v, int i) { return reinterpret_cast<const float*>(&v)[i]; }

// The outward unit normal of a face, in box-local coordinates.
vector3 faceNormal(int face) {
  vector3 n;
  at(n, OBB_Axis[face]) = OBB_Signs[face];
  return n;
}

vector3 normalised(vector3 v) { return v.Normalize(); }

// The distance between p and q measured on two axes only.
[[gnu::always_inline]] inline float planeDistance(const vector3& p, const vector3& q, int axisA, int axisB) {
  const float da = at(p, axisA) - at(q, axisA);
  const float db = at(p, axisB) - at(q, axisB);
  return std::sqrt(da * da + db * db);
}

// The point on the edge between two faces (face coordinates on their axes, 0 on the third).
[[gnu::always_inline]] inline vector3 edgeBase(const float* extents, int faceA, int faceB) {
  vector3 e;
  at(e, OBB_Axis[faceA]) = OBB_Signs[faceA] * extents[OBB_Axis[faceA]];
  at(e, OBB_Axis[faceB]) = OBB_Signs[faceB] * extents[OBB_Axis[faceB]];
  return e;
}

// The unit vectors at a detour's corners for each pair of faces f and s: along their shared
// edge, and out of it halfway between them. Made once, with the expressions a detour used to
// make them with every time.
struct CornerFrames {
  vector3 edge[OBB_FaceCount][OBB_FaceCount];
  vector3 out[OBB_FaceCount][OBB_FaceCount];
  CornerFrames() {
    for (int f = 0; f < OBB_FaceCount; ++f) {
      for (int s = 0; s < OBB_FaceCount; ++s) {
        edge[f][s] = normalised(cross(faceNormal(f), faceNormal(s)));
        out[f][s] = normalised(faceNormal(f) + faceNormal(s));
      }
    }
  }
};

const CornerFrames& cornerFrames() {
  static const CornerFrames frames;
  return frames;
}

// The face walk's tests for the two faces of an axis, four legs (or axes) at once, each lane
// with the walk's own expressions, so that not-a-number and ties land on the same side: w is
// the axis, u and v the two others in the walk's order. A leg runs towards at most one of the
// two faces, except when its run along w is not a number: then the + face is on the walk's
// way first and always holds the crossing (its u and v are not numbers either), so the + face
// stands for the axis where it is a candidate and the − face elsewhere. Bit k of plus: the +
// face stands for the axis; of onFace: a lies outside that face's plane, the leg runs towards
// it and crosses the plane within the face; of past: the crossing lies beyond b. The lanes of
// faces that are no candidates may divide by zero; nothing reads them.
[[gnu::always_inline]] inline void axisLanes(Lanes aw, Lanes dw, Lanes ew, Lanes au, Lanes du, Lanes eu, Lanes av,
                                             Lanes dv, Lanes ev, unsigned& onFace, unsigned& past, unsigned& plus) {
  const Lanes zero{};
  const Lanes up{kFaceSign[0], kFaceSign[0], kFaceSign[0], kFaceSign[0]};
  const Lanes down{kFaceSign[1], kFaceSign[1], kFaceSign[1], kFaceSign[1]};
  const Lanes outUp = up * aw - ew;
  const Lanes outDown = down * aw - ew;
  const Masks towardsUp = ~(outUp < zero) & ~(up * dw >= zero);
  const Masks towardsDown = ~(outDown < zero) & ~(down * dw >= zero);
  const Lanes outside = reinterpret_cast<Lanes>((towardsUp & reinterpret_cast<Masks>(outUp)) |
                                                (~towardsUp & reinterpret_cast<Masks>(outDown)));
  const Lanes run = AbsLanes(dw);
  const Lanes t = outside / run;
  const Lanes pu = au + du * t;
  const Lanes pv = av + dv * t;
  onFace = LaneBits((towardsUp | towardsDown) & ~((AbsLanes(pu) > eu) | (AbsLanes(pv) > ev)));
  past = LaneBits(outside > run);
  plus = LaneBits(towardsUp);
}

// The face of axis pair p (0 for faces 0 and 1, 1 for 2 and 3, 2 for 4 and 5) that stands for
// it where plus is set.
constexpr int pairFace(int p, bool plus) { return 2 * p + (plus ? 0 : 1); }

// The distance from a to the crossing of face F's plane, as the walk computes it.
template <int F>
float faceDistance(const float* extents, const vector3& a, const vector3& d) {
  constexpr int axis = kFaceAxis[F];
  constexpr float sign = kFaceSign[F];
  const float outside = sign * at(a, axis) - extents[axis];
  const vector3 p = a + d * (outside / std::fabs(at(d, axis)));
  return (p - a).length();
}

// The same for face f.
float entryDistance(int f, const float* extents, const vector3& a, const vector3& d) {
  switch (f) {
    case 0: return faceDistance<0>(extents, a, d);
    case 1: return faceDistance<1>(extents, a, d);
    case 2: return faceDistance<2>(extents, a, d);
    case 3: return faceDistance<3>(extents, a, d);
    case 4: return faceDistance<4>(extents, a, d);
    default: return faceDistance<5>(extents, a, d);
  }
}

// Four points' coordinates, lane k for point k: x, y and z.
[[gnu::always_inline]] inline void loadFourPoints(const vector3* p, Lanes out[3]) {
  static_assert(sizeof(vector3) == 3 * sizeof(float));
  const float* f = reinterpret_cast<const float*>(p);
  const Lanes m0 = LoadLanes(f);      // x0 y0 z0 x1
  const Lanes m1 = LoadLanes(f + 4);  // y1 z1 x2 y2
  const Lanes m2 = LoadLanes(f + 8);  // z2 x3 y3 z3
  out[0] = __builtin_shufflevector(__builtin_shufflevector(m0, m1, 0, 3, 6, 7), m2, 0, 1, 2, 5);
  out[1] = __builtin_shufflevector(__builtin_shufflevector(m0, m1, 1, 4, 7, 7), m2, 0, 1, 2, 6);
  out[2] = __builtin_shufflevector(__builtin_shufflevector(m0, m1, 2, 5, 5, 5), m2, 0, 1, 4, 7);
}

// The segment test of four obstacles at once, lane k for obstacles[k] and its leg from la[k]
// to lb[k] (box-local), with the one-box test's expressions. Bit k of the answer: leg k enters
// its box; then the face entered is entryFace(bits, k).
struct FourFaces {
  unsigned firstOn[3];  // the axis pair (faces 0/1, 2/3, 4/5) that decides each leg
  unsigned plus[3];     // its + face stands for it
};

[[gnu::always_inline]] inline unsigned fourHits(PathFinderObstacleOBB* const* obstacles, const vector3* la,
                                                const vector3* lb, FourFaces& bits) {
  static_assert(kFaceAxis[0] == 0 && kFaceAxis[2] == 2 && kFaceAxis[4] == 1);
  Lanes a[3], b[3];
  loadFourPoints(la, a);
  loadFourPoints(lb, b);
  const Lanes d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const Lanes e0 = LoadLanes(obstacles[0]->getExtents());
  const Lanes e1 = LoadLanes(obstacles[1]->getExtents());
  const Lanes e2 = LoadLanes(obstacles[2]->getExtents());
  const Lanes e3 = LoadLanes(obstacles[3]->getExtents());
  const Lanes t0 = __builtin_shufflevector(e0, e1, 0, 4, 1, 5);
  const Lanes t1 = __builtin_shufflevector(e2, e3, 0, 4, 1, 5);
  const Lanes t2 = __builtin_shufflevector(e0, e1, 2, 6, 3, 7);
  const Lanes t3 = __builtin_shufflevector(e2, e3, 2, 6, 3, 7);
  const Lanes e[3] = {__builtin_shufflevector(t0, t1, 0, 1, 4, 5), __builtin_shufflevector(t0, t1, 2, 3, 6, 7),
                      __builtin_shufflevector(t2, t3, 0, 1, 4, 5)};
  unsigned onFace[3], past[3];
  // Axes 0, 2 and 1, as the faces go; u and v follow w.
  axisLanes(a[0], d[0], e[0], a[1], d[1], e[1], a[2], d[2], e[2], onFace[0], past[0], bits.plus[0]);
  axisLanes(a[2], d[2], e[2], a[0], d[0], e[0], a[1], d[1], e[1], onFace[1], past[1], bits.plus[1]);
  axisLanes(a[1], d[1], e[1], a[2], d[2], e[2], a[0], d[0], e[0], onFace[2], past[2], bits.plus[2]);
  // As in the one-box test, a leg's first face on it decides.
  unsigned decided = 0, hits = 0;
  for (int p = 0; p < 3; ++p) {
    bits.firstOn[p] = onFace[p] & ~decided;
    decided |= onFace[p];
    hits |= bits.firstOn[p] & ~past[p];
  }
  return hits;
}

// The face entered by leg k of fourHits.
inline int entryFace(const FourFaces& bits, int k) {
  int p = 0;
  while (!((bits.firstOn[p] >> k) & 1u)) ++p;
  return pairFace(p, (bits.plus[p] >> k) & 1u);
}

// The route of a query in every obstacle's own frame: each route point is turned into each
// box's local coordinates once per query, however many legs and containment tests read it.
// Route position k uses slot slots[k]; slot s keeps the point's coordinates local to obstacle i
// at row(s)[i], with obstacles 0 to pending[s] - 1 still to do, and whether any obstacle done
// contains the point. One set for the program, as the ship avoidance's working route.
struct RouteFrames {
  const std::vector<PathFinderObstacleOBB*>* obstacles = nullptr;
  std::size_t count = 0;
  std::vector<vector3> locals;
  std::vector<std::size_t> pending;
  std::vector<uint8_t> inside;
  std::vector<uint32_t> slots;
  // One leg already tested against every obstacle: its slots and whether any obstacle is hit.
  uint32_t knownFrom = UINT32_MAX;
  uint32_t knownTo = UINT32_MAX;
  bool knownBlocked = false;

  void reset(const std::vector<PathFinderObstacleOBB*>& list) {
    obstacles = &list;
    count = list.size();
    pending.clear();
    inside.clear();
    slots.clear();
    knownFrom = knownTo = UINT32_MAX;
  }
  // A slot with every obstacle still to do.
  [[gnu::always_inline]] uint32_t newSlot() {
    const auto slot = static_cast<uint32_t>(pending.size());
    pending.push_back(count);
    inside.push_back(0);
    if (locals.size() < (slot + 1) * count) locals.resize((slot + 1) * count);
    return slot;
  }
  vector3* row(uint32_t slot) { return locals.data() + slot * count; }
  // Route point k in every obstacle's frame.
  const vector3* at(const PathRoute& route, std::size_t k) {
    const uint32_t slot = slots[k];
    if (pending[slot] != 0) {
      vector3* local = row(slot);
      for (std::size_t i = 0; i < pending[slot]; ++i) {
        if ((*obstacles)[i]->toLocalInside(route[k], local[i])) inside[slot] = 1;
      }
      pending[slot] = 0;
    }
    return row(slot);
  }
  // Whether any obstacle contains route point k.
  bool contained(const PathRoute& route, std::size_t k) {
    at(route, k);
    return inside[slots[k]] != 0;
  }
};

RouteFrames s_frames;

}  // namespace

PathFinderObstacleOBB::PathFinderObstacleOBB(const Collision::OBB& source, const vector3& travellerHalf,
                                             const vector3& motion, float extra)
    : m_centre(source.center + motion * 0.5f) {
  const vector3 halfMotion = motion * 0.5f;
  // The three axes' extents side by side, lane i for axis i, each with the operations of
  //   extra + |t.x a.x| + |t.y a.y| + |t.z a.z| + |a · halfMotion| + 1.2 sourceExtent
  // in that order (t the traveller's half size): every obstacle of every query is built so.
  const vector3* a = source.axis;
  const Lanes x{a[0].x, a[1].x, a[2].x, 0.0f};
  const Lanes y{a[0].y, a[1].y, a[2].y, 0.0f};
  const Lanes z{a[0].z, a[1].z, a[2].z, 0.0f};
  const Lanes traveller = AbsLanes(travellerHalf.x * x) + AbsLanes(travellerHalf.y * y) + AbsLanes(travellerHalf.z * z);
  const Lanes along = x * halfMotion.x + y * halfMotion.y + z * halfMotion.z;
  const Lanes sourceExtents{source.extents.x, source.extents.y, source.extents.z, 0.0f};
  const Lanes extents = extra + traveller + AbsLanes(along) + 1.2f * sourceExtents;
  std::memcpy(m_extents, &extents, sizeof extents);
  std::memcpy(m_byAxis[0], &x, sizeof x);
  std::memcpy(m_byAxis[1], &y, sizeof y);
  std::memcpy(m_byAxis[2], &z, sizeof z);
}

void* PathFinderObstacleOBB::operator new(std::size_t size) noexcept {
  if (size != sizeof(PathFinderObstacleOBB) || s_failAllocations) return nullptr;
  return s_obstaclePool.Allocate();
}

void PathFinderObstacleOBB::operator delete(void* slot, std::size_t) { s_obstaclePool.Deallocate(slot); }

int32_t PathFinderObstacleOBB::LiveCount() { return s_obstaclePool.GetLiveCount(); }

void PathFinderObstacleOBB::FailAllocationsForTest(bool on) { s_failAllocations = on; }

[[gnu::always_inline]] inline vector3 PathFinderObstacleOBB::toWorld(const vector3& l) const {
  return m_centre + getAxis(0) * l.x + getAxis(1) * l.y + getAxis(2) * l.z;
}

bool PathFinderObstacleOBB::isPointInsideOrOnEdge(const vector3& p) const {
  vector3 local;
  return toLocalInside(p, local);
}

vector3 PathFinderObstacleOBB::getClosestPointOnEdgeLocal(vector3 l, float margin) const {
  // The faces' distances written out with their axes and sides, in face order: a loop picking
  // the coordinate by index kept its branches.
  static_assert(kFaceAxis[0] == 0 && kFaceAxis[1] == 0 && kFaceAxis[2] == 2 && kFaceAxis[3] == 2 && kFaceAxis[4] == 1 &&
                kFaceAxis[5] == 1);
  const float* e = m_extents;
  const float distances[OBB_FaceCount] = {
      std::fabs(kFaceSign[0] * e[0] - l.x), std::fabs(kFaceSign[1] * e[0] - l.x), std::fabs(kFaceSign[2] * e[2] - l.z),
      std::fabs(kFaceSign[3] * e[2] - l.z), std::fabs(kFaceSign[4] * e[1] - l.y), std::fabs(kFaceSign[5] * e[1] - l.y)};
  int best = OBB_Face0;
  float bound = m_extents[0] + 10.0f;
  for (int f = 0; f < OBB_FaceCount; ++f) {
    const bool closer = distances[f] < bound;
    bound = closer ? distances[f] : bound;
    best = closer ? f : best;
  }
  const int axis = OBB_Axis[best];
  at(l, axis) = OBB_Signs[best] * (m_extents[axis] + margin);
  return toWorld(l);
}

// The walk over the faces in order passes over every face but the candidates whose plane is
// crossed beside the face; the first other candidate decides: no hit when its crossing lies
// beyond b, else the hit. Every face is tested at once, without branches: the answers are
// rarely the same twice running.
bool PathFinderObstacleOBB::getHitDist(const vector3& a, const vector3& b, OBB_Face& face, float* distance) const {
  const vector3 d = b - a;
  const float* e = m_extents;
  static_assert(kFaceAxis[0] == 0 && kFaceAxis[2] == 2 && kFaceAxis[4] == 1);
  // One axis a lane: 0, 2 and 1, as the faces go; a last lane of no leg, never on a face. Each
  // order of the coordinates is a shuffle of them in x, y, z order, made once (the leg's run
  // lane by lane, as the scalar difference).
  const Lanes la = LanesOf(a);
  const Lanes ld = LanesOf(b) - la;
  const Lanes le = __builtin_shufflevector(LoadLanes(e), Lanes{}, 0, 1, 2, 4);
  unsigned onFace = 0, past = 0, plus = 0;
  axisLanes(__builtin_shufflevector(la, la, 0, 2, 1, 3), __builtin_shufflevector(ld, ld, 0, 2, 1, 3),
            __builtin_shufflevector(le, le, 0, 2, 1, 3), __builtin_shufflevector(la, la, 1, 0, 2, 3),
            __builtin_shufflevector(ld, ld, 1, 0, 2, 3), __builtin_shufflevector(le, le, 1, 0, 2, 3),
            __builtin_shufflevector(la, la, 2, 1, 0, 3), __builtin_shufflevector(ld, ld, 2, 1, 0, 3),
            __builtin_shufflevector(le, le, 2, 1, 0, 3), onFace, past, plus);
  if (onFace == 0) return false;
  const int p = __builtin_ctz(onFace);
  if ((past >> p) & 1u) return false;
  const int f = pairFace(p, (plus >> p) & 1u);
  face = static_cast<OBB_Face>(f);
  if (distance) *distance = entryDistance(f, e, a, d);
  return true;
}

bool PathFinderObstacleOBB::isHitBySegment(const vector3& a, const vector3& b, float* distance) const {
  OBB_Face face;
  return getHitDist(toLocal(a), toLocal(b), face, distance);
}

std::size_t PathFinderObstacleOBB::findPathAround(PathRoute& route, std::size_t index, float margin) const {
  const vector3 a = toLocal(route[index]);
  const vector3 b = toLocal(route[index + 1]);
  OBB_Face entry;
  float tIn = 0.0f;
  if (!getHitDist(a, b, entry, &tIn)) return index;
  return findPathAroundEntered(route, index, a, b, entry, tIn, margin);
}

std::size_t PathFinderObstacleOBB::findPathAroundEntered(PathRoute& route, std::size_t index, const vector3& a,
                                                         const vector3& b, OBB_Face entry, float tIn, float margin) const {
  const vector3 dir = normalised(b - a);
  OBB_Face exit;
  float tOut = 0.0f;
  if (!getHitDist(b, a, exit, &tOut)) {
    route[index + 1] = toWorld(a + dir * tIn);
    return index;
  }
  const vector3 pIn = a + dir * tIn;
  const vector3 pOut = b - dir * tOut;
  if (exit == entry) return index;

  const CornerFrames& corners = cornerFrames();
  const int axisF = OBB_Axis[entry];

  if (exit == OBB_OppositeFace[entry]) {
    // Straight through: go over whichever side face unfolds to the shortest route.
    float bestCost = 0.0f;
    vector3 bestC1, bestC2;
    bool found = false;
    for (int s = 0; s < OBB_FaceCount; ++s) {
      if (s == entry || s == exit) continue;
      const int axisS = OBB_Axis[s];
      const vector3& e = corners.edge[entry][s];
      const vector3 e1 = edgeBase(m_extents, entry, s);
      const vector3 e2 = edgeBase(m_extents, s, exit);
      const float d1 = planeDistance(pIn, e1, axisF, axisS);
      const float d2 = planeDistance(pOut, e2, axisS, axisF);
      const float cIn = dot(e, pIn);
      const float cOut = dot(e, pOut);
      const float k = (cOut - cIn) / (d1 + d2 + 2.0f * m_extents[axisF]);
      const vector3 c1 = e1 + e * (cIn + d1 * k) + corners.out[entry][s] * margin;
      const vector3 c2 = e2 + e * (cOut - d2 * k) + corners.out[s][exit] * margin;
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
  const vector3& e = corners.edge[entry][exit];
  const vector3 base = edgeBase(m_extents, entry, exit);
  const float d1 = planeDistance(pIn, base, axisF, axisG);
  const float d2 = planeDistance(pOut, base, axisF, axisG);
  const float sum = d1 + d2;
  const float w = sum == 0.0f ? 0.0f : d2 / sum;
  const vector3 c = base + e * (w * dot(e, pIn) + (1.0f - w) * dot(e, pOut)) + corners.out[entry][exit] * margin;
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
  // The obstacles need no destruction: their slots go back to the pool all at once, as their
  // operator delete would give them back one by one.
  static_assert(std::is_trivially_destructible_v<PathFinderObstacleOBB>);
  s_obstaclePool.DeallocateAll(m_obstacles.data(), m_obstacles.size());
  m_obstacles.clear();
}

bool PathFinder::startRoute(const vector3& start, const vector3& goal, PathRoute& route, bool* startInside,
                            bool* startMoved) {
  RouteFrames& frames = s_frames;
  frames.reset(m_obstacles);
  const uint32_t startSlot = frames.newSlot();
  const uint32_t goalSlot = frames.newSlot();
  vector3 s = start;
  vector3 g = goal;
  bool moved = false;
  *startMoved = false;
  // The local coordinates taken here hold for the final ends from the obstacle after each
  // end's last move on.
  std::size_t startDone = 0;
  std::size_t goalDone = 0;
  for (std::size_t i = 0; i < m_obstacles.size(); ++i) {
    const PathFinderObstacleOBB* obstacle = m_obstacles[i];
    vector3 ls;
    const bool startIn = obstacle->toLocalInside(s, ls);
    frames.row(startSlot)[i] = ls;
    if (startIn) {
      s = obstacle->getClosestPointOnEdgeLocal(ls, m_margin);
      if (startInside) *startInside = true;
      *startMoved = true;
      moved = true;
      startDone = i + 1;
    }
    vector3 lg;
    const bool goalIn = obstacle->toLocalInside(g, lg);
    frames.row(goalSlot)[i] = lg;
    if (goalIn) {
      g = obstacle->getClosestPointOnEdgeLocal(lg, m_margin);
      moved = true;
      goalDone = i + 1;
    }
  }
  frames.pending[startSlot] = startDone;
  frames.pending[goalSlot] = goalDone;
  route.push_back(start);
  if (*startMoved) {
    // The start itself lies in a box, so no leg from it is ever clear: its coordinates are
    // never read.
    const uint32_t inside = frames.newSlot();
    frames.pending[inside] = 0;
    frames.inside[inside] = 1;
    frames.slots.push_back(inside);
    route.push_back(s);
  }
  frames.slots.push_back(startSlot);
  route.push_back(g);
  frames.slots.push_back(goalSlot);
  return moved;
}

std::ptrdiff_t PathFinder::nearestHit(const PathRoute& route, std::size_t a, std::size_t b,
                                      const TKNamespace::bit_vector* marks, OBB_Face& nearestFace,
                                      float& nearestDistance) const {
  RouteFrames& frames = s_frames;
  const vector3* la = frames.at(route, a);
  const vector3* lb = frames.at(route, b);
  std::ptrdiff_t best = -1;
  float bestDistance = 0.0f;
  const std::size_t count = m_obstacles.size();
  std::size_t i = 0;
  // Four boxes at a time, the hits taken in obstacle order; the last few one at a time.
  for (; i + 4 <= count; i += 4) {
    FourFaces bits;
    for (unsigned hits = fourHits(&m_obstacles[i], la + i, lb + i, bits); hits != 0; hits &= hits - 1) {
      const int k = __builtin_ctz(hits);
      const std::size_t j = i + static_cast<std::size_t>(k);
      if (marks && (*marks)[j]) continue;
      const int face = entryFace(bits, k);
      const float distance = entryDistance(face, m_obstacles[j]->getExtents(), la[j], lb[j] - la[j]);
      if (best < 0 || distance < bestDistance) {
        best = static_cast<std::ptrdiff_t>(j);
        bestDistance = distance;
        nearestFace = static_cast<OBB_Face>(face);
      }
    }
  }
  for (; i < count; ++i) {
    if (marks && (*marks)[i]) continue;
    float distance = 0.0f;
    OBB_Face face;
    if (!m_obstacles[i]->getHitDist(la[i], lb[i], face, &distance)) continue;
    if (best < 0 || distance < bestDistance) {
      best = static_cast<std::ptrdiff_t>(i);
      bestDistance = distance;
      nearestFace = face;
    }
  }
  nearestDistance = bestDistance;
  return best;
}

std::size_t PathFinder::detour(PathRoute& route, std::size_t at, std::size_t hit, OBB_Face face, float distance) const {
  RouteFrames& frames = s_frames;
  const std::size_t before = route.size();
  const vector3 next = route[at + 1];
  // The leg's ends in the box's frame, as the search for the nearest hit took them.
  const vector3 a = frames.at(route, at)[hit];
  const vector3 b = frames.at(route, at + 1)[hit];
  const std::size_t last = m_obstacles[hit]->findPathAroundEntered(route, at, a, b, face, distance, m_margin);
  if (route.size() > before) {
    // The points the detour put in after at take fresh slots, in route order.
    const std::size_t count = route.size() - before;
    frames.slots.insert(frames.slots.begin() + static_cast<std::ptrdiff_t>(at + 1), count, 0u);
    for (std::size_t k = 0; k < count; ++k) frames.slots[at + 1 + k] = frames.newSlot();
  } else if (std::memcmp(&route[at + 1], &next, sizeof next) != 0) {
    frames.slots[at + 1] = frames.newSlot();
  }
  return last;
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
    OBB_Face face;
    float distance = 0.0f;
    const std::ptrdiff_t hit = nearestHit(route, current, route.size() - 1, &m_marks, face, distance);
    if (hit < 0) break;
    current = detour(route, current, static_cast<std::size_t>(hit), face, distance);
    m_marks.set(static_cast<std::size_t>(hit), true);
    changed = true;
  }
  if (m_optimize) optimizeFramed(route);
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
  OBB_Face face;
  float distance = 0.0f;
  const std::ptrdiff_t hit = nearestHit(s_route, current, s_route.size() - 1, nullptr, face, distance);
  // Every obstacle was tried on this leg: shortening need not try them again.
  s_frames.knownFrom = s_frames.slots[current];
  s_frames.knownTo = s_frames.slots.back();
  s_frames.knownBlocked = hit >= 0;
  if (hit >= 0) {
    detour(s_route, current, static_cast<std::size_t>(hit), face, distance);
    changed = true;
  }
  if (!changed) return false;

  // Only the point after the start is answered. A moved start follows the first point, which
  // a box holds: shortening keeps its neighbour, and only shortening from the moved start
  // can change the answer.
  const std::size_t drop = startMoved ? 2 : 1;
  if (m_optimize) {
    next = s_route[farthestSeen(s_route, drop - 1)];
  } else {
    next = s_route[drop < s_route.size() ? drop : s_route.size() - 1];
  }
  return true;
}

void PathFinder::optimizePath(PathRoute& route) const {
  RouteFrames& frames = s_frames;
  frames.reset(m_obstacles);
  for (std::size_t k = 0; k < route.size(); ++k) frames.slots.push_back(frames.newSlot());
  optimizeFramed(route);
}

bool PathFinder::sees(const PathRoute& route, std::size_t p, std::size_t q) const {
  RouteFrames& frames = s_frames;
  // A leg known to be blocked is not seen whatever holds its ends: asking would turn them
  // into the frames of the boxes not yet done.
  const bool known = frames.slots[p] == frames.knownFrom && frames.slots[q] == frames.knownTo;
  if (known && frames.knownBlocked) return false;
  if (frames.contained(route, p) || frames.contained(route, q)) return false;
  if (known) return true;
  const vector3* lp = frames.at(route, p);
  const vector3* lq = frames.at(route, q);
  const std::size_t count = m_obstacles.size();
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    FourFaces bits;
    if (fourHits(&m_obstacles[i], lp + i, lq + i, bits) != 0) return false;
  }
  for (; i < count; ++i) {
    OBB_Face face;
    if (m_obstacles[i]->getHitDist(lp[i], lq[i], face)) return false;
  }
  return true;
}

// Each point P keeps the farthest later point Q it sees, each later point asked once in turn
// and each one seen dropping the points between. A P held by a box sees nothing, and its
// neighbour is kept whatever it sees.
void PathFinder::optimizeFramed(PathRoute& route) const {
  RouteFrames& frames = s_frames;
  for (std::size_t p = 0; p < route.size(); ++p) {
    if (frames.contained(route, p)) continue;
    for (std::size_t q = p + 2; q < route.size(); ++q) {
      if (!sees(route, p, q)) continue;
      const auto from = static_cast<std::ptrdiff_t>(p + 1);
      const auto to = static_cast<std::ptrdiff_t>(q);
      route.erase(route.begin() + from, route.begin() + to);
      frames.slots.erase(frames.slots.begin() + from, frames.slots.begin() + to);
      q = p + 1;
    }
  }
}

// Shortening from p leaves after it the last point from p + 2 on that p sees, or p + 1 when
// it sees none (as when a box holds p): asked from the end, the first point seen is the
// answer, and the points before it need no test.
std::size_t PathFinder::farthestSeen(const PathRoute& route, std::size_t p) const {
  for (std::size_t q = route.size() - 1; q >= p + 2; --q) {
    if (sees(route, p, q)) return q;
  }
  return p + 1;
}

namespace {

// A ship controller's planner: the controller lives in a lower layer and sees only its side.
// A ship's planner holds obstacles only from its avoidance query to the end of its step, and
// ships step one after another, so the planners share one working finder for their obstacles:
// its list is written by every ship and stays in the cache, where a list of each planner's own
// has left it since the ship's last step. A planner filled while another holds the working
// finder uses a finder of its own instead; either way a query sees the planner's obstacles
// alone, in the order added. Which planner holds each working finder is kept beside it, not in
// the planners: a planner's step then only reads its object, which it would otherwise write
// twice (taking the finder and giving it back), each planner on a line of its own.
class ShipAvoidancePlanner final : public ShipPathFinder {
 public:
  ShipAvoidancePlanner(float margin, bool optimize) : m_margin(margin), m_optimize(optimize) {}
  ~ShipAvoidancePlanner() override { clearObjects(); }
  ShipAvoidancePlanner(const ShipAvoidancePlanner&) = delete;
  ShipAvoidancePlanner& operator=(const ShipAvoidancePlanner&) = delete;

  // Planners made one after another lie side by side, a few to a line, rather than each on a
  // line of its own among the heap's other blocks: ships step in much the order they were
  // made, and a step reads its planner's line.
  static void* operator new(std::size_t size);
  static void operator delete(void* slot, std::size_t size) { pool().Deallocate(slot); }

  void addObject(const Collision::OBB& box, const vector3& extent, const vector3& motion, float extra) override {
    const int kind = m_optimize ? 1 : 0;
    if (s_holder[kind] != this) return addFirst(box, extent, motion, extra);
    s_working[kind]->addObject(box, extent, motion, extra);
  }
  void clearObjects() override {
    const int kind = m_optimize ? 1 : 0;
    if (s_holder[kind] == this) {
      s_working[kind]->clearObjects();
      s_holder[kind] = nullptr;
    } else if (m_own != nullptr) {
      m_own->clearObjects();
    }
  }
  bool findPathForShipAvoidance(const vector3& from, const vector3& to, vector3& next) override {
    PathFinder* holding = this->holding();
    if (holding == nullptr) {
      // What a finder without obstacles answers.
      next = to;
      return false;
    }
    return holding->findPathForShipAvoidance(from, to, next);
  }

 private:
  // The finder holding the obstacles added since the last clear, or null when none were added.
  // A planner holds its own finder only while it holds obstacles, as the working finder was
  // not free when the planner's first came: so the obstacles stay in one finder.
  PathFinder* holding() const {
    const int kind = m_optimize ? 1 : 0;
    if (s_holder[kind] == this) return s_working[kind];
    if (m_own != nullptr && m_own->getObstacleCount() != 0) return m_own.get();
    return nullptr;
  }
  // Adds to the finder that holds this planner's obstacles, taking one for the first: the
  // working one when free, else its own. Out of line, so that adding to the working finder is
  // a plain jump.
  [[gnu::noinline]] void addFirst(const Collision::OBB& box, const vector3& extent, const vector3& motion, float extra) {
    const int kind = m_optimize ? 1 : 0;
    PathFinder* finder = holding();
    if (finder == nullptr && s_holder[kind] == nullptr) {
      s_holder[kind] = this;
      s_working[kind]->setMargin(m_margin);
      finder = s_working[kind];
    } else if (finder == nullptr) {
      if (m_own == nullptr) m_own = std::make_unique<PathFinder>(m_margin, m_optimize);
      finder = m_own.get();
    }
    finder->addObject(box, extent, motion, extra);
  }

  using Pool = FixedSizeObjAllocator<ShipAvoidancePlanner, 256>;
  // Made with the program's static objects and never destroyed, like the obstacles' pool.
  static Pool& pool() {
    static Pool& s_pool = *new Pool;
    return s_pool;
  }

  // The working finders, without and with shortening, made with the program's static objects
  // and never destroyed, like the obstacles' pool; and the planner holding each (null when
  // free).
  static PathFinder* const s_working[2];
  static const ShipAvoidancePlanner* s_holder[2];
  std::unique_ptr<PathFinder> m_own;
  float m_margin;
  bool m_optimize;
};

PathFinder* const ShipAvoidancePlanner::s_working[2] = {new PathFinder(0.0f, false), new PathFinder(0.0f, true)};
const ShipAvoidancePlanner* ShipAvoidancePlanner::s_holder[2] = {nullptr, nullptr};

void* ShipAvoidancePlanner::operator new(std::size_t size) {
  void* slot = size == sizeof(ShipAvoidancePlanner) ? pool().Allocate() : nullptr;
  if (slot == nullptr) throw std::bad_alloc();
  return slot;
}

// The third setting is one the finder does not use (see PathFinder's constructor).
ShipPathFinder* makeShipPlanner(float margin, bool optimize, bool) {
  return new ShipAvoidancePlanner(margin, optimize);
}

}  // namespace

void PathFinder::fillUpCalls(ShipsUpCalls& ships) { ships.makePathFinder = &makeShipPlanner; }
