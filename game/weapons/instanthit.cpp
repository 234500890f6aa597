// Beams: warm-up and per-step share, following the firing weapon's muzzle, and the hit test
// along the beam's range, nearest hit first.

#include "game/weapons/instanthit.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "core/prefetch.h"
#include "game/weapons/upcalls.h"
#include "game/world/physics/coordsys.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/universe.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "game/weapons/shipweapons.h"
#include "game/weapons/weapon.h"
#include "game/ships/ship.h"
#include "game/ships/subsystem.h"

namespace {

constexpr uint32_t kBeamMask = 93;  // ships, asteroids and salvage, subsystems, dust clouds, defense fields
constexpr float kMinSegmentSqr = 1e-5f;
constexpr float kDefaultStep = 0.1f;

[[maybe_unused]] const bool s_instantHitPoolMade = (InstantHit::pool(), true);
// The muzzle of the firing weapon: the one with the id on the owner, a ship or a subsystem.
bool ShipMuzzle(Sob* owner, int32_t weaponID, vector3& position, vector3& direction) {
  Weapon* weapon = nullptr;
  if (owner == nullptr) return false;
  if (const SubSystem* sub = owner->getSubSystemPtr())
    weapon = subSystemGetWeaponWithID(*sub, weaponID);
  else if (const Ship* ship = owner->getShipPtr())
    weapon = shipGetWeaponWithID(*ship, weaponID);
  if (weapon == nullptr) return false;
  weapon->getWorldSpaceMuzzle(position, direction);
  return true;
}

InstantHit::MuzzleFinder s_muzzleFinder = &ShipMuzzle;

struct CollisionInfo {
  Sob* sob = nullptr;
  Collision::Point entry;
  Collision::Point exit;
};

// The crossings of a segment with an object's bounding sphere; the start itself when inside.
bool SphereCrossing(const Collision::Segment& segment, const Collision::Sphere& sphere, CollisionInfo& info) {
  vector3 unit = segment.direction;
  unit.Normalize();
  vector3 points[2];
  int count = 0;
  if ((segment.origin - sphere.center).lengthSquared() <= sphere.radius * sphere.radius) {
    points[0] = segment.origin;
    count = 1;
    int more = 0;
    vector3 found[2];
    if (Collision::FindIntersection(segment, sphere, more, found) && more > 0) points[1] = found[more - 1], count = 2;
  } else if (!Collision::FindIntersection(segment, sphere, count, points) || count == 0) {
    return false;
  }
  info.entry.position = points[0];
  info.exit.position = count > 1 ? points[1] : points[0];
  info.entry.normal = info.exit.normal = unit;
  info.entry.distanceSqr = (points[0] - segment.origin).lengthSquared();
  info.exit.distanceSqr = (info.exit.position - segment.origin).lengthSquared();
  return true;
}

// The joint tree a candidate's hit test walks, or null (a cloud or field takes its sphere).
const HierarchyDynamic* TreeOf(Sob* sob) {
  if (sob->getSobType() == SobType::DustCloud || sob->getSobType() == SobType::DefenseField) return nullptr;
  const SobWithMesh* mesh = sob->getSobMeshPtr();
  return mesh != nullptr ? mesh->getHierarchy() : nullptr;
}

// A tree's test reads each stack, the stack's list of joints and the top joint's matrix, each
// found through the one before and all apart in memory: asked for in three waves over every
// candidate's tree, a wave's reads hit the lines the wave before asked for, and the tests' walk
// then finds them rather than waiting on each in turn. Only fetches: nothing read here has an
// effect.
void FetchJointTrees(const std::vector<Sob*>& candidates) {
  static std::vector<const HierarchyDynamic*> trees;
  trees.clear();
  for (Sob* sob : candidates)
    if (const HierarchyDynamic* tree = TreeOf(sob)) {
      trees.push_back(tree);
      const std::vector<JointAnimStack>& stacks = tree->getStacks();
      PrefetchBytes(stacks.data(), stacks.size() * sizeof(JointAnimStack));
    }
  for (const HierarchyDynamic* tree : trees)
    for (const JointAnimStack& stack : tree->getStacks())
      if (!stack.stack.empty()) __builtin_prefetch(&stack.stack.back());
  for (const HierarchyDynamic* tree : trees)
    for (const JointAnimStack& stack : tree->getStacks())
      if (!stack.stack.empty()) PrefetchBytes(stack.stack.back(), sizeof(matrix4) + 16);
}

}  // namespace

InstantHit::InstantHit(const char* fireName, Sob* owner, const WeaponTargetInfo& target)
    : WeaponFire(fireName, owner), m_target(target) {
  if (owner != nullptr) m_owner = owner->getSobID();
}
InstantHit::InstantHit(SaveGameData* data) : WeaponFire(data) {}

void InstantHit::setMuzzleFinderForTests(MuzzleFinder finder) {
  s_muzzleFinder = finder != nullptr ? finder : &ShipMuzzle;
}

void InstantHit::setAccurate(bool accurate) {
  WeaponFire::setAccurate(accurate);
  m_inaccurateOffset = accurate ? vector3::zero : wfDrawAimError();
}

float InstantHit::getDamageMultiplier() const {
  if (m_weaponStatic == nullptr) return 0.0f;
  const float life = m_weaponStatic->fireParameters.weaponFireLifetime;
  const float warmUp = m_weaponStatic->fireParameters.weaponFireMisc1;
  // A beam whose life is no longer than its warm-up never deals damage (and never divides by 0).
  if (life - warmUp <= 0.0f || m_expireTime > life - warmUp) return 0.0f;
  const float step = universe != nullptr ? universe->getTimeDelta() : kDefaultStep;
  return m_globalDamageMultiplier * (step / (life - warmUp));
}

int InstantHit::update(float dt) {
  if (getDamageMultiplier() > 0.0f && m_effect == 0) setEffect(weaponsUpCalls().beamEffect(*this, getOwnerShip()));
  Sob* owner = m_owner.getAliveSobPtr();
  if (m_expireTime <= 0.0f || owner == nullptr) {
    delete this;
    return 1;
  }
  vector3 muzzle;
  vector3 direction;
  if (s_muzzleFinder(owner, m_weaponOwnerID, muzzle, direction)) {
    Sob* target = m_target.m_sobID.getSobPtr();
    if (target == nullptr || target->isDead()) {
      delete this;
      return 1;
    }
    vector3 heading = direction + m_inaccurateOffset;
    heading.Normalize();
    matrix3 orientation;
    physCreateCoordSysFromHeading(orientation, heading);
    setTransform(muzzle, orientation);
  }
  WeaponFire::update(dt);
  return 0;
}

bool InstantHit::ShouldIgnore(Sob* sob) const {
  if (getDamageMultiplier() == 0.0f) return true;
  if (sob != nullptr && sob->getSobType() == SobType::DustCloud) return false;
  return WeaponFire::ShouldIgnore(sob);
}

void InstantHit::PerformCollisionDetection() {
  if (m_weaponStatic == nullptr || universe == nullptr) return;
  const vector3 start = getPosition();
  const Collision::Segment segment(start, getCoordSys().GetRow(2) * m_weaponStatic->fireParameters.weaponFireRange);
  if (segment.direction.lengthSquared() <= kMinSegmentSqr) return;
  // A beam that deals nothing (in its warm-up) ignores every object, so it finds no hit.
  if (getDamageMultiplier() == 0.0f) return;
  // Collision tests never nest, so one candidate list and one hit map serve every beam.
  static std::vector<Sob*> candidates;
  static std::map<float, CollisionInfo> hits;
  candidates.clear();
  hits.clear();
  universe->getCollisionSpan()->Query(segment, kBeamMask, candidates);
  // The tests below change nothing that the ignore test reads: the ignored leave first, in order.
  candidates.erase(std::remove_if(candidates.begin(), candidates.end(), [this](Sob* sob) { return ShouldIgnore(sob); }),
                   candidates.end());
  FetchJointTrees(candidates);
  for (Sob* candidate : candidates) {
    CollisionInfo info;
    info.sob = candidate;
    if (candidate->getSobType() == SobType::DustCloud || candidate->getSobType() == SobType::DefenseField) {
      if (!SphereCrossing(segment, candidate->GetBoundingSphere(), info)) continue;
    } else {
      const HierarchyDynamic* hierarchy = TreeOf(candidate);
      Collision::PointPair points;
      if (hierarchy == nullptr ||
          !hierarchy->DetectCollisions(candidate->getCoordSys(), candidate->getPosition(), segment, points))
        continue;
      info.entry = points.nearPoint;
      info.exit = points.farPoint;
      info.entry.distanceSqr = (info.entry.position - start).lengthSquared();
    }
    hits[info.entry.distanceSqr] = info;
  }
  vector3 incoming = segment.direction;
  incoming.Normalize();
  for (auto& [distance, info] : hits) {
    // A field that stops the beam ends it at the bubble; one that lets it through is passed.
    if (info.sob->getSobType() == SobType::DefenseField) {
      if (stoppedByDefenseField(info.sob, info.entry, false)) break;
      continue;
    }
    vector3 normal;
    calculateVisualHitNormal(info.entry.normal, -incoming, normal);
    if (!hitsSob(info.sob, info.entry.position, normal)) break;
    if (info.sob->getSobType() != SobType::DustCloud)
      weaponsUpCalls().blowthroughEffect(*this, info.sob, info.exit.position, info.exit.normal);
  }
}

bool InstantHit::hitsSob(Sob* victim, const vector3& point, const vector3& normal) {
  if (!WeaponFire::hitsSob(victim, point, normal)) return true;
  if (victim->getSobType() == SobType::DustCloud) return true;
  return victim->getCurrentHealth() <= m_weaponStatic->blowThroughHealth;
}

const SaveData InstantHit::kSaveRows[3] = {
    VR2_SAVE_ROW(InstantHit, m_target, 1, sizeof(WeaponTargetInfo), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(InstantHit, m_owner, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(InstantHit, m_inaccurateOffset, 3, 4, SK_Records, SDF_Deterministic),
};

bool InstantHit::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "InstantHit", kSaveRows, 3) && WeaponFire::save(data, type);
}

bool InstantHit::restore(SaveGameData* data) {
  return restoreDescribed(data, "InstantHit", kSaveRows, 3) && WeaponFire::restore(data);
}
