#pragma once
// Weapon: one gun of a ship (or of a subsystem on a ship's hardpoint), made from a weapon type
// (WeaponStatic) and a mount (WeaponClassSpecificInfo). It keeps its current target, runs its
// firing cadence once per world step (shoot), aims through its aiming kind (weaponkinds.h) and,
// when everything allows, creates the weapon fire or missile that carries the shot.
//
// Two calls drive a weapon, both from its owner: lockOn, from the attack road while attacking,
// chooses or keeps the target and marks the weapon locked on for the next shoot; shoot, from
// the world's weapon pass, runs the timers, aims a locked-on weapon and fires. blindFire fires
// without a target (dropped weapons, scripted firing).
//
// Main thread only, inside the world step: pauses draw from the weapons' random stream (5) in a
// fixed order, and target choice keeps one working record for every call. Nothing here reports
// an error: a dead target is simply not fired at. An owner that is no ship answers activation
// 3, accuracy 1 and damage multiplier 1.

#include <cstdint>

#include "app/savegame/saveobject.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/weapons/targetlistindex.h"
#include "game/weapons/weaponfire.h"
#include "game/weapons/weaponstatic.h"
#include "game/weapons/weapontargetinfo.h"
#include "model/anim/animators.h"

class Selection;
class Ship;
class Sob;
struct SaveData;

// On a line of its own: the fields every step reads (the timers and flags below) then share
// one 64-byte line, and the object spans no more lines than its size needs.
class alignas(64) Weapon : public SaveObject, public WeaponFireShooter, public GunSource {
 public:
  /// The maker of missiles and mines, installed by their layer (null: such weapons create
  /// nothing): owner, owner ship's player index, fire event name, fire type, weapon-fire name,
  /// position, orientation, velocity, type, target, and the owner's position or the point a
  /// mine is dropped towards.
  using MissileSpawner = Sob* (*)(Sob* owner, int32_t player, const char* fireEvent, WeaponFireType fireType,
                                  const char* fireName, const vector3& position, const matrix3& orientation,
                                  const vector3& velocity, const WeaponStatic& type, const WeaponTargetInfo& target,
                                  const vector3& point);
  static void setMissileSpawner(MissileSpawner spawner);

  /// A weapon of owner with cleared timers and flags, enabled, without a target.
  explicit Weapon(Sob* owner);
  /// A weapon being loaded: restore fills it.
  explicit Weapon(SaveGameData* data);
  ~Weapon() override = default;

  /// The kind's chunk, then "Weapon".
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  /// Finds the type again through the owner type's mount and joins the owner ship's weapons
  /// in index order; a weapon whose mount or type is gone stays out of the simulation.
  void postRestore() override;
  const char* saveToken() override { return "Weapon"; }
  bool isDeterministic() override { return true; }

  /// Binds the type and mount, the rest frame, the velocity prediction (off for a type whose
  /// shots have no speed), the master and the partner (earlier weapons of the owner).
  virtual void bindData(const WeaponStatic* type, WeaponClassSpecificInfo* mount);
  /// Stores the type and the mount (a load binds them again this way).
  virtual void bindStatics(const WeaponStatic* type, WeaponClassSpecificInfo* mount);
  /// Copies the master's aim, target and lock; whether the copied aim is on target.
  virtual bool slave();
  /// The muzzle's world position and firing direction (and up).
  virtual void getWorldSpaceMuzzle(vector3& position, vector3& direction) const = 0;
  virtual void getWorldSpaceMuzzle(vector3& position, vector3& direction, vector3& up) const = 0;
  /// The turret angles in radians; 0 for guns that do not turn.
  virtual float getAzimuthOffset() const { return 0.0f; }
  virtual float getDeclinationOffset() const { return 0.0f; }
  // What the gun's animated joint reads.
  float gunAzimuth() const override { return getAzimuthOffset(); }
  float gunDeclination() const override { return getDeclinationOffset(); }
  float gunFireInterval() const override;
  float gunTimeTillNextFire() const override { return m_timeTillNextFire; }
  bool gunIsTargeted() const override { return m_isTargeted != 0; }
  bool gunOwnerIsZombie() const override;
  /// The firing gate: our turn, in range, a clear line of fire.
  virtual bool canShoot(const WeaponTargetInfo& target);
  /// Whether the gun can be brought to bear on the target (false without an object).
  virtual bool canReachTarget(const WeaponTargetInfo& target) = 0;
  /// One step of aiming at m_ActualTarget; sets m_isTargeted.
  virtual void aimAtCurrentTarget() = 0;
  /// One step of turning back to the rest position; nothing for guns that do not turn.
  virtual void MoveToHomePosition() {}
  /// Picks the point to aim at on a new target (turrets); others keep the given point.
  virtual void findNewPointOnTarget(WeaponTargetInfo& target) = 0;
  /// Asked after canReachTarget answered false for refused within one choice of target:
  /// whether the rest of that choice refuses, with no effect on the weapon, every target whose
  /// range point fails inRange with the boundIncluded this sets. False promises nothing.
  virtual bool refusesOutOfRange(const WeaponTargetInfo& refused, bool& boundIncluded) const { return false; }
  /// What a walk among other targets keeps once refusesOutOfRange promised: the mount placed
  /// then (getWSPosition()), the owner's position and frame read then, and the last attack
  /// family a test asked the accuracy of, with the answer.
  struct Refusal {
    vector3 mount;
    vector3 owner;
    matrix3 frame;
    int32_t family = 0;
    bool familyKnown = false;
    bool mayHit = false;
  };
  /// Asked once refusesOutOfRange promised and the refusal's places were read: whether
  /// reachesAfterRefusal refuses, with no effect, every member whose centre lies outside cone
  /// (TargetListIndex::Cone, from the refusal's mount). False promises nothing.
  virtual bool refusesOutsideCone(const Refusal& refusal, TargetListIndex::Cone& cone) const { return false; }
  /// Asked only after refusesOutOfRange promised within one choice of target: canReachTarget of
  /// the record of sob's centre ranged at at, with the same effects.
  virtual bool reachesAfterRefusal(Sob* sob, const vector3& at, Refusal& refusal) {
    return canReachTarget(WeaponTargetInfo(sob, vector3::zero, vector3::zero, at));
  }
  /// The range test of every aiming kind: point within range of the mount at mount (on the
  /// bound too when boundIncluded).
  static bool inRange(const vector3& point, const vector3& mount, float range, bool boundIncluded) {
    const float distanceSquared = (point - mount).lengthSquared();
    return boundIncluded ? distanceSquared <= range * range : distanceSquared < range * range;
  }

  /// Chooses or keeps the target and, with an accuracy above 0 against it, marks the weapon
  /// locked on for the next shoot.
  bool lockOn(const WeaponTargetInfo& candidate, const Selection& others);
  /// The choice of target; false when the weapon has none it may keep.
  bool target(const WeaponTargetInfo& candidate, const Selection& others);
  /// One step of dt seconds; true when a shot was created.
  bool shoot(float dt);
  /// Fires without a target when the type answers the activation and it is our turn; the
  /// created object, or null.
  Sob* blindFire(int32_t activation, const vector3& point);
  /// Forgets the target.
  void resetTarget();
  /// The cadence gate: timers, random pause, bursts and the partner's stagger.
  bool ourTurnToFire();
  /// Whether no allied object stands between the muzzle and the target's point.
  bool isLineOfFireClear(const vector3& muzzle) const;

  /// The owner's accuracy multiplier times the type's accuracy against the attack family.
  float getAccuracy(int32_t attackFamily) const override;
  /// The owner ship's damage multiplier; 1 without one.
  float getDamageMultiplier() const override;
  int32_t getWeaponIndex() const override { return m_weaponIndex; }
  float getPerSecondDamageRating() const;
  /// The owner's activation (2 special, the command's, 1 without a command); 3 for an owner
  /// that is no ship.
  int32_t getOwnerActivation() const;
  /// The mount's position in the world.
  vector3 getWSPosition() const;
  /// The target's point (predicted) in the gun's rest frame: +Z the rest direction, +Y the
  /// azimuth axis.
  vector3 getTargetInGunRestCoords(const WeaponTargetInfo& target) const;
  vector3 getTargetInGunRestCoords() const { return getTargetInGunRestCoords(m_ActualTarget); }
  /// A world point in the gun's rest frame.
  vector3 getPointInGunRestCoords(const vector3& world) const;
  /// The same with the owner's position and frame read already.
  vector3 getPointInGunRestCoords(const vector3& world, const vector3& owner, const matrix3& frame) const;
  /// A rest-frame point or vector carried to the world.
  vector3 restToWorldPoint(const vector3& p) const;
  vector3 restToWorldVector(const vector3& v) const;

  Sob* getOwner() const { return m_owner; }
  /// The owner as a ship, or null.
  Ship* getOwnerShip() const;
  const WeaponStatic* getStatic() const { return m_static; }
  const WeaponClassSpecificInfo* getMount() const { return m_mount; }
  bool usesVelocityPrediction() const { return m_useVelocityPred; }

  Sob* m_owner = nullptr;
  int32_t m_weaponIndex = 0;
  Weapon* m_slaveDriver = nullptr;
  Weapon* m_fireOffsetFrom = nullptr;
  float m_timeTillNextFire = 0.0f;
  float m_pauseBeforeFiring = 0.0f;
  float m_burstTimer = 0.0f;
  int32_t m_burstState = 0;
  bool m_enabled = true;
  bool m_useVelocityPred = false;
  bool m_dataBound = false;
  signed char m_isTargeted = 0;
  // Every weapon's shoot reads these and the timers above each step, and most stop there:
  // kept together, ahead of the target it reads only when locked on.
  bool m_bLockedOn = false;
  // Whether the kind turns back home when idle: an idle step of the others then does not read
  // the object's first line for the call.
  bool m_turnsHome = false;
  float m_moveToHomeTimer = 0.0f;

 protected:
  const WeaponStatic* m_static = nullptr;
  WeaponClassSpecificInfo* m_mount = nullptr;

 public:
  WeaponTargetInfo m_ActualTarget;

 protected:
  /// Writes and reads the base chunk; the kinds call these after their own chunk.
  bool saveBase(SaveGameData* data, SaveType type);
  bool restoreBase(SaveGameData* data);
  /// Creates the shot of shoot and blindFire.
  Sob* createShot(const WeaponTargetInfo& target, const vector3& missilePoint);

 private:
  static const SaveData kSaveRows[];
};
