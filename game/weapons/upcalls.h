#pragma once
// The weapons' calls into higher layers and into parts not built yet: the effects system, the
// ship effects (weapon and hit effects, battle scars) and the sound emitters. An unfilled slot
// answers its neutral value and traces once (core/upcall.h): nothing is shown or heard and the
// effect and emitter handles are 0. Sound patches are loaded through the world's up-calls.
//
// Main thread only. The calls draw on no random stream of the simulation: whatever fills
// them, the simulation goes on the same.

#include <cstdint>

#include "core/math/vector.h"
#include "core/upcall.h"

class Camera;
class Sob;
class SobWithMesh;
class WeaponFire;
class WeaponFireStatic;

/// A weapon hit handed to the battle scars of one object; source names the weapon fire's type
/// (never read through: it only tells sources apart).
struct WeaponHit {
  vector3 point;
  vector3 direction;
  vector3 normal;
  float damage = 0.0f;
  const WeaponFireStatic* source = nullptr;
};

struct WeaponsUpCalls {
  // ---- effects ------------------------------------------------------------------------------
  /// Loads an effect type ahead of use.
  UpCall<void(const char* name)> loadEffectType{"WeaponsUpCalls.loadEffectType"};
  /// Ends an effect started on the object's visual.
  UpCall<void(Sob* object, uint32_t handle)> deleteEffect{"WeaponsUpCalls.deleteEffect"};
  /// The flight effect of a bullet or sphere burst; unfilled: 0, none.
  UpCall<uint32_t(WeaponFire& fire)> bulletEffect{"WeaponsUpCalls.bulletEffect", 0u};
  /// The beam of an instant hit; unfilled: 0, none.
  UpCall<uint32_t(WeaponFire& fire, Sob* ownerShip)> beamEffect{"WeaponsUpCalls.beamEffect", 0u};
  /// The muzzle effect and sound of the fire kind at position along direction.
  UpCall<void(const WeaponFireStatic& fireStatic, Sob* owner, const vector3& position, const vector3& direction)>
      fireEffect{"WeaponsUpCalls.fireEffect"};
  /// Starts the owner's named fire event (nothing for an empty name).
  UpCall<void(WeaponFire* fire, float strength, Sob* owner, const char* eventName)> fireEvent{
      "WeaponsUpCalls.fireEvent"};
  /// The hit effect for damage above 0, else the no-penetration effect.
  UpCall<void(const WeaponFireStatic* fireStatic, Sob* victim, float damage, const vector3& position,
              const vector3& normal)>
      hitEffect{"WeaponsUpCalls.hitEffect"};
  /// Where a beam passes through an object.
  UpCall<void(WeaponFire& fire, Sob* object, const vector3& position, const vector3& normal)> blowthroughEffect{
      "WeaponsUpCalls.blowthroughEffect"};
  /// A missile's trail (the default one), its cluster burst, and the boarding effect of a
  /// latched missile switched on or off.
  UpCall<void(Sob* missile)> missileTrailEffect{"WeaponsUpCalls.missileTrailEffect"};
  UpCall<void(Sob* missile)> clusterMissileEffect{"WeaponsUpCalls.clusterMissileEffect"};
  UpCall<void(Sob* missile, bool start)> boardingEffect{"WeaponsUpCalls.boardingEffect"};
  /// Sets the state of a ship's engine trails (2: off); nothing for a ship without trails.
  UpCall<void(Sob& ship, int32_t state)> setEngineTrailState{"WeaponsUpCalls.setEngineTrailState"};

  // ---- missiles drawn -----------------------------------------------------------------------
  /// Puts the firing player's team colour into the missile's mesh when the colour changed
  /// since stamp (which it updates).
  UpCall<void(SobWithMesh& missile, uint32_t& stamp)> applyMissileTeamColour{"WeaponsUpCalls.applyMissileTeamColour"};
  /// A missile too far for its mesh: the sensors' missile dot.
  UpCall<void(SobWithMesh& missile, const Camera* camera)> renderMissileDot{"WeaponsUpCalls.renderMissileDot"};
  // ---- battle scars -------------------------------------------------------------------------
  /// Whether hits leave the new kind of scar; unfilled: no.
  UpCall<bool()> isNewScarEnabled{"WeaponsUpCalls.isNewScarEnabled", false};
  /// Loads the scar type ahead of use.
  UpCall<void(const char* name)> scarTypeGet{"WeaponsUpCalls.scarTypeGet"};
  /// Hands a hit to the object's scars at the world's total time.
  UpCall<void(Sob* object, const char* scarType, const WeaponHit& hit, float totalTime)> onWeaponHit{
      "WeaponsUpCalls.onWeaponHit"};

  // ---- sound emitters -----------------------------------------------------------------------
  static constexpr uint32_t InvalidEmitter = 0;
  /// A positional emitter of the patch; unfilled: InvalidEmitter, none.
  UpCall<uint32_t(int32_t patch, const vector3& position)> addEmitter{"WeaponsUpCalls.addEmitter", InvalidEmitter};
  UpCall<void(uint32_t emitter, const vector3& position)> setEmitterPosition{"WeaponsUpCalls.setEmitterPosition"};
  UpCall<void(uint32_t emitter, bool fade)> removeEmitter{"WeaponsUpCalls.removeEmitter"};

  // ---- flight manoeuvres ----------------------------------------------------------------------
  /// The id of the flight manoeuvre an attack style's action names, 0 for "None" and for a
  /// name that no loaded manoeuvre has (which fails the style's load); unfilled: 0.
  UpCall<uint32_t(const char* name)> maneuverId{"WeaponsUpCalls.maneuverId", 0u};
};
void setWeaponsUpCalls(const WeaponsUpCalls& calls);
const WeaponsUpCalls& weaponsUpCalls();
