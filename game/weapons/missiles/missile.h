#pragma once
// Missile: the flying object a weapon of fire type Missile or Mine puts into the world. One
// class for two behaviours: a homing missile launches, chases its target (choosing another
// when it loses it), detonates by proximity or on contact, and may split into sub-munitions; a
// mine (a missile made without a target object) drives to the point it was dropped towards,
// waits there and chases enemies that come near. A MissileController or MineController of the
// ships' steering family flies it with its type's values; a hit applies the firing weapon
// type's results through the weapon-result template.
//
// Main thread only, inside the world step. Every draw is on the missiles' stream (6), in this
// order: the controller's three at construction, the tie-break of a target choice, two angles
// per sub-munition, three tumble values when a latched missile lets go. A missing target is
// never an error: a missile re-targets or flies straight on, a mine goes back to its point.
//
// Saved as the chunk "Missile" before the SobWithMesh data; the weapon type is found again by
// name after a load, and a load whose weapon type no longer exists fails with a message.

#include <cstdint>
#include <string>

#include "core/math/collision.h"
#include "game/weapons/weaponstatic.h"
#include "game/weapons/weapontargetinfo.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobwithmesh.h"

class MissileStatic;
class Player;
class Ship;
class ShipController;
class WeaponFireStatic;
class WeaponStatic;
struct SquadronsUpCalls;
struct WorldUpCalls;
struct SaveData;

class Missile : public SobWithMesh {
 public:
  /// m_State values.
  enum State : int32_t { Created = 0, Launching = 1, Homing = 2, Straight = 3, Waiting = 4, HasHit = 5 };

  /// A missile of the loaded type name fired by owner (null: none; a ship or a subsystem) with
  /// weapon (null: the type's weaponName) at target (no object: a mine) for player (used
  /// without owner). The caller places it and enters it into the world.
  Missile(const char* name, SobWithMesh* owner, const WeaponStatic* weapon, const WeaponTargetInfo& target,
          Player* player);
  /// A missile being loaded: restore and postRestore complete it.
  explicit Missile(SaveGameData* data);
  ~Missile() override;

  /// The load's factory of "Missile" records, and its registration.
  static SaveObject* saveGameConstruct(SaveGameData* data);
  static bool install();

  /// Stores the dropping point and sets the first goal: 10000 ahead for a missile, where it
  /// is (stopped) for a mine; state Created.
  void SetInitialGoal(const vector3& point);
  /// One step of the missile or mine, then the shared end; 0 when the world is to remove it.
  int update(float dt) override;
  /// Contact with object at point (normal there): the weapon type's hit results once; false
  /// for the firing object and after a hit, and with a LatchWithTarget result.
  bool hitsSob(Sob* object, const vector3& point, const vector3& normal);
  bool updateTimeOfDeath(float dt) override;
  float getSobDieTime() override;
  float getMainEngineUsage() override { return 1.0f; }
  void RemoveFromSimulation() override;
  void render(const Camera* camera, MeshRenderProxy& proxy) override;
  using SobWithMesh::render;
  void render(matrix4& world) override;

  /// The firing ship (the ship carrying a firing subsystem), or null.
  Ship* getOwnerShip() const;
  Sob* getOwner() const { return m_pOwner.getSobPtr(); }
  const MissileStatic* getMissileStatic() const;
  const WeaponStatic* getWeaponStatic() const { return m_weaponStatic; }
  const WeaponFireStatic* getWeaponFireStatic() const { return m_weaponFireStatic; }
  ShipController* getController() const { return m_Controller; }

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  /// The base's, then the weapon type by name (a load whose type is gone has failed in
  /// restore already), the weapon-fire type by the missile type's name.
  void postRestore() override;
  const char* saveToken() override { return "Missile"; }

  /// The best of the candidates: by the firing ship's attack ranking when it has one, else
  /// by CompareShipsByMissilePriority; null for none.
  Sob* getBestTarget(const Selection& candidates);
  /// Detonation by proximity on the way past target (only with miss results).
  void checkSpawnWeaponFire(Sob* target);
  /// The release of sub-munitions near target.
  void checkSubMunitions(Sob* target);

  std::string m_weaponName;
  Selection m_Targets;
  ShipController* m_Controller = nullptr;
  SobID m_pOwner;
  int32_t m_State = Created;
  float m_LaunchTime = 0.0f;
  bool m_mine = false;
  float m_expireTime = 0.0f;
  int32_t m_playerIndex = -1;
  float m_damageMultiplier = 1.0f;
  WeaponTargetInfo m_primary;
  vector3 m_LaunchPosition;
  const WeaponStatic* m_weaponStatic = nullptr;

 private:
  void updateMissile(float dt);
  void updateMine(float dt);
  // The goal steered for: the point, or object with the offset in its frame.
  void steerAt(const vector3& point, bool stopAtGoal);
  void steerAt(Sob* object, const vector3& offset);
  void flyStraight();
  // Re-targets from the candidates within the detection distance: whether one was taken.
  bool searchTargets(bool mine);
  void takeTarget(Sob* target);
  void letGo();
  void dropController();
  void setAnimationState(int32_t state);
  void setTrailState(int32_t state);

  const WeaponFireStatic* m_weaponFireStatic = nullptr;
  uint32_t m_teamColourStamp = 0xFFFFFFFFu;

  static const SaveData kSaveRows[13];
};

/// The missiles' tie-breaking rule of target choice: a candidate 800 or more farther (in
/// squared distance, 640000) replaces the best, one that much nearer does not, and otherwise
/// one draw of the missiles' stream decides (modulo 3 equal to 2).
class CompareShipsByMissilePriority : public Selection::MinElementCompare {
 public:
  explicit CompareShipsByMissilePriority(const Sob& missile) : m_missile(missile) {}
  bool Compare(Sob* candidate, Sob* best) override;

 private:
  const Sob& m_missile;
};

/// Makes a missile of the type at position with orientation for the firing object (null:
/// none) with the weapon type and target, for player: placed, with its visual and trail, in
/// no list yet. Null when the type does not load (traced by the type's loader).
Missile* missileCreate(const char* name, const vector3& position, const matrix3& orientation, SobWithMesh* owner,
                       const WeaponStatic* weapon, const WeaponTargetInfo& target, Player* player);

/// A missile of the type placed by a level or script for the player at index player (none:
/// null): no launcher, no weapon given, no target (so a mine holding its place), asleep in the
/// world until its placer wakes it.
Missile* missileCreateForScript(const char* name, const vector3& position, const matrix3& orientation, int32_t player);

/// Creates a missile for a weapon or a sub-munition and puts it into the world: velocity
/// ownerVelocity × 0.8 + the launch axis × the weapon's fire speed, never focusable, first goal
/// goal, the owner's damage multiplier, the owner's fire event. Null (traced once per type
/// name) when the missile type does not load.
Missile* wfSpawnMissile(Sob* owner, Player* player, const char* fireEventName, WeaponFireType type, const char* name,
                        const vector3& position, const matrix3& orientation, const vector3& ownerVelocity,
                        const WeaponStatic* weapon, const WeaponTargetInfo& target, const vector3& goal);

/// A missile touching other in the collision pass: a defense field decides whether it stops
/// the missile; another missile or an object without a mesh is not hit; otherwise the missile
/// strikes other at the contact and is killed when it hit. Nothing when either is dead.
void missileCollision(Missile& missile, Sob* other, const Collision::Point& contact);

/// The missiles' save factory, and wfSpawnMissile as the weapons' missile spawner; the
/// world's missile hit test, and the mine layers' view of a missile.
void missilesInstall();
void missilesUninstall();
void missilesFillUpCalls(WorldUpCalls& world, SquadronsUpCalls& squadrons);
