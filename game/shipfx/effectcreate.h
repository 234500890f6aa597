#pragma once
// EffectCreate: the one place where the simulation asks for the effects and sounds of game
// events (deaths, latching, boarding, cloaking, full holds, dust clouds, radiation, missiles)
// and of weapons (muzzle flashes, bullets, beams, hits, blow-throughs, defense-field hits,
// lightning). Static operations without state: they only start or change visual state, take
// the render time (Interpolator::m_oldTime + m_renderTime) where a time is needed and draw no
// random numbers, so the simulation goes on the same with or without them.
//
// They reach the effects manager, the effect container of an object's visual, the visual's
// named effect events and the sound manager through EffectServices (the program's are made
// by effectServices(); tests put recording fakes in their place). Missing visuals,
// containers, statics, names or effects make an operation do nothing; nothing is reported.
// Main thread only.

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"

class Sob;
class WeaponFire;
class WeaponFireStatic;

/// What the effect creation asks of the effects, the visuals and the sound. Effect handles are
/// the view's 32-bit effect handles; 0 names none.
class EffectServices {
 public:
  virtual ~EffectServices() = default;

  // ---- the effects manager: free-standing effects --------------------------------------------
  /// A new effect of the type with no dynamics and the creation argument; 0 for none.
  virtual uint32_t objectCreate(const char* name, int argument) = 0;
  virtual void objectSetTransform(uint32_t effect, const matrix4& transform) = 0;
  virtual void objectSetScale(uint32_t effect, float scale) = 0;
  virtual void objectSetLength(uint32_t effect, float length) = 0;

  // ---- the level of detail and the spawn culling ---------------------------------------------
  /// The effect to play in place of name at position; null drops it.
  virtual const char* lodGetFX(const char* name, const vector3& position) = 0;
  /// Whether a free-standing effect of name may start at position with scale.
  virtual bool cullTest(const char* name, const vector3& position, float scale) = 0;

  // ---- the effect container of an object's visual ---------------------------------------------
  /// Whether the object's visual has an effect container.
  virtual bool hasContainer(Sob& object) = 0;
  /// Attaches count copies (at most 4) of an effect to the object at the attach point
  /// ("relative": at the local position and orientation in the object's frame; "root",
  /// "center": on the object itself; a marker name) with the scale; 0 when none was made.
  virtual uint32_t attachEffect(Sob& object, const char* name, const char* point, int count, float scale,
                                const vector3& position, const matrix3& orientation) = 0;
  virtual void setEffectNlips(Sob& object, uint32_t effect, float nlips) = 0;
  virtual void addEffectFlag(Sob& object, uint32_t effect, uint32_t flag) = 0;
  virtual void setEffectFarMode(Sob& object, uint32_t effect, bool on) = 0;
  virtual void setEffectFadeT(Sob& object, uint32_t effect, float fade) = 0;
  virtual void setEffectScale(Sob& object, uint32_t effect, float scale) = 0;
  virtual void setEffectLength(Sob& object, uint32_t effect, float length) = 0;
  /// Ends the object's attached effect, and every one of them.
  virtual void stopEffect(Sob& object, uint32_t effect) = 0;
  virtual void stopAllEffects(Sob& object) = 0;

  // ---- the named effect events of an object's visual ------------------------------------------
  virtual bool hasVisual(Sob& object) = 0;
  virtual bool hasEffectEvent(Sob& object, const char* name) = 0;
  virtual void startEffectEvent(Sob& object, const char* name, float time) = 0;
  virtual void stopEffectEvent(Sob& object, const char* name) = 0;

  // ---- sound -----------------------------------------------------------------------------------
  /// Plays the patch of that name once at position.
  virtual void playPatch(const char* name, const vector3& position) = 0;
};

class EffectCreate {
 public:
  /// The attached effect's flags: bit 0 a bullet with lips, bit 2 a hit with lips.
  static constexpr uint32_t kFlagBulletLips = 1u << 0;
  static constexpr uint32_t kFlagHitLips = 1u << 2;

  /// The services the operations use: the program's, or the ones a test set (null: the
  /// program's again).
  static void setServicesForTests(EffectServices* services);

  // ---- event effects on an object's visual (nothing for an object without one) ----------------
  static void deathEffect(Sob* object, const char* name);
  static void latchStartEffect(Sob* object, const char* name);
  static void latchEndEffect(Sob* object, const char* name);
  static void clusterMissileEffect(Sob* object, const char* name);
  static void missileTrailEffect(Sob* object, const char* name);
  static void boardingEffect(Sob* object, const char* name, bool start);
  static void cloakGenEffect(Sob* object, const char* name, bool start);
  static void fullResourcesEffect(Sob* object, const char* name, bool start);
  static void chargedDustCloudEffect(Sob* object, const char* name, bool start);
  static void radiationEffect(Sob* object, const char* name, bool start);

  // ---- weapon effects ---------------------------------------------------------------------------
  /// Starts the shooter's named effect event at the render time; the float is not used.
  static void fireEffect(WeaponFire* fire, float unused, Sob* shooter, const char* name);
  /// The fire kind's effect and sound at a point of the shooter.
  static void fireEffect(const WeaponFireStatic* fireStatic, Sob* shooter, const vector3& position,
                         const vector3& direction);
  /// Damage above 0: the hit kind scaled by the damage within the hit clamp; else the
  /// no-penetration kind at scale 1.
  static void hitEffect(const WeaponFireStatic* fireStatic, Sob* target, float damage, const vector3& position,
                        const vector3& direction);
  static void blowthroughEffect(const WeaponFire* fire, Sob* target, float unused, const vector3& position,
                                const vector3& direction);
  /// The bullet kind on the weapon fire itself (its "root"), with the bullet sound; the handle,
  /// 0 for none.
  static uint32_t bulletEffect(WeaponFire* fire);
  /// The bullet kind on the weapon fire's "center", without sound; the target is not used.
  static uint32_t beamEffect(WeaponFire* fire, Sob* target);
  static void setWeaponFireFadeT(WeaponFire* fire, float fade);
  static void setWeaponFireScale(WeaponFire* fire, float scale);
  static void setWeaponFireLength(WeaponFire* fire, float length);

  // ---- free-standing effects -------------------------------------------------------------------
  static void defenseFieldHitEffect(const char* name, const vector3& position, const vector3& direction);
  static void lightningEffect(const vector3& from, const vector3& to, const char* name);

  /// The point effects of fire, hit and blow-through: the effect attached to the target at the
  /// hit point along direction, and the sound played there.
  static void hitEffectInternal(const char* effect, const char* sound, float scale, Sob* target,
                                const vector3& position, const vector3& direction, float lipCount, bool farMode);
};
