#pragma once
// Weapon fire: the short-lived zero-mass objects that guns and beams put into the world.
// WeaponFireStatic is a fire type read from "data:Scripts\WeaponFire\<name>\<name>.wf" (its
// effects, sounds, level-of-detail factors, death and scar types); WeaponFire is the base of
// the kinds (bullets, beams, sphere bursts), with the hit decision shared by all of them; the
// spawn functions create fire from a firing weapon or a weapon result through each kind's maker
// (projectiles.h).
//
// Main thread only, inside the world step. Every random draw is on the weapons' stream (5), in
// the order of the spawn and the hit decision, so every copy of a game draws the same.
//
// Failures: a ".wf" file that does not load leaves the type unloaded ("WEAPON FIRE ERROR: Could
// not load weapon fire %s") and no fire of it is made. A spawn of a missile or mine kind here is
// a broken invariant (those kinds go to wfSpawnMissile, missiles/missile.h): fatal.

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/weapons/weaponstatic.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobrigidbody.h"
#include "game/world/sob/sobstatic.h"

class WeaponTargetInfo;
struct WorldUpCalls;

class WeaponFireStatic : public SobStatic {
 public:
  /// The effect kinds, in the order of their keys' prefixes.
  enum EffectTypes : int32_t { Fire = 0, Bullet, Hit, Anticipate, Miss, NoPenetrate, BlowThrough, EffectTypeCount };

  /// A type with the defaults and bounding radius 5.
  explicit WeaponFireStatic(const std::string& name);

  /// The static registry's creator: a new type (existing null) or existing refilled; null, with
  /// the trace "WEAPON FIRE ERROR: Could not load weapon fire %s", when its file does not load
  /// (a type made here is then dropped, a given one kept).
  static SobStatic* Create(const std::string& name, SobStatic* existing);
  /// Reads the type's ".wf" file; false when it cannot be read.
  bool LoadWeaponFire(const std::string& name);

  /// Hands a hit to the scars of the victim and of every other part of its ship.
  void scarSob(Sob* victim, const vector3& direction, const vector3& point, const vector3& normal, float damage) const;

  const std::string& getFX(EffectTypes kind) const { return m_effects[kind].fx; }
  const std::string& getSound(EffectTypes kind) const { return m_effects[kind].sound; }
  float getNlips(EffectTypes kind) const { return m_effects[kind].nlips; }
  /// {minimum, maximum} of the effect's scale.
  const float* getFXScaleClamp(EffectTypes kind) const { return m_effects[kind].clamp; }
  bool getFarMode(EffectTypes kind) const { return m_effects[kind].farMode; }
  const std::string& getDeathType() const { return m_deathType; }
  const std::string& getScarType() const { return m_scarType; }

  /// One effect kind's keys.
  struct Effect {
    std::string fx;
    std::string sound;  ///< "data:sound/sfx/etg/<name>", empty for none
    float nlips = 0.0f;
    float clamp[2] = {0.0f, 3.4028235e38f};
    bool farMode = false;
  };
  /// Replaces one kind's keys, as a definition file would give them.
  void setEffect(EffectTypes kind, const Effect& effect) { m_effects[kind] = effect; }

 private:
  Effect m_effects[EffectTypeCount];
  std::string m_deathType = "cannon";
  std::string m_scarType = "default";
};

/// What a spawn asks of the weapon that fires; the weapon implements it.
class WeaponFireShooter {
 public:
  /// The owner's accuracy factor times the type's accuracy against the attack family.
  virtual float getAccuracy(int32_t attackFamily) const = 0;
  /// The owner ship's damage multiplier; 1 without one.
  virtual float getDamageMultiplier() const = 0;
  /// The weapon's index on its owner.
  virtual int32_t getWeaponIndex() const = 0;

 protected:
  ~WeaponFireShooter() = default;
};

class WeaponFire : public SobZeroMassBody {
 public:
  /// A zero-mass object of the named fire type; with an owner (may be null) its id and the
  /// owner's player. Seen by every player.
  WeaponFire(const char* fireName, Sob* owner);
  /// An object being loaded: restore and postRestore complete it.
  explicit WeaponFire(SaveGameData* data);
  /// Ends the flight effect.
  ~WeaponFire() override;

  /// The chunk "WeaponFire" (the eight fields below, in order), then the body's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  /// The base's; the weapon type is found again by its name.
  void postRestore() override;

  /// Takes the weapon type and its name.
  virtual void initialize(const WeaponStatic* weaponStatic);
  /// Whether the fire hits the victim; on a hit the weapon type's hit results are applied and
  /// the victim scarred. True on a hit.
  virtual bool hitsSob(Sob* victim, const vector3& point, const vector3& normal);
  /// Applies each result to victim (may be null) at point with normal; the damage done.
  float applyResults(const std::vector<WeaponResult>& results, Sob* victim, const vector3& point,
                     const vector3& normal);
  /// The weapon type's miss results with no victim.
  void applyMissResults(const vector3& point, const vector3& normal);
  /// The kind's own hit test, once per world step.
  virtual void PerformCollisionDetection() = 0;
  virtual float getDamageMultiplier() const { return m_globalDamageMultiplier; }
  virtual void setAccurate(bool accurate) { m_accurate = accurate; }
  virtual void calculateVisualHitNormal(const vector3& collisionNormal, const vector3& incoming, vector3& out) const {
    out = collisionNormal;
  }
  /// The owner while alive, the ship carrying it and every dust cloud.
  virtual bool ShouldIgnore(Sob* sob) const;
  /// Whether the defense field stops this fire where its path meets the bubble; each fire is
  /// decided once per field. A stopped bullet is killed by the field (killed true), a beam is not.
  bool stoppedByDefenseField(Sob* field, const Collision::Point& point, bool killed);

  /// Counts the life down and moves the body; the kinds delete themselves when it is over.
  int update(float dt) override;
  void changedPosition() override;
  void render(matrix4& world) override {}

  Sob* getOwner() const { return m_pOwner.getSobPtr(); }
  /// The owner when it is a ship.
  Sob* getOwnerShip() const;
  /// The level-of-detail value seen from a camera at position looking along direction.
  void computeNlips(const vector3& cameraPosition, const vector3& cameraDirection);
  uint32_t getEffect() const { return m_effect; }
  void setEffect(uint32_t effect) { m_effect = effect; }
  const WeaponStatic* getWeaponStatic() const { return m_weaponStatic; }
  const WeaponFireStatic* getFireStatic() const { return static_cast<const WeaponFireStatic*>(getStatic()); }

  std::string m_weaponName;
  WeaponFireType m_type = WeaponFireType::Bullet;
  int32_t m_playerIndex = -1;
  SobID m_pOwner;
  int32_t m_weaponOwnerID = -1;
  bool m_accurate = true;
  float m_expireTime = 0.0f;
  float m_globalDamageMultiplier = 1.0f;

 protected:
  const WeaponStatic* m_weaponStatic = nullptr;
  uint32_t m_effect = 0;

 private:
  static const SaveData kSaveRows[8];
};

/// Makes the object of one kind of fire and puts it into the world: fire type name, owner (null
/// from a result), target record (WeaponTargetInfo::zero: none), position and orientation. Null
/// when it cannot.
using WeaponFireMaker = WeaponFire* (*)(const std::string& fireName, Sob* owner, const WeaponTargetInfo& target,
                                        const vector3& position, const matrix3& orientation);
/// Test seam: puts maker in place of the own maker of a weapon-fire kind (Bullet, InstantHit,
/// SphereBurst: the projectiles' makers); null: the kind makes nothing.
/// wfRestoreWeaponFireMakersForTests puts the own makers of every kind back.
void wfSetWeaponFireMakerForTests(WeaponFireType type, WeaponFireMaker maker);
void wfRestoreWeaponFireMakersForTests();

/// Applies one result of a hit and returns the damage it did.
using WeaponResultApplier = float (*)(WeaponFire& fire, Sob* victim, const vector3& point, const vector3& normal,
                                      const WeaponResult& result, bool zeroSpeed);
/// Test seam: puts applier in place of the weapon results' own (ApplyWeaponResult); null: the
/// own again.
void wfSetResultApplierForTests(WeaponResultApplier applier);

/// Fire from a weapon: made by the kind's maker, rolled for accuracy against target (the
/// record's object, null when it resolves to none), aimed, given its life and its effects.
/// Null when the kind has no maker or the maker made nothing.
WeaponFire* wfSpawnWeaponFire(Sob* owner, const WeaponFireShooter& weapon, const char* fireEventName,
                              WeaponFireType type, const std::string& fireName, const vector3& position,
                              const matrix3& orientation, const WeaponStatic* weaponStatic,
                              const WeaponTargetInfo* target, Sob* targetObject);
/// Fire from a weapon result: no owner, no target, always accurate, no draw.
WeaponFire* wfSpawnWeaponFireWithoutWeapon(const WeaponStatic* weaponStatic, const vector3& position,
                                           const vector3& direction, const matrix3& orientation, int32_t playerIndex);

/// An inaccurate shot's aiming error: for x, y and z in turn 0.01 to 0.02, its sign flipped
/// when the next draw is odd (six draws on the weapons' stream).
vector3 wfDrawAimError();

/// Every other part of the same ship (for a ship its subsystems), then the object itself.
void findConnectedSobs(Sob* sob, std::vector<Sob*>& out);

/// The space objects' look-ups of a fire's player and death type, and WeaponFireStatic::Create
/// as the creator of weapon-fire types.
void weaponFireFillUpCalls(WorldUpCalls& world);
