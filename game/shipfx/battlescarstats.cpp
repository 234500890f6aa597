/*
 * Keeps the running damage, triangle and count totals for one scarred object as scars are added,
 * changed and removed, and saves and restores them. Adding and removing read the figures from the
 * object behind the handle, so both must run while it still resolves and after its figures are
 * set. The minimum is a sampled value: smaller samples lower it, and removing its holder forgets
 * it.
 */
#include "game/shipfx/battlescarstats.h"

#include <algorithm>

#include "app/savegame/savegamedata.h"
#include "game/shipfx/battlescartypes.h"

using BattleScarInternal::handleToObjPtr;

void BattleScarStats::setup(float maxHealth, int triangleCap) {
  // A maxHealth of 1000 with a cap of 500 gives 2 damage per triangle; a zero cap is caught before
  // the division.
  m_damagePerTriangle = triangleCap != 0 ? maxHealth / static_cast<float>(triangleCap) : 0.0f;
}

void BattleScarStats::addScar(BattleScarManager::Handle handle) {
  const BattleScarManager::Object* object = handleToObjPtr(handle);
  if (object == nullptr) return;
  ++m_scarCount;
  m_damage += object->m_damage;
  m_triCount += object->m_triangleCount;
  findMinDamageSample(object->m_damage);
}

void BattleScarStats::rmvScar(BattleScarManager::Handle handle) {
  const BattleScarManager::Object* object = handleToObjPtr(handle);
  if (object == nullptr) return;
  m_scarCount = std::max(m_scarCount - 1, 0);
  m_damage = std::max(m_damage - object->m_damage, 0.0f);
  m_triCount = std::max(m_triCount - object->m_triangleCount, 0);
  // The next smallest scar is not known here, so the minimum stays unrecorded until another sample
  // comes in.
  if (m_minRecorded && object->m_damage <= m_minDamage) m_minRecorded = false;
}

void BattleScarStats::modifyScar(float damageChange, int triangleChange, float newDamage, int) {
  m_damage = std::max(m_damage + damageChange, 0.0f);
  m_triCount = std::max(m_triCount + triangleChange, 0);
  findMinDamageSample(newDamage);
}

void BattleScarStats::findMinDamageSample(float damage) {
  if (!m_minRecorded || damage < m_minDamage) {
    m_minRecorded = true;
    m_minDamage = damage;
  }
}

bool BattleScarStats::getMinDamage(float& out) const {
  if (m_minRecorded) out = m_minDamage;
  return m_minRecorded;
}

void BattleScarStats::recordScarTime(const BattleScarManager::Type* type, float time) {
  if (type != nullptr) m_lastScarTimes[type->getName()] = time;
}

float BattleScarStats::getLastScarTime(const BattleScarManager::Type* type) const {
  if (type == nullptr) return 0.0f;
  auto found = m_lastScarTimes.find(type->getName());
  return found != m_lastScarTimes.end() ? found->second : 0.0f;
}

bool BattleScarStats::save(SaveGameData* data) const {
  SaveStream& s = *data->stream();
  s.Write(m_damagePerTriangle);
  s.Write(static_cast<unsigned>(m_scarCount));
  s.Write(m_damage);
  s.Write(static_cast<unsigned>(m_triCount));
  s.Write(static_cast<unsigned char>(m_minRecorded ? 1 : 0));
  s.Write(m_minDamage);
  return !data->failed();
}

bool BattleScarStats::restore(SaveGameData* data) {
  SaveStream& s = *data->stream();
  unsigned scars = 0, triangles = 0;
  unsigned char recorded = 0;
  if (!s.Read(m_damagePerTriangle) || !s.Read(scars) || !s.Read(m_damage) || !s.Read(triangles) || !s.Read(recorded) ||
      !s.Read(m_minDamage))
    return false;
  // Counts from a file stay within what the caps compare them with.
  m_scarCount = static_cast<int>(std::min<unsigned>(scars, 0x7FFFFFFF));
  m_triCount = static_cast<int>(std::min<unsigned>(triangles, 0x7FFFFFFF));
  m_minRecorded = recorded != 0;
  // Negated so that a NaN, which fails the comparison, is reset to 0 along with negative damage.
  if (!(m_damage >= 0.0f)) m_damage = 0.0f;
  m_lastScarTimes.clear();
  return true;
}
