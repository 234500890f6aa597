#pragma once
// InstantHit: a beam held on its weapon's muzzle for its whole life. After a warm-up of
// weaponFireMisc1 seconds it touches everything along weaponFireRange every step, each step
// dealing its share of one full result; it passes through what it misses, dust clouds, and
// what it leaves at or below blowThroughHealth, and stops at the first object it damages that
// keeps more health.
//
// Beams come from a fixed-size pool (blocks of 500, the first made at start). Main thread only.

#include <cstdint>
#include <string>

#include "game/weapons/firepool.h"
#include "game/weapons/weaponfire.h"
#include "game/weapons/weapontargetinfo.h"

class InstantHit : public WeaponFire, public FirePool<InstantHit, 500> {
 public:
  /// A beam of the fire type held on owner's weapon (owner may be null: the beam then ends on
  /// its first update), aimed at target (WeaponTargetInfo::zero for none).
  InstantHit(const char* fireName, Sob* owner, const WeaponTargetInfo& target);
  explicit InstantHit(SaveGameData* data);

  /// Where a weapon of an owner holds its muzzle in world space; false when the owner has no
  /// weapon of that id (the beam then stays where it is). A beam follows the muzzle of the
  /// weapon of its owner's ship that fired it.
  using MuzzleFinder = bool (*)(Sob* owner, int32_t weaponID, vector3& position, vector3& direction);
  /// Test seam: puts finder in place of the ships' weapons' muzzles (null: those again).
  static void setMuzzleFinderForTests(MuzzleFinder finder);

  /// An inaccurate beam draws its aiming error here, once.
  void setAccurate(bool accurate) override;
  /// 0 during the warm-up; then the per-step share of the global multiplier.
  float getDamageMultiplier() const override;
  int update(float dt) override;
  bool ShouldIgnore(Sob* sob) const override;
  void PerformCollisionDetection() override;
  /// The base's hit decision; true when the beam goes on past victim.
  bool hitsSob(Sob* victim, const vector3& point, const vector3& normal) override;
  bool isMoving() const override { return true; }
  bool isRotating() const override { return true; }

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "InstantHit"; }

  WeaponTargetInfo m_target;
  SobID m_owner;
  vector3 m_inaccurateOffset;

 private:
  static const SaveData kSaveRows[3];
};
