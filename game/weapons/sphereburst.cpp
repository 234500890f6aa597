// Sphere bursts: each object inside is hit at most once.

#include "game/weapons/sphereburst.h"

#include <algorithm>
#include <cstddef>

#include "app/savegame/savegamedata.h"
#include "game/world/universe.h"

namespace {

// 15 sets the four lowest bits, 8 + 4 + 2 + 1.
constexpr uint32_t kBurstMask = 15;  // ships, missiles, asteroids and salvage, subsystems

// The comma expression exists for its side effect: calling pool() during static initialization.
// The flag itself is not read.
[[maybe_unused]] const bool s_burstPoolMade = (SphereBurst::pool(), true);

}  // namespace

SphereBurst::SphereBurst(const char* fireName, Sob* owner) : WeaponFire(fireName, owner) {}
SphereBurst::SphereBurst(SaveGameData* data) : WeaponFire(data) {}

// With a null type the radius keeps its default of 1.
void SphereBurst::initialize(const WeaponStatic* weaponStatic) {
  WeaponFire::initialize(weaponStatic);
  if (weaponStatic != nullptr) m_radius = weaponStatic->fireParameters.weaponFireRadius;
}

int SphereBurst::update(float dt) {
  // Expiry is tested before the base update. After delete no member may be touched, so it returns
  // at once with 1.
  if (m_expireTime <= 0.0f) {
    delete this;
    return 1;
  }
  WeaponFire::update(dt);
  return 0;
}

// Adds the burst's own memory to the base's rules, by id, the form in which the hits are also
// saved.
bool SphereBurst::ShouldIgnore(Sob* sob) const {
  if (WeaponFire::ShouldIgnore(sob)) return true;
  return std::find(m_hitSobs.begin(), m_hitSobs.end(), sob->getSobID().getID()) != m_hitSobs.end();
}

void SphereBurst::PerformCollisionDetection() {
  if (universe == nullptr) return;
  const Collision::Sphere sphere(getPosition(), m_radius);
  // Collision tests never nest, so the lists serve every burst.
  static std::vector<Sob*> candidates;
  static std::vector<Sob*> inside;
  candidates.clear();
  inside.clear();
  // The query only narrows the field; the oriented box test below decides. Victims are collected
  // before any is hit, so hits cannot disturb the search.
  universe->getCollisionSpan()->Query(sphere, kBurstMask, candidates);
  for (Sob* candidate : candidates)
    if (!ShouldIgnore(candidate) && Collision::Intersect(candidate->getWorldOBB(), sphere)) inside.push_back(candidate);
  for (Sob* victim : inside) hitsSob(victim, sphere.center, vector3::zero);
}

bool SphereBurst::hitsSob(Sob* victim, const vector3& point, const vector3& normal) {
  // Only a hit the base accepts is remembered, which leaves a missed object eligible next step.
  if (WeaponFire::hitsSob(victim, point, normal)) m_hitSobs.push_back(victim->getSobID().getID());
  return false;
}

// Either output may be null.
void SphereBurst::getCollisionSphere(vector3* centre, float* radius) const {
  if (centre != nullptr) *centre = getPosition();
  if (radius != nullptr) *radius = m_radius;
}

// The row count 2 is repeated in save and restore and must change with the array.
const SaveData SphereBurst::kSaveRows[2] = {
    VR2_SAVE_ROW(SphereBurst, m_radius, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(SphereBurst, m_hitSobs, 1, 4, SK_WordVectors, SDF_Deterministic),
};

bool SphereBurst::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "SphereBurst", kSaveRows, 2) && WeaponFire::save(data, type);
}

// Old ids are dropped first. The burst's rows are read before the base's, in the order save writes
// them.
bool SphereBurst::restore(SaveGameData* data) {
  m_hitSobs.clear();
  return restoreDescribed(data, "SphereBurst", kSaveRows, 2) && WeaponFire::restore(data);
}
