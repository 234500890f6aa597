#pragma once
// Weapon results: what one result of a weapon type does to the object a shot hits, or where a
// shot that missed ends. This is the only place weapon damage is computed; its order —
// friendly-fire reduction, armour facing, shields, armour penetration, the damage multiplier —
// is the combat model. One template serves every source of results: weapon fire here, and any
// later source that supplies the same few values (its player, weapon type, effects, life left,
// damage multiplier, owner ship, the damage call and its latch).
//
// Main thread only, inside the weapon-fire hit tests. Each DamageHealth and Disable result
// draws exactly one number from the weapons' stream (5), whether or not it then does anything;
// the other kinds draw none. No result reports an error: a missing piece (no victim, no mesh or
// body, no ship, an unknown weapon type to spawn, an unknown kind) makes the result do nothing.

#include <cstdint>

#include "core/math/vector.h"
#include "game/defs/defstatics.h"

class Missile;
class Sob;
class WeaponFire;

/// Applies one result of source's shot to victim (null: none) at point with the surface normal
/// there (zero for a burst). scaleByMultiplier scales a push by the source's damage multiplier.
/// Returns the damage dealt for DamageHealth, the force used for Push, 0 for every other kind.
template <class Source>
float ApplyWeaponResultTemplate(Source& source, Sob* victim, const vector3& point, const vector3& normal,
                                const WeaponResult& result, bool scaleByMultiplier);
extern template float ApplyWeaponResultTemplate<WeaponFire>(WeaponFire&, Sob*, const vector3&, const vector3&,
                                                            const WeaponResult&, bool);
extern template float ApplyWeaponResultTemplate<Missile>(Missile&, Sob*, const vector3&, const vector3&,
                                                         const WeaponResult&, bool);

/// The form weapon fire applies its results with (the weapon fire's result applier).
float ApplyWeaponResult(WeaponFire& fire, Sob* victim, const vector3& point, const vector3& normal,
                        const WeaponResult& result, bool scaleByMultiplier);

/// The armour factor of a hit on a ship heading along heading, from the hit normal: 1 on the
/// front (within 45 degrees of the heading), side within 135 degrees, else rear. A zero normal
/// is 90 degrees off: the side.
float weaponArmourFactor(const vector3& heading, const vector3& normal, float side, float rear);

/// Charges a dust cloud by amount; installed by the dust clouds' layer (null: a cloud takes
/// nothing, and is still never damaged by weapons).
using DustCloudCharger = void (*)(Sob& cloud, float amount);
void weaponSetDustCloudCharger(DustCloudCharger charger);
