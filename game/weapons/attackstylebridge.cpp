/*
 * Supplies the attack styles with random draws, goals that follow a target, latch tests, target
 * ranking and delayed state changes, and turns a style type into the function that builds it. The
 * questions about attacking are passed on to AttackCommand, so the styles share its rules for what
 * may be attacked and what ranks best. Nothing is stored here: the request record of a delayed
 * state change belongs to the calling style, and draws advance the shared attack-style stream.
 */
#include "game/weapons/attackstylebridge.h"

#include "game/commands/attackcommand.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/players/gamerandom.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/squadron.h"
#include "game/weapons/attackstylecircle.h"
#include "game/weapons/attackstyleface.h"
#include "game/weapons/attackstylerun.h"
#include "game/weapons/attackstyleshoot.h"
#include "game/world/dynamicpoint.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobrigidbody.h"

namespace {

// Gives each style's constructor one plain function signature, so that attackStyleMaker can return
// its address. The caller owns the new object.
template <class Style>
AttackStyle* makeStyle(FormationAttackCommand* command, Formation* attackers, const Selection& targets,
                       int32_t family) {
  return new Style(command, attackers, targets, family);
}

}  // namespace

// Each call advances the shared stream, so adding, removing or reordering calls changes the values
// that later callers draw.
uint32_t styleRandom() { return randomStreams->m_randyAttackStyle.hashRandom(); }

float styleFraction() { return static_cast<float>(static_cast<double>(styleRandom()) / 4294967296.0); }

FormationTargetInfo styleGoalOnTarget(Sob* target, const vector3& offset, bool bodySpace) {
  FormationTargetInfo goal;
  DynamicPoint point;
  point.UseSpaceObject(target);
  point.setOffset(offset, bodySpace);
  goal.setDynamicPoint(point);
  goal.setDoPathFinding(true);
  goal.setMoveInfinitelyClose(true);
  return goal;
}

bool styleLatchedToOneOf(Sob* target, const Selection& ships) {
  SobRigidBody* body = target->getSobRigidBodyPtr();
  Sob* latched = body != nullptr ? body->getWhatWeAreLatchedTo() : nullptr;
  return latched != nullptr && ships.contains(latched);
}

bool styleLatchedToAnything(Sob* target) {
  SobRigidBody* body = target->getSobRigidBodyPtr();
  return body != nullptr && body->getWhatWeAreLatchedTo() != nullptr;
}

vector3 styleUnit(vector3 v) {
  v.Normalize();
  return v;
}

// A changed request restarts the count, so alternating requests do not add up. With a delay of
// 0.25 a new request counts 0.1, 0.2, 0.3 and enters on the third call. Entry leaves -0.1, so the
// next request for the same state starts from zero.
void styleRequestState(int32_t requested, const float* delays, int32_t& state, int32_t& desired, float& transition) {
  if (desired != requested) transition = 0.0f;
  desired = requested;
  // One request per simulation step.
  transition += 0.1f;
  if (delays == nullptr || transition >= delays[requested]) {
    state = requested;
    transition = -0.1f;
  }
}

bool styleIsAttackable(Command* judge, Sob* target) { return AttackCommand::isAttackable(target, judge); }

void styleKeepAttackable(Command* judge, SharedTargets& targets) { AttackCommand::keepAttackable(targets, judge); }

Sob* styleBestTarget(Ship* attacker, const Selection& targets, Sob* preferred) {
  if (attacker == nullptr || targets.empty()) return nullptr;
  return bestByPriority(targets, {AttackCommandStaticInfo::of(attacker), attacker, preferred});
}

namespace {

// Null for no squadron, for one without an attack command, and for a command of another class, so
// both callers below answer false then.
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

// Looks only at the active command, whereas attackOf asks for the attack by its command type.
bool styleGiveUpAttackForMove(Squadron* squadron, const vector3& destination) {
  auto* attack = squadron != nullptr ? dynamic_cast<AttackCommand*>(squadron->getActiveCommand()) : nullptr;
  if (attack == nullptr) return false;
  // The attack refuses the interruption, so the move waits as the pending command and no
  // formation is rebuilt while this style still runs.
  attack->setInterruptionGuard(true);
  squadron->orderMoveCommand(destination, static_cast<uint32_t>(squadron->getPlayerIndex()), false, Command::CO_Game);
  // The guard covers just the order, because the attack refuses interruption for as long as it is
  // set.
  attack->setInterruptionGuard(false);
  return true;
}

// NumAttackStyles and other values without a case give null, so test the result before calling it.
AttackStyleMaker attackStyleMaker(int32_t type) {
  switch (type) {
    case AttackStyle::JustShoot: return &makeStyle<JustShootAttackStyle>;
    case AttackStyle::MoveToTargetAndShoot: return &makeStyle<MoveToTargetAndShootAttackStyle>;
    case AttackStyle::DogFight: return &makeStyle<DogFightAttackStyle>;
    case AttackStyle::CircleStrafe: return &makeStyle<CircleStrafeAttackStyle>;
    case AttackStyle::FlyRound: return &makeStyle<FlyRoundAttackStyle>;
    case AttackStyle::FaceTarget: return &makeStyle<FaceTargetAttackStyle>;
    case AttackStyle::Kamikaze: return &makeStyle<KamikazeAttackStyle>;
    case AttackStyle::AttackRun: return &makeStyle<AttackRunAttackStyle>;
    default: return nullptr;
  }
}
