// The weapon results: damage with friendly fire, armour facing, shields and penetration; push;
// disable; further fire; latch.

#include "game/weapons/weaponresult.h"

#include "core/debug.h"
#include "core/math/matrix.h"
#include "core/math/scalar.h"
#include "game/players/gamerandom.h"
#include "game/players/alliance.h"
#include "game/players/player.h"
#include "game/ships/ship.h"
#include "game/weapons/missiles/missile.h"
#include "game/weapons/weaponfire.h"
#include "game/weapons/upcalls.h"
#include "game/weapons/weaponstatic.h"
#include "game/world/itweak.h"
#include "game/world/physics/coordsys.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/sob/sobwithmesh.h"
#include "game/world/universe.h"

namespace {

// Radians, because weaponArmourFactor compares them with the result of safeACos. Both bounds
// belong to the zone before them, so a hit at exactly 45 degrees is still a front hit.
constexpr float kFrontLimit = 0.7853982f;  // 45 degrees
constexpr float kSideLimit = 2.3561945f;   // 135 degrees
constexpr int32_t kEngineTrailsOff = 2;

DustCloudCharger s_dustCloudCharger = nullptr;

// ---- what the template reads of weapon fire ----------------------------------------------------

int32_t ShooterOf(const WeaponFire& fire) { return fire.m_playerIndex; }
// May be null. DamageHealth then uses a shield factor and a penetration of 1 and shows no hit
// effect.
const WeaponStatic* WeaponOf(const WeaponFire& fire) { return fire.getWeaponStatic(); }
const WeaponFireStatic* EffectsOf(const WeaponFire& fire) { return fire.getFireStatic(); }
float LifeLeftOf(const WeaponFire& fire) { return fire.m_expireTime; }
float MultiplierOf(const WeaponFire& fire) { return fire.getDamageMultiplier(); }
// Null both when the shot has no owner and when its owner is not a ship. Damage is then credited
// to nobody, and a push does nothing.
Ship* OwnerShipOf(const WeaponFire& fire) {
  Sob* owner = fire.getOwnerShip();
  return owner != nullptr ? owner->getShipPtr() : nullptr;
}
void DamageBy(Sob& victim, float amount, WeaponFire& fire) { victim.takeDamage(amount, &fire); }
// Weapon fire does not latch.
void LatchOnto(WeaponFire&, Sob&, const vector3&, const vector3&) {}

// ---- what the template reads of a missile -------------------------------------------------------

int32_t ShooterOf(const Missile& missile) { return missile.m_playerIndex; }
// The missile set mirrors the weapon fire set name for name, and overload resolution on Source
// picks between them. A further source needs the same eight functions, declared above the
// templates that call them.
const WeaponStatic* WeaponOf(const Missile& missile) { return missile.getWeaponStatic(); }
const WeaponFireStatic* EffectsOf(const Missile& missile) { return missile.getWeaponFireStatic(); }
float LifeLeftOf(const Missile& missile) { return missile.m_expireTime; }
float MultiplierOf(const Missile& missile) { return missile.m_damageMultiplier; }
Ship* OwnerShipOf(const Missile& missile) { return missile.getOwnerShip(); }
void DamageBy(Sob& victim, float amount, Missile& missile) { victim.takeDamage(amount, &missile); }
// A missile holds on where it hit, in the victim's frame, as it arrived.
void LatchOnto(Missile& missile, Sob& victim, const vector3& point, const vector3&) {
  // The mesh pointer is used unchecked here; the WRT_LatchWithTarget case of
  // ApplyWeaponResultTemplate tests it before calling.
  LatchManager* latches = victim.getSobMeshPtr()->getLatchManager();
  if (latches == nullptr) return;
  const matrix3& frame = victim.getCoordSys();
  const vector3 d = point - victim.getPosition();
  // Dotting the world offset with each row of the victim's frame gives its coordinates along the
  // victim's own axes: a hit 5 units along row 2 becomes (0, 0, 5).
  const vector3 local(dot(d, frame.GetRow(0)), dot(d, frame.GetRow(1)), dot(d, frame.GetRow(2)));
  // The transpose serves as the inverse, which holds only while the coordinate system is a pure
  // rotation without scale.
  matrix3 inverse = frame;
  inverse.Transpose();
  latches->latchObject(&missile, local, inverse * missile.getCoordSys(), false);
}

// ---- shared steps --------------------------------------------------------------------------

// A random amount between the result's two parameters: one draw from the weapons' stream.
float RandomAmount(const WeaponResult& result) {
  // There is no fallback amount: a result applied before the random streams exist ends in a fatal
  // error.
  if (randomStreams == nullptr) dbFatalf("weapon results: no random streams");
  // Dividing by 2^32 in double keeps the bits of the draw and maps it to a fraction from 0 up to
  // 1. With parameters 10 and 20, a draw of 2^31 gives 0.5 and so 15. Equal parameters give a
  // fixed amount but still use up a draw.
  const double u = randomStreams->stream(RS_Weapon).hashRandom() / 4294967296.0;
  return result.parameter1 + (result.parameter2 - result.parameter1) * static_cast<float>(u);
}

// Without the tuning its defaults hold.
float FriendlyFireRatio() { return ITweak::i() != nullptr ? ITweak::i()->weaponFire.friendlyFireRatio : 0.0f; }
// Without tuning a friendly hit is scaled to 0, while a dust cloud is charged one for one.
float DamageToChargeFactor() { return ITweak::i() != nullptr ? ITweak::i()->dustCloud.damageToChargeFactor : 1.0f; }

// Whether the victim belongs to the shooter or to one of its allies; objects without an
// owning player never do.
bool Friendly(Sob& victim, int32_t shooter) {
  // Ownership is read through the mesh object, so a victim without a mesh counts as not friendly
  // and takes the full amount.
  SobWithMesh* mesh = victim.getSobMeshPtr();
  Player* owner = mesh != nullptr ? mesh->getPlayerOwner() : nullptr;
  if (owner == nullptr) return false;
  if (owner->getPlayerIndex() == shooter) return true;
  // A negative shooter index stands for no player here. It must be stopped before the cast, which
  // would turn -1 into a huge unsigned index.
  return shooter >= 0 &&
         Alliance::instance()->isAllied(static_cast<uint32_t>(owner->getPlayerIndex()), static_cast<uint32_t>(shooter));
}

// The hit effect, throttled for shots that live several steps: shown when the whole tenths of
// a second of life used are a multiple of the lifetime's tenths over maxEffectSpawned.
void HitEffect(const WeaponStatic& weapon, const WeaponFireStatic* effects, float lifeLeft, Sob* victim, float damage,
               const vector3& point, const vector3& normal) {
  // A lifetime of 2.0 with maxEffectSpawned 5 gives n = 20 and k = 4. With 1.2 left, m is 12 and 8
  // tenths are used, a multiple of 4, so the effect shows; with 1.1 left, 9 are used and it does
  // not.
  const uint32_t n = static_cast<uint32_t>(static_cast<int64_t>(10.0f * weapon.fireParameters.weaponFireLifetime));
  // The step through int64_t keeps a life left below zero defined: converting a negative float
  // straight to unsigned is undefined behaviour, while the integer conversion wraps and n - m
  // still comes out right.
  const uint32_t m = static_cast<uint32_t>(static_cast<int64_t>(10.0f * lifeLeft));
  const uint32_t k = n / weapon.fireParameters.maxEffectSpawned;
  // k is 0 when the lifetime has fewer tenths than maxEffectSpawned. Every hit then shows its
  // effect, and the test order avoids a modulo by zero.
  if (k == 0 || (n - m) % k == 0) weaponsUpCalls().hitEffect(effects, victim, damage, point, normal);
}

// Carries one amount d through the steps in a fixed order, each working on what the last one left.
// Reordering them changes the outcome, since the shield subtracts while the other steps multiply.
template <class Source>
float DamageHealth(Source& source, Sob* victim, const vector3& point, const vector3& normal,
                   const WeaponResult& result) {
  // Returns before the draw, so a shot that hit nothing leaves the random stream where it was.
  if (victim == nullptr) return 0.0f;
  float d = RandomAmount(result);
  if (Friendly(*victim, ShooterOf(source))) d *= FriendlyFireRatio();
  const WeaponStatic* weapon = WeaponOf(source);
  if (victim->getSobType() == SobType::DustCloud) {
    // The charge takes the friendly-fire cut and the damage multiplier but skips armour facing,
    // shields and penetration.
    if (s_dustCloudCharger != nullptr)
      s_dustCloudCharger(*victim, d * DamageToChargeFactor() * MultiplierOf(source));
    // Zero skips the damage call and the owner's credit below, yet the hit effect is still
    // requested, with damage 0.
    d = 0.0f;
  } else if (Ship* ship = victim->getShipPtr()) {
    const ShipStatic* type = ship->getStatic();
    d *= weaponArmourFactor(ship->getHeading(), normal, type->m_sideArmourDamage, type->m_rearArmourDamage);
    // With a factor of 2, a shield of 30 and d = 50, the shield absorbs 30, loses 60 and lets 20
    // through. A factor of 0 stops the same 30 without wear. A negative factor fails the test
    // below, so the whole hit passes and the shield is left alone.
    const float factor = weapon != nullptr ? weapon->shieldPenetration : 1.0f;
    const float shield = ship->getShield(ShieldType::Bullet);
    // The shield stops what it holds whatever the factor; the factor only sets its wear.
    if (shield > 0.0f && factor >= 0.0f) {
      const float absorbed = d < shield ? d : shield;
      d -= absorbed;
      ship->takeDamageToShield(ShieldType::Bullet, absorbed * factor);
    }
  }
  // A hit that the shield absorbed entirely ends here with no call to takeDamage.
  if (d > 0.0f) {
    const float penetration = weapon != nullptr ? weapon->calculatePentrationVs(victim->getStatic()->GetArmourFamilyIndex()) : 1.0f;
    // The multiplier comes in only after the shield, so it does not change how much the shield
    // absorbs or loses. With 20 left, a penetration of 0.5 and a multiplier of 1.5, the victim
    // takes 15.
    d = d * penetration * MultiplierOf(source);
    DamageBy(*victim, d, source);
    if (Ship* owner = OwnerShipOf(source)) owner->shipDidDamage(d);
  }
  // The victim is handed on after it took the damage, so takeDamage must not free the object at
  // once.
  if (weapon != nullptr) HitEffect(*weapon, EffectsOf(source), LifeLeftOf(source), victim, d, point, normal);
  return d;
}

// Pushes the victim away from the owner's ship, not along the surface normal. The normal only
// gives the axis on which the relative speed is measured for the limit.
template <class Source>
float Push(Source& source, Sob* victim, const vector3& normal, const WeaponResult& result, bool scaleByMultiplier) {
  if (victim == nullptr || victim->getSobType() == SobType::DustCloud) return 0.0f;
  SobWithMesh* mesh = victim->getSobMeshPtr();
  if (mesh == nullptr) return 0.0f;
  // Runs before the checks for a body and an owner, so the coordinate system is invalidated even
  // when no force follows.
  mesh->invalidateCoordSys();
  RigidBody* body = mesh->getRigidBody();
  Ship* owner = OwnerShipOf(source);
  if (body == nullptr || owner == nullptr) return 0.0f;

  matrix3 frame;
  physCreateCoordSysFromHeading(frame, normal);
  // Row 2 is the frame's heading axis, here the hit normal, so v is the victim's speed relative to
  // the owner along that normal.
  const float v = dot(victim->getVelocity() - owner->getVelocity(), frame.GetRow(2));
  float f = result.parameter1;
  if (scaleByMultiplier) f *= MultiplierOf(source);
  vector3 direction = victim->getPosition() - owner->getPosition();
  // Two objects at the same position give no direction to normalize, so +Z stands in.
  if (direction.lengthSquared() > 0.0f) {
    direction.Normalize();
  } else {
    direction = vector3(0.0f, 0.0f, 1.0f);
  }
  vector3 force = direction * f;
  // Treats force over mass as a gain in speed: v = 3, a force of 100 and a mass of 50 give w = 5.
  // The length is never negative, so a negative parameter1 also raises w.
  const float w = v + force.length() / mesh->getStatic()->m_mass;
  const float limit = result.parameter2;
  if (limit >= 0.0f) {
    // A limit of 0 with no speed at all has no defined scale: no force.
    if (limit == 0.0f && w == 0.0f) return f;
    // With a limit of 10, w = 20 scales the force by 10/20 and w = 5 by (10 - 5)/10, one half in
    // both cases. A w of 0 or less leaves it whole.
    if (w >= limit) {
      force *= limit / w;
    } else if (w > 0.0f) {
      force *= (limit - w) / limit;
    }
  } else if (w <= limit) {
    force *= limit / w;
  } else if (w < 0.0f) {
    force *= (w - limit) / -limit;
  }
  body->addForce(force);
  // This is the strength before the limit scaled it, with the sign of parameter1, and not the
  // length of the force added.
  return f;
}

// One random amount serves both as damage to the EMP shield and, once that shield is down, as the
// disabled time.
template <class Source>
void Disable(Source& source, Sob* victim, const WeaponResult& result) {
  Ship* ship = victim != nullptr ? victim->getShipPtr() : nullptr;
  // A ship already disabled is left alone, so further hits neither extend the time nor draw a
  // random number.
  if (ship == nullptr || ship->m_disabledTime > 0.0f) return;
  float e = RandomAmount(result);
  if (Friendly(*ship, ShooterOf(source))) e *= FriendlyFireRatio();
  if (ship->getStatic()->getShieldMax(ShieldType::EMP) > 0.0f && e > 0.0f) ship->takeDamageToShield(ShieldType::EMP, e);
  // Any EMP charge left after the hit protects the ship completely; the disabled time is not
  // reduced in part.
  if (ship->getShield(ShieldType::EMP) > 0.0f) return;
  // Negative damage of the full maximum gives the shield its charge back as the ship goes down, so
  // the next disable has to wear it down again.
  ship->takeDamageToShield(ShieldType::EMP, -ship->getMaxShield(ShieldType::EMP));
  ship->m_disabledTime = e;
  // A friendly hit scaled to 0 can get this far; the trails then stay as they are.
  if (e > 0.0f) weaponsUpCalls().setEngineTrailState(*ship, kEngineTrailsOff);
}

template <class Source>
void SpawnFire(Source& source, const vector3& point, const vector3& normal, const WeaponResult& result) {
  matrix3 orientation;
  physCreateCoordSysFromHeading(orientation, normal);
  const WeaponStatic* spawned = WeaponStatic::Create(result.spawnedWeaponName, nullptr, false);
  if (spawned == nullptr) return;
  // Missiles and mines are objects with a player and their own spawn call; the other fire types go
  // through the weapon-fire call, which takes the player's index instead.
  if (spawned->weaponFireType == WeaponFireType::Missile || spawned->weaponFireType == WeaponFireType::Mine) {
    Player* player = universe != nullptr ? universe->getPlayer(ShooterOf(source)) : nullptr;
    // The new missile gets no target and a zero vector for velocity, and the hit point is passed
    // twice, as its position and as the last argument.
    wfSpawnMissile(nullptr, player, nullptr, spawned->weaponFireType, spawned->weaponFireName.c_str(), point,
                   orientation, vector3::zero, spawned, WeaponTargetInfo::zero, point);
    return;
  }
  wfSpawnWeaponFireWithoutWeapon(spawned, point, normal, orientation, ShooterOf(source));
}

}  // namespace

float weaponArmourFactor(const vector3& heading, const vector3& normal, float side, float rear) {
  // Compares the heading with the surface normal, not with the shot's path. A dot product of 0.5
  // is 60 degrees and gives side; -0.9 is about 154 degrees and gives rear.
  const float angle = safeACos(dot(heading, normal));
  if (angle <= kFrontLimit) return 1.0f;
  return angle <= kSideLimit ? side : rear;
}

void weaponSetDustCloudCharger(DustCloudCharger charger) { s_dustCloudCharger = charger; }

template <class Source>
float ApplyWeaponResultTemplate(Source& source, Sob* victim, const vector3& point, const vector3& normal,
                                const WeaponResult& result, bool scaleByMultiplier) {
  switch (result.type) {
    case WRT_DamageHealth:
      return DamageHealth(source, victim, point, normal, result);
    case WRT_Push:
      return Push(source, victim, normal, result, scaleByMultiplier);
    case WRT_Disable:
      Disable(source, victim, result);
      return 0.0f;
    case WRT_SpawnWeaponFire:
      SpawnFire(source, point, normal, result);
      return 0.0f;
    case WRT_LatchWithTarget:
      // Both overloads of LatchOnto take the victim by reference, and the missile's also needs its
      // mesh, so both are checked here.
      if (victim != nullptr && victim->getSobMeshPtr() != nullptr) LatchOnto(source, *victim, point, normal);
      return 0.0f;
    default:
      return 0.0f;
  }
}

// The template's body is visible only in this file and the header declares these instances extern,
// so each further source needs its own line here and in the header.
template float ApplyWeaponResultTemplate<WeaponFire>(WeaponFire&, Sob*, const vector3&, const vector3&,
                                                     const WeaponResult&, bool);
template float ApplyWeaponResultTemplate<Missile>(Missile&, Sob*, const vector3&, const vector3&, const WeaponResult&,
                                                  bool);

float ApplyWeaponResult(WeaponFire& fire, Sob* victim, const vector3& point, const vector3& normal,
                        const WeaponResult& result, bool scaleByMultiplier) {
  return ApplyWeaponResultTemplate(fire, victim, point, normal, result, scaleByMultiplier);
}
