#pragma once
// DefenseField: the bubble a ship's defense field manager raises, a space object of type
// DefenseField that carries the sphere into the world's collision detection and follows its
// ship each step. Hostile bullets, instant hits and missiles that meet it are stopped unless
// the roll against their weapon's field penetration lets them through; each projectile is
// decided once. The object is not selectable (local flag bit 23) and kills itself once its
// ship is gone or its ship's manager has raised another field.
//
// The roll draws stream 7 (m_randySob) once per undecided hostile projectile, in collision
// order. Saved as the object "DefenseField" (the let-through and stopped projectiles, the
// player index and the ship's id, then the space object). Main thread only.

#include "core/math/collision.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"

class Ship;
class WeaponStatic;

class DefenseField : public Sob {
 public:
  /// A projectile meeting the bubble: the projectile, its owner player (-1 for none), its
  /// weapon's field penetration in percent, and the ship that fired it (null when gone).
  struct Shot {
    Sob* projectile = nullptr;
    int32_t player = -1;
    float penetration = 0.0f;
    Ship* shooter = nullptr;
  };
  /// What a stopped projectile is: a bullet or missile is killed, an instant hit is not.
  enum class Kind : int32_t { InstantHit, Bullet, Missile };

  /// A field of ship at centre with radius (SobFactory::createDefenseField does the rest).
  DefenseField(const SobID& ship, const vector3& centre, float radius);
  explicit DefenseField(SaveGameData* data);

  static bool install();

  void Set(const vector3& centre, float radius);
  const vector3& getPosition() const override { return m_sphere.center; }
  float getRadius() const { return m_sphere.radius; }
  void UpdateCollisionProxies() override;
  int update(float dt) override;

  /// Whether the projectile is stopped by the field at the collision point; for a stopped
  /// bullet or missile the caller's kill follows (a bullet's hit time is the caller's).
  bool doCollision(const Shot& shot, Kind kind, const Collision::Point& point);
  /// Whether the projectile was already decided (let through or stopped), and which.
  bool isIgnored(const Sob* projectile) const { return m_ignoredSobs.contains(projectile); }
  bool isBlocked(const Sob* projectile) const { return m_blockedSobs.contains(projectile); }

  void setPlayerIndex(int32_t player) { m_playerIndex = player; }
  int32_t getPlayerIndex() const { return m_playerIndex; }
  const SobID& getOwnerID() const { return m_ownerID; }

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  void postRestore() override;
  const char* saveToken() override { return "DefenseField"; }
  bool isDeterministic() const override { return true; }
  using Sob::isDeterministic;

 private:
  Collision::Sphere m_sphere;
  Selection m_ignoredSobs;
  Selection m_blockedSobs;
  int32_t m_playerIndex = -1;
  SobID m_ownerID;

  static const SaveData kSaveRows[5];
};
