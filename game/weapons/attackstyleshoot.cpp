/*
 * Steps two attack styles as small state machines: one turns the formation on the spot, the other
 * picks manoeuvres around its target. Both refresh the current target first and return ASR_Drop
 * when there is none; an update that runs to its end has performed the scripted actions, fired and
 * called the base update. In the second style Hold is the hub: it weighs range, height and line of
 * fire and requests a Start state, which issues one flight order and enters its flying state, and
 * that state requests Hold again when its conditions end. Saving and restoring both take the
 * style's own chunk before the base's.
 */
#include "game/weapons/attackstyleshoot.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "game/ships/ship.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/weapons/attackstylebridge.h"
#include "game/weapons/shipweapons.h"
#include "game/world/dynamicpoint.h"
#include "game/world/sob/sobrigidbody.h"
#include "game/world/sob/sobtype.h"


// ---- just shoot ----------------------------------------------------------------------------

int32_t JustShootAttackStyle::update(float dt) {
  GetAndUpdateCurrentTarget();
  Sob* target = m_CurrentTarget.getTarget();
  if (target == nullptr) return ASR_Drop;
  // The state only alternates: an update that finds 1 clears it and gives no goal, so the facing
  // point is renewed on every second update and follows a moving target. Actions and firing below
  // run in both halves.
  if (m_State == 1) {
    m_State = 0;
  } else {
    const auto* info = dynamic_cast<const JustShootStatic*>(getStaticInfo());
    if (info != nullptr && (info->faceTargetHorizontal || info->faceTargetVertical)) {
      // The goal is the formation's own position, so the order turns it without sending it
      // elsewhere.
      FlyToPoint goal(m_pAttackers->getPosition());
      vector3 face = target->getPosition();
      // Without the vertical flag the point is brought to the formation's own height, so only the
      // aim offset added next can still tilt the facing up or down.
      if (!info->faceTargetVertical) face.y = m_pAttackers->getPosition().y;
      // The aim point turns with the target, as a body-space offset would.
      face += target->getPositionOfBSPosition(m_CurrentTarget.m_localPoint) - target->getPosition();
      DynamicPoint facePoint;
      facePoint.UseVector(face);
      goal.setPointToTargetState(FormationTargetInfo::PTT_Formation);
      goal.setPointToTarget(facePoint);
      goal.setEnforceMaxAngles(false);
      goal.setDoPathFinding(true);
      goal.setMoveInfinitelyClose(true);
      m_pAttackers->flyTo(goal);
    }
    m_State = 1;
  }
  PerformActions();
  m_pAttackers->fireAtTarget(m_CurrentTarget, m_Targets);
  return AttackStyle::update(dt);
}

const SaveData JustShootAttackStyle::kSaveRows[1] = {
    VR2_SAVE_ROW(JustShootAttackStyle, m_State, 1, 4, SK_Records, SDF_Deterministic),
};

bool JustShootAttackStyle::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "JustShootAttackStyle", kSaveRows, 1) && AttackStyle::save(data, type);
}

bool JustShootAttackStyle::restore(SaveGameData* data) {
  // Shooting (0) or waiting for the shots to end (1).
  return restoreDescribed(data, "JustShootAttackStyle", kSaveRows, 1) &&
         SaveCheckRange(data, "JustShootAttackStyle", "m_State", "a just-shoot's state", m_State, 0, 1) &&
         AttackStyle::restore(data);
}

// ---- move to target and shoot ----------------------------------------------------------------

MoveToTargetAndShootAttackStyle::MoveToTargetAndShootAttackStyle(FormationAttackCommand* command, Formation* attackers,
                                                                 const Selection& targets, int32_t family)
    : AttackStyle(command, attackers, targets, family) {
  // Starting at the limit chases a target that is not slower at once.
  const auto* info = dynamic_cast<const MoveToTargetAndShootStatic*>(getStaticInfo());
  // Without a tuning record the time is 0, which does no harm because update drops the style in
  // that case.
  m_outOfRangeTime = info != nullptr ? info->tooLongOutOfRange : 0.0f;
}

// Enters a state at once, without its delay. Setting the desired state to match and the timer to
// -0.1 cancels a request that was still waiting, so it cannot take over later.
void MoveToTargetAndShootAttackStyle::enterState(int32_t state) {
  m_nState = state;
  m_desiredState = state;
  m_stateTransitionTime = -0.1f;
}

void MoveToTargetAndShootAttackStyle::requestState(int32_t state, const MoveToTargetAndShootStatic* info) {
  styleRequestState(state, info != nullptr ? info->stateDelays : nullptr, m_nState, m_desiredState,
                    m_stateTransitionTime);
}

void MoveToTargetAndShootAttackStyle::SetStateToStart() {
  // The stored destination outlives the restart, so a move the player asked for is flown again
  // instead of being lost to Hold.
  if (m_nState == MovingOnRequest) {
    handleMoveRequest(m_moveDestination);
  } else {
    m_nState = Hold;
    m_desiredState = Hold;
    m_stateTransitionTime = -0.1f;
  }
}

bool MoveToTargetAndShootAttackStyle::canHandleMoveRequests() const {
  return m_canHandleMoveRequests && targetWithinMoveAttackRange();
}

bool MoveToTargetAndShootAttackStyle::handleMoveRequest(const vector3& destination) {
  // All the refusals come before anything is changed, so a false result leaves the state, the
  // stored destination and the current flight order as they were.
  if (!canHandleMoveRequests()) return false;
  GetAndUpdateCurrentTarget();
  if (m_CurrentTarget.getTarget() == nullptr || m_pAttackers->getLeadShip() == nullptr) return false;
  m_moveDestination = destination;
  FlyToPoint goal(destination);
  goal.setDoPathFinding(true);
  m_pAttackers->flyTo(goal);
  enterState(MovingOnRequest);
  return true;
}

int32_t MoveToTargetAndShootAttackStyle::update(float dt) {
  // Counts down only while not negative, so it comes to rest just below zero. Flying states that
  // test it read a negative value as time used up.
  if (m_timeToSucceed >= 0.0f) m_timeToSucceed -= dt;
  GetAndUpdateCurrentTarget();
  Sob* target = m_CurrentTarget.getTarget();
  Ship* lead = m_pAttackers != nullptr ? m_pAttackers->getLeadShip() : nullptr;
  const auto* info = dynamic_cast<const MoveToTargetAndShootStatic*>(getStaticInfo());
  if (target == nullptr || lead == nullptr || info == nullptr) return ASR_Drop;

  const bool latchedToUs = styleLatchedToOneOf(target, m_pAttackers->getShips());
  PerformActions();
  const float weaponRange = shipGetMaxActiveWeaponRange(*lead);
  // R is the range the style wants to keep, a scaled weapon range; D is measured to the aim point,
  // not to the target's centre. With a range of 2000 and a multiplier of 0.9, the formation closes
  // in while D is above 1800.
  const float R = info->inRangeMultiplier * weaponRange;
  const vector3 leadPos = lead->getPosition();
  const float D = (m_CurrentTarget.getWSTargetPosition() - leadPos).length();
  const float S = target->getVelocity().length();
  const float V = lead->getMaxSpeedWithFormation();
  const bool blocked = lead->blockedLineOfFire();
  // Closest distance for the clear-line move, from both avoidance radii with a margin on the lead
  // ship's. Radii of 10 and 20 give 1.2 * 10 + 20 = 32.
  const float C = 1.2f * lead->getAvoidanceCapsule().radius + target->getAvoidanceCapsule().radius;
  const float H = std::fabs(leadPos.y - target->getPosition().y);
  const bool aboveRule = info->tryToGetAboveTarget || (target->getSobType() == SobType::Ship && styleLatchedToAnything(target));
  vector3 fromTarget = leadPos - target->getPosition();
  fromTarget.Normalize();
  // Both vectors have unit length, so angleFromUp is compared as a cosine, not as an angle: 0.8
  // accepts a lead ship within about 37 degrees of the target's up axis. A larger value means a
  // narrower cone.
  const bool above = dot(fromTarget, target->getUp()) > info->angleFromUp;

  switch (m_nState) {
    // The order of the tests is the priority: a target latched to one of the attackers, then
    // range, position above, height and line of fire. Each update makes a single request, so a
    // lower need waits until the higher ones are met.
    case Hold:
      if (latchedToUs) {
        requestState(Hold, info);
        m_pAttackers->stop();
      } else if (D > R) {
        // A slower target is chased at once; one as fast or faster only after the waiting time is
        // used up. With a limit of 2 and dt 0.5, four updates count from 0 to 2 and the fifth
        // requests the chase.
        if (S < V || m_outOfRangeTime >= info->tooLongOutOfRange) {
          requestState(StartFlyToTarget, info);
        } else {
          m_outOfRangeTime += dt;
          requestState(Hold, info);
          m_pAttackers->stop();
        }
      } else if (aboveRule && !above) {
        requestState(StartFlyAbove, info);
      } else if (H > info->happilySameHeight && S < V) {
        requestState(StartMatchHeight, info);
      } else if (blocked && D > C) {
        requestState(StartClearLine, info);
      } else {
        requestState(Hold, info);
        m_pAttackers->stop();
      }
      break;
    case StartFlyToTarget:
      m_pAttackers->flyTo(styleGoalOnTarget(target, vector3::zero, true));
      enterState(FlyingToTarget);
      break;
    case FlyingToTarget:
      // A target of equal speed does not end the chase, although Hold makes it wait before one
      // starts. Against a faster target the chase lasts only because m_outOfRangeTime still stands
      // at its limit.
      if (blocked || latchedToUs || D < R || !(S <= V || m_outOfRangeTime >= info->tooLongOutOfRange) ||
          (aboveRule && !above)) {
        requestState(Hold, info);
        // Clearing the time means the next chase of a target that is not slower has to wait the
        // full limit again.
        m_outOfRangeTime = 0.0f;
      }
      break;
    case StartMatchHeight: {
      vector3 offset = leadPos - target->getPosition();
      offset.y = 0.0f;
      // Keeps the horizontal bearing and drops the height difference, with the distance capped at
      // R so the formation ends up in range. An offset of (900, 500, 1200) flattens to length
      // 1500; with R = 1000 it becomes (600, 0, 800).
      offset.NormalizeToLength(std::min(offset.length(), R));
      m_pAttackers->flyTo(styleGoalOnTarget(target, offset, false));
      enterState(MatchingHeight);
      // Sets the time limit for the climb or descent, so a height that is never reached cannot
      // hold the formation in this state.
      m_timeToSucceed = info->maxTimeToSpendTryingToMatchHeight;
      break;
    }
    case MatchingHeight:
      if (blocked || latchedToUs || S > V || (D < R && H < info->happilySameHeight) || (aboveRule && !above) ||
          m_timeToSucceed < 0.0f) {
        requestState(Hold, info);
      }
      break;
    case StartFlyAbove:
      m_pAttackers->flyTo(styleGoalOnTarget(target, vector3(0.0f, R, 0.0f), true));
      enterState(FlyingAbove);
      m_timeToSucceed = info->maxTimeToSpendFlyingToAbove;
      break;
    case FlyingAbove:
      // Passing out of range also ends the climb, since Hold puts closing in before getting above.
      if (blocked || latchedToUs || D > R || !aboveRule || above || m_timeToSucceed < 0.0f) requestState(Hold, info);
      break;
    case MovingOnRequest:
      // Uses the plain weapon range, not R, the limit being a separate multiple. Beyond it the
      // attack gives way to the move: the flag is cleared so no further requests are taken, and
      // the result is ASR_Over, or ASR_Drop if the hand-over fails. Either way this update returns
      // without firing.
      if (D > info->moveAttackMaxDistanceMultiplier * weaponRange) {
        m_canHandleMoveRequests = false;
        if (!styleGiveUpAttackForMove(m_pAttackers->getParentSquadron(), m_moveDestination)) return ASR_Drop;
        return ASR_Over;
      }
      if (m_pAttackers->finishedMovementGoals(false, 0.0f, false)) requestState(Hold, info);
      break;
    case StartClearLine: {
      FormationTargetInfo goal;
      DynamicPoint point;
      point.UseSpaceObject(target);
      goal.setDynamicPoint(point);
      m_pAttackers->flyTo(goal);
      enterState(MovingForClearLine);
      break;
    }
    case MovingForClearLine:
      // Stops at C even if the line is still blocked, so the search for a clear shot does not run
      // into the target. Hold starts this move only while D > C, which keeps the two from
      // alternating at close range.
      if (!blocked || latchedToUs || D <= C || m_pAttackers->finishedMovementGoals(false, 0.0f, false)) {
        requestState(Hold, info);
      }
      break;
    default: break;
  }
  // Reached from every state that has not returned, so the formation also fires while it
  // manoeuvres.
  m_pAttackers->fireAtTarget(m_CurrentTarget, m_Targets);
  return AttackStyle::update(dt);
}

// The row count is repeated in save and restore; a new field needs a row here, a larger array size
// and the new count in both calls.
const SaveData MoveToTargetAndShootAttackStyle::kSaveRows[7] = {
    VR2_SAVE_ROW(MoveToTargetAndShootAttackStyle, m_nState, 1, 4, SK_Records, SDF_Deterministic),
       VR2_SAVE_ROW(MoveToTargetAndShootAttackStyle, m_moveDestination, 1, 12, SK_Records, SDF_Deterministic),
 VR2_SAVE_ROW(MoveToTargetAndShootAttackStyle, m_outOfRangeTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(MoveToTargetAndShootAttackStyle, m_stateTransitionTime, 1, 4, SK_Records, SDF_Deterministic),
 VR2_SAVE_ROW(MoveToTargetAndShootAttackStyle, m_desiredState, 1, 4, SK_Records, SDF_Deterministic),
 VR2_SAVE_ROW(MoveToTargetAndShootAttackStyle, m_timeToSucceed, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(MoveToTargetAndShootAttackStyle, m_canHandleMoveRequests, 1, 1, SK_Records, SDF_Deterministic),
};

bool MoveToTargetAndShootAttackStyle::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "MoveToTargetAndShootAttackStyle", kSaveRows, 7) && AttackStyle::save(data, type);
}

bool MoveToTargetAndShootAttackStyle::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "MoveToTargetAndShootAttackStyle", kSaveRows, 7)) return false;
  SaveNormaliseBool(m_canHandleMoveRequests);
  // Both states are checked because a pending request can become the current state. The switch in
  // update does nothing for an unknown value, so the style would stay in it without ever moving
  // on.
  if (m_nState < Hold || m_nState > MovingForClearLine || m_desiredState < Hold || m_desiredState > MovingForClearLine) {
    return data->fail("the chunk MoveToTargetAndShootAttackStyle holds an unknown state %d", m_nState);
  }
  return AttackStyle::restore(data);
}
