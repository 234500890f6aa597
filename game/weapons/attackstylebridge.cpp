#include "game/weapons/attackstylebridge.h"

#include "game/ships/commandstaticinfo.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/squadron.h"
#include "game/weapons/attackstyleshoot.h"
#include "game/world/sob/selection.h"

namespace {

template <class Style>
AttackStyle* makeStyle(FormationAttackCommand* command, Formation* attackers, const Selection& targets,
                       int32_t family) {
  return new Style(command, attackers, targets, family);
}

}  // namespace

bool styleIsAttackable(Command*, Sob* target) {
  return target != nullptr && !target->isDead() && target->getCurrentHealth() > 0.0f;
}

Sob* styleBestTarget(Ship* attacker, const Selection& targets, Sob* preferred) {
  if (attacker == nullptr || targets.size() == 0) return nullptr;
  Sob* best = nullptr;
  float bestDistance = 0.0f;
  for (Sob* sob : targets) {
    const float d = (sob->getPosition() - attacker->getPosition()).lengthSquared();
    if (best == nullptr || d < bestDistance || (d == bestDistance && sob == preferred)) {
      best = sob;
      bestDistance = d;
    }
  }
  return best;
}

bool styleKamikaze(Squadron*) { return false; }
bool styleRetaliating(Squadron*) { return false; }

const AttackCommandStaticInfo* attackInfoOf(const Ship* ship) {
  if (ship == nullptr || ship->getStatic() == nullptr) return nullptr;
  return dynamic_cast<const AttackCommandStaticInfo*>(ship->getStatic()->m_config.getCommandStaticInfo(COMMAND_Attack));
}

const AttackStyleStatic* attackStyleStaticOf(const AttackCommandStaticInfo*, int32_t) { return nullptr; }

bool styleGiveUpAttackForMove(Squadron*, const vector3&) { return false; }

AttackStyleMaker attackStyleMaker(int32_t type) {
  switch (type) {
    case AttackStyle::JustShoot: return &makeStyle<JustShootAttackStyle>;
    case AttackStyle::MoveToTargetAndShoot: return &makeStyle<MoveToTargetAndShootAttackStyle>;
    default: return nullptr;
  }
}
