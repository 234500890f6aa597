#include "game/world/sob/sob.h"

#include "core/containers/vector_eraseback.h"
#include "core/debug.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobstatic.h"

namespace {

Sob::Hooks s_hooks;
constexpr float kLargestFloat = 3.4028235e38f;

}  // namespace

void Sob::setHooks(const Hooks& hooks) { s_hooks = hooks; }
const Sob::Hooks& Sob::hooks() { return s_hooks; }

Sob::Sob(SobType type, const char* name) : SaveObject(false), m_sobName(name ? name : ""), m_sobType(type) {
  m_static = staticGet(type, m_sobName, false);
  if (!m_static) {
    dbTracefAux("No static data for %s '%s'", SobTypePath[static_cast<int>(type)], m_sobName.c_str());
  } else {
    m_boundingSphere.radius = m_static->m_bounds.radius;
  }
  if (s_hooks.addToNewbornList) s_hooks.addToNewbornList(this);
  m_sobID.AssignID(this);
  m_visibility.setManagedSobID(m_sobID);
  // Virtual calls here reach this class's own operations, as the layers are not built yet.
  const float h = getMaxHealth();
  m_currentHealth = h;
  enforceHealthBounds();
  onHealthChange(h - 100.0f);
  CreateCollisionProxies();
  if (m_static && m_static->m_selectionPriority == 0.0f) setLocalFlag(LocalNotSelectable, true);
}

Sob::~Sob() {
  while (!m_observers.empty()) m_observers.front()->remove(this);
  m_avoidanceProxy.reset();
  m_collisionProxy.reset();
  m_sobID.IDSobDied();
}

void Sob::RemoveObserver(Selection* selection) {
  for (auto at = m_observers.end(); at != m_observers.begin();) {
    --at;
    if (*at == selection) {
      vector_eraseback(m_observers, at);
      return;
    }
  }
}

int Sob::update(float dt) {
  if (m_currentHealth <= 0.0f || !m_static || m_static->m_regenTime <= 0.0f) return 0;
  const float maxHealth = m_static->m_maxHealth;
  float rate = dt * maxHealth / m_static->m_regenTime * getHealthRegenMultiplier();
  const float cap = dt * maxHealth / m_static->m_minRegenTime;  // infinite for 0: no cap
  if (rate > cap) rate = cap;
  if (m_currentHealth >= getMaxHealth()) return 0;
  m_currentHealth += rate;
  enforceHealthBounds();
  onHealthChange(rate);
  return 0;
}

void Sob::reloadStats() {
  if (SobStatic* s = staticGet(m_sobType, m_sobName, true)) m_static = s;
}

void Sob::RemoveFromSimulation() {
  while (!m_observers.empty()) m_observers.front()->remove(this);
  m_avoidanceProxy.reset();
  m_collisionProxy.reset();
}

float Sob::getMaxHealth() const { return m_static ? m_static->m_maxHealth : 100.0f; }

void Sob::takeDamage(float amount, const char* source, unsigned player, ReasonDied reason) {
  if (m_sobType == SobType::Asteroid || m_sobType == SobType::Salvage) return;
  const float old = m_currentHealth;
  if (amount == kLargestFloat) {
    m_currentHealth = 0.0f;
  } else if (m_deterministicFlags & FlagInvincible) {
    return;
  } else {
    m_currentHealth = old - amount;
  }
  if (m_currentHealth <= 0.0f && !isDead()) {
    // A subsystem hands the excess to its ship from its own override.
    if (m_sobType == SobType::SubSystem) return;
    doDeathEffects(source);
    makeDead(reason, player);
  }
  onHealthChange(m_currentHealth - old);
}

void Sob::makeDead(ReasonDied /*reason*/, unsigned /*player*/) {
  if (isDead()) return;
  setDead(true);
  if (s_hooks.addToZombieList) s_hooks.addToZombieList(this);
}

float Sob::getSobDieTime() { return m_static ? m_static->m_sobDieTime : 0.0f; }

void Sob::doDeathEffects(const char* effect) {
  if (s_hooks.deathEffect) s_hooks.deathEffect(this, effect);
}

void Sob::onHealthChange(float delta) {
  if (s_hooks.healthChanged) s_hooks.healthChanged(this, delta);
}

void Sob::enforceHealthBounds() {
  const float maxHealth = getMaxHealth();
  if (m_currentHealth >= maxHealth) {
    m_currentHealth = maxHealth;
  } else if (m_currentHealth < 0.0f) {
    m_currentHealth = 0.0f;
  }
}

float Sob::increaseHealth(float a) {
  if (m_currentHealth >= getMaxHealth()) return m_currentHealth;
  m_currentHealth += a;
  enforceHealthBounds();
  onHealthChange(a);
  return m_currentHealth;
}

void Sob::setCurrentHealth(float h) {
  const float previous = m_currentHealth;
  m_currentHealth = h;
  enforceHealthBounds();
  onHealthChange(h - previous);
}

void Sob::forceCurrentHealthTo(float h) {
  m_currentHealth = h;
  enforceHealthBounds();
}

void Sob::kill() {
  if (isDead()) return;
  m_currentHealth = 0.0f;
  doDeathEffects(nullptr);
  makeDead(Ordinary, 0);
}

void Sob::makeZombie() {
  RemoveFromSimulation();
  SetFlag(FlagZombie, true);
  m_sobID.IDSobDied();
}

void Sob::setInGroup(int group, bool on) {
  if (group < 1 || group > 20) return;
  setLocalFlag(LocalGroup1 << (group - 1), on);
}

bool Sob::isInGroup(int group) const {
  return group >= 1 && group <= 20 && isLocalFlagSet(LocalGroup1 << (group - 1));
}
