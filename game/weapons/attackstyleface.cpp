/*
 * Loads the tuning and runs the state machine that keeps a formation at its ideal range while
 * facing its target. Each update refreshes the current target, measures it and lets one state act.
 * Decide picks a manoeuvre, a Start state gives a single flight order, and the state paired with
 * it watches until conditions call for a new decision. requestState passes through the record's
 * delays, while enterState switches at once. Goals take their distance from
 * getIdealRangeFromTarget, and pointTo completes most of them and hands them to the formation.
 */
#include "game/weapons/attackstyleface.h"

#include <cmath>

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "game/commands/attackcommand.h"
#include "game/ships/ship.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/weapons/attackstylebridge.h"
#include "game/weapons/shipweapons.h"
#include "game/world/dynamicpoint.h"
#include "game/world/sob/sobrigidbody.h"
#include "game/world/sob/sobtype.h"
#include "lua/luaconfig.h"

namespace {

constexpr float kFaceDegrees = 3.14159265f / 180.0f;
// Within 50 units a requested move counts as done.
constexpr float kMoveDoneSqr = 2500.0f;

// A dynamic point on the target's object at its aim point (body space).
DynamicPoint aimPointOf(const WeaponTargetInfo& target) {
  DynamicPoint point;
  point.UseSpaceObject(target.getTarget());
  point.setOffset(target.m_localPoint, true);
  return point;
}

}  // namespace

bool FaceTargetStatic::loadData(LuaConfig& config, std::string& error) {
  config.GetFloat("inRangeFactor", inRangeFactor);
  config.GetFloat("slideDistanceMultiplier", slideDistanceMultiplier);
  config.GetFloat("tooSlowSpeed", tooSlowSpeed);
  config.GetFloat("tooFastMultiplier", tooFastMultiplier);
  // The local starts at zero, so a script without the key sets the facing angle to 0 instead of
  // keeping the old value. A script value of 90 is stored as about 1.571 radians.
  float facing = 0.0f;
  config.GetFloat("facingAngle", facing);
  facingAngle = facing * kFaceDegrees;
  config.GetBool("tryToMatchHeight", tryToMatchHeight);
  config.GetBool("tryToGetAboveTarget", tryToGetAboveTarget);
  float fromUp = 70.0f;
  config.GetFloat("angleFromUp", fromUp);
  // Stored as a cosine so that update can compare it directly with a dot product. 70 degrees gives
  // about 0.342, and a larger angle gives a smaller cosine and so a wider cone.
  angleFromUp = std::cos(fromUp * kFaceDegrees);
  // The indices are State values: 1 is StartFlyToTarget, 3 StartFiringPosition, 5 StartFaceTarget
  // and 7 StartFlyAbove. The other entries have no key here, so renumbering the enum would attach
  // these delays to the wrong states.
  config.GetFloat("flyToTargetBecauseItsFarOutOfRangeDelay", stateDelays[1]);
  config.GetFloat("flyToTargetBecauseItsMovingAwayDelay", stateDelays[3]);
  config.GetFloat("stopAndFaceTheTargetDelay", stateDelays[5]);
  config.GetFloat("flyToAboveTheTargetDelay", stateDelays[7]);
  config.GetFloat("maxTimeToSpendFlyingToAbove", maxTimeToSpendFlyingToAbove);
  return AttackStyleStatic::loadData(config, error);
}

// Null when the style has no record or one of another type; callers must test it before use.
const FaceTargetStatic* FaceTargetAttackStyle::info() const {
  return dynamic_cast<const FaceTargetStatic*>(getStaticInfo());
}

// Switches at once. Setting the desired state and the timer as well discards a half-counted
// request, which could otherwise carry over into the new state.
void FaceTargetAttackStyle::enterState(int32_t state) {
  m_State = state;
  m_desiredState = state;
  m_stateTransitionTime = -0.1f;
}

// The delay table is indexed by the requested state, so state must lie between 0 and 12.
void FaceTargetAttackStyle::requestState(int32_t state) {
  const FaceTargetStatic* record = info();
  styleRequestState(state, record != nullptr ? record->stateDelays : nullptr, m_State, m_desiredState,
                    m_stateTransitionTime);
}

void FaceTargetAttackStyle::SetStateToStart() {
  // The stored destination is issued again. If that is refused, the result is ignored and the
  // state stays MovingOnRequest.
  if (m_State == MovingOnRequest) {
    handleMoveRequest(m_moveDestination);
  } else if (m_State >= Decide && m_State <= MovingForClearLine) {
    enterState(Decide);
  }
}

// Takes the longest active weapon range times inRangeFactor, but never less than a nearest range
// n. With factor 0.9, weapon ranges 100 to 200, and radii of 10 for lead and 20 for the target, n
// starts at 81, is capped at 12 + 20 = 32, and the result is 200 * 0.9 = 180.
float FaceTargetAttackStyle::getIdealRangeFromTarget(Ship* lead, const WeaponTargetInfo& target) const {
  const FaceTargetStatic* record = info();
  Sob* object = target.getTarget();
  if (record == nullptr || lead == nullptr) return 0.0f;
  // The nearest range is held between 1.2 lead radii and that plus the target's radius, so large
  // ships keep clear of each other even with very short-ranged weapons.
  float n = record->inRangeFactor * record->inRangeFactor * shipGetMinActiveWeaponRange(*lead);
  const float low = 1.2f * lead->getAvoidanceCapsule().radius;
  const float high = low + (object != nullptr ? object->getAvoidanceCapsule().radius : 0.0f);
  if (n > high) {
    n = high;
  } else if (n <= low) {
    n = low;
  }
  // Weapons that reach less than n still need a usable range. With n = 32 and a longest range of
  // 30, m becomes 35.2; 35.2 * 0.9 = 31.68 is below n, so the result is 35.2 again.
  float m = shipGetMaxActiveWeaponRange(*lead);
  if (m < n) m = 1.1f * n;
  float ideal = m * record->inRangeFactor;
  if (ideal < n) ideal = 1.1f * n;
  return ideal;
}

// Keeps the side lead is already on, so the formation moves straight in or out. With an ideal
// range of 180, a lead 500 away gets a point 180 from the aim point; at 100 away the full way back
// is kept and it need not retreat.
vector3 FaceTargetAttackStyle::getBestFiringPosition(Ship* lead, const WeaponTargetInfo& target) const {
  const vector3 aim = target.getWSTargetPosition();
  if (lead == nullptr) return aim;
  const FaceTargetStatic* record = info();
  vector3 back = lead->getPosition() - aim;
  // Dropping the height difference puts the firing position level with the aim point.
  if (record != nullptr && record->tryToMatchHeight) back.y = 0.0f;
  const float ideal = getIdealRangeFromTarget(lead, target);
  // Only a longer way is shortened, so a zero range never divides.
  if (back.length() > ideal) back.NormalizeToLength(ideal);
  return aim + back;
}

float FaceTargetAttackStyle::signedFacingAngle(Ship* lead, Sob* target) const {
  const FaceTargetStatic* record = info();
  if (record == nullptr || lead == nullptr || target == nullptr) return 0.0f;
  const vector3 heading = lead->getHeading();
  const vector3 d = target->getPosition() - lead->getPosition();
  // The sign comes from the x and z components only, so height plays no part. With heading (0, 0,
  // 1) and the target at +x the product is positive and the angle negative; a target dead ahead
  // gives 0 and also takes the negative angle.
  return d.x * heading.z - d.z * heading.x < 0.0f ? record->facingAngle : -record->facingAngle;
}

// The caller must have set where to go; this adds only the facing and the movement options before
// giving the order. It leaves the state alone, so callers enter the matching one afterwards.
void FaceTargetAttackStyle::pointTo(Ship* lead, const WeaponTargetInfo& target, FormationTargetInfo& goal) {
  goal.setPointToTargetState(FormationTargetInfo::PTT_Formation);
  goal.setPointToTarget(aimPointOf(target));
  goal.setEnforceMaxAngles(false);
  goal.setDoPathFinding(true);
  goal.setMoveInfinitelyClose(true);
  goal.setAngleToTarget(signedFacingAngle(lead, target.getTarget()));
  m_pAttackers->flyTo(goal);
}

void FaceTargetAttackStyle::flyToTarget(Ship* lead, const WeaponTargetInfo& target) {
  Sob* object = target.getTarget();
  if (object == nullptr || lead == nullptr) return;
  const vector3 aim = target.getWSTargetPosition();
  // Only the horizontal direction to lead is used, so the formation arrives level with the aim
  // point. The offset is counted from the object's position, hence the added step from there to
  // the aim point.
  vector3 across = lead->getPosition() - aim;
  across.y = 0.0f;
  const vector3 offset = (aim - object->getPosition()) + styleUnit(across) * getIdealRangeFromTarget(lead, target);
  m_pAttackers->flyTo(styleGoalOnTarget(object, offset, false));
  enterState(FlyingToTarget);
}

void FaceTargetAttackStyle::flyToAboveTarget(Ship* lead, const WeaponTargetInfo& target) {
  Sob* object = target.getTarget();
  if (object == nullptr) return;
  FormationTargetInfo goal =
      styleGoalOnTarget(object, vector3(0.0f, getIdealRangeFromTarget(lead, target), 0.0f), true);
  pointTo(lead, target, goal);
  enterState(FlyingAbove);
  const FaceTargetStatic* record = info();
  // Limits the climb. update counts this down, and FlyingAbove gives up once it falls below zero.
  m_timeToSucceed = record != nullptr ? record->maxTimeToSpendFlyingToAbove : 10.0f;
}

bool FaceTargetAttackStyle::canHandleMoveRequests() const {
  return m_canHandleMoveRequests && targetWithinMoveAttackRange();
}

// Builds its goal without pointTo because it needs a different force behaviour and does not ask to
// move infinitely close. On refusal nothing changes, neither the destination, the state nor the
// current order.
bool FaceTargetAttackStyle::handleMoveRequest(const vector3& destination) {
  if (!canHandleMoveRequests()) return false;
  Ship* lead = m_pAttackers->getLeadShip();
  if (m_CurrentTarget.getTarget() == nullptr || lead == nullptr) return false;
  m_moveDestination = destination;
  FlyToPoint goal(destination);
  goal.setForceBehaviour(FB_Close);
  goal.setPointToTargetState(FormationTargetInfo::PTT_Formation);
  goal.setPointToTarget(aimPointOf(m_CurrentTarget));
  goal.setEnforceMaxAngles(false);
  goal.setDoPathFinding(true);
  goal.setAngleToTarget(signedFacingAngle(lead, m_CurrentTarget.getTarget()));
  m_pAttackers->flyTo(goal);
  enterState(MovingOnRequest);
  return true;
}

bool FaceTargetAttackStyle::chooseInterpolationTarget() {
  Ship* lead = m_pAttackers != nullptr ? m_pAttackers->getLeadShip() : nullptr;
  const AttackCommandStaticInfo* attack = lead != nullptr ? AttackCommandStaticInfo::of(lead) : nullptr;
  Sob* target = m_CurrentTarget.getTarget();
  if (attack == nullptr || !attack->m_firingPositionFlag || target == nullptr) return false;
  vector3 point;
  vector3 normal;
  // The new aim point is chosen as seen from the formation and kept apart from m_CurrentTarget,
  // which interpolateTarget then moves while the ships turn towards the new point.
  target->getTargetOnSob(m_pAttackers->getPosition(), point, normal, 2.0f);
  m_interpolationTarget.reset(target, point, normal, m_CurrentTarget.m_rangeTarget);
  FormationTargetInfo goal =
      styleGoalOnTarget(target, getBestFiringPosition(lead, m_interpolationTarget) - target->getPosition(), false);
  pointTo(lead, m_interpolationTarget, goal);
  enterState(Sweeping);
  return true;
}

bool FaceTargetAttackStyle::interpolateTarget(float) {
  Sob* target = m_CurrentTarget.getTarget();
  // The sweep is tied to the object it was planned on. If the current target has changed since,
  // the stored point belongs to another object and the sweep stops.
  if (m_State != Sweeping || target == nullptr || m_interpolationTarget.getTarget() != target) return false;
  Sob* first = m_pAttackers->getShips().size() != 0 ? m_pAttackers->getShips()[0] : nullptr;
  Ship* ship = first != nullptr ? first->getShipPtr() : nullptr;
  if (ship == nullptr) return false;
  const vector3 from = ship->getPosition();
  // Projects the heading out to the distance of the target's centre. At 500 units, a bow 0.1
  // radians off the centre puts the point about 50 units to the side, so the aim crosses the
  // target as the ship turns.
  const vector3 ahead = from + ship->getHeading() * (target->getPosition() - from).length();
  updateCurrentTargetPoint(target->getCoordSysQuat() * (ahead - target->getPosition()));
  m_pAttackers->flushTarget();
  return true;
}

int32_t FaceTargetAttackStyle::update(float dt) {
  // Counts down until it first drops below zero and then rests, so a negative value means either
  // expired or not running.
  if (m_timeToSucceed >= 0.0f) m_timeToSucceed -= dt;
  const FaceTargetStatic* record = info();
  // Must come before the checks and measurements below, which all read m_CurrentTarget.
  GetAndUpdateCurrentTarget();
  Sob* target = m_CurrentTarget.getTarget();
  Ship* lead = m_pAttackers != nullptr ? m_pAttackers->getLeadShip() : nullptr;
  if (record == nullptr || target == nullptr || lead == nullptr) return ASR_Drop;

  const float ideal = getIdealRangeFromTarget(lead, m_CurrentTarget);
  const vector3 leadPos = lead->getPosition();
  const float D = (m_CurrentTarget.getWSTargetPosition() - leadPos).length();
  // The closest comfortable distance, with D measured from lead to the aim point. Nearer than this
  // the formation stops facing on the spot and no longer tries to clear a blocked line.
  const float C = 1.2f * lead->getAvoidanceCapsule().radius + target->getAvoidanceCapsule().radius;
  const bool blocked = lead->blockedLineOfFire();
  const bool latchedToUs = styleLatchedToOneOf(target, m_pAttackers->getShips());
  // Being above is wanted either by the script or because the target is a ship latched to
  // something.
  const bool aboveRule =
      record->tryToGetAboveTarget || (target->getSobType() == SobType::Ship && styleLatchedToAnything(target));
  // The dot product is the cosine of the angle from the target's up. With the 70 degree default,
  // 60 degrees off gives 0.5 and counts as above, while 80 degrees gives 0.17 and does not.
  const bool above = dot(styleUnit(leadPos - target->getPosition()), target->getUp()) > record->angleFromUp;
  const float speed = target->getVelocity().length();
  // Counts only a target worth following: not nearly still, not too fast for a lead ship to keep
  // up with, and receding from lead. With multiplier 1.2 and a top speed of 100, a target at 130
  // does not count.
  const bool movingAway = speed >= record->tooSlowSpeed &&
                          (lead->getSobType() != SobType::Ship ||
                           speed <= record->tooFastMultiplier * lead->getMaxSpeedWithFormation()) &&
                          dot(target->getPosition() - leadPos, target->getVelocity()) > 0.0f;
  // Wider than the ideal range by default, so flying in starts and ends at different distances.
  // With an ideal range of 180 and multiplier 2 it starts beyond 360 and ends at 180, which avoids
  // flipping between states.
  const float slide = ideal * record->slideDistanceMultiplier;

  switch (m_State) {
    case Decide:
      // The order sets the priority: a target latched to one of our ships stops the formation,
      // then come distance, height, a blocked line and holding still. Whatever is left moves to a
      // firing position.
      if (latchedToUs) {
        requestState(Decide);
        m_pAttackers->stop();
      } else if (D > slide) {
        requestState(StartFlyToTarget);
      } else if (aboveRule && !above) {
        requestState(StartFlyAbove);
      } else if (blocked && D > C) {
        requestState(StartClearLine);
      } else if (C <= D && D <= ideal && !movingAway) {
        requestState(StartFaceTarget);
      } else {
        requestState(StartFiringPosition);
      }
      break;
    case StartFlyToTarget: flyToTarget(lead, m_CurrentTarget); break;
    case FlyingToTarget:
      if (latchedToUs || m_pAttackers->finishedMovementGoals(false, 0.0f, false) || D <= ideal || blocked) {
        requestState(Decide);
      }
      break;
    case StartFiringPosition: {
      FormationTargetInfo goal =
          styleGoalOnTarget(target, getBestFiringPosition(lead, m_CurrentTarget) - target->getPosition(), false);
      pointTo(lead, m_CurrentTarget, goal);
      enterState(MovingToFiringPosition);
      break;
    }
    case MovingToFiringPosition:
      if (blocked || latchedToUs || D > slide || (!movingAway && D > C) || (aboveRule && !above)) {
        requestState(Decide);
      } else if (PerformActions()) {
        enterState(Sweeping);
      }
      break;
    case StartFaceTarget: {
      // The goal is lead's own position, so the formation turns without travelling.
      FlyToPoint goal(leadPos);
      pointTo(lead, m_CurrentTarget, goal);
      enterState(FacingTarget);
      break;
    }
    case FacingTarget:
      if (blocked || latchedToUs || D > ideal || D < C || movingAway || (aboveRule && !above)) {
        requestState(Decide);
      } else if (PerformActions()) {
        enterState(Sweeping);
      }
      break;
    case StartFlyAbove: flyToAboveTarget(lead, m_CurrentTarget); break;
    case FlyingAbove:
      // Running out of time ends the climb even if the formation is not above yet; Decide may then
      // choose the climb again.
      if (blocked || latchedToUs || D > slide || !aboveRule || above || m_timeToSucceed < 0.0f) requestState(Decide);
      break;
    case MovingOnRequest:
      // The move has led too far from the target to go on attacking. No more moves are accepted by
      // this style, and the attack is given up for the move; if that fails, the style is dropped.
      if (D > record->moveAttackMaxDistanceMultiplier * shipGetMaxActiveWeaponRange(*lead)) {
        m_canHandleMoveRequests = false;
        if (!styleGiveUpAttackForMove(m_pAttackers->getParentSquadron(), m_moveDestination)) return ASR_Drop;
        return ASR_Over;
      }
      if (m_pAttackers->finishedMovementGoals(false, kMoveDoneSqr, false)) enterState(Decide);
      break;
    case Sweeping:
      if (ActionFinished()) {
        RepickAttackPointOnTarget();
        m_pAttackers->flushTarget();
        enterState(Decide);
      }
      break;
    case StartClearLine: {
      // A zero offset sends the formation towards the target itself; the next state ends this as
      // soon as the line is free or D falls to C.
      FormationTargetInfo goal = styleGoalOnTarget(target, vector3::zero, true);
      pointTo(lead, m_CurrentTarget, goal);
      enterState(MovingForClearLine);
      break;
    }
    case MovingForClearLine:
      if (!blocked || D <= C || latchedToUs || m_pAttackers->finishedMovementGoals(false, 0.0f, false)) {
        requestState(Decide);
      }
      break;
    default: break;
  }
  const int32_t result = AttackStyle::update(dt);
  // Firing is ordered in every state that gets this far, moves and climbs included, and after the
  // base update.
  m_pAttackers->fireAtTarget(m_CurrentTarget, m_Targets);
  return result;
}

// The row count is repeated in the calls in save and restore, so a new field needs a row here, the
// array size in the class and both counts changed.
const SaveData FaceTargetAttackStyle::kSaveRows[7] = {
    VR2_SAVE_ROW(FaceTargetAttackStyle, m_State, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FaceTargetAttackStyle, m_moveDestination, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FaceTargetAttackStyle, m_interpolationTarget, 1, sizeof(WeaponTargetInfo), SK_Saveables,
                 SDF_Deterministic),
    VR2_SAVE_ROW(FaceTargetAttackStyle, m_stateTransitionTime, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FaceTargetAttackStyle, m_desiredState, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FaceTargetAttackStyle, m_timeToSucceed, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FaceTargetAttackStyle, m_canHandleMoveRequests, 1, 1, SK_Records, SDF_Deterministic),
};

bool FaceTargetAttackStyle::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "FaceTargetAttackStyle", kSaveRows, 7) && AttackStyle::save(data, type);
}

bool FaceTargetAttackStyle::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "FaceTargetAttackStyle", kSaveRows, 7)) return false;
  // The flag is loaded as a raw byte, and a bool holding anything but 0 or 1 is undefined
  // behaviour.
  SaveNormaliseBool(m_canHandleMoveRequests);
  // The desired state indexes the delay table.
  if (m_desiredState < Decide || m_desiredState > MovingForClearLine) {
    return data->failValue("FaceTargetAttackStyle", "m_desiredState",
                           "the chunk FaceTargetAttackStyle holds an unknown state %d", m_desiredState);
  }
  // update does nothing for a state it does not know, so a bad value would leave the style stuck.
  if (!SaveCheckRange(data, "FaceTargetAttackStyle", "m_State", "a face-target's state", m_State, Decide,
                      MovingForClearLine))
    return false;
  return AttackStyle::restore(data);
}
