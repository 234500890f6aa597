#include "game/weapons/attackstylebridge.h"

#include "game/commands/attackcommand.h"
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

bool styleIsAttackable(Command* judge, Sob* target) { return AttackCommand::isAttackable(target, judge); }

Sob* styleBestTarget(Ship* attacker, const Selection& targets, Sob* preferred) {
  if (attacker == nullptr || targets.empty()) return nullptr;
  CompareShipsByPriority compare({AttackCommandStaticInfo::of(attacker), attacker, preferred});
  return targets.minElement(compare);
}

namespace {

AttackCommand* attackOf(Squadron* squadron) {
  return squadron != nullptr ? dynamic_cast<AttackCommand*>(squadron->tryToGetCommand(COMMAND_Attack)) : nullptr;
}

}  // namespace

bool styleKamikaze(Squadron* squadron) {
  const AttackCommand* attack = attackOf(squadron);
  return attack != nullptr && attack->isKamikaze();
}

bool styleRetaliating(Squadron* squadron) {
  const AttackCommand* attack = attackOf(squadron);
  return attack != nullptr && attack->isRetaliating();
}

const AttackStyleStatic* attackStyleStaticOf(const AttackCommandStaticInfo* info, int32_t family) {
  return info != nullptr ? info->getAttackStyleStatic(family) : nullptr;
}

bool styleGiveUpAttackForMove(Squadron* squadron, const vector3& destination) {
  auto* attack = squadron != nullptr ? dynamic_cast<AttackCommand*>(squadron->getActiveCommand()) : nullptr;
  if (attack == nullptr) return false;
  // The attack refuses the interruption, so the move waits as the pending command and no
  // formation is rebuilt while this style still runs.
  attack->setInterruptionGuard(true);
  squadron->orderMoveCommand(destination, static_cast<uint32_t>(squadron->getPlayerIndex()), false, Command::CO_Game);
  attack->setInterruptionGuard(false);
  return true;
}

AttackStyleMaker attackStyleMaker(int32_t type) {
  switch (type) {
    case AttackStyle::JustShoot: return &makeStyle<JustShootAttackStyle>;
    case AttackStyle::MoveToTargetAndShoot: return &makeStyle<MoveToTargetAndShootAttackStyle>;
    default: return nullptr;
  }
}
