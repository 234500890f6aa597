/*
 * Two ways of attacking while moving round the target, with the tuning each reads from its script.
 * Circle strafing closes to weapon range, gives the formation a single circle order built from the
 * direction, axis, height and radius hooks, and fires while it lasts. Flying round plans its own
 * circle one point at a time, turning a stored rotation by a segment for each new point. Both
 * refresh the current target before using it, drop out without one, and otherwise finish in
 * AttackStyle::update. Save and restore handle the most derived class first and AttackStyle last,
 * and the two orders must match.
 */
#include "game/weapons/attackstylecircle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <typeinfo>

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "core/math/quatproduct.h"
#include "game/ships/ship.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/weapons/attackstylebridge.h"
#include "game/weapons/shipweapons.h"
#include "game/world/dynamicpoint.h"
#include "lua/luaconfig.h"

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;
// A fly-round point counts as reached within 150 units.
constexpr float kPointReachedSqr = 22500.0f;

float boundingRadiusOf(const Sob* sob) { return sob != nullptr ? sob->GetBoundingSphere().radius : 0.0f; }

}  // namespace

// ---- tuning --------------------------------------------------------------------------------

bool CircleStrafeStatic::loadData(LuaConfig& config, std::string& error) {
  config.GetFloat("inRangeMultiplier", inRangeMultiplier);
  config.GetFloat("optimumRangeMultiplier", optimumRangeMultiplier);
  config.GetFloat("rangeMultiplierForHeight", rangeMultiplierForHeight);
  return AttackStyleStatic::loadData(config, error);
}

bool FlyRoundStatic::loadData(LuaConfig& config, std::string& error) {
  // The defaults are held in degrees so that a key the script leaves out is converted like a given
  // one. A segment of 30 degrees becomes about 0.524 radians, twelve to a full turn.
  float axis = 4.0f;
  float segment = 30.0f;
  float maxAxis = 30.0f;
  float variation = 0.2f;
  config.GetFloat("axisRotation", axis);
  config.GetFloat("circleSegmentAngle", segment);
  config.GetFloat("maxAxisRotation", maxAxis);
  config.GetFloat("angleVariation", variation);
  axisRotation = axis * kDegrees;
  circleSegmentAngle = segment * kDegrees;
  // Kept as a cosine because recalculateCircle compares it with the y of the unit axis. For 30
  // degrees the limit is about 0.866: an axis 25 degrees from vertical has y 0.906 and passes, one
  // at 35 degrees has 0.819 and does not.
  maxAxisRotation = std::cos(maxAxis * kDegrees);
  angleVariation = variation * kDegrees;
  config.GetFloat("distanceFromTarget", distanceFromTarget);
  config.GetFloat("percentChanceOfCutting", percentChanceOfCutting);
  config.GetFloat("distanceVariation", distanceVariation);
  config.GetInt("minSegmentsToCut", minSegmentsToCut);
  config.GetInt("maxSegmentsToCut", maxSegmentsToCut);
  config.GetFloat("circleHeight", circleHeight);
  // A cut draws its length modulo the span of counts, which must hold at least one.
  if (maxSegmentsToCut < minSegmentsToCut) {
    char text[128];
    std::snprintf(text, sizeof text, "maxSegmentsToCut %d is below minSegmentsToCut %d", maxSegmentsToCut,
                  minSegmentsToCut);
    error = text;
    return false;
  }
  return AttackStyleStatic::loadData(config, error);
}

// ---- circle strafe -------------------------------------------------------------------------

int32_t CircleStrafeBase::update(float dt) {
  // One state is handled per step. A formation already in range leaves Approach in the first step,
  // gets its circle order in the second and can fire from the third.
  Ship* lead = m_pAttackers != nullptr ? m_pAttackers->getLeadShip() : nullptr;
  GetAndUpdateCurrentTarget();
  Sob* target = m_CurrentTarget.getTarget();
  if (lead == nullptr || target == nullptr) return ASR_Drop;
  const float W = shipGetMaxActiveWeaponRange(*lead);
  const float d = (target->getPosition() - lead->getPosition()).length();
  switch (m_State) {
    case Approach:
      if (d > W) {
        IntersectTarget goal(m_pAttackers, target);
        goal.setMaxVelocity(lead->getMaxSpeedWithFormation());
        m_pAttackers->flyTo(goal);
        m_State = Intercepting;
      } else {
        m_State = StartCircling;
      }
      break;
    case Intercepting:
      // Interception ends nearer than it begins, which keeps the states from flickering at the
      // edge of range. With W = 1000 it starts beyond 1000 and ends below 900, while circling is
      // given up only beyond 1000.
      if (0.9f * W > d) {
        m_State = StartCircling;
      } else if (m_pAttackers->finishedMovementGoals(false, 0.0f, false)) {
        // The goal ran out before the formation came close enough. Approach measures again: beyond
        // W it orders a new interception, while at 950 of 1000 it goes on to circling.
        m_State = Approach;
      }
      break;
    case StartCircling: {
      // The order of the draws is part of the stream's contract.
      const bool clockwise = getClockwiseCircle();
      const vector3 axis = getAxisOfCircle();
      const float height = getHeightOfCircle();
      const float radius = getRadiusOfCircle();
      DynamicPoint centre;
      centre.UseSpaceObject(target);
      m_pAttackers->circleStrafe(centre, radius, height, axis, clockwise, 0.0f);
      m_State = Circling;
      startingToCircle();
      break;
    }
    case Circling:
      if (d > W) {
        m_State = Approach;
      } else if (shouldWeStopCircling()) {
        // Orders a fresh circle with new draws in the next step, without another approach.
        m_State = StartCircling;
      } else {
        m_pAttackers->fireAtTarget(m_CurrentTarget, m_Targets);
      }
      break;
    default: return ASR_Drop;
  }
  return AttackStyle::update(dt);
}

const SaveData CircleStrafeBase::kSaveRows[1] = {
    VR2_SAVE_ROW(CircleStrafeBase, m_State, 1, 4, SK_Records, SDF_Deterministic),
};

bool CircleStrafeBase::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "CircleStrafeBase", kSaveRows, 1) && AttackStyle::save(data, type);
}

bool CircleStrafeBase::restore(SaveGameData* data) {
  // A state outside the enum's range fails the load before the base data is read; update would
  // answer ASR_Drop for it.
  return restoreDescribed(data, "CircleStrafeBase", kSaveRows, 1) &&
         SaveCheckRange(data, "CircleStrafeBase", "m_State", "a circle strafe's state", m_State, Approach, Circling) &&
         AttackStyle::restore(data);
}

bool CircleStrafeAttackStyle::save(SaveGameData* data, SaveType type) {
  // The class has no rows of its own but still makes its entry, and restore has to ask for it in
  // the same place.
  return saveDescribed(data, type, "CircleStrafeAttackStyle", nullptr, 0) && CircleStrafeBase::save(data, type);
}

bool CircleStrafeAttackStyle::restore(SaveGameData* data) {
  return restoreDescribed(data, "CircleStrafeAttackStyle", nullptr, 0) && CircleStrafeBase::restore(data);
}

bool CircleStrafeAttackStyle::getClockwiseCircle() { return (styleRandom() & 1u) != 0; }

// The wanted radius grows with the lead ship's size and is capped by a share of weapon range. With
// a multiplier of 3, a lead radius of 50 and a target radius of 200 it is 350; a range of 400 at
// 0.8 caps it at 320.
float CircleStrafeAttackStyle::getRadiusOfCircle() {
  Ship* lead = m_pAttackers != nullptr ? m_pAttackers->getLeadShip() : nullptr;
  const auto* info = dynamic_cast<const CircleStrafeStatic*>(getStaticInfo());
  if (lead == nullptr || info == nullptr) return 0.0f;
  const float optimum =
      info->optimumRangeMultiplier * boundingRadiusOf(lead) + boundingRadiusOf(m_CurrentTarget.getTarget());
  return std::min(optimum, info->inRangeMultiplier * shipGetMaxActiveWeaponRange(*lead));
}

float CircleStrafeAttackStyle::getHeightOfCircle() {
  const auto* info = dynamic_cast<const CircleStrafeStatic*>(getStaticInfo());
  if (info == nullptr) return 0.0f;
  const float u = styleFraction();
  // Maps u to a factor between -1 and 1, so the circle may lie above or below the target. For
  // radius 300, multiplier 0.5 and u = 0.75 the height is 75.
  return getRadiusOfCircle() * info->rangeMultiplierForHeight * (2.0f * u - 1.0f);
}

// ---- fly round -----------------------------------------------------------------------------

FlyRoundAttackStyle::FlyRoundAttackStyle(FormationAttackCommand* command, Formation* attackers,
                                         const Selection& targets, int32_t family)
    : AttackStyle(command, attackers, targets, family), m_bClockWise((styleRandom() & 1u) != 0) {}

// Redraws the circle before each point. The axis wanders on from its last accepted value, while
// the starting angle is taken afresh from where the lead ship is now. The draws run in a fixed
// order: two tilts, radius, step.
void FlyRoundAttackStyle::recalculateCircle(Ship* lead, Sob* target) {
  const auto* info = dynamic_cast<const FlyRoundStatic*>(getStaticInfo());
  if (info == nullptr || lead == nullptr || target == nullptr) return;
  // Remembers whom the point was planned for, so that update can tell when the current target has
  // changed.
  m_circleStrafeTarget = target->getSobID();
  const float a1 = info->axisRotation * (2.0f * styleFraction() - 1.0f);
  const float a2 = info->axisRotation * (2.0f * styleFraction() - 1.0f);
  // Tilts about x first, then about z. A result too far from vertical is thrown away and the
  // previous axis stays.
  const vector3 tilted = quat(a2, vector3(0.0f, 0.0f, 1.0f)) * (quat(a1, vector3(1.0f, 0.0f, 0.0f)) * m_Axis);
  // The axis stays within the tuning's angle of vertical.
  if (tilted.y > info->maxAxisRotation) m_Axis = tilted;
  const float v = info->distanceVariation;
  // The variation is a fraction either way: 1000 with 0.1 gives 900 to 1100, and u = 0.25 gives
  // 950. Both bounding radii are added so that the distance is kept between the hulls, not the
  // centres.
  m_circlestrafeRadius = info->distanceFromTarget * (1.0f - v + 2.0f * v * styleFraction()) +
                         boundingRadiusOf(target) + boundingRadiusOf(lead);
  const float w = info->angleVariation;
  float step = info->circleSegmentAngle * (1.0f - w + 2.0f * w * styleFraction());
  // Turning by the negative angle about the same axis goes round the other way.
  if (m_bClockWise) step = -step;
  m_circleStrafeAdder = quat(step, m_Axis);
  const vector3 n = styleUnit(m_Axis);
  const vector3 e = styleUnit(lead->getPosition() - target->getPosition());
  // Row 2 becomes the part of e that lies in the plane of the circle, and update lays the radius
  // along that z axis. For n = (0, 1, 0) and e = (1, 0, 0), side is (0, 0, -1) and row 2 is (1, 0,
  // 0) again.
  const vector3 side = cross(n, e);
  matrix3 frame;
  frame.PutVector3InRow(0, side);
  frame.PutVector3InRow(1, n);
  frame.PutVector3InRow(2, cross(side, n));
  m_circleStrafeCurrent.FromMatrix(frame);
}

int32_t FlyRoundAttackStyle::update(float dt) {
  // The exact type is compared, without the walk of the class tree a dynamic cast makes.
  const AttackStyleStatic* record = getStaticInfo();
  // A class derived from FlyRoundStatic would not match here, although the cast in
  // recalculateCircle accepts it, and the style would drop.
  const auto* info = record != nullptr && typeid(*record) == typeid(FlyRoundStatic) ? static_cast<const FlyRoundStatic*>(record) : nullptr;
  GetAndUpdateCurrentTarget();
  Sob* target = m_CurrentTarget.getTarget();
  if (info == nullptr || target == nullptr) return ASR_Drop;
  switch (m_State) {
    case PlanPoint: {
      // Actions get their chance between points; one that must be waited for puts off the planning
      // until it has finished.
      if (PerformActions()) {
        m_State = WaitingForAction;
        break;
      }
      m_pAttackers->flushTarget();
      RepickAttackPointOnTarget();
      Ship* lead = m_pAttackers->getLeadShip();
      if (lead == nullptr) return ASR_Drop;
      recalculateCircle(lead, target);
      // A chance of 25 cuts when the fraction is below 0.25, and 0 never cuts. A cut takes one
      // further draw from the stream.
      if (info->percentChanceOfCutting > 100.0f * styleFraction()) {
        // The load refuses an empty span of counts; a record made in code may still hold one.
        const int32_t span = info->maxSegmentsToCut - info->minSegmentsToCut + 1;
        const uint32_t r = styleRandom();
        // With counts 2 to 5 the span is 4, so r = 10 leaves 2 and cuts 4 segments.
        const int32_t cut = info->minSegmentsToCut + (span > 0 ? static_cast<int32_t>(r % static_cast<uint32_t>(span)) : 0);
        for (int32_t i = 0; i < cut; ++i) m_circleStrafeCurrent = quatMultiply(m_circleStrafeAdder, m_circleStrafeCurrent);
      }
      // The ordinary step is added to any cut: 4 cut segments of 30 degrees put the point 150
      // degrees on.
      m_circleStrafeCurrent = quatMultiply(m_circleStrafeAdder, m_circleStrafeCurrent);
      vector3 point = target->getPosition() + m_circleStrafeCurrent * vector3(0.0f, 0.0f, m_circlestrafeRadius);
      // The height is added along world y after the rotation, so it stays vertical even when the
      // circle is tilted.
      point.y += info->circleHeight;
      FlyToPoint goal(point);
      goal.setForceBehaviour(FB_Far);
      goal.setMatchGoalHeading(true);
      goal.setMoveInfinitelyClose(false);
      // The point is only a waypoint, and braking for it would slow the formation at each segment.
      goal.setSlowDownAtGoal(false);
      goal.setDoPathFinding(true);
      m_pAttackers->flyTo(goal);
      m_State = FlyingToPoint;
      break;
    }
    case FlyingToPoint:
      // The point is fixed in space round the old target's position, so a change of target calls
      // for a new plan at once.
      if (m_circleStrafeTarget.getID() != target->getSobID().getID() ||
          m_pAttackers->finishedPathAsFarAsItGoes(kPointReachedSqr)) {
        m_State = PlanPoint;
      }
      break;
    case WaitingForAction:
      if (ActionFinished()) m_State = PlanPoint;
      break;
    default: break;
  }
  // Reached from each state, so the formation also fires while it plans or waits for an action.
  m_pAttackers->fireAtTarget(m_CurrentTarget, m_Targets);
  return AttackStyle::update(dt);
}

// A new field needs a row here and a higher count in the declaration, save and restore.
const SaveData FlyRoundAttackStyle::kSaveRows[7] = {
    VR2_SAVE_ROW(FlyRoundAttackStyle, m_State, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FlyRoundAttackStyle, m_circlestrafeRadius, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FlyRoundAttackStyle, m_circleStrafeAdder, 4, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FlyRoundAttackStyle, m_circleStrafeCurrent, 4, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FlyRoundAttackStyle, m_circleStrafeTarget, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(FlyRoundAttackStyle, m_Axis, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FlyRoundAttackStyle, m_bClockWise, 1, 1, SK_Records, SDF_Deterministic),
};

bool FlyRoundAttackStyle::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "FlyRoundAttackStyle", kSaveRows, 7) && AttackStyle::save(data, type);
}

bool FlyRoundAttackStyle::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "FlyRoundAttackStyle", kSaveRows, 7)) return false;
  // The flag is loaded as a raw byte, and a bool holding anything but 0 or 1 must not be read.
  SaveNormaliseBool(m_bClockWise);
  // An unknown state would fall into update's default case, which never leaves it, and no further
  // point would be planned.
  if (!SaveCheckRange(data, "FlyRoundAttackStyle", "m_State", "a fly-round's state", m_State, PlanPoint,
                      WaitingForAction))
    return false;
  return AttackStyle::restore(data);
}
