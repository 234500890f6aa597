/*
 * Runs three attack styles as state machines stepped once per update: the attack run, the dog
 * fight and the kamikaze. The attack run closes to weapon range, runs in at the aim point, breaks
 * away in a partly random direction, picks a new aim point and starts over. The other two share a
 * simpler loop: give one flight order, wait for an action to start, wait for it to finish, then
 * order again. Each update refreshes the target first, drops the style when something it needs is
 * missing, and ends in the base update.
 */
#include "game/weapons/attackstylerun.h"

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "game/ships/ship.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationcommand.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/weapons/attackstylebridge.h"
#include "game/weapons/formationattackcommand.h"
#include "game/weapons/shipweapons.h"
#include "game/world/dynamicpoint.h"
#include "game/world/sob/sobtype.h"
#include "lua/luaconfig.h"

namespace {

// A break heads this far out along its direction; it ends long before.
constexpr float kBreakReach = 100000.0f;
// The spread of the break time (just short of a fifth).
constexpr float kBreakTimeSpread = 0.19999993f;
// Seconds, used when lead reports no speed to divide by.
constexpr float kBreakTimeWithoutSpeed = 3.0f;

}  // namespace

// ---- attack run ----------------------------------------------------------------------------

bool AttackRunStatic::loadData(LuaConfig& config, std::string& error) {
  config.GetInt("coordSysToUse", coordSysToUse);
  config.GetFloat("maxBreakDistance", maxBreakDistance);
  config.GetFloat("distanceFromTargetToBreak", distanceFromTargetToBreak);
  config.GetFloat("safeDistanceFromTargetToDoActions", safeDistanceFromTargetToDoActions);
  // These bounds are ratios to the forward part of the break, not distances or angles. With a
  // sideways value of 1 and a vertical value of 0, the ship breaks at 45 degrees in the Attacker
  // frame.
  config.GetFloat("horizontalMin", horizontalMin);
  config.GetFloat("horizontalMax", horizontalMax);
  config.GetBool("horizontalFlip", horizontalFlip);
  config.GetFloat("verticalMin", verticalMin);
  config.GetFloat("verticalMax", verticalMax);
  config.GetBool("verticalFlip", verticalFlip);
  return AttackStyleStatic::loadData(config, error);
}

// Null when the record is missing or of another type; update then drops the style.
const AttackRunStatic* AttackRunAttackStyle::info() const {
  return dynamic_cast<const AttackRunStatic*>(getStaticInfo());
}

// Such a target is judged by its own up direction whatever coordSysToUse says, both for the
// starting side and for the break.
bool AttackRunAttackStyle::targetIsLatchedShip() const {
  Sob* target = m_CurrentTarget.getTarget();
  return target != nullptr && target->getSobType() == SobType::Ship && styleLatchedToAnything(target);
}

Sob* AttackRunAttackStyle::getSobToNotAvoid() const {
  // The target is exempt from avoidance only while the formation flies at it. The test is a range
  // over the enum, so the order of the states matters.
  return m_State >= StartApproach && m_State <= Running ? AttackStyle::getSobToNotAvoid() : nullptr;
}

void AttackRunAttackStyle::flyAtAimPoint(bool moveInfinitelyClose) {
  FlyAtSpaceObject goal(m_CurrentTarget.getTarget(), m_CurrentTarget.m_localPoint);
  goal.setDoPathFinding(true);
  // No slowing and no heading match, so the formation passes through at speed instead of settling
  // at the aim point.
  goal.setSlowDownAtGoal(false);
  goal.setMatchGoalHeading(false);
  goal.setMoveInfinitelyClose(moveInfinitelyClose);
  m_pAttackers->flyTo(goal);
}

// Picks a frame, draws a sideways and a vertical share, and returns that direction stretched to
// kBreakReach. The point is counted from the world origin, not from lead; at this reach, a lead
// 1000 units from the origin shifts the heading by at most about 0.6 degrees.
vector3 AttackRunAttackStyle::determineBreakDestination() {
  const AttackRunStatic* record = info();
  Ship* lead = m_pAttackers != nullptr ? m_pAttackers->getLeadShip() : nullptr;
  Sob* target = m_CurrentTarget.getTarget();
  if (record == nullptr || lead == nullptr || target == nullptr) return vector3::zero;
  const bool latchedShip = targetIsLatchedShip();
  vector3 side;
  vector3 up;
  vector3 forward;
  if (latchedShip || record->coordSysToUse == AttackRunStatic::Target ||
      record->coordSysToUse == AttackRunStatic::TargetPoint) {
    up = latchedShip || record->coordSysToUse == AttackRunStatic::Target ? target->getUp()
                                                                          : m_CurrentTarget.getWSTargetNormal();
    side = cross(up, lead->getHeading());
    // This is lead's heading with its part along up removed. With up (0, 1, 0) and heading (0,
    // 0.6, 0.8), forward becomes (0, 0, 1), so the break carries on the way lead was flying, level
    // with respect to up.
    forward = styleUnit(cross(side, up));
  } else if (record->coordSysToUse == AttackRunStatic::Attacker) {
    const matrix3& frame = lead->getCoordSys();
    side = frame.GetRow(0);
    up = frame.GetRow(1);
    forward = frame.GetRow(2);
  } else {
    return vector3::zero;
  }
  // The draws run in a fixed order: sideways share, its flip, vertical share, its flip. A flip
  // draws only when its flag is set, so reordering the terms or the conditions shifts every later
  // result from the stream. Bounds of 1 and 3 with a fraction of 0.25 give 1.5.
  float x = record->horizontalMin + (record->horizontalMax - record->horizontalMin) * styleFraction();
  if (record->horizontalFlip && (styleRandom() & 1u) != 0) x = -x;
  float y = record->verticalMin + (record->verticalMax - record->verticalMin) * styleFraction();
  // For a latched ship the vertical share is never flipped, which keeps the break on the side its
  // bounds choose.
  if (record->verticalFlip && !latchedShip && (styleRandom() & 1u) != 0) y = -y;
  return (side * x + up * y + forward) * kBreakReach;
}

int32_t AttackRunAttackStyle::update(float dt) {
  GetAndUpdateCurrentTarget();
  Sob* target = m_CurrentTarget.getTarget();
  const AttackRunStatic* record = info();
  Ship* lead = m_pAttackers != nullptr ? m_pAttackers->getLeadShip() : nullptr;
  if (target == nullptr || record == nullptr || lead == nullptr) return ASR_Drop;
  const float range = m_rangeToCurrentTarget;
  // Points from the aim point to lead, so its dot product with U is positive when lead is on the
  // up side.
  const vector3 e = styleUnit(lead->getPosition() - m_CurrentTarget.getWSTargetPosition());
  vector3 U;
  if (targetIsLatchedShip() || record->coordSysToUse == AttackRunStatic::Target) {
    U = target->getUp();
  } else if (record->coordSysToUse == AttackRunStatic::TargetPoint) {
    U = m_CurrentTarget.getWSTargetNormal();
  } else {
    U = lead->getUp();
  }

  switch (m_State) {
    case ChooseStart:
      // Without a vertical flip the run has to start from the up side, so a formation below first
      // flies to a point maxBreakDistance along U. With the flip allowed, either side will do.
      if (dot(e, U) < 0.0f && !record->verticalFlip) {
        FormationTargetInfo goal = styleGoalOnTarget(target, U * record->maxBreakDistance, false);
        goal.setSlowDownAtGoal(false);
        goal.setMatchGoalHeading(false);
        goal.setMoveInfinitelyClose(false);
        m_pAttackers->flyTo(goal);
        m_State = MovingToUpSide;
      } else {
        // A command of another type gives null here and leads to the normal approach.
        const auto* command = dynamic_cast<const FormationAttackCommand*>(m_pAttackers->getCommand());
        // Joining a running attack: break away first, then line up.
        m_State = lead->isAttacking() && command != nullptr && command->getType() == FC_Attack && command->isFirstTime()
                      ? StartBreak
                      : StartApproach;
      }
      break;
    case MovingToUpSide:
      // 0.5 is the cosine of 60 degrees, so the formation need not reach the point, only come
      // within 60 degrees of U.
      if (m_pAttackers->finishedMovementGoals(false, 0.0f, false) || dot(e, U) > 0.5f) m_State = StartApproach;
      break;
    case StartApproach:
      // The order is given once here and not in Approaching, so the goal is not restarted every
      // step.
      flyAtAimPoint(false);
      m_State = Approaching;
      break;
    case Approaching:
      if (range < shipGetMaxActiveWeaponRange(*lead)) {
        m_State = StartRun;
      } else if (m_pAttackers->finishedMovementGoals(false, 0.0f, false)) {
        // The goal ended while still out of range, so it is issued again.
        m_State = StartApproach;
      }
      break;
    case StartRun:
      // The same goal as the approach, but now allowed to close in without limit; the break
      // distance ends the run instead.
      flyAtAimPoint(true);
      m_State = Running;
      break;
    case Running:
      // The break is tested first so that nothing delays it. With a break distance of 200 and a
      // safe distance of 500, an action may start at 600, the formation just flies on at 400, and
      // it breaks at 150.
      if (range < record->distanceFromTargetToBreak) {
        m_State = StartBreak;
      } else if (m_pAttackers->finishedMovementGoals(false, 0.0f, false)) {
        m_State = StartApproach;
      } else if (range > record->safeDistanceFromTargetToDoActions && PerformActions()) {
        m_State = WaitingForAction;
      }
      break;
    case StartBreak: {
      const float V = lead->getMaxSpeedWithFormation();
      // The time to cover maxBreakDistance at full speed, plus 20 to almost 40 percent. For 1000
      // units at speed 250 that is 4.8 to 5.6 seconds, so the distance normally ends the break and
      // the time is a fallback. This draw comes before those for the direction.
      m_Time = V > 0.0f ? (record->maxBreakDistance / V) * (1.2f + kBreakTimeSpread * styleFraction())
                        : kBreakTimeWithoutSpeed;
      FlyToPoint goal(determineBreakDestination());
      goal.setDoPathFinding(true);
      m_pAttackers->flyTo(goal);
      m_State = Breaking;
      break;
    }
    case Breaking:
      if (m_pAttackers->finishedMovementGoals(false, 0.0f, false) || m_Time < 0.0f || range > record->maxBreakDistance) {
        m_State = Reaim;
      }
      break;
    case WaitingForAction:
      if (ActionFinished()) m_State = Running;
      break;
    case Reaim:
      // Flushing and picking a new aim point makes the next pass strike elsewhere on the target.
      m_pAttackers->flushTarget();
      RepickAttackPointOnTarget();
      m_State = StartApproach;
      break;
    default: return ASR_Drop;
  }
  // Reached from every known state, so the formation also fires while it approaches and breaks
  // away.
  m_pAttackers->fireAtTarget(m_CurrentTarget, m_Targets);
  return AttackStyle::update(dt);
}

const SaveData AttackRunAttackStyle::kSaveRows[1] = {
    VR2_SAVE_ROW(AttackRunAttackStyle, m_State, 1, 4, SK_Records, SDF_Deterministic),
};

bool AttackRunAttackStyle::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "AttackRunAttackStyle", kSaveRows, 1) && AttackStyle::save(data, type);
}

// The checks stop at the first failure, and the chunks are read in the order save writes them. The
// range check relies on ChooseStart and Reaim being the first and last states.
bool AttackRunAttackStyle::restore(SaveGameData* data) {
  return restoreDescribed(data, "AttackRunAttackStyle", kSaveRows, 1) &&
         SaveCheckRange(data, "AttackRunAttackStyle", "m_State", "an attack run's state", m_State, ChooseStart, Reaim) &&
         AttackStyle::restore(data);
}

// ---- dog fight -----------------------------------------------------------------------------

bool DogFightStatic::loadData(LuaConfig& config, std::string& error) {
  config.GetFloat("minSpeedFraction", minSpeedFraction);
  return AttackStyleStatic::loadData(config, error);
}

int32_t DogFightAttackStyle::update(float dt) {
  GetAndUpdateCurrentTarget();
  Sob* target = m_CurrentTarget.getTarget();
  const auto* info = dynamic_cast<const DogFightStatic*>(getStaticInfo());
  Ship* lead = m_pAttackers != nullptr ? m_pAttackers->getLeadShip() : nullptr;
  if (target == nullptr || info == nullptr || lead == nullptr) return ASR_Drop;
  switch (m_State) {
    case 0: {
      FlyAtSpaceObject goal(target, m_CurrentTarget.m_localPoint);
      // Keeps the ships from slowing too far in the turn: a fraction of 0.5 and a top speed of 200
      // give a floor of 100.
      goal.setMinVelocity(info->minSpeedFraction * lead->getMaxSpeedWithFormation());
      goal.setDoPathFinding(true);
      m_pAttackers->flyTo(goal);
      m_State = 1;
      break;
    }
    case 1:
      // The flight order stands while this waits; a new one is given only after an action has
      // started and finished.
      if (PerformActions()) m_State = 2;
      break;
    case 2:
      if (ActionFinished()) m_State = 0;
      break;
    default: dbFatalf("DogFightAttackStyle state %d is not known", m_State); break;
  }
  // Unlike the kamikaze, the dog fight fires in each of its states.
  m_pAttackers->fireAtTarget(m_CurrentTarget, m_Targets);
  return AttackStyle::update(dt);
}

const SaveData DogFightAttackStyle::kSaveRows[1] = {
    VR2_SAVE_ROW(DogFightAttackStyle, m_State, 1, 4, SK_Records, SDF_Deterministic),
};

bool DogFightAttackStyle::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "DogFightAttackStyle", kSaveRows, 1) && AttackStyle::save(data, type);
}

bool DogFightAttackStyle::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "DogFightAttackStyle", kSaveRows, 1)) return false;
  // A state the update does not know would end the program.
  if (m_State < 0 || m_State > 2)
    return data->failValue("DogFightAttackStyle", "m_State", "the chunk DogFightAttackStyle holds an unknown state %d",
                           m_State);
  // The base is restored last, matching the order in save.
  return AttackStyle::restore(data);
}

// ---- kamikaze ------------------------------------------------------------------------------

int32_t KamikazeAttackStyle::update(float dt) {
  GetAndUpdateCurrentTarget();
  Sob* target = m_CurrentTarget.getTarget();
  Ship* lead = m_pAttackers != nullptr ? m_pAttackers->getLeadShip() : nullptr;
  if (target == nullptr || lead == nullptr) return ASR_Drop;
  switch (m_State) {
    case 0: {
      // The goal is the target object itself, with no aim point offset. No slowing, no path
      // finding and an infinitely close approach together send the formation straight into it.
      FormationTargetInfo goal;
      DynamicPoint point;
      point.UseSpaceObject(target);
      goal.setDynamicPoint(point);
      goal.setSlowDownAtGoal(false);
      goal.setMoveInfinitelyClose(true);
      goal.setForceBehaviour(FB_Far);
      goal.setDoPathFinding(false);
      goal.setMatchGoalHeading(false);
      m_pAttackers->flyTo(goal);
      m_State = 1;
      break;
    }
    case 1:
      if (PerformActions()) m_State = 2;
      break;
    case 2:
      if (ActionFinished()) m_State = 0;
      break;
    default: return ASR_Drop;
  }
  // No fire order is given here; the style attacks through its movement and its actions.
  return AttackStyle::update(dt);
}

const SaveData KamikazeAttackStyle::kSaveRows[1] = {
    VR2_SAVE_ROW(KamikazeAttackStyle, m_State, 1, 4, SK_Records, SDF_Deterministic),
};

bool KamikazeAttackStyle::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "KamikazeAttackStyle", kSaveRows, 1) && AttackStyle::save(data, type);
}

bool KamikazeAttackStyle::restore(SaveGameData* data) {
  // Choosing a target, ramming it, or waiting for the ram to end.
  return restoreDescribed(data, "KamikazeAttackStyle", kSaveRows, 1) &&
         SaveCheckRange(data, "KamikazeAttackStyle", "m_State", "a kamikaze's state", m_State, 0, 2) &&
         AttackStyle::restore(data);
}
