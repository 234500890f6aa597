// The makers of the projectile kinds and their registration with the spawn.

#include "game/weapons/projectiles.h"

#include "app/savegame/saveobject.h"
#include "game/weapons/bullet.h"
#include "game/weapons/instanthit.h"
#include "game/weapons/sphereburst.h"
#include "game/weapons/weaponresult.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

namespace {

// A fire of the kind in the world; null for an unknown fire type or an exhausted pool.
template <class Kind, class... Extra>
Kind* Make(const std::string& fireName, Sob* owner, const vector3& position, const matrix3& orientation,
           const Extra&... extra) {
  // The name is looked up before anything is built, so an unknown type costs no pool slot.
  if (Sob::staticFor(SobType::WeaponFire, fireName.c_str()) == nullptr) return nullptr;
  auto* fire = new Kind(fireName.c_str(), owner, extra...);
  if (fire == nullptr) return nullptr;
  // The transform is set before the world receives the fire, so it is already in place when it
  // joins.
  fire->setTransform(position, orientation);
  // Without a universe the fire is still made and returned, but belongs to no world.
  if (universe != nullptr) universe->addAwakeSob(fire);
  return fire;
}

}  // namespace

WeaponFire* createBullet(const std::string& fireName, Sob* owner, const WeaponTargetInfo& target,
                         const vector3& position, const matrix3& orientation) {
  return Make<Bullet>(fireName, owner, position, orientation, target);
}

WeaponFire* createInstantHit(const std::string& fireName, Sob* owner, const WeaponTargetInfo& target,
                             const vector3& position, const matrix3& orientation) {
  return Make<InstantHit>(fireName, owner, position, orientation, target);
}

// There is no target here, so the extra pack is empty and the constructor gets only the name and
// owner.
WeaponFire* createSphereBurst(const std::string& fireName, Sob* owner, const vector3& position,
                              const matrix3& orientation) {
  return Make<SphereBurst>(fireName, owner, position, orientation);
}

// The factories use the save-data constructor and bypass Make: nothing here places the object or
// adds it to the world.
void projectilesInstall() {
  SaveObjectRegistryInstall("Bullet", [](SaveGameData* data) -> SaveObject* { return new Bullet(data); });
  SaveObjectRegistryInstall("InstantHit", [](SaveGameData* data) -> SaveObject* { return new InstantHit(data); });
  SaveObjectRegistryInstall("SphereBurst", [](SaveGameData* data) -> SaveObject* { return new SphereBurst(data); });
}

// The cast is unchecked, so the slot must only be given weapon fires; the virtual call then picks
// the kind's own test.
void projectilesFillUpCalls(WorldUpCalls& world) {
  world.weaponFireCollision = [](Sob* fire) { static_cast<WeaponFire*>(fire)->PerformCollisionDetection(); };
}

// Replaces each factory with null. The names must match those in projectilesInstall, or a factory
// stays registered.
void projectilesUninstall() {
  for (const char* kind : {"Bullet", "InstantHit", "SphereBurst"}) SaveObjectRegistryInstall(kind, nullptr);
}
