/*
 * Answers where an aimed point lies in the world at the moment of asking. Each query resolves the
 * stored handle afresh, tests it for null and then applies the target's present position and axes
 * to the local point or normal. The two weapon-aware queries and the static leadPoint all end in
 * the LeadPoint template, so they predict alike. m_rangeTarget is stored, copied and saved here,
 * but no query reads it.
 */
#include "game/weapons/weapontargetinfo.h"

#include <cstddef>

#include "app/savegame/savegamedata.h"
#include "core/math/matrix.h"
#include "game/weapons/weapon.h"
#include "game/world/sob/sob.h"

const WeaponTargetInfo WeaponTargetInfo::zero;

WeaponTargetInfo::WeaponTargetInfo(Sob* sob, const vector3& localPoint, const vector3& localNormal,
                                   const vector3& rangeTarget) {
  // reset would copy the vectors even for a null object, so this test is what keeps such a record
  // all zero.
  if (sob != nullptr) reset(sob, localPoint, localNormal, rangeTarget);
}

WeaponTargetInfo::WeaponTargetInfo(const WeaponTargetInfo& other)
    : Saveable(other),
      m_sobID(other.m_sobID),
      m_localPoint(other.m_localPoint),
      m_localNormal(other.m_localNormal),
      m_rangeTarget(other.m_rangeTarget) {}

// Leaves the Saveable base as it is, unlike the copy constructor, which copies it too. A new field
// has to be added in both and in kSaveRows.
WeaponTargetInfo& WeaponTargetInfo::operator=(const WeaponTargetInfo& other) {
  m_sobID = other.m_sobID;
  m_localPoint = other.m_localPoint;
  m_localNormal = other.m_localNormal;
  m_rangeTarget = other.m_rangeTarget;
  return *this;
}

void WeaponTargetInfo::reset(Sob* sob, const vector3& localPoint, const vector3& localNormal,
                             const vector3& rangeTarget) {
  m_sobID = sob != nullptr ? sob->getSobID() : SobID();
  m_localPoint = localPoint;
  m_localNormal = localNormal;
  m_rangeTarget = rangeTarget;
}

vector3 WeaponTargetInfo::getWSTargetPosition() const {
  const Sob* sob = getTarget();
  if (sob == nullptr) return vector3::zero;
  return sob->getPosition() + m_localPoint * sob->getCoordSys();
}

vector3 WeaponTargetInfo::getWSTargetNormal() const {
  const Sob* sob = getTarget();
  if (sob == nullptr) return vector3::zero;
  // A normal is a direction, so it is turned but not moved by the target's position.
  return m_localNormal * sob->getCoordSys();
}

namespace {

// The point on the live sob as the weapon leads it; the mount is placed (gun()) only when the
// prediction needs it.
template <class Gun>
vector3 LeadPoint(const vector3& localPoint, const Sob& sob, const Weapon& weapon, Gun gun) {
  const vector3 p = sob.getPosition() + localPoint * sob.getCoordSys();
  if (!weapon.usesVelocityPrediction()) return p;
  // Two estimates of the flight time, no more; the shooter's own motion is left out.
  const vector3 at = gun();
  const float speed = weapon.getStatic()->fireParameters.weaponFireSpeed;
  const vector3 v = sob.getVelocityOfBSPosition(localPoint);
  // Take a target 1000 units away, receding at 10 per second, and a shot speed of 100: t1 is 10 s,
  // p1 lies 1100 out, t2 is 11 s and the answer lies 1110 out. t2 covers the whole flight, so it
  // is applied to p and not to p1.
  const float t1 = (p - at).length() / speed;
  const vector3 p1 = p + v * t1;
  const float t2 = (p1 - at).length() / speed;
  return p + v * t2;
}

}  // namespace

vector3 WeaponTargetInfo::getWSTargetPosition(const Weapon& weapon) const {
  const Sob* sob = getTarget();
  if (sob == nullptr) return vector3::zero;
  return LeadPoint(m_localPoint, *sob, weapon, [&] { return weapon.getWSPosition(); });
}

vector3 WeaponTargetInfo::getWSTargetPosition(const Weapon& weapon, const vector3& gun) const {
  const Sob* sob = getTarget();
  if (sob == nullptr) return vector3::zero;
  return leadPoint(*sob, m_localPoint, weapon, gun);
}

vector3 WeaponTargetInfo::leadPoint(const Sob& sob, const vector3& localPoint, const Weapon& weapon,
                                    const vector3& gun) {
  return LeadPoint(localPoint, sob, weapon, [&] { return gun; });
}

const SaveData WeaponTargetInfo::kSaveRows[] = {
    VR2_SAVE_ROW(WeaponTargetInfo, m_sobID, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(WeaponTargetInfo, m_localPoint, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(WeaponTargetInfo, m_localNormal, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(WeaponTargetInfo, m_rangeTarget, 1, 12, SK_Records, SDF_Deterministic),
};

bool WeaponTargetInfo::save(SaveGameData* data, SaveType type) {
  // The row count comes from the array, so an added row is picked up here and in restore.
  return saveDescribed(data, type, "WeaponTargetInfo", kSaveRows, sizeof(kSaveRows) / sizeof(kSaveRows[0]));
}

bool WeaponTargetInfo::restore(SaveGameData* data) {
  return restoreDescribed(data, "WeaponTargetInfo", kSaveRows, sizeof(kSaveRows) / sizeof(kSaveRows[0]));
}
