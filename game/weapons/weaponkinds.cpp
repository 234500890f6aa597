#include "game/weapons/weaponkinds.h"

#include <cmath>
#include <cstddef>

#include "app/savegame/savegamedata.h"
#include "core/math/matrix.h"
#include "core/debug.h"
#include "core/math/scalar.h"
#include "game/defs/defstatics.h"
#include "game/players/player.h"
#include "game/world/collision/collision.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

// Into (-pi, pi] by whole turns.
float WrapAngle(float a) {
  while (a > kPi) a -= kTwoPi;
  while (a <= -kPi) a += kTwoPi;
  return a;
}

int32_t AttackFamily(const Sob& sob) {
  const SobStatic* s = sob.getStatic();
  return s != nullptr ? s->GetAttackFamilyIndex() : -1;
}

// Whether the weapon may hit the live object.
bool MayHit(const Weapon& weapon, const Sob& sob) { return weapon.getAccuracy(AttackFamily(sob)) != 0.0f; }

// The checks every kind makes first: a live target the weapon may hit.
bool MayTarget(const Weapon& weapon, const WeaponTargetInfo& target) {
  const Sob* sob = target.getTarget();
  return sob != nullptr && MayHit(weapon, *sob);
}

// The cone test on the target's point t in the rest frame; the unit direction to it.
bool WithinCone(const WeaponStatic& type, vector3 t, vector3* direction) {
  t.Normalize();
  if (direction != nullptr) *direction = t;
  return t.z >= type.cosMaxAngleFromNorm;
}

bool InRangeOf(const Weapon& weapon, const WeaponTargetInfo& target, const vector3& mount, bool boundIncluded) {
  return Weapon::inRange(target.m_rangeTarget, mount, weapon.getStatic()->fireParameters.weaponFireRange,
                         boundIncluded);
}

// The target's point in the gun's rest frame, the mount placed once for the range test and the
// lead.
vector3 RestCoords(const Weapon& weapon, const WeaponTargetInfo& target, const vector3& mount) {
  return weapon.getPointInGunRestCoords(target.getWSTargetPosition(weapon, mount));
}

// Whether the rows of m are unit and square to one another within a ten-thousandth: carried
// by such frames a direction turns by no more than the cone's widening allows for.
bool NearlyOrthonormal(const matrix3& m) {
  for (int r = 0; r < 3; ++r) {
    for (int c = r; c < 3; ++c) {
      const float square = dot(m.GetRow(r), m.GetRow(c)) - (r == c ? 1.0f : 0.0f);
      if (!(std::fabs(square) <= 1e-4f)) return false;
    }
  }
  return true;
}

float Extent(const vector3& v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z); }

// A loading projectile gun accepts any target and keeps its aim; an instant-hit gun always
// tests.
bool Loading(Weapon& weapon) {
  return weapon.getStatic()->weaponFireType != WeaponFireType::InstantHit && !weapon.ourTurnToFire();
}

}  // namespace

// ---- fixed ---------------------------------------------------------------------------------------

void WeaponFixed::getWorldSpaceMuzzle(vector3& position, vector3& direction) const {
  position = restToWorldPoint(m_mount != nullptr ? m_mount->muzzleOffset : vector3::zero);
  direction = restToWorldVector({0.0f, 0.0f, 1.0f});
}

void WeaponFixed::getWorldSpaceMuzzle(vector3& position, vector3& direction, vector3& up) const {
  getWorldSpaceMuzzle(position, direction);
  up = restToWorldVector({0.0f, 1.0f, 0.0f});
}

bool WeaponFixed::inCone(const WeaponTargetInfo& target, vector3* direction) const {
  const vector3 mount = getWSPosition();
  if (!InRangeOf(*this, target, mount, false)) return false;
  return WithinCone(*m_static, RestCoords(*this, target, mount), direction);
}

bool WeaponFixed::canReachTarget(const WeaponTargetInfo& target) {
  if (!MayTarget(*this, target)) return false;
  if (Loading(*this)) return true;
  return inCone(target, nullptr);
}

// A refusal of a target the weapon may hit means Loading answered false (and the range test
// placed the mount). Asked again in the same choice, the cadence gate answers the same and
// keeps its state, unless a negative (or not-a-number) burst time moves a fresh burst on at
// every call.
bool WeaponFixed::refusesOutOfRange(const WeaponTargetInfo& refused, bool& boundIncluded) const {
  boundIncluded = false;
  if (!MayTarget(*this, refused)) return false;
  return m_static->weaponFireType == WeaponFireType::InstantHit || m_static->burstFireTime >= 0.0f;
}

// The refusal found the gun not loading, and so it stays (refusesOutOfRange): MayTarget and
// inCone on the object itself, read once, from the mount and the owner's place read at the
// refusal, the accuracy asked again only for another family (no test changes the owner).
bool WeaponFixed::reachesAfterRefusal(Sob* sob, const vector3& at, Refusal& refusal) {
  const Sob* alive = sob->getSobID().getAliveSobPtr();
  if (alive == nullptr) return false;
  const int32_t family = AttackFamily(*alive);
  if (!refusal.familyKnown || refusal.family != family) {
    refusal.family = family;
    refusal.familyKnown = true;
    refusal.mayHit = getAccuracy(family) != 0.0f;
  }
  if (!refusal.mayHit) return false;
  const vector3& mount = refusal.mount;
  if (!inRange(at, mount, m_static->fireParameters.weaponFireRange, false)) return false;
  const vector3 point = WeaponTargetInfo::leadPoint(*alive, vector3::zero, *this, mount);
  return WithinCone(*m_static, getPointInGunRestCoords(point, refusal.owner, refusal.frame), nullptr);
}

// The cone test turns the point's offset from the owner into the rest frame by two nearly
// orthonormal frames: in the world that is the direction from the mount against the rest
// direction carried there. The two part by the rounding of the places and offsets involved,
// which turns a direction at most by some units in the last place of those over its length:
// the cone is widened by a hundredth of its cosine, and holds every member nearer than a
// thousandth of the places' size plus twice the mount's offset, where rounding could decide.
// Places whose squares could overflow promise nothing.
bool WeaponFixed::refusesOutsideCone(const Refusal& refusal, TargetListIndex::Cone& cone) const {
  if (usesVelocityPrediction()) return false;  // the lead moves the point by the member's velocity
  const float cosine = m_static->cosMaxAngleFromNorm - 0.01f;
  if (!(cosine > 0.0f)) return false;
  const matrix3 rest = m_mount != nullptr ? m_mount->restFrame : matrix3{};
  const vector3 offset = m_mount != nullptr ? m_mount->position : vector3::zero;
  const float places = Extent(refusal.mount) + Extent(refusal.owner);
  const float size = places + Extent(offset) + m_static->fireParameters.weaponFireRange;
  if (!(size < 1e18f) || !NearlyOrthonormal(refusal.frame) || !NearlyOrthonormal(rest)) return false;
  const float near = 2.0f * Extent(offset) + 0.001f * places + 1.0f;
  cone.axis = rest.GetRow(2) * refusal.frame;
  cone.cosineSquared = cosine * cosine;
  cone.nearSquared = near * near;
  return true;
}

void WeaponFixed::aimAtCurrentTarget() {
  if (Loading(*this)) return;
  if (m_slaveDriver != nullptr) {
    slave();
    return;
  }
  m_isTargeted = inCone(m_ActualTarget, nullptr) ? 1 : 0;
}

bool WeaponFixed::save(SaveGameData* data, SaveType type) {
  static const SaveData kRows[] = {{"Nothing", 0, 0, 0, SK_KeyOnly, SDF_Deterministic, nullptr, nullptr}};
  return saveDescribed(data, type, "WeaponFixed", kRows, 1) && saveBase(data, type);
}

bool WeaponFixed::restore(SaveGameData* data) {
  static const SaveData kRows[] = {{"Nothing", 0, 0, 0, SK_KeyOnly, SDF_Deterministic, nullptr, nullptr}};
  return restoreDescribed(data, "WeaponFixed", kRows, 1) && restoreBase(data);
}

// ---- gimbal --------------------------------------------------------------------------------------

void WeaponGimble::getWorldSpaceMuzzle(vector3& position, vector3& direction) const {
  position = restToWorldPoint(m_mount != nullptr ? m_mount->muzzleOffset : vector3::zero);
  direction = restToWorldVector(m_cachedAim);
}

void WeaponGimble::getWorldSpaceMuzzle(vector3& position, vector3& direction, vector3& up) const {
  getWorldSpaceMuzzle(position, direction);
  vector3 u = cross(cross({0.0f, 1.0f, 0.0f}, m_cachedAim), m_cachedAim);
  u.Normalize();
  up = restToWorldVector(u);
}

void WeaponGimble::aimAtCurrentTarget() {
  if (Loading(*this)) return;
  if (m_slaveDriver != nullptr) {
    slave();
    return;
  }
  vector3 aim;
  m_isTargeted = 0;
  if (inCone(m_ActualTarget, &aim)) {
    m_isTargeted = 1;
    m_cachedAim = aim;
  }
}

namespace {
const SaveData kGimbleRows[] = {VR2_SAVE_ROW(WeaponGimble, m_cachedAim, 1, 12, SK_Records, SDF_Deterministic)};
}  // namespace

bool WeaponGimble::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "WeaponGimble", kGimbleRows, 1) && saveBase(data, type);
}

bool WeaponGimble::restore(SaveGameData* data) {
  return restoreDescribed(data, "WeaponGimble", kGimbleRows, 1) && restoreBase(data);
}

// ---- turret --------------------------------------------------------------------------------------

WeaponAnimatedTurret::~WeaponAnimatedTurret() {
  if (m_turretSound != WeaponsUpCalls::InvalidEmitter) weaponsUpCalls().removeEmitter(m_turretSound, false);
}

void WeaponAnimatedTurret::bindData(const WeaponStatic* type, WeaponClassSpecificInfo* mount) {
  Weapon::bindData(type, mount);
  m_bThreeSixty = std::fabs(type->MaxAzimuth - type->MinAzimuth) >= kTwoPi;
}

bool WeaponAnimatedTurret::slave() {
  const bool on = Weapon::slave();
  if (const auto* master = dynamic_cast<const WeaponAnimatedTurret*>(m_slaveDriver)) {
    m_azimuthOffset = master->m_azimuthOffset;
    m_declinationOffset = master->m_declinationOffset;
  }
  return on;
}

void WeaponAnimatedTurret::getWorldSpaceMuzzle(vector3& position, vector3& direction, vector3& up) const {
  matrix3 rx, ry;
  rx.MakeRotateX(m_declinationOffset);
  ry.MakeRotateY(m_azimuthOffset);
  const vector3 offset = m_mount != nullptr ? m_mount->muzzleOffset : vector3::zero;
  const vector3 pivot = m_mount != nullptr ? m_mount->latitudePivot : vector3::zero;
  position = restToWorldPoint((offset * rx + pivot) * ry);
  direction = restToWorldVector(vector3{0.0f, 0.0f, 1.0f} * rx * ry);
  up = restToWorldVector(vector3{0.0f, 1.0f, 0.0f} * rx * ry);
}

void WeaponAnimatedTurret::getWorldSpaceMuzzle(vector3& position, vector3& direction) const {
  vector3 up;
  getWorldSpaceMuzzle(position, direction, up);
}

void WeaponAnimatedTurret::getAnglesToTarget(const WeaponTargetInfo& target, float& azimuth,
                                             float& declination) const {
  getAnglesToPoint(getTargetInGunRestCoords(target), azimuth, declination);
}

void WeaponAnimatedTurret::getAnglesToPoint(const vector3& t, float& azimuth, float& declination) const {
  vector3 h{t.x, 0.0f, t.z};
  h.Normalize();
  azimuth = -std::atan2(h.x, h.z);
  matrix3 ry;
  ry.MakeRotateY(azimuth);
  const vector3 p = (m_mount != nullptr ? m_mount->latitudePivot : vector3::zero) * ry;
  vector3 d = t - p;
  d.Normalize();
  declination = safeACos(dot(d, h));
  if (d.y < 0.0f) declination = -declination;
}

bool WeaponAnimatedTurret::canReachTarget(const WeaponTargetInfo& target) {
  if (!MayTarget(*this, target)) return false;
  const vector3 mount = getWSPosition();
  if (!InRangeOf(*this, target, mount, true)) return false;
  float azimuth = 0.0f, declination = 0.0f;
  getAnglesToPoint(RestCoords(*this, target, mount), azimuth, declination);
  return azimuth >= m_static->MinAzimuth && azimuth <= m_static->MaxAzimuth &&
         declination >= m_static->MinDeclination && declination <= m_static->MaxDeclination;
}

// Only after a refusal that reached the range test, so that the search places the mount no
// sooner than the tests would.
bool WeaponAnimatedTurret::refusesOutOfRange(const WeaponTargetInfo& refused, bool& boundIncluded) const {
  boundIncluded = true;
  return MayTarget(*this, refused);
}

bool WeaponAnimatedTurret::interpolateNewAngle(float& angle, float difference, float step) {
  if (std::fabs(difference) <= step) {
    angle += difference;
    return true;
  }
  angle += difference >= 0.0f ? step : -step;
  return false;
}

bool WeaponAnimatedTurret::moveAzimuthTo(float wanted, float step) {
  float delta = wanted - m_azimuthOffset;
  if (m_bThreeSixty) delta = WrapAngle(delta);
  const bool arrived = interpolateNewAngle(m_azimuthOffset, delta, step);
  m_azimuthOffset = WrapAngle(m_azimuthOffset);
  if (!m_bThreeSixty) {
    if (m_azimuthOffset < m_static->MinAzimuth) m_azimuthOffset = m_static->MinAzimuth;
    if (m_azimuthOffset > m_static->MaxAzimuth) m_azimuthOffset = m_static->MaxAzimuth;
  }
  return arrived;
}

void WeaponAnimatedTurret::clampDeclination() {
  if (m_declinationOffset < m_static->MinDeclination) m_declinationOffset = m_static->MinDeclination;
  if (m_declinationOffset > m_static->MaxDeclination) m_declinationOffset = m_static->MaxDeclination;
}

void WeaponAnimatedTurret::updateTurningSound(bool onTarget, const Sob& target) {
  const WeaponsUpCalls& calls = weaponsUpCalls();
  if (onTarget) {
    if (m_turretSound != WeaponsUpCalls::InvalidEmitter) calls.removeEmitter(m_turretSound, false);
    m_turretSound = WeaponsUpCalls::InvalidEmitter;
    return;
  }
  const Player* local = universe != nullptr ? universe->getCurrentPlayer() : nullptr;
  Visibility* seen = const_cast<Sob&>(target).getVisibility();
  if (local == nullptr || local->getPlayerIndex() < 0 ||
      static_cast<unsigned>(local->getPlayerIndex()) >= seen->getPlayerCount() ||
      seen->getLevel(static_cast<unsigned>(local->getPlayerIndex())) != 2)
    return;
  vector3 muzzle, direction;
  getWorldSpaceMuzzle(muzzle, direction);
  if (m_turretSound == WeaponsUpCalls::InvalidEmitter) {
    m_turretSound = calls.addEmitter(m_static->turretSound, muzzle);
  } else {
    calls.setEmitterPosition(m_turretSound, muzzle);
  }
}

void WeaponAnimatedTurret::aimAtCurrentTarget() {
  if (m_slaveDriver != nullptr) {
    slave();
    return;
  }
  bool intersect = false;
  Sob* sob = m_ActualTarget.getTarget();
  const auto* type = sob != nullptr && sob->getShipPtr() != nullptr
                         ? dynamic_cast<const ShipStaticBase*>(sob->getStatic())
                         : nullptr;
  if (type != nullptr && type->m_useTargetRandom) {
    vector3 muzzle, direction;
    getWorldSpaceMuzzle(muzzle, direction);
    const Collision::Segment barrel(muzzle, direction * m_static->fireParameters.weaponFireRange);
    // The aim box: the share of the model's box that the type's random aim points may take.
    const vector3 e = type->m_localBox.extents;
    const float lo[3] = {type->m_targetRandomPointXMin, type->m_targetRandomPointYMin, type->m_targetRandomPointZMin};
    const float hi[3] = {type->m_targetRandomPointXMax, type->m_targetRandomPointYMax, type->m_targetRandomPointZMax};
    const float ext[3] = {e.x, e.y, e.z};
    float half[3], centre[3];
    for (int j = 0; j < 3; ++j) {
      half[j] = ext[j] * (hi[j] - lo[j]) / 2.0f;
      centre[j] = ext[j] * (hi[j] + lo[j]) / 2.0f;
    }
    const matrix3& m = sob->getCoordSys();
    Collision::OBB box;
    box.center = sob->getPosition() + vector3{centre[0], centre[1], centre[2]} * m;
    for (int j = 0; j < 3; ++j) box.axis[j] = m.GetRow(j);
    box.extents = {half[0], half[1], half[2]};
    intersect = Collision::Intersect(box, barrel);
    updateTurningSound(intersect, *sob);
  }
  float azimuth = 0.0f, declination = 0.0f;
  getAnglesToTarget(m_ActualTarget, azimuth, declination);
  const float factor = intersect ? m_static->speedMultiplierWhenPointingAtTarget : 1.0f;
  const bool azimuthArrived = moveAzimuthTo(azimuth, m_static->AzimuthPerStep * factor);
  const bool declinationArrived =
      interpolateNewAngle(m_declinationOffset, declination - m_declinationOffset, m_static->DeclinationPerStep * factor);
  clampDeclination();
  m_isTargeted = (azimuthArrived && declinationArrived) || intersect ? 1 : 0;
}

void WeaponAnimatedTurret::MoveToHomePosition() {
  if (m_slaveDriver != nullptr) {
    slave();
    return;
  }
  moveAzimuthTo(0.0f, m_static->AzimuthPerStep * 0.5f);
  interpolateNewAngle(m_declinationOffset, -m_declinationOffset, m_static->DeclinationPerStep * 0.5f);
  clampDeclination();
}

void WeaponAnimatedTurret::findNewPointOnTarget(WeaponTargetInfo& target) {
  Sob* sob = target.getTarget();
  if (sob == nullptr) return;
  vector3 point, normal;
  sob->getTargetOnSob(getWSPosition(), point, normal, 0.0f);
  target.reset(sob, point, normal, target.m_rangeTarget);
}

namespace {
const SaveData kTurretRows[] = {
    VR2_SAVE_ROW(WeaponAnimatedTurret, m_bThreeSixty, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(WeaponAnimatedTurret, m_azimuthOffset, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(WeaponAnimatedTurret, m_declinationOffset, 1, 4, SK_Records, SDF_Deterministic),
};
}  // namespace

bool WeaponAnimatedTurret::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "WeaponAnimatedTurret", kTurretRows, 3) && saveBase(data, type);
}

bool WeaponAnimatedTurret::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "WeaponAnimatedTurret", kTurretRows, 3)) return false;
  SaveNormaliseBool(m_bThreeSixty);
  return restoreBase(data);
}

// ---- makers --------------------------------------------------------------------------------------

Weapon* WeaponStatic::CreateAndBindWeapon(Sob* owner, int32_t index) {
  Weapon* weapon = nullptr;
  switch (weaponType) {
    case WK_Fixed: weapon = new WeaponFixed(owner); break;
    case WK_Gimble: weapon = new WeaponGimble(owner); break;
    case WK_AnimatedTurret: weapon = new WeaponAnimatedTurret(owner); break;
    default: dbFatalf("Bad weopon type defined!");
  }
  weapon->m_weaponIndex = index;
  WeaponClassSpecificInfo* mount = nullptr;
  const SobStatic* ownerType = owner != nullptr ? owner->getStatic() : nullptr;
  if (WeaponStaticInfo* mounts =
          ownerType != nullptr ? weaponStaticInfoOf(const_cast<SobStatic&>(*ownerType), false) : nullptr) {
    if (index >= 0 && static_cast<size_t>(index) < mounts->weapons.size())
      mount = mounts->weapons[static_cast<size_t>(index)].get();
  }
  weapon->bindData(this, mount);
  return weapon;
}

bool weaponKindsInstall() {
  return SaveObjectRegistryInstall("WeaponFixed", [](SaveGameData* d) -> SaveObject* { return new WeaponFixed(d); }) &&
         SaveObjectRegistryInstall("WeaponGimble",
                                   [](SaveGameData* d) -> SaveObject* { return new WeaponGimble(d); }) &&
         SaveObjectRegistryInstall("WeaponAnimatedTurret",
                                   [](SaveGameData* d) -> SaveObject* { return new WeaponAnimatedTurret(d); });
}
