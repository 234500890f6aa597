/*
 * Builds, fires, aims and removes the weapons carried by ships and their subsystems, and answers
 * queries about range, count and damage. Both kinds of carrier share the helpers at the top, which
 * work on a mesh object and its weapon list. Most ship operations treat the ship's own list first
 * and then visit the subsystems on its weapon hardpoints. Weapons must exist before their gun
 * animators, which find them by index, and the animators must go before the weapons are deleted.
 * Lower layers reach this code through the function slots filled near the end.
 */
#include "game/weapons/shipweapons.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "core/strings.h"
#include "game/ships/hardpoint.h"
#include "game/ships/ship.h"
#include "game/ships/subsystem.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/upcalls.h"
#include "game/weapons/formationattackcommand.h"
#include "game/weapons/instanthit.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weaponkinds.h"
#include "game/weapons/weaponstatic.h"
#include "game/world/itweak.h"
#include "game/world/sob/madstate.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "model/anim/animators.h"
#include "model/hierarchy/hierarchydynamic.h"

namespace {

// The switch and the type's activation test must both pass. The range queries use this;
// CountWithActivation does not, so a disabled weapon still counts there.
bool ActiveUnder(const Weapon& weapon, int32_t activation) {
  return weapon.m_enabled && weapon.getStatic()->activatesOn(activation);
}

// The subsystems on the ship's weapon hardpoints, in hardpoint order: they fire after the
// ship's own weapons.
template <class Visit>
void ForWeaponSubSystems(const Ship& ship, Visit&& visit) {
  // Hardpoints without a type, of another type or with no subsystem in place are passed over. The
  // visitor gets a mutable subsystem even though the ship is const.
  for (HardPoint* hardPoint : ship.getHardPointManager().getHardPoints())
    if (hardPoint->getStatic() != nullptr && hardPoint->getStatic()->type == SST_Weapon)
      if (SubSystem* sub = hardPoint->getSubSystem()) visit(*sub);
}

// What a ship and a subsystem do alike with the weapons they carry.

void SetupWeapons(SobWithMesh& carrier, std::vector<Weapon*>& weapons) {
  // The cast is needed because the carrier's type is const while the look-up is given a non-const
  // reference. A type without a mount record leaves the list as it was.
  WeaponStaticInfo* mounts = weaponStaticInfoOf(const_cast<SobStatic&>(*carrier.Sob::getStatic()), false);
  if (mounts == nullptr) return;
  for (size_t j = 0; j < mounts->weapons.size(); ++j) {
    WeaponStatic* type = WeaponStatic::Create(mounts->weapons[j]->weaponTypeName, nullptr, false);
    if (type == nullptr) continue;
    // The weapon is bound with its mount number j, not its place in the list. With three mounts
    // where the type of mount 1 fails to load, the list holds two weapons, made for mounts 0 and
    // 2.
    if (Weapon* weapon = type->CreateAndBindWeapon(&carrier, static_cast<int32_t>(j))) weapons.push_back(weapon);
  }
}

// Searches by the stored index because a skipped mount makes list positions and mount numbers
// differ. The first match wins.
Weapon* WeaponWithID(const std::vector<Weapon*>& weapons, int32_t id) {
  for (Weapon* weapon : weapons)
    if (weapon->m_weaponIndex == id) return weapon;
  return nullptr;
}

// A null only means every weapon in the list; otherwise just the bindings of that one weapon get
// animators. Existing animators are not looked for, so a second call with the same arguments adds
// a second set.
void CreateGunAnimators(SobWithMesh& carrier, const std::vector<Weapon*>& weapons, const Weapon* only) {
  WeaponStaticInfo* mounts = weaponStaticInfoOf(const_cast<SobStatic&>(*carrier.Sob::getStatic()), false);
  HierarchyDynamic* hierarchy = carrier.getHierarchy();
  if (mounts == nullptr || hierarchy == nullptr) return;
  for (const GunBinding& binding : mounts->gunBindings) {
    Weapon* weapon = WeaponWithID(weapons, binding.weaponIndex);
    // A binding may name a mount that made no weapon, or lack a joint; it is skipped and the rest
    // go on.
    if (weapon == nullptr || (only != nullptr && weapon != only) || binding.joint == nullptr) continue;
    // The hierarchy owns the animator from here.
    new AnimatorGun(const_cast<HierarchyJoint*>(binding.joint), binding.recoilDistance, binding.kind, weapon, hierarchy);
  }
}

void RemoveWeapons(SobWithMesh& carrier, std::vector<Weapon*>& weapons) {
  // The guns read their weapons: they go first.
  if (HierarchyDynamic* hierarchy = carrier.getHierarchy()) {
    // The animators are collected first and removed afterwards, so the hierarchy's list is not
    // changed while it is being walked.
    std::vector<MeshAnimator*> guns;
    for (MeshAnimator* animator : hierarchy->getAnimators()) {
      const auto* gun = dynamic_cast<AnimatorGun*>(animator);
      // Only guns that read a weapon of this list are taken; other animators on the same hierarchy
      // stay.
      if (gun != nullptr && std::find(weapons.begin(), weapons.end(), gun->getWeapon()) != weapons.end())
        guns.push_back(animator);
    }
    for (MeshAnimator* gun : guns) hierarchy->removeAnimator(gun);
  }
  for (Weapon* weapon : weapons) delete weapon;
  // Clearing drops the pointers just deleted, so a later pass or a second removal finds an empty
  // list.
  weapons.clear();
}

// Every weapon gets its shoot call, even after one has fired: a short-circuit on fired would leave
// the later weapons without their time step.
bool ShootAll(const std::vector<Weapon*>& weapons, float dt) {
  bool fired = false;
  for (Weapon* weapon : weapons)
    if (weapon->shoot(dt)) fired = true;
  return fired;
}

// Locks every weapon on the target; code-red weapons only while the ship is in battle.
void LockOnAll(const Ship& ship, const std::vector<Weapon*>& weapons, const WeaponTargetInfo& target,
               const Selection& others) {
  // The pose matters only for weapons whose type sets useCodeRed; the others lock on in any pose.
  // For a subsystem's weapons it is the pose of the ship carrying it.
  for (Weapon* weapon : weapons)
    if (!weapon->getStatic()->useCodeRed || ship.madPoseOn(Ship::PoseCodeRed)) weapon->lockOn(target, others);
}

// A weapon that creates nothing adds no entry, and what created already held is kept, so one list
// can gather several carriers' shots.
void BlindFireAll(const std::vector<Weapon*>& weapons, const vector3& point, std::vector<Sob*>& created) {
  for (Weapon* weapon : weapons)
    if (Sob* shot = weapon->blindFire(WA_Dropped, point)) created.push_back(shot);
}

// Compares for equality instead of asking activatesOn, and ignores m_enabled.
int32_t CountWithActivation(const std::vector<Weapon*>& weapons, int32_t activation) {
  return static_cast<int32_t>(std::count_if(weapons.begin(), weapons.end(), [&](const Weapon* weapon) {
    return weapon->getStatic()->activation == activation;
  }));
}

// The range passed in is the running minimum, so calls can be chained over several lists: 3000
// from the ship and a subsystem weapon of 2000 give 2000. A list with no active weapon returns it
// unchanged.
float MinActiveRange(const std::vector<Weapon*>& weapons, int32_t activation, float range) {
  for (const Weapon* weapon : weapons)
    if (ActiveUnder(*weapon, activation)) range = std::min(range, weapon->getStatic()->fireParameters.weaponFireRange);
  return range;
}

float MaxActiveRange(const std::vector<Weapon*>& weapons, int32_t activation, float range) {
  for (const Weapon* weapon : weapons)
    if (ActiveUnder(*weapon, activation)) range = std::max(range, weapon->getStatic()->fireParameters.weaponFireRange);
  return range;
}

// Adds up every weapon in the list without looking at its switch or activation.
float DamageRating(const std::vector<Weapon*>& weapons) {
  float sum = 0.0f;
  for (const Weapon* weapon : weapons) sum += weapon->getPerSecondDamageRating();
  return sum;
}

// Weapons fire only while the subsystem's health fraction is above 0.
bool SubSystemMayFire(const SubSystem& sub) { return sub.getHealthFraction() > 0.0f; }

}  // namespace

// The weapons come first because the animators look them up in m_weapons.
void shipSetupWeapons(Ship& ship) {
  SetupWeapons(ship, ship.m_weapons);
  shipCreateGunAnimators(ship, nullptr);
}

void shipCreateGunAnimators(Ship& ship, const Weapon* only) { CreateGunAnimators(ship, ship.m_weapons, only); }

void shipRemoveWeapons(Ship& ship) { RemoveWeapons(ship, ship.m_weapons); }

void shipWeaponUpdate(Ship& ship, float dt) {
  bool fired = ShootAll(ship.m_weapons, dt);
  ForWeaponSubSystems(ship, [&](SubSystem& sub) {
    // The update is called inside the condition, so each subsystem gets its step whether or not
    // something has fired already.
    if (sub.weaponUpdate(dt)) fired = true;
  });
  // Most steps leave the flag as it was: a store of the same value would still dirty the line.
  if (ship.m_weaponsFiredLastTurn != fired) ship.m_weaponsFiredLastTurn = fired;
}

void shipFireWeaponsAtTarget(Ship& ship, const WeaponTargetInfo& target, const Selection& others) {
  // The weapons are read below, after the ship's own state: asked for first, they come with it.
  // The range and lock-on read a weapon's flags, its kind's table and its target: three lines.
  for (const Weapon* weapon : ship.m_weapons) {
    // Prefetches are only hints and change no state, so issuing them before the targeting test is
    // harmless to the result.
    __builtin_prefetch(&weapon->m_enabled);
    __builtin_prefetch(weapon);
    __builtin_prefetch(&weapon->m_ActualTarget);
  }
  // Leaving here means no player is marked, the pose stays and no weapon changes its target.
  if (!ship.isCurrentlyAble(AB_Targeting)) return;
  // The record may hold no object, as when only a list of others is given. Marking the player is
  // then skipped, but the pose change and the lock-on still follow.
  Sob* sob = target.getTarget();
  SobWithMesh* mesh = sob != nullptr ? sob->getSobMeshPtr() : nullptr;
  // The distance runs between the two positions, not the hulls, and the limit is included: with a
  // largest range of 4000, a target at exactly 4000 counts.
  if (mesh != nullptr && mesh->getPlayerOwner() != nullptr &&
      (sob->getPosition() - ship.getPosition()).length() <= shipGetMaxActiveWeaponRange(ship))
    ship.attackingPlayer(mesh->getPlayerOwner()->getPlayerIndex());
  // Asked for before LockOnAll, which tests the battle pose for code-red weapons. It does not
  // depend on the target being in range.
  if (ship.madPoseOn(Ship::PoseCodeGreen)) ship.getMadState()->setState(MADS_CodeRed);
  LockOnAll(ship, ship.m_weapons, target, others);
  ForWeaponSubSystems(ship, [&](SubSystem& sub) { subSystemFireWeaponsAtTarget(sub, target, others); });
}

// Subsystems are reset without a health test, so weapons on a disabled one forget their target
// too.
void shipFlushWeaponTargets(Ship& ship) {
  for (Weapon* weapon : ship.m_weapons) weapon->resetTarget();
  ForWeaponSubSystems(ship, [](SubSystem& sub) {
    for (Weapon* weapon : sub.getWeapons()) weapon->resetTarget();
  });
}

void shipFireDroppables(Ship& ship, const vector3& point, std::vector<Sob*>& created) {
  BlindFireAll(ship.m_weapons, point, created);
  ForWeaponSubSystems(ship, [&](SubSystem& sub) { subSystemFireDroppables(sub, point, created); });
}

// Weapons without a mount are skipped, and all mounts sharing the name are switched together. The
// switch also decides whether a weapon counts in the active range queries.
void shipSetEnableDisableWeapon(Ship& ship, const char* name, bool enable) {
  // The ship's own weapons only: its subsystems' weapons keep their switches.
  for (Weapon* weapon : ship.m_weapons)
    if (weapon->getMount() != nullptr && strimatch(weapon->getMount()->mountName.c_str(), name)) weapon->m_enabled = enable;
}

// Members that are not ships are passed over.
void squadronSetEnableDisableWeapon(Squadron& squadron, const char* name, bool enable) {
  for (Sob* sob : squadron.getShips())
    if (Ship* ship = sob->getShipPtr()) shipSetEnableDisableWeapon(*ship, name, enable);
}

Weapon* shipGetWeaponWithID(const Ship& ship, int32_t id) { return WeaponWithID(ship.m_weapons, id); }

int32_t shipGetNumberOfWeaponsWithActivation(const Ship& ship, int32_t activation) {
  int32_t count = CountWithActivation(ship.m_weapons, activation);
  ForWeaponSubSystems(ship, [&](SubSystem& sub) { count += CountWithActivation(sub.getWeapons(), activation); });
  return count;
}

// The ship's activation is read once and applied to the subsystems' weapons as well. Callers must
// expect the largest float when nothing is active.
float shipGetMinActiveWeaponRange(const Ship& ship) {
  const int32_t activation = ship.getWeaponActivation();
  float range = MinActiveRange(ship.m_weapons, activation, std::numeric_limits<float>::max());
  ForWeaponSubSystems(ship, [&](SubSystem& sub) { range = MinActiveRange(sub.getWeapons(), activation, range); });
  return range;
}

// Starting from 0 means a ship with no active weapon has no reach, so shipFireWeaponsAtTarget
// marks a player only at zero distance.
float shipGetMaxActiveWeaponRange(const Ship& ship) {
  const int32_t activation = ship.getWeaponActivation();
  float range = MaxActiveRange(ship.m_weapons, activation, 0.0f);
  ForWeaponSubSystems(ship, [&](SubSystem& sub) { range = MaxActiveRange(sub.getWeapons(), activation, range); });
  return range;
}

// Subsystems are asked through their own method instead of having their weapon lists summed here.
float shipGetPerSecondDamageRating(const Ship& ship) {
  float sum = DamageRating(ship.m_weapons);
  ForWeaponSubSystems(ship, [&](SubSystem& sub) { sum += sub.getPerSecondDamageRating(); });
  return sum;
}

// ---- a subsystem's weapons ------------------------------------------------------------------------

void subSystemSetupWeapons(SubSystem& sub) {
  SetupWeapons(sub, sub.getWeapons());
  CreateGunAnimators(sub, sub.getWeapons(), nullptr);
}

void subSystemRemoveWeapons(SubSystem& sub) { RemoveWeapons(sub, sub.getWeapons()); }

// Works on weapons already in the list and creates none; it only gives them back their type and
// mount.
void subSystemRebindWeapons(SubSystem& sub) {
  WeaponStaticInfo* mounts = weaponStaticInfoOf(const_cast<SobStatic&>(*sub.Sob::getStatic()), false);
  if (mounts == nullptr) return;
  std::vector<Weapon*>& weapons = sub.getWeapons();
  // Each weapon by the mount it was made for (its place in the list when every mount's type
  // loaded; a mount whose type did not load made no weapon and shifts the later ones).
  for (Weapon* weapon : weapons) {
    const auto index = static_cast<size_t>(weapon->m_weaponIndex);
    // The sign is tested on the original value because a negative index turns into a huge size_t.
    // A weapon outside the mount list, say index 3 of 3 mounts, is left as it is.
    if (weapon->m_weaponIndex < 0 || index >= mounts->weapons.size()) continue;
    WeaponClassSpecificInfo* mount = mounts->weapons[index].get();
    if (const WeaponStatic* type = WeaponStatic::Create(mount->weaponTypeName, nullptr, false))
      weapon->bindStatics(type, mount);
  }
  // Gun animators are not saved: the restored hierarchy gets them again.
  CreateGunAnimators(sub, weapons, nullptr);
}

void subSystemFireWeaponsAtTarget(SubSystem& sub, const WeaponTargetInfo& target, const Selection& others) {
  const Ship* ship = sub.getShip();
  // The ship is needed for the pose test in LockOnAll, so a subsystem without one cannot aim.
  if (ship == nullptr || !SubSystemMayFire(sub)) return;
  LockOnAll(*ship, sub.getWeapons(), target, others);
}

void subSystemFireDroppables(SubSystem& sub, const vector3& point, std::vector<Sob*>& created) {
  if (SubSystemMayFire(sub)) BlindFireAll(sub.getWeapons(), point, created);
}

Weapon* subSystemGetWeaponWithID(const SubSystem& sub, int32_t id) { return WeaponWithID(sub.getWeapons(), id); }

// Functions whose signatures fit go in directly; the lambdas adapt the others and capture nothing.
void shipWeaponsFillUpCalls(WorldUpCalls& world, ShipsUpCalls& ships, SquadronsUpCalls& squadrons) {
  world.stageWeapons = &Ship::weaponStage;
  ships.setupWeapons = &shipSetupWeapons;
  ships.removeWeapons = &shipRemoveWeapons;
  ships.weaponUpdate = &shipWeaponUpdate;
  // Counts the subsystems' weapons too, and disabled ones, since the count ignores the switch.
  ships.hasSpecialWeapon = [](const Ship& ship) { return shipGetNumberOfWeaponsWithActivation(ship, WA_Special) > 0; };
  ships.setupSubSystemWeapons = &subSystemSetupWeapons;
  ships.removeSubSystemWeapons = &subSystemRemoveWeapons;
  // SubSystem::weaponUpdate gates on the health fraction before it asks.
  ships.subSystemWeaponUpdate = [](SubSystem& sub, float dt) { return ShootAll(sub.getWeapons(), dt); };
  ships.subSystemDamageRating = [](const SubSystem& sub) { return DamageRating(sub.getWeapons()); };
  ships.rebindSubSystemWeapons = &subSystemRebindWeapons;
  squadrons.fireWeaponsAtTarget = &shipFireWeaponsAtTarget;
  // The targets travel only as the selection, with the zero record as the main target.
  squadrons.fireWeaponsAtTargets = [](Ship& ship, const Selection& targets) {
    shipFireWeaponsAtTarget(ship, WeaponTargetInfo::zero, targets);
  };
  // The target record is a temporary that lives only for the duration of this call.
  squadrons.fireWeaponsAtPoint = [](Ship& ship, Sob* target, const vector3& rangePoint, const Selection& targets) {
    shipFireWeaponsAtTarget(ship, WeaponTargetInfo(target, vector3::zero, vector3::zero, rangePoint), targets);
  };
  squadrons.flushWeaponTargets = &shipFlushWeaponTargets;
  squadrons.makeFormationAttack = &FormationAttackCommand::make;
  squadrons.maxActiveWeaponRange = &shipGetMaxActiveWeaponRange;
  squadrons.fireDroppables = &shipFireDroppables;
}

bool shipWeaponsInstall() {
  return weaponKindsInstall();
}
