#pragma once
// The three aiming kinds of weapons, chosen by the type's weaponType: WeaponFixed points along
// its mount's rest direction; WeaponGimble may fire anywhere inside a cone around it;
// WeaponAnimatedTurret turns in azimuth and declination within its type's limits at its
// type's speeds, and back home at half speed when idle.
//
// All three work in the gun's rest frame (weaponstatic.h): +Z the rest direction, +Y the
// azimuth axis. Main thread only; nothing here fails (turret limits are checked when the type
// loads).

#include <cstdint>

#include "core/math/vector.h"
#include "game/weapons/weapon.h"
#include "game/weapons/upcalls.h"

class WeaponFixed : public Weapon {
 public:
  using Weapon::Weapon;
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "WeaponFixed"; }
  void getWorldSpaceMuzzle(vector3& position, vector3& direction) const override;
  void getWorldSpaceMuzzle(vector3& position, vector3& direction, vector3& up) const override;
  /// Inside the cone and range; any target while a projectile gun loads.
  bool canReachTarget(const WeaponTargetInfo& target) override;
  /// Once a target the weapon may hit was refused: the gun is not loading, and stays so.
  bool refusesOutOfRange(const WeaponTargetInfo& refused, bool& boundIncluded) const override;
  /// The test of canReachTarget without the record: the gun is not loading.
  bool reachesAfterRefusal(Sob* sob, const vector3& at, Refusal& refusal) override;
  /// For a gun that does not lead its targets: its cone around the rest direction, widened.
  bool refusesOutsideCone(const Refusal& refusal, TargetListIndex::Cone& cone) const override;
  void aimAtCurrentTarget() override;
  void findNewPointOnTarget(WeaponTargetInfo&) override {}

 protected:
  /// The cone test of aiming; the unit direction to the target in the rest frame.
  bool inCone(const WeaponTargetInfo& target, vector3* direction) const;
};

class WeaponGimble : public WeaponFixed {
 public:
  using WeaponFixed::WeaponFixed;
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "WeaponGimble"; }
  /// Along the last direction in which the gun was on target.
  void getWorldSpaceMuzzle(vector3& position, vector3& direction) const override;
  void getWorldSpaceMuzzle(vector3& position, vector3& direction, vector3& up) const override;
  void aimAtCurrentTarget() override;

  vector3 m_cachedAim{0.0f, 0.0f, 1.0f};
};

class WeaponAnimatedTurret : public Weapon {
 public:
  explicit WeaponAnimatedTurret(Sob* owner) : Weapon(owner) { m_turnsHome = true; }
  explicit WeaponAnimatedTurret(SaveGameData* data) : Weapon(data) { m_turnsHome = true; }
  /// Removes the turning sound.
  ~WeaponAnimatedTurret() override;
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "WeaponAnimatedTurret"; }
  /// The base's, then whether the azimuth limits span a full turn.
  void bindData(const WeaponStatic* type, WeaponClassSpecificInfo* mount) override;
  /// The base's, then the master's angles.
  bool slave() override;
  void getWorldSpaceMuzzle(vector3& position, vector3& direction) const override;
  void getWorldSpaceMuzzle(vector3& position, vector3& direction, vector3& up) const override;
  float getAzimuthOffset() const override { return m_azimuthOffset; }
  float getDeclinationOffset() const override { return m_declinationOffset; }
  /// In range, and both angles to the target inside the limits (bounds included).
  bool canReachTarget(const WeaponTargetInfo& target) override;
  /// Once a target the weapon may hit was refused: the test has no effect.
  bool refusesOutOfRange(const WeaponTargetInfo& refused, bool& boundIncluded) const override;
  void aimAtCurrentTarget() override;
  /// Back to azimuth 0 and declination 0 at half the turning speeds.
  void MoveToHomePosition() override;
  /// Asks the target for a point to aim at, seen from the mount.
  void findNewPointOnTarget(WeaponTargetInfo& target) override;

  /// The azimuth and declination that point the gun at the target.
  void getAnglesToTarget(const WeaponTargetInfo& target, float& azimuth, float& declination) const;
  /// The same for a point t in the gun's rest frame.
  void getAnglesToPoint(const vector3& t, float& azimuth, float& declination) const;
  /// Turns the azimuth towards wanted by at most step (the short way round on a full-turn
  /// turret, else clamped to the limits); whether it arrived.
  bool moveAzimuthTo(float wanted, float step);
  /// Moves angle by difference, at most step; whether it arrived.
  static bool interpolateNewAngle(float& angle, float difference, float step);

  float m_azimuthOffset = 0.0f;
  float m_declinationOffset = 0.0f;
  uint32_t m_turretSound = WeaponsUpCalls::InvalidEmitter;  ///< the turning sound's emitter; not saved
  bool m_bThreeSixty = false;

 private:
  void clampDeclination();
  // The turning sound at the muzzle while off a visible target; none once on it.
  void updateTurningSound(bool onTarget, const Sob& target);
};

/// Installs the load's factories of the three kinds' records.
bool weaponKindsInstall();
