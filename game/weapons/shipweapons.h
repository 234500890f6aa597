#pragma once
// The ship's side of its weapons: creating them from its type's mounts, the weapon pass of the
// world step, locking them on the attack road's targets and the queries other subsystems make
// of a ship's guns. The world's weapon stage is installed here, and the weapons' up-call slots
// of the lower layers are filled here.
//
// Main thread only, inside the world step. A ship owns its weapons (Ship::m_weapons) from its
// creation until it leaves the simulation.

#include <cstdint>
#include <vector>

#include "core/math/vector.h"

class Selection;
class Ship;
struct ShipsUpCalls;
struct SquadronsUpCalls;
struct WorldUpCalls;
class Sob;
class Squadron;
class SubSystem;
class Weapon;
class WeaponTargetInfo;

/// Creates the weapons of the type's mounts, in order (a mount whose type does not load gets
/// none), then one gun animator per gun binding of the type.
void shipSetupWeapons(Ship& ship);
/// The gun animators of the type's bindings that name weapon (all of the ship's weapons when
/// null) on the ship's joint hierarchy.
void shipCreateGunAnimators(Ship& ship, const Weapon* weapon);
/// Removes the weapons' gun animators, then deletes the ship's weapons.
void shipRemoveWeapons(Ship& ship);
/// The weapon pass: shoot on every weapon; sets m_weaponsFiredLastTurn when one fired.
void shipWeaponUpdate(Ship& ship, float dt);
/// Locks every weapon on the target (nothing while the ship cannot target), and marks the
/// target's player attacked when it lies within the ship's largest active range. A ship in its
/// calm pose ("_CodeGreen") goes to battle ("_CodeRed"); weapons that need it lock on only then.
void shipFireWeaponsAtTarget(Ship& ship, const WeaponTargetInfo& target, const Selection& others);
/// Forgets every weapon's target.
void shipFlushWeaponTargets(Ship& ship);
/// Every weapon fires blind with the dropped activation towards the point; each object created
/// is appended to created.
void shipFireDroppables(Ship& ship, const vector3& point, std::vector<Sob*>& created);
/// Enables or disables the weapons whose mount name equals name without regard to case.
void shipSetEnableDisableWeapon(Ship& ship, const char* name, bool enable);
/// The same on every ship of the squadron (the subsystems' weapons keep their switches).
void squadronSetEnableDisableWeapon(Squadron& squadron, const char* name, bool enable);
/// The weapon with that index on the ship, or null.
Weapon* shipGetWeaponWithID(const Ship& ship, int32_t id);
/// The number of weapons whose type's activation equals activation exactly.
int32_t shipGetNumberOfWeaponsWithActivation(const Ship& ship, int32_t activation);
/// The smallest and largest range of the enabled weapons active under the ship's activation:
/// the largest float and 0 without any.
float shipGetMinActiveWeaponRange(const Ship& ship);
float shipGetMaxActiveWeaponRange(const Ship& ship);
float shipGetPerSecondDamageRating(const Ship& ship);
// Wherever the ship's operations above name its weapons, the weapons of the subsystems on its
// weapon hardpoints follow its own, in hardpoint order (the enabling switch and the look-up by
// id excepted: they are the ship's own weapons only).

/// A subsystem's weapons from its type's mounts, in order, and its gun animators.
void subSystemSetupWeapons(SubSystem& sub);
/// Removes the gun animators, then deletes the weapons.
void subSystemRemoveWeapons(SubSystem& sub);
/// After a load: each weapon takes the type of the mount it was made for again, and the guns
/// are made again.
void subSystemRebindWeapons(SubSystem& sub);
/// Locks the weapons on the target as the ship's do; nothing while the subsystem's health
/// fraction is 0 or it has no ship.
void subSystemFireWeaponsAtTarget(SubSystem& sub, const WeaponTargetInfo& target, const Selection& others);
/// Every weapon fires blind with the dropped activation; nothing while the health fraction is 0.
void subSystemFireDroppables(SubSystem& sub, const vector3& point, std::vector<Sob*>& created);
/// The subsystem's weapon with that index, or null.
Weapon* subSystemGetWeaponWithID(const SubSystem& sub, int32_t id);

/// Fills the weapons' slots of the ships' and the squadrons' up-calls: a ship's weapons, the
/// formations' weapon calls and the formations' attack command.
void shipWeaponsFillUpCalls(WorldUpCalls& world, ShipsUpCalls& ships, SquadronsUpCalls& squadrons);
/// Installs the world's weapon stage, the beams' muzzle look-up and the load's factories of
/// weapons; false when a factory's name is unknown.
bool shipWeaponsInstall();
