/*
 * Turns game events into visual effects and sounds, all through the EffectServices interface.
 * Effects take one of three routes: named events of an object's own visual are started or stopped;
 * weapon effects, named by the weapon's static data, are picked by lodGetFX and attached to an
 * object; defence field hits and lightning become objects of their own, placed in the world. A
 * handle of 0 means nothing was made, and the settings that would follow a creation are then
 * skipped. Missing objects or names end a call quietly.
 */
#include "game/shipfx/effectcreate.h"

#include <algorithm>
#include <cmath>

#include "game/shipfx/effectservices.h"
#include "game/weapons/weaponfire.h"
#include "game/world/interpolator.h"
#include "game/world/physics/coordsys.h"
#include "game/world/sob/sob.h"

namespace {

EffectServices* s_testServices = nullptr;

// The choice is made on every call, so a set installed by setServicesForTests takes effect at once
// and passing null brings the program's own back. The pointer is only borrowed and must outlive
// its use.
EffectServices& Services() { return s_testServices != nullptr ? *s_testServices : programEffectServices(); }

float RenderTime() { return Interpolator::m_oldTime + Interpolator::m_renderTime; }

bool Empty(const char* text) { return text == nullptr || text[0] == '\0'; }

enum class Served { Any, Ships, Missiles };

bool Serves(const Sob& object, Served served) {
  switch (served) {
    case Served::Ships: return object.getSobType() == SobType::Ship;
    case Served::Missiles: return object.getSobType() == SobType::Missile;
    case Served::Any: break;
  }
  return true;
}

// The event effects: the named event of the object's visual, or the operation's default name
// when the name is null or the visual lacks it.
void EventEffect(Sob* object, const char* name, const char* defaultName, Served served, bool start) {
  if (object == nullptr || !Serves(*object, served)) return;
  EffectServices& services = Services();
  if (!services.hasVisual(*object)) return;
  // The default is passed on without asking whether the visual has it. Start and stop settle the
  // name by the same rule, so a stop with the same arguments reaches the event the start began, as
  // long as the visual's events are the same.
  if (name == nullptr || !services.hasEffectEvent(*object, name)) name = defaultName;
  if (start) {
    services.startEffectEvent(*object, name, RenderTime());
  } else {
    services.stopEffectEvent(*object, name);
  }
}

// Carries a world vector into the frame whose rows are the axes: each component the dot
// product with one axis.
vector3 IntoFrame(const matrix3& axes, const vector3& v) {
  // With the rows (0, 1, 0), (0, 0, 1) and (1, 0, 0), the vector (1, 2, 3) becomes (2, 3, 1). Only
  // the rotation is applied, so for a position the caller must subtract the frame's origin first.
  return {dot(axes.GetRow(0), v), dot(axes.GetRow(1), v), dot(axes.GetRow(2), v)};
}

vector3 UnitOr(const vector3& v, const vector3& fallback) {
  // A zero vector has no direction and would lead to a division by zero, so the fallback is
  // returned as it stands; callers pass one that already has unit length.
  const float length = v.length();
  return length > 0.0f ? v * (1.0f / length) : fallback;
}

// The three setWeaponFire methods differ only in the setter they use, which arrives here as a
// pointer to member, so the null and container checks are written once.
void SetOnFireVisual(WeaponFire* fire, void (EffectServices::*set)(Sob&, uint32_t, float), float value) {
  if (fire == nullptr) return;
  EffectServices& services = Services();
  if (!services.hasContainer(*fire)) return;
  (services.*set)(*fire, fire->getEffect(), value);
}

}  // namespace

void EffectCreate::setServicesForTests(EffectServices* services) { s_testServices = services; }

// The wrappers from here to radiationEffect fix the default event name and the kind of object
// served; an object of another kind is ignored. Those without a start flag can only start their
// event.
void EffectCreate::deathEffect(Sob* o, const char* n) { EventEffect(o, n, "Death", Served::Any, true); }
void EffectCreate::latchStartEffect(Sob* o, const char* n) { EventEffect(o, n, "LatchStart", Served::Ships, true); }
void EffectCreate::latchEndEffect(Sob* o, const char* n) { EventEffect(o, n, "LatchEnd", Served::Ships, true); }
void EffectCreate::clusterMissileEffect(Sob* o, const char* n) {
  EventEffect(o, n, "ClusterMissile", Served::Missiles, true);
}
void EffectCreate::missileTrailEffect(Sob* o, const char* n) {
  EventEffect(o, n, "MissileTrail", Served::Missiles, true);
}
void EffectCreate::boardingEffect(Sob* o, const char* n, bool start) {
  EventEffect(o, n, "Boarding", Served::Any, start);
}
void EffectCreate::cloakGenEffect(Sob* o, const char* n, bool start) {
  EventEffect(o, n, "Cloaking", Served::Ships, start);
}
void EffectCreate::fullResourcesEffect(Sob* o, const char* n, bool start) {
  EventEffect(o, n, "ResourcingFull", Served::Ships, start);
}
void EffectCreate::chargedDustCloudEffect(Sob* o, const char* n, bool start) {
  EventEffect(o, n, "ChargedDustCloud", Served::Ships, start);
}
void EffectCreate::radiationEffect(Sob* o, const char* n, bool start) {
  EventEffect(o, n, "Radiation", Served::Ships, start);
}

// Unlike the wrappers above, this one has no default to fall back on: the name is handed on
// without asking whether the shooter's visual has such an event.
void EffectCreate::fireEffect(WeaponFire* /*fire*/, float /*unused*/, Sob* shooter, const char* name) {
  if (shooter == nullptr || Empty(name)) return;
  EffectServices& services = Services();
  if (services.hasVisual(*shooter)) services.startEffectEvent(*shooter, name, RenderTime());
}

void EffectCreate::fireEffect(const WeaponFireStatic* s, Sob* shooter, const vector3& position,
                              const vector3& direction) {
  if (s == nullptr || shooter == nullptr) return;
  // A shot's effect at the shooter goes the same way as a hit, with scale 1 and far mode off,
  // whatever far mode the static data holds.
  const auto kind = WeaponFireStatic::Fire;
  hitEffectInternal(s->getFX(kind).c_str(), s->getSound(kind).c_str(), 1.0f, shooter, position, direction,
                    s->getNlips(kind), false);
}

void EffectCreate::hitEffect(const WeaponFireStatic* s, Sob* target, float damage, const vector3& position,
                             const vector3& direction) {
  if (s == nullptr) return;
  // Damage above 0 selects the Hit settings and scales the effect by the damage; zero or negative
  // damage selects NoPenetrate at scale 1.
  if (damage > 0.0f) {
    const auto kind = WeaponFireStatic::Hit;
    const float* clamp = s->getFXScaleClamp(kind);
    // With limits 0.5 and 2, damage 0.1 gives 0.5, damage 1.2 stays 1.2 and damage 5 gives 2. The
    // upper limit is applied last, so it wins if the two are out of order.
    const float scale = std::min(std::max(damage, clamp[0]), clamp[1]);
    hitEffectInternal(s->getFX(kind).c_str(), s->getSound(kind).c_str(), scale, target, position, direction,
                      s->getNlips(kind), s->getFarMode(kind));
  } else {
    const auto kind = WeaponFireStatic::NoPenetrate;
    hitEffectInternal(s->getFX(kind).c_str(), s->getSound(kind).c_str(), 1.0f, target, position, direction,
                      s->getNlips(kind), s->getFarMode(kind));
  }
}

void EffectCreate::blowthroughEffect(const WeaponFire* fire, Sob* target, float /*unused*/, const vector3& position,
                                     const vector3& direction) {
  if (fire == nullptr || fire->getFireStatic() == nullptr) return;
  const WeaponFireStatic& s = *fire->getFireStatic();
  const auto kind = WeaponFireStatic::BlowThrough;
  hitEffectInternal(s.getFX(kind).c_str(), s.getSound(kind).c_str(), 1.0f, target, position, direction,
                    s.getNlips(kind), s.getFarMode(kind));
}

// Attaches the effect in the target's own frame and plays the sound at the world position. The two
// halves are independent: with no target, no container or a failed attach, the sound is still
// played.
void EffectCreate::hitEffectInternal(const char* effect, const char* sound, float scale, Sob* target,
                                     const vector3& position, const vector3& direction, float lipCount,
                                     bool farMode) {
  if (Empty(effect)) effect = nullptr;
  if (Empty(sound)) sound = nullptr;
  EffectServices& services = Services();
  if (effect != nullptr && target != nullptr) {
    const matrix3& axes = target->getCoordSys();
    // The direction is turned into the target's frame because the effect is attached relative to
    // the target. A zero direction becomes the frame's z axis, so the perpendicular vectors below
    // always start from a unit vector.
    const vector3 d = UnitOr(IntoFrame(axes, direction), vector3(0.0f, 0.0f, 1.0f));
    vector3 a;
    vector3 b;
    mathlibMakePerpendicularVectors(d, a, b);
    // The direction fills the last three values, the same place the z axis takes in
    // lightningEffect.
    const matrix3 orientation(b.x, b.y, b.z, a.x, a.y, a.z, d.x, d.y, d.z);
    // For a target at (10, 0, 0) with unrotated axes, a hit at (12, 0, 0) becomes (2, 0, 0).
    const vector3 local = IntoFrame(axes, position - target->getPosition());
    // The choice is made with the world position, not the local one, and may come back null, in
    // which case nothing is attached.
    const char* chosen = services.lodGetFX(effect, position);
    if (chosen != nullptr && services.hasContainer(*target)) {
      // The lip count enlarges the effect: 3 lips at scale 0.5 give (1 + 3) × 0.5 = 2, while a
      // count of 0 leaves the scale as it is.
      const uint32_t handle =
          services.attachEffect(*target, chosen, "relative", 1, (1.0f + lipCount) * scale, local, orientation);
      if (handle != 0) {
        if (lipCount > 0.0f) {
          services.setEffectNlips(*target, handle, lipCount);
          services.addEffectFlag(*target, handle, kFlagHitLips);
        }
        if (farMode) services.setEffectFarMode(*target, handle, true);
      }
    }
  }
  if (sound != nullptr) services.playPatch(sound, position);
}

// Attaches the projectile's effect to the fire object itself and returns its handle, or 0 when
// nothing was attached. The sound does not depend on the effect: it plays even when the name is
// empty or the attach failed.
uint32_t EffectCreate::bulletEffect(WeaponFire* fire) {
  if (fire == nullptr || fire->getFireStatic() == nullptr) return 0;
  const WeaponFireStatic& s = *fire->getFireStatic();
  const auto kind = WeaponFireStatic::Bullet;
  EffectServices& services = Services();
  uint32_t handle = 0;
  const std::string& name = s.getFX(kind);
  const char* chosen = name.empty() ? nullptr : services.lodGetFX(name.c_str(), fire->getPosition());
  if (chosen != nullptr && services.hasContainer(*fire)) {
    handle = services.attachEffect(*fire, chosen, "root", 1, 1.0f, fire->getPosition(), fire->getCoordSys());
    if (handle != 0) {
      // Only the flag is set here; unlike in hitEffectInternal, the count is not passed on and
      // does not change the scale.
      if (s.getNlips(kind) > 0.0f) services.addEffectFlag(*fire, handle, kFlagBulletLips);
      if (s.getFarMode(kind)) services.setEffectFarMode(*fire, handle, true);
    }
  }
  if (!s.getSound(kind).empty()) services.playPatch(s.getSound(kind).c_str(), fire->getPosition());
  return handle;
}

// Reads the same Bullet settings as bulletEffect, but attaches at "center" instead of "root",
// plays no sound and ignores the lip count. An empty name from lodGetFX counts as no effect here.
uint32_t EffectCreate::beamEffect(WeaponFire* fire, Sob* /*target*/) {
  if (fire == nullptr || fire->getFireStatic() == nullptr) return 0;
  const WeaponFireStatic& s = *fire->getFireStatic();
  const auto kind = WeaponFireStatic::Bullet;
  EffectServices& services = Services();
  const std::string& name = s.getFX(kind);
  const char* chosen = name.empty() ? nullptr : services.lodGetFX(name.c_str(), fire->getPosition());
  if (Empty(chosen) || !services.hasContainer(*fire)) return 0;
  const uint32_t handle =
      services.attachEffect(*fire, chosen, "center", 1, 1.0f, fire->getPosition(), fire->getCoordSys());
  if (handle != 0 && s.getFarMode(kind)) services.setEffectFarMode(*fire, handle, true);
  return handle;
}

void EffectCreate::setWeaponFireFadeT(WeaponFire* fire, float fade) {
  SetOnFireVisual(fire, &EffectServices::setEffectFadeT, fade);
}
void EffectCreate::setWeaponFireScale(WeaponFire* fire, float scale) {
  SetOnFireVisual(fire, &EffectServices::setEffectScale, scale);
}
void EffectCreate::setWeaponFireLength(WeaponFire* fire, float length) {
  SetOnFireVisual(fire, &EffectServices::setEffectLength, length);
}

void EffectCreate::defenseFieldHitEffect(const char* name, const vector3& position, const vector3& direction) {
  if (Empty(name)) return;
  EffectServices& services = Services();
  const char* chosen = services.lodGetFX(name, position);
  // The test comes before objectCreate, so a rejected effect costs no object. The effect stands in
  // the world by itself, attached to nothing, and its handle is not returned to the caller.
  if (chosen == nullptr || !services.cullTest(chosen, position, 1.0f)) return;
  const uint32_t effect = services.objectCreate(chosen, 2);
  if (effect == 0) return;
  matrix3 heading;
  physCreateCoordSysFromHeading(heading, direction);
  services.objectSetTransform(effect, matrix4(heading, position));
  services.objectSetScale(effect, 1.0f);
}

void EffectCreate::lightningEffect(const vector3& from, const vector3& to, const char* name) {
  EffectServices& services = Services();
  const uint32_t effect = services.objectCreate(name, 2);
  if (effect == 0) return;
  const vector3 span = to - from;
  float length = span.length();
  // These starting values serve when both ends coincide: z stays (0, 1, 0) and the length becomes
  // 1, so neither a zero axis nor a zero length reaches the effect. From (0, 0, 0) to (0, 0, 10),
  // z is (0, 0, 1) and the length 10.
  vector3 z(0.0f, 1.0f, 0.0f);
  if (length > 0.0f) {
    z = span * (1.0f / length);
  } else {
    length = 1.0f;
  }
  // up must not be parallel to z, or their cross product vanishes. For a bolt going straight up, a
  // slightly tilted unit vector is used instead, which gives x = (-1, 0, 0) and y = (0, 0, 1).
  const vector3 up = z == vector3(0.0f, 1.0f, 0.0f) ? vector3(0.0f, 0.9928768f, 0.11914522f) : vector3(0.0f, 1.0f, 0.0f);
  // Straight down is not caught by the test above: the cross product is zero and the fallback
  // supplies x = (0, 0, 1). The next line then gives y = (-1, 0, 0), so the three axes are still
  // perpendicular.
  const vector3 x = UnitOr(cross(up, z), vector3(0.0f, 0.0f, 1.0f));
  const vector3 y = UnitOr(cross(z, x), vector3(0.0f, 0.0f, 1.0f));
  const matrix3 axes(x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z);
  services.objectSetTransform(effect, matrix4(axes, from));
  // The axes are unit vectors and carry no distance, so the length has to be passed separately.
  services.objectSetLength(effect, length);
}
