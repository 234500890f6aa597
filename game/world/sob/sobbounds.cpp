// A space object's bounding volumes, its proxies in the world's spans and intercept prediction.

#include <algorithm>
#include <cmath>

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

// The grid of type, or null; made at first use and never destroyed, as objects may outlive
// the statics of this file at the program's end.
MovingPointGrid<Sob>* SphereGrid(SobType type) {
  static MovingPointGrid<Sob>** const s_grids = [] {
    auto** grids = new MovingPointGrid<Sob>*[NUMBER_SobTypes]();
    for (SobType searched : {SobType::Ship, SobType::SubSystem, SobType::Asteroid, SobType::Salvage,
                             SobType::DustCloud, SobType::Missile}) {
      grids[static_cast<int>(searched)] = new MovingPointGrid<Sob>(kSphereCell);
    }
    return grids;
  }();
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

// The body-space point p of a body at position with axes m (rows), and the world velocity of
// that point for a body of angular velocity w and velocity v. Callers that need several points
// of one body read its state once and hand it to these.
vector3 PositionOfBodyPoint(const vector3& position, const matrix3& m, const vector3& p) {
  return position + m.GetRow(0) * p.x + m.GetRow(1) * p.y + m.GetRow(2) * p.z;
}

vector3 VelocityOfBodyPoint(const vector3& w, const vector3& v, const matrix3& m, const vector3& p) {
  const vector3 r = m.GetRow(0) * p.x + m.GetRow(1) * p.y + m.GetRow(2) * p.z;
  return cross(w, r) + v;
}

}  // namespace

vector3 Sob::getVelocityOfBSPosition(const vector3& p) const {
  return VelocityOfBodyPoint(getAngularVelocity(), getVelocity(), getCoordSys(), p);
}

vector3 Sob::getPositionOfBSPosition(const vector3& p) const {
  return PositionOfBodyPoint(getPosition(), getCoordSys(), p);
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
  const Collision::OBB local = m_static ? m_static->m_localBox : Collision::OBB();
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
  const vector3& w = getAngularVelocity();
  const vector3& v = getVelocity();
  auto toBody = [&](const vector3& u) { return vector3(dot(axes.GetRow(0), u), dot(axes.GetRow(1), u), dot(axes.GetRow(2), u)); };
  const vector3 a = toBody(VelocityOfBodyPoint(w, v, axes, p)) * lookAhead;
  const vector3 b = toBody(VelocityOfBodyPoint(w, v, axes, q)) * lookAhead;

  vector3 first;
  vector3 second;
  float r = 0;
  if (a.lengthSquared() + b.lengthSquared() < 2.0f * Axis(e, i) * Axis(e, i)) {
    first = p + a * 0.5f;
    second = q + b * 0.5f;
    r = r0 + std::max(a.length(), b.length());
  } else {
    first = (p + q) * 0.5f;
    second = ((p + a) + (q + b)) * 0.5f;
    r = r0 + Axis(e, i);
  }
  const vector3& position = getPosition();
  const vector3 worldFirst = PositionOfBodyPoint(position, axes, first);
  const vector3 worldSecond = PositionOfBodyPoint(position, axes, second);
  m_avoidanceCapsule.segment = Collision::Segment(worldFirst, worldSecond - worldFirst);
  m_avoidanceCapsule.radius = 1.5f * r;
  if (m_avoidanceProxy) {
    Collision::AABB box;
    m_avoidanceCapsule.ComputeAABB(box);
    m_avoidanceProxy->Update(box);
  }
}

void Sob::UpdateBoundingVolumes() {
  const Collision::Sphere local = m_static ? m_static->m_bounds : Collision::Sphere();
  const vector3& position = getPosition();
  const matrix3& axes = getCoordSys();
  m_boundingSphere.center = PositionOfBodyPoint(position, axes, local.center);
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
  const Collision::OBB box = m_static ? m_static->m_localBox : Collision::OBB();
  m_worldOBB.center = PositionOfBodyPoint(position, axes, box.center);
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
