#include "game/weapons/shipweapons.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "core/strings.h"
#include "game/ships/ship.h"
#include "game/ships/upcalls.h"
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

bool StateOn(const Ship& ship, MADSTATE state) {
  return ship.getMadState() != nullptr && ship.getMadState()->getState(state);
}

bool ActiveUnder(const Weapon& weapon, int32_t activation) {
  return weapon.m_enabled && weapon.getStatic()->activatesOn(activation);
}

}  // namespace

void shipSetupWeapons(Ship& ship) {
  WeaponStaticInfo* mounts = weaponStaticInfoOf(const_cast<SobStatic&>(*ship.Sob::getStatic()), false);
  if (mounts == nullptr) return;
  for (size_t j = 0; j < mounts->weapons.size(); ++j) {
    WeaponStatic* type = WeaponStatic::Create(mounts->weapons[j]->weaponTypeName, nullptr, false);
    if (type == nullptr) continue;
    if (Weapon* weapon = type->CreateAndBindWeapon(&ship, static_cast<int32_t>(j)))
      ship.m_weapons.push_back(weapon);
  }
  shipCreateGunAnimators(ship, nullptr);
}

void shipCreateGunAnimators(Ship& ship, const Weapon* only) {
  WeaponStaticInfo* mounts = weaponStaticInfoOf(const_cast<SobStatic&>(*ship.Sob::getStatic()), false);
  HierarchyDynamic* hierarchy = ship.getHierarchy();
  if (mounts == nullptr || hierarchy == nullptr) return;
  for (const GunBinding& binding : mounts->gunBindings) {
    Weapon* weapon = shipGetWeaponWithID(ship, binding.weaponIndex);
    if (weapon == nullptr || (only != nullptr && weapon != only) || binding.joint == nullptr) continue;
    // The hierarchy owns the animator from here.
    new AnimatorGun(const_cast<HierarchyJoint*>(binding.joint), binding.recoilDistance, binding.kind, weapon, hierarchy);
  }
}

void shipRemoveWeapons(Ship& ship) {
  // The guns read their weapons: they go first.
  if (HierarchyDynamic* hierarchy = ship.getHierarchy()) {
    std::vector<MeshAnimator*> guns;
    for (MeshAnimator* animator : hierarchy->getAnimators()) {
      const auto* gun = dynamic_cast<AnimatorGun*>(animator);
      if (gun != nullptr && std::find(ship.m_weapons.begin(), ship.m_weapons.end(), gun->getWeapon()) != ship.m_weapons.end())
        guns.push_back(animator);
    }
    for (MeshAnimator* gun : guns) hierarchy->removeAnimator(gun);
  }
  for (Weapon* weapon : ship.m_weapons) delete weapon;
  ship.m_weapons.clear();
}

void shipWeaponUpdate(Ship& ship, float dt) {
  ship.m_weaponsFiredLastTurn = false;
  for (Weapon* weapon : ship.m_weapons)
    if (weapon->shoot(dt)) ship.m_weaponsFiredLastTurn = true;
}

void shipFireWeaponsAtTarget(Ship& ship, const WeaponTargetInfo& target, const Selection& others) {
  if (!ship.isCurrentlyAble(AB_Targeting)) return;
  Sob* sob = target.getTarget();
  SobWithMesh* mesh = sob != nullptr ? sob->getSobMeshPtr() : nullptr;
  if (mesh != nullptr && mesh->getPlayerOwner() != nullptr &&
      (sob->getPosition() - ship.getPosition()).length() <= shipGetMaxActiveWeaponRange(ship))
    ship.attackingPlayer(mesh->getPlayerOwner()->getPlayerIndex());
  if (StateOn(ship, MADS_CodeGreen)) ship.getMadState()->setState(MADS_CodeRed);
  for (Weapon* weapon : ship.m_weapons)
    if (!weapon->getStatic()->useCodeRed || StateOn(ship, MADS_CodeRed)) weapon->lockOn(target, others);
}

void shipFlushWeaponTargets(Ship& ship) {
  for (Weapon* weapon : ship.m_weapons) weapon->resetTarget();
}

void shipFireDroppables(Ship& ship, const vector3& point, std::vector<Sob*>& created) {
  for (Weapon* weapon : ship.m_weapons)
    if (Sob* shot = weapon->blindFire(WA_Dropped, point)) created.push_back(shot);
}

void shipSetEnableDisableWeapon(Ship& ship, const char* name, bool enable) {
  for (Weapon* weapon : ship.m_weapons)
    if (weapon->getMount() != nullptr && strimatch(weapon->getMount()->mountName.c_str(), name)) weapon->m_enabled = enable;
}

Weapon* shipGetWeaponWithID(const Ship& ship, int32_t id) {
  for (Weapon* weapon : ship.m_weapons)
    if (weapon->m_weaponIndex == id) return weapon;
  return nullptr;
}

int32_t shipGetNumberOfWeaponsWithActivation(const Ship& ship, int32_t activation) {
  return static_cast<int32_t>(std::count_if(ship.m_weapons.begin(), ship.m_weapons.end(), [&](const Weapon* weapon) {
    return weapon->getStatic()->activation == activation;
  }));
}

float shipGetMinActiveWeaponRange(const Ship& ship) {
  const int32_t activation = ship.getWeaponActivation();
  float range = std::numeric_limits<float>::max();
  for (const Weapon* weapon : ship.m_weapons)
    if (ActiveUnder(*weapon, activation)) range = std::min(range, weapon->getStatic()->fireParameters.weaponFireRange);
  return range;
}

float shipGetMaxActiveWeaponRange(const Ship& ship) {
  const int32_t activation = ship.getWeaponActivation();
  float range = 0.0f;
  for (const Weapon* weapon : ship.m_weapons)
    if (ActiveUnder(*weapon, activation)) range = std::max(range, weapon->getStatic()->fireParameters.weaponFireRange);
  return range;
}

float shipGetPerSecondDamageRating(const Ship& ship) {
  float sum = 0.0f;
  for (const Weapon* weapon : ship.m_weapons) sum += weapon->getPerSecondDamageRating();
  return sum;
}

void shipWeaponsFillUpCalls(WorldUpCalls& world, ShipsUpCalls& ships, SquadronsUpCalls& squadrons) {
  world.stageWeapons = &Ship::weaponStage;
  ships.setupWeapons = &shipSetupWeapons;
  ships.removeWeapons = &shipRemoveWeapons;
  ships.weaponUpdate = &shipWeaponUpdate;
  ships.hasSpecialWeapon = [](const Ship& ship) { return shipGetNumberOfWeaponsWithActivation(ship, WA_Special) > 0; };
  squadrons.fireWeaponsAtTarget = &shipFireWeaponsAtTarget;
  squadrons.fireWeaponsAtTargets = [](Ship& ship, const Selection& targets) {
    shipFireWeaponsAtTarget(ship, WeaponTargetInfo::zero, targets);
  };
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
