#pragma once
// Bullet: weapon fire that flies in a straight line and, when its shot was accurate, steers
// after its target. A bullet that passes its living target without hitting it applies the
// weapon type's miss results once, where its line came closest, and ends; one whose life runs
// out ends without them.
//
// Bullets come from a fixed-size pool (blocks of 1000, the first made at start); when no block
// can be added no bullet is made (createBullet gives null). Main thread only, in the world step.

#include <cfloat>
#include <cstdint>
#include <string>

#include "game/weapons/firepool.h"
#include "game/weapons/weaponfire.h"
#include "game/weapons/weapontargetinfo.h"

class Bullet : public WeaponFire, public FirePool<Bullet, 1000> {
 public:
  /// A bullet of the fire type fired by owner (may be null) at target (the object and the point
  /// aimed at in its own frame; WeaponTargetInfo::zero for none).
  Bullet(const char* fireName, Sob* owner, const WeaponTargetInfo& target);
  explicit Bullet(SaveGameData* data);

  void initialize(const WeaponStatic* weaponStatic) override;
  /// True when the bullet deleted itself.
  int update(float dt) override;
  void PerformCollisionDetection() override;

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "Bullet"; }

  WeaponTargetInfo m_target;
  float m_speed = 0.0f;
  float m_hitRenderTime = FLT_MAX;

 private:
  static const SaveData kSaveRows[2];
};
