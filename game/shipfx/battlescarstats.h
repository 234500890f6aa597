#pragma once
// BattleScarStats: the scar bookkeeping of one scarred object, read by the manager's health
// and triangle caps and by its repair rule: how many scars the object carries, the damage and
// triangles they hold, the smallest scar damage seen since the last reset and, per scar type,
// when that type last completed a hit here. Owned by the object's RenderModelScars. Main
// thread only; nothing here fails.

#include <map>
#include <string>

#include "game/shipfx/battlescarmanager.h"

class BattleScarStats {
 public:
  /// damage per triangle = maxHealth / triangleCap (0 for a cap of 0).
  void setup(float maxHealth, int triangleCap);
  /// Adds the object's damage and triangles and samples its damage as a minimum.
  void addScar(BattleScarManager::Handle handle);
  /// Takes them off again (clamped at 0); forgets the minimum when the object's damage is at
  /// most the recorded one.
  void rmvScar(BattleScarManager::Handle handle);
  /// Adds the changes (clamped at 0) and samples newDamage as a minimum.
  void modifyScar(float damageChange, int triangleChange, float newDamage, int unused);

  int getScarCount() const { return m_scarCount; }
  float getDamage() const { return m_damage; }
  int getTriCount() const { return m_triCount; }
  float getTriEquivDamage() const { return static_cast<float>(m_triCount) * m_damagePerTriangle; }
  float getTriEquivDamage(int triangles) const { return static_cast<float>(triangles) * m_damagePerTriangle; }

  void findMinDamageBegin() { m_minRecorded = false; }
  void findMinDamageSample(float damage);
  void findMinDamageEnd() {}
  /// Whether a minimum is recorded, and its value.
  bool getMinDamage(float& out) const;

  void recordScarTime(const BattleScarManager::Type* type, float time);
  /// The time of the type's last completed hit here; 0 when none.
  float getLastScarTime(const BattleScarManager::Type* type) const;

  /// Damage per triangle, scar count, damage, triangle count, minimum recorded, minimum: 21
  /// bytes. The scar times are not saved.
  bool save(SaveGameData* data) const;
  /// Reads them back and forgets every scar time.
  bool restore(SaveGameData* data);

 private:
  float m_damagePerTriangle = 0.0f;
  int m_scarCount = 0;
  float m_damage = 0.0f;
  int m_triCount = 0;
  bool m_minRecorded = false;
  float m_minDamage = 0.0f;
  // Keyed by type name: ordered by something other than addresses, and a reloaded type keeps
  // its times.
  std::map<std::string, float> m_lastScarTimes;
};
