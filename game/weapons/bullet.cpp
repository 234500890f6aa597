// Bullets: the pool, the flight with its miss rule and steering, and the hit test along the
// step's path against the joint hierarchies of what it passes.

#include "game/weapons/bullet.h"

#include <cstddef>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/universe.h"
#include "model/hierarchy/hierarchydynamic.h"

namespace {

constexpr uint32_t kBulletMask = 77;  // ships, asteroids and salvage, subsystems, defense fields
// Squared length, so steps shorter than about 0.003 units are not tested for hits.
constexpr float kMinPathSqr = 1e-5f;

// Made at start, so the first block exists before the first shot.
[[maybe_unused]] const bool s_poolMade = (Bullet::pool(), true);

vector3 Unit(const vector3& v) {
  vector3 u = v;
  return u.Normalize();
}

}  // namespace

Bullet::Bullet(const char* fireName, Sob* owner, const WeaponTargetInfo& target)
    : WeaponFire(fireName, owner), m_target(target) {}
Bullet::Bullet(SaveGameData* data) : WeaponFire(data) {}

void Bullet::initialize(const WeaponStatic* weaponStatic) {
  WeaponFire::initialize(weaponStatic);
  // A missing record leaves the speed at 0, which also turns off the steering in update, where the
  // speed is a divisor.
  m_speed = weaponStatic != nullptr ? weaponStatic->fireParameters.weaponFireSpeed : 0.0f;
}

// Returns 1 after the bullet has deleted itself, so the caller must not touch it again, and 0
// while it lives. Expiry is tested first and ends the bullet without miss results.
int Bullet::update(float dt) {
  Sob* target = m_target.getTarget();
  if (m_expireTime <= 0.0f) {
    delete this;
    return 1;
  }
  if (m_weaponStatic != nullptr && !m_weaponStatic->m_missResults.empty()) {
    const vector3 normal = getCoordSys().GetRow(2);
    if (target == nullptr) {
      applyMissResults(getPosition(), normal);
      delete this;
      return 1;
    }
    const vector3 toTarget = target->getPosition() - getPosition();
    // A negative dot product means the target now lies behind the bullet. The miss is placed at
    // the point of the flight line nearest the target, not where the bullet is: flying along +x
    // with toTarget (-5, 3, 0), it is put 5 units back.
    if (dot(getVelocity(), toTarget) < 0.0f) {
      const vector3 n = Unit(getVelocity());
      applyMissResults(getPosition() + n * dot(toTarget, n), normal);
      delete this;
      return 1;
    }
  }
  // Steers at where the target will be, in two passes: a first time from the closing speed, then a
  // better one from the distance to that predicted point. With the target 1000 ahead moving away
  // at 100 and a bullet speed of 500, t is 1000 / 400 = 2.5, lead 1250 and t2 2.5.
  if (target != nullptr && m_accurate && m_speed > 0.0f) {
    const vector3 aim = m_target.getWSTargetPosition();
    const vector3 d = aim - getPosition();
    const vector3 targetVelocity = target->getVelocity();
    const float closing = (getVelocity() - targetVelocity).length();
    const float t = closing > 0.0f ? d.length() / closing : 0.0f;
    const float lead = (d + targetVelocity * t).length();
    const float t2 = lead / m_speed;
    const vector3 v = Unit(aim + targetVelocity * t2 - getPosition()) * m_speed;
    // The velocities are not normalised, so 0.5 is a tiny threshold: at speed 100 it only refuses
    // turns of about a right angle or more.
    if (dot(v, getVelocity()) > 0.5f) setVelocity(v);
    // A missile less than one second of flight away (lead / m_speed below 1) is hit directly,
    // without waiting for the collision test.
    if (target->getSobType() == SobType::Missile && lead < m_speed) {
      hitsSob(target, target->getPosition(), -v);
      delete this;
      return 1;
    }
  }
  WeaponFire::update(dt);
  return 0;
}

void Bullet::PerformCollisionDetection() {
  const vector3 start = getOldPosition();
  const vector3 path = getPosition() - start;
  if (path.lengthSquared() <= kMinPathSqr || universe == nullptr) return;
  // Collision tests never nest, so one candidate list serves every bullet.
  static std::vector<Sob*> candidates;
  candidates.clear();
  universe->getCollisionSpan()->Query(Collision::Segment(start, path), kBulletMask, candidates);

  // The defense fields the path enters go first, in the query's order: a field that stops the
  // bullet ends it where it meets the bubble.
  for (Sob* candidate : candidates) {
    if (candidate->getSobType() != SobType::DefenseField) continue;
    // Takes the field's own movement out of the path. If the bullet goes from 0 to 100 while the
    // field moves 20 the same way, the segment runs from 20 to 100.
    const vector3 moved = candidate->getPosition() - candidate->getOldPosition();
    const Collision::Segment relative(start + moved, path - moved);
    int count = 0;
    vector3 points[2];
    const Collision::Sphere& sphere = candidate->GetBoundingSphere();
    // A path that starts inside the bubble is skipped, so a field does not stop shots leaving it.
    if ((relative.origin - sphere.center).lengthSquared() < sphere.radius * sphere.radius) continue;
    if (!Collision::FindIntersection(relative, sphere, count, points) || count == 0) continue;
    Collision::Point point;
    point.position = points[0];
    const vector3 along = points[0] - relative.origin;
    // The fraction of the relative path covered at the entry point: 20 units into a path of 80
    // gives 0.25. A zero-length path gives 0 instead of dividing by zero.
    point.t = relative.direction.lengthSquared() > 0.0f ? dot(along, relative.direction) / relative.direction.lengthSquared() : 0.0f;
    if (!stoppedByDefenseField(candidate, point, true)) continue;
    m_hitRenderTime = point.t * universe->getTimeDelta() + universe->getTotalTime();
    // Leaving here keeps anything behind the field from being hit in the same step.
    return;
  }
  Sob* best = nullptr;
  Collision::Point bestPoint;
  for (Sob* candidate : candidates) {
    if (ShouldIgnore(candidate) || candidate->getSobType() == SobType::DefenseField) continue;
    SobWithMesh* mesh = candidate->getSobMeshPtr();
    HierarchyDynamic* hierarchy = mesh != nullptr ? mesh->getHierarchy() : nullptr;
    if (hierarchy == nullptr) continue;
    // Relative to the candidate's own motion this step, still ending at the bullet.
    const vector3 moved = candidate->getPosition() - candidate->getOldPosition();
    const Collision::Segment relative(start + moved, path - moved);
    Collision::Point point;
    if (!hierarchy->DetectCollision(candidate->getCoordSys(), candidate->getPosition(), relative, point)) continue;
    // Keeps the earliest hit along the path; on a tie the candidate that came first in the query
    // stays.
    if (point.t < bestPoint.t) {
      best = candidate;
      bestPoint = point;
    }
  }
  if (best == nullptr) return;
  vector3 normal;
  calculateVisualHitNormal(bestPoint.normal, -Unit(getVelocity()), normal);
  // If the hit is not accepted the bullet flies on, and candidates farther along are not tried in
  // this step.
  if (!hitsSob(best, bestPoint.position, normal)) return;
  const float step = universe->getTimeDelta();
  // Places the hit within the step: t = 0.25 of a 0.1 step at time 12 gives 12.025.
  m_hitRenderTime = bestPoint.t * step + universe->getTotalTime();
  if (!m_accurate) applyMissResults(bestPoint.position, normal);
  kill();
}

// The target is saved as a saveable object and the speed as a plain record; the count of 2 is
// repeated in save and restore.
const SaveData Bullet::kSaveRows[2] = {
    VR2_SAVE_ROW(Bullet, m_target, 1, sizeof(WeaponTargetInfo), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(Bullet, m_speed, 1, 4, SK_Records, SDF_Deterministic),
};

bool Bullet::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "Bullet", kSaveRows, 2) && WeaponFire::save(data, type);
}

bool Bullet::restore(SaveGameData* data) {
  return restoreDescribed(data, "Bullet", kSaveRows, 2) && WeaponFire::restore(data);
}
