#pragma once
// The makers of the projectile kinds, which the weapon-fire spawn makes its kinds with.
// Each makes its kind of the named fire type at position with orientation and puts it into the
// world; bullets and beams are aimed at the target record (WeaponTargetInfo::zero: none). Null
// when the type is unknown or the kind's pool cannot grow.

#include <string>

#include "game/weapons/weaponfire.h"

WeaponFire* createBullet(const std::string& fireName, Sob* owner, const WeaponTargetInfo& target,
                         const vector3& position, const matrix3& orientation);
WeaponFire* createInstantHit(const std::string& fireName, Sob* owner, const WeaponTargetInfo& target,
                             const vector3& position, const matrix3& orientation);
WeaponFire* createSphereBurst(const std::string& fireName, Sob* owner, const vector3& position,
                              const matrix3& orientation);

/// The kinds' save-game factories.
void projectilesInstall();
void projectilesUninstall();
/// The world's weapon-fire hit-test pass.
void projectilesFillUpCalls(WorldUpCalls& world);
