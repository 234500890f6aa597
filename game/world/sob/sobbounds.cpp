// A space object's bounding volumes, its proxies in the world's spans and intercept prediction.

#include <algorithm>
#include <cmath>

#include "core/math/lanes.h"
#include "game/world/itweak.h"
#include "game/world/sob/boundschanges.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/upcalls.h"

namespace {

float& Axis(vector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
float Axis(const vector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

struct ProxyValues {
  uint32_t category;
  uint32_t mask;
  int32_t group;
};

// The collision proxy of each kind that has one (category 0: none).
ProxyValues CollisionValues(SobType type) {
  switch (type) {
    case SobType::Ship: return {0x1, 0x27, 0};
    case SobType::Asteroid:
    case SobType::Salvage: return {0x4, 0x1, 0};
    case SobType::DustCloud: return {0x10, 0x1, 1};
    case SobType::Missile: return {0x2, 0x49, 0};
    case SobType::SubSystem: return {0x8, 0x2, 0};
    case SobType::Nebula: return {0x20, 0x1, 1};
    case SobType::DefenseField: return {0x40, 0x2, 1};
    default: return {0, 0, 0};
  }
}

ProxyValues AvoidanceValues(SobType type) {
  switch (type) {
    case SobType::Ship: return {0x1, 0x5, 0};
    case SobType::Asteroid:
    case SobType::Salvage: return {0x4, 0x1, 0};
    default: return {0, 0, 0};
  }
}

// The proxy of values in span, or null when the kind has none there or the span is missing.
std::unique_ptr<Collision::Internal::Span::Proxy> MakeProxy(Collision::Span<Sob>* target, const ProxyValues& values,
                                                            const Collision::AABB& box, Sob* user) {
  if (values.category == 0 || !target) return nullptr;
  auto proxy = target->CreateProxy(box, user);
  proxy->categoryBits = values.category;
  proxy->maskBits = values.mask;
  proxy->groupId = values.group;
  return proxy;
}

}  // namespace

namespace {
uint64_t s_typeDataChanges[NUMBER_SobTypes] = {};

// The side of the cells of the sphere grids: about two thirds of the usual request (weapon,
// retaliation and detection ranges of 1,200 to 4,500), so a request touches a few cells each way.
constexpr float kSphereCell = 2048.0f;

// The grids of the searched types, null for the others. Out of line, so that the ask below,
// made at every move, saves no registers for the making.
[[gnu::noinline]] MovingPointGrid<Sob>** MakeSphereGrids() {
  auto** grids = new MovingPointGrid<Sob>*[NUMBER_SobTypes]();
  for (SobType searched : {SobType::Ship, SobType::SubSystem, SobType::Asteroid, SobType::Salvage, SobType::DustCloud,
                           SobType::Missile}) {
    grids[static_cast<int>(searched)] = new MovingPointGrid<Sob>(kSphereCell);
  }
  return grids;
}

// The grid of type, or null; made at first use and never destroyed, as objects may outlive
// the statics of this file at the program's end.
MovingPointGrid<Sob>* SphereGrid(SobType type) {
  static MovingPointGrid<Sob>** const s_grids = MakeSphereGrids();
  const auto index = static_cast<uint32_t>(type);
  return index < static_cast<uint32_t>(NUMBER_SobTypes) ? s_grids[index] : nullptr;
}
}  // namespace

const MovingPointGrid<Sob>* SobSphereGrid(SobType type) { return SphereGrid(type); }

void Sob::placeSphere() {
  MovingPointGrid<Sob>* grid = SphereGrid(m_sobType);
  if (grid != m_sphereGrid) unplaceSphere();
  m_sphereGrid = grid;
  if (grid != nullptr) grid->place(this, m_spherePlace, m_boundingSphere.center);
}

void Sob::unplaceSphere() {
  if (m_sphereGrid != nullptr) m_sphereGrid->remove(m_spherePlace);
  m_sphereGrid = nullptr;
}

void Sob::SetBoundingSphere(const Collision::Sphere& sphere) {
  m_boundingSphere = sphere;
  placeSphere();
}

uint64_t SobTypeDataChanges(SobType type) { return s_typeDataChanges[static_cast<uint32_t>(type) % NUMBER_SobTypes]; }

void NoteSobTypeDataChange(SobType type) { ++s_typeDataChanges[static_cast<uint32_t>(type) % NUMBER_SobTypes]; }

const matrix3& Sob::getCoordSys() const {
  static const matrix3 zero(0, 0, 0, 0, 0, 0, 0, 0, 0);
  return zero;
}

namespace {

// The local volumes of an object without static data, read in place of a copy of the static's.
const Collision::OBB kNoBox;
const Collision::Sphere kNoSphere;

// a × b lane by lane: (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x).
[[gnu::always_inline]] inline Lanes CrossLanes(Lanes a, Lanes b) {
  const Lanes a1 = __builtin_shufflevector(a, a, 1, 2, 0, 3);
  const Lanes b2 = __builtin_shufflevector(b, b, 2, 0, 1, 3);
  const Lanes a2 = __builtin_shufflevector(a, a, 2, 0, 1, 3);
  const Lanes b1 = __builtin_shufflevector(b, b, 1, 2, 0, 3);
  return a1 * b2 - a2 * b1;
}

// A body's axes (the rows of its orientation) in lanes, read once by callers that turn several
// points of it. Each lane of the sums below takes the scalar form's own operations in its order
// (row 0's term, then row 1's, then row 2's), so the results are the same bits.
struct BodyAxes {
  Lanes row[3];
  explicit BodyAxes(const matrix3& m) {
    for (int r = 0; r < 3; ++r) row[r] = Lanes{m.m[3 * r], m.m[3 * r + 1], m.m[3 * r + 2], 0.0f};
  }
  // The body-space offset p in world axes.
  Lanes turn(const vector3& p) const { return row[0] * p.x + row[1] * p.y + row[2] * p.z; }
  // The world place of the body-space point p of a body at position.
  Lanes place(Lanes position, const vector3& p) const { return position + row[0] * p.x + row[1] * p.y + row[2] * p.z; }
  // The world velocity of the body-space point p of a body of angular velocity w and velocity v.
  Lanes velocity(Lanes w, Lanes v, const vector3& p) const { return CrossLanes(w, turn(p)) + v; }
};

}  // namespace

vector3 Sob::getVelocityOfBSPosition(const vector3& p) const {
  return VectorOf(BodyAxes(getCoordSys()).velocity(LanesOf(getAngularVelocity()), LanesOf(getVelocity()), p));
}

vector3 Sob::getPositionOfBSPosition(const vector3& p) const {
  return VectorOf(BodyAxes(getCoordSys()).place(LanesOf(getPosition()), p));
}

void Sob::changedPosition() {
  UpdateBoundingVolumes();
  UpdateCollisionProxies();
}

void Sob::setSleepingFlag(bool on) { SetProxyless(FlagSleeping, on); }

void Sob::setInHyperspace(bool on) { SetProxyless(FlagInHyperspace, on); }

void Sob::SetProxyless(uint32_t bit, bool on) {
  SetFlag(bit, on);
  if (on) {
    m_avoidanceProxy.reset();
    m_collisionProxy.reset();
  } else {
    // A fresh proxy stands at the box alone: the avoidance capsule and squadron group follow at
    // once, as after a load, or an object that wakes and never moves keeps a capsule of nothing.
    CreateCollisionProxies();
    UpdateCollisionProxies();
  }
}

void Sob::CreateCollisionProxies() {
  // Each replacement is made before the old proxy goes.
  if (auto proxy = MakeProxy(avoidanceSpan(), AvoidanceValues(m_sobType), m_worldAABB, this)) {
    m_avoidanceProxy = std::move(proxy);
  }
  if (auto proxy = MakeProxy(collisionSpan(), CollisionValues(m_sobType), m_worldAABB, this)) {
    m_collisionProxy = std::move(proxy);
  }
}

void Sob::UpdateCollisionProxies() {
  if (m_collisionProxy) {
    Collision::AABB box = m_worldAABB;
    const vector3 d = getPosition() - getOldPosition();
    for (int i = 0; i < 3; ++i) {
      const float di = Axis(d, i);
      if (di < 0) {
        Axis(box.max, i) += -di;
      } else {
        Axis(box.min, i) -= di;
      }
    }
    m_collisionProxy->Update(box);
  }
  if (m_avoidanceProxy) {
    if (m_sobType == SobType::Ship) {
      if (const int32_t squadron = worldUpCalls().shipSquadronId(this)) m_avoidanceProxy->groupId = squadron;
    }
    UpdateAvoidanceCapsule();
  }
}

void Sob::UpdateAvoidanceCapsule() {
  const Collision::OBB& local = m_static ? m_static->m_localBox : kNoBox;
  const vector3& c = local.center;
  const vector3& e = local.extents;
  int i = 0;
  if (e.y > e.x && e.y > e.z) {
    i = 1;
  } else if (e.z > e.x && e.z > e.y) {
    i = 2;
  }
  const int j = (i + 1) % 3;
  const int k = (i + 2) % 3;
  const float m = std::max(Axis(e, j), Axis(e, k));
  const float h = Axis(e, i) - 0.8f * m;
  vector3 p = c;
  vector3 q = c;
  Axis(p, i) += h;
  Axis(q, i) -= h;
  const float r0 = std::sqrt(Axis(e, j) * Axis(e, j) + Axis(e, k) * Axis(e, k) + (0.8f * m) * (0.8f * m));

  const ITweak* tweak = ITweak::i();
  const float lookAhead = tweak ? tweak->avoidance.capsuleLookAheadTime : 2.0f;
  // The body's state read once for the four points below.
  const matrix3& axes = getCoordSys();
  const BodyAxes frame(axes);
  const Lanes position = LanesOf(getPosition());
  const Lanes w = LanesOf(getAngularVelocity());
  const Lanes v = LanesOf(getVelocity());
  // Into body axes: each lane a row's dot product, (x x' + y y') + z z', from the columns.
  const Lanes column[3] = {Lanes{axes.m[0], axes.m[3], axes.m[6], 0.0f}, Lanes{axes.m[1], axes.m[4], axes.m[7], 0.0f},
                           Lanes{axes.m[2], axes.m[5], axes.m[8], 0.0f}};
  auto toBody = [&](Lanes u) { return column[0] * u[0] + column[1] * u[1] + column[2] * u[2]; };
  const Lanes a = toBody(frame.velocity(w, v, p)) * lookAhead;
  const Lanes b = toBody(frame.velocity(w, v, q)) * lookAhead;
  const vector3 av = VectorOf(a);
  const vector3 bv = VectorOf(b);

  Lanes first;
  Lanes second;
  float r = 0;
  const Lanes pl = LanesOf(p);
  const Lanes ql = LanesOf(q);
  if (av.lengthSquared() + bv.lengthSquared() < 2.0f * Axis(e, i) * Axis(e, i)) {
    first = pl + a * 0.5f;
    second = ql + b * 0.5f;
    r = r0 + std::max(av.length(), bv.length());
  } else {
    first = (pl + ql) * 0.5f;
    second = ((pl + a) + (ql + b)) * 0.5f;
    r = r0 + Axis(e, i);
  }
  const Lanes worldFirst = frame.place(position, VectorOf(first));
  const Lanes worldSecond = frame.place(position, VectorOf(second));
  m_avoidanceCapsule.segment = Collision::Segment(VectorOf(worldFirst), VectorOf(worldSecond - worldFirst));
  m_avoidanceCapsule.radius = 1.5f * r;
  if (m_avoidanceProxy) {
    Collision::AABB box;
    m_avoidanceCapsule.ComputeAABB(box);
    m_avoidanceProxy->Update(box);
  }
}

void Sob::UpdateBoundingVolumes() {
  const Collision::Sphere& local = m_static ? m_static->m_bounds : kNoSphere;
  const matrix3& axes = getCoordSys();
  const BodyAxes frame(axes);
  const Lanes position = LanesOf(getPosition());
  m_boundingSphere.center = VectorOf(frame.place(position, local.center));
  placeSphere();
  switch (m_sobType) {
    case SobType::WeaponFire:
    case SobType::Volume:
    case SobType::Formation:
    case SobType::DefenseField:
    case SobType::Waypoint:
      return;
    default:
      break;
  }
  const Collision::OBB& box = m_static ? m_static->m_localBox : kNoBox;
  m_worldOBB.center = VectorOf(frame.place(position, box.center));
  for (int r = 0; r < 3; ++r) m_worldOBB.axis[r] = axes.GetRow(r);
  m_worldOBB.extents = box.extents;
  m_worldOBB.ComputeAABB(m_worldAABB);
}

vector3 Sob::predictIntersectionPointWithTarget(const vector3& shooterPos, const vector3& shooterVel, float speed,
                                                const vector3& targetPos, const vector3& targetVel) {
  const vector3 d = targetPos - shooterPos;
  const float dist = d.length();
  const float rel = (shooterVel - targetVel).length();
  if (rel < 10.0f || dist < 20.0f) return targetPos;
  vector3 lead = targetVel * (dist / rel);
  if (speed > 0.0f) lead = targetVel * ((d + lead).length() / speed);
  if (lead.lengthSquared() > 1000000.0f) lead.NormalizeToLength(1000.0f);
  return targetPos + lead;
}

vector3 Sob::predictIntersectionPointWithTarget(const Sob* target) const {
  const float speed = m_sobType == SobType::Ship ? worldUpCalls().maxSpeedWithFormation(this) : 0.0f;
  return predictIntersectionPointWithTarget(getPosition(), getVelocity(), speed, target->getPosition(),
                                            target->getVelocity());
}
