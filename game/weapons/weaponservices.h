#pragma once
// What weapons and weapon fire ask of the effects system, the ship effects (weapon and hit
// effects, battle scars) and the sound emitters. Those layers sit above the weapons, so they
// install an implementation (weaponSetServices); without one every call does nothing and the
// effect handles are 0. Sound patches are loaded through the world's service (Universe::loadPatch).
//
// Main thread only. The calls draw on no random stream of the simulation: whatever an
// implementation does, the simulation goes on the same.

#include <cstdint>

#include "core/math/vector.h"

class Sob;
class WeaponFire;
class WeaponFireStatic;

/// A weapon hit handed to the battle scars of one object.
struct WeaponHit {
  vector3 point;
  vector3 direction;
  vector3 normal;
  float damage = 0.0f;
};

class WeaponServices {
 public:
  virtual ~WeaponServices() = default;

  // ---- effects ----
  /// Loads an effect type ahead of use.
  virtual void loadEffectType(const char* name) {}
  /// Ends an effect started on the object's visual.
  virtual void deleteEffect(Sob* object, uint32_t handle) {}
  /// The flight effect of a bullet or sphere burst; 0 for none.
  virtual uint32_t bulletEffect(WeaponFire& fire) { return 0; }
  /// The beam of an instant hit; 0 for none.
  virtual uint32_t beamEffect(WeaponFire& fire, Sob* ownerShip) { return 0; }
  /// The muzzle effect and sound of the fire kind at position along direction.
  virtual void fireEffect(const WeaponFireStatic& fireStatic, Sob* owner, const vector3& position,
                          const vector3& direction) {}
  /// Starts the owner's named fire event (nothing for an empty name).
  virtual void fireEvent(WeaponFire* fire, float strength, Sob* owner, const char* eventName) {}
  /// The hit effect for damage above 0, else the no-penetration effect.
  virtual void hitEffect(const WeaponFireStatic* fireStatic, Sob* victim, float damage, const vector3& position,
                         const vector3& normal) {}
  /// Where a beam passes through an object.
  virtual void blowthroughEffect(WeaponFire& fire, Sob* object, const vector3& position, const vector3& normal) {}
  /// Sets the state of a ship's engine trails (2: off); nothing for a ship without trails.
  virtual void setEngineTrailState(Sob& ship, int32_t state) {}

  // ---- battle scars ----
  virtual bool isNewScarEnabled() { return false; }
  /// Loads the scar type ahead of use.
  virtual void scarTypeGet(const char* name) {}
  /// Hands a hit to the object's scars at the world's total time.
  virtual void onWeaponHit(Sob* object, const char* scarType, const WeaponHit& hit, float totalTime) {}

  // ---- sound emitters ----
  static constexpr uint32_t InvalidEmitter = 0;
  /// A positional emitter of the patch; InvalidEmitter for none.
  virtual uint32_t addEmitter(int32_t patch, const vector3& position) { return InvalidEmitter; }
  virtual void setEmitterPosition(uint32_t emitter, const vector3& position) {}
  virtual void removeEmitter(uint32_t emitter, bool fade) {}
};

/// The installed services (not owned; null: the silent ones).
void weaponSetServices(WeaponServices* services);
WeaponServices& weaponServices();
