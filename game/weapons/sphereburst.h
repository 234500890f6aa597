#pragma once
// SphereBurst: a sphere of fixed radius that hits every object inside it once in its life. An
// object an inaccurate burst missed is tried again on every step while it stays inside.
//
// Bursts come from a fixed-size pool (blocks of 500, the first made at start). Main thread only.

#include <cstdint>
#include <vector>

#include "game/weapons/firepool.h"
#include "game/weapons/weaponfire.h"

class SphereBurst : public WeaponFire, public FirePool<SphereBurst, 500> {
 public:
  SphereBurst(const char* fireName, Sob* owner);
  explicit SphereBurst(SaveGameData* data);

  /// Takes the radius from the weapon type.
  void initialize(const WeaponStatic* weaponStatic) override;
  int update(float dt) override;
  bool ShouldIgnore(Sob* sob) const override;
  void PerformCollisionDetection() override;
  /// The base's hit decision, remembering whom it hit; always false.
  bool hitsSob(Sob* victim, const vector3& point, const vector3& normal) override;
  virtual void getCollisionSphere(vector3* centre, float* radius) const;
  virtual float getCollisionSphereRadius() const { return m_radius; }

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "SphereBurst"; }

  float m_radius = 1.0f;
  std::vector<uint32_t> m_hitSobs;  ///< the ids of the objects hit

 private:
  static const SaveData kSaveRows[2];
};
