/*
 * Turns the current goal into wished speeds and turn rates for the base controller, measured along
 * the body's own axes: row 0 of the orientation is its side, row 1 its up and row 2 its heading.
 * doBehaviour picks levelling, close or far flight each step, and these write the shared wish
 * fields. m_newGoal and m_pointInDirectionFlying together decide whether there is anything to
 * steer for: setGoal raises the first, while arrival or stop clears it. Without a rigid body the
 * position reads as the origin.
 */
#include "game/squadrons/formationcontroller.h"

#include <cmath>

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "core/math/quat.h"
#include "core/math/scalar.h"
#include "game/world/itweak.h"
#include "game/world/physics/rigidbody.h"

namespace {

constexpr vector3 kWorldUp{0.0f, 1.0f, 0.0f};

// v made unit length, or fallback when v is zero.
vector3 normalisedOr(vector3 v, const vector3& fallback) {
  // The negated test also sends a NaN length to the fallback.
  if (!(v.lengthSquared() > 0.0f)) return fallback;
  return v.Normalize();
}

// The result is not unit length and is zero for a vertical v, so callers that need a direction
// pass it through normalisedOr.
vector3 horizontal(const vector3& v) { return {v.x, 0.0f, v.z}; }

float goalInfluence() {
  const ITweak* tweak = ITweak::i();
  return tweak != nullptr ? tweak->shipController.goalInfluence : 0.3f;
}

float accelerationPow() {
  const ITweak* tweak = ITweak::i();
  return tweak != nullptr ? tweak->shipController.accelerationPow : 1.0f;
}

}  // namespace

vector3 FormationController::bodyPosition() const {
  return m_rigidBody != nullptr ? m_rigidBody->getCurrentState().position : vector3::zero;
}

// The length 19 is repeated in the header, save and restore, so a new row changes all of them. A
// new bool also belongs in the list that restore normalises.
const SaveData FormationController::kSaveRows[19] = {
    VR2_SAVE_ROW(FormationController, m_positionEpsilonSqr, 1, 4, SK_Records, SDF_Deterministic),
 VR2_SAVE_ROW(FormationController, m_forwardEpsilonSqr, 1, 4, SK_Records, SDF_Deterministic),
   VR2_SAVE_ROW(FormationController, m_upEpsilonSqr, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationController, m_pointInDirectionFlying, 1, 1, SK_Records, SDF_Deterministic),
 VR2_SAVE_ROW(FormationController, m_newGoal, 1, 1, SK_Records, SDF_Deterministic),
       VR2_SAVE_ROW(FormationController, m_goal, 1, sizeof(DynamicPoint), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(FormationController, m_target, 1, sizeof(DynamicPoint), SK_Saveables, SDF_Deterministic),
              VR2_SAVE_ROW(FormationController, m_angleToTarget, 1, 4, SK_Records, SDF_Deterministic),
       VR2_SAVE_ROW(FormationController, m_slowDownAtGoal, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationController, m_neverReturnFinished, 1, 1, SK_Records, SDF_Deterministic),
 VR2_SAVE_ROW(FormationController, m_matchGoalHeading, 1, 1, SK_Records, SDF_Deterministic),
   VR2_SAVE_ROW(FormationController, m_forceBehaviour, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationController, m_useMaxSpeed, 1, 1, SK_Records, SDF_Deterministic),
        VR2_SAVE_ROW(FormationController, m_maxSpeed, 1, 4, SK_Records, SDF_Deterministic),
            VR2_SAVE_ROW(FormationController, m_useMinSpeed, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationController, m_minSpeed, 1, 4, SK_Records, SDF_Deterministic),
           VR2_SAVE_ROW(FormationController, m_thrusterUsage, 1, 4, SK_Records, SDF_Deterministic),
       VR2_SAVE_ROW(FormationController, m_enforceMaximumAngles, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationController, m_cosAccelerationAngle, 1, 4, SK_Records, SDF_Deterministic),
};

bool FormationController::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "FormationController", kSaveRows, 19) && AdvRigidBodyController::save(data, type);
}

bool FormationController::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "FormationController", kSaveRows, 19)) return false;
  // These fields come from one-byte rows, and C++ gives a bool no defined meaning for a byte other
  // than 0 or 1, so they are normalised before any test reads them.
  for (bool* flag : {&m_pointInDirectionFlying, &m_newGoal, &m_slowDownAtGoal, &m_neverReturnFinished,
                     &m_matchGoalHeading, &m_useMaxSpeed, &m_useMinSpeed, &m_enforceMaximumAngles}) {
    SaveNormaliseBool(*flag);
  }
  // doBehaviour has no steering for a value outside the enum, so such a save is refused here.
  if (!SaveCheckRange(data, "FormationController", "m_forceBehaviour", "a formation's steering", m_forceBehaviour,
                      FB_ByDistance, FB_Far))
    return false;
  return AdvRigidBodyController::restore(data);
}

void FormationController::setGoal(const DynamicPoint& point) {
  m_goal = point;
  // Without this flag a body that faces its flight would go on levelling itself and ignore the
  // goal.
  m_newGoal = true;
}

void FormationController::stop() {
  m_goal = DynamicPoint();
  m_goal.UseVector(bodyPosition());
  // This and the cleared m_newGoal are the pair that sends doBehaviour straight to doStabilize,
  // even with m_neverReturnFinished set.
  m_pointInDirectionFlying = true;
  m_newGoal = false;
}

bool FormationController::reachedGoal(bool matchRotation, float epsilonSqr) const {
  const float limit = epsilonSqr == 0.0f ? m_positionEpsilonSqr : epsilonSqr;
  if ((m_goal.getPosition() - bodyPosition()).lengthSquared() > limit) return false;
  if (!matchRotation) return true;
  matrix3 body = matrix3::ident;
  if (m_rigidBody != nullptr) m_rigidBody->getCurrentState().orientation.quatToMatrix3(&body);
  const matrix3& goal = m_goal.getMatrix();
  // For unit rows the squared difference is 2 - 2cos(angle), so the default 0.01 allows about 5.7
  // degrees.
  return (body.GetRow(2) - goal.GetRow(2)).lengthSquared() <= m_forwardEpsilonSqr &&
         (body.GetRow(1) - goal.GetRow(1)).lengthSquared() <= m_upEpsilonSqr;
}

void FormationController::doHeading(const vector3& wantedHeading, const vector3& wantedUp) {
  vector3 h = wantedHeading;
  vector3 u = wantedUp;
  if (m_descendPitch != 0.0f && m_enforceMaximumAngles) adjustHeadingAndUpForMaximumAngles(h, u);
  const float rate = m_rotationMaxSpeed;
  const matrix3& axes = orientation();
  const vector3 row0 = axes.GetRow(0);
  const vector3 row1 = axes.GetRow(1);
  const vector3 row2 = axes.GetRow(2);

  // Each rate is proportional to the error's component: a heading 30 degrees above the nose gives
  // w = 0.5 and half the full pitch rate. Components within 0.001 leave the wish as it was.
  const float w = dot(row1, h);
  if (std::fabs(w) > 0.001f) m_wishRotationSpeed[0] = -w * rate;
  const float v = dot(row0, h);
  if (std::fabs(v) > 0.001f) m_wishRotationSpeed[1] = v * rate;
  // A heading behind the body: yaw round at full rate rather than loop over the top.
  if (m_enforceMaximumAngles && dot(row2, h) < 0.0f) {
    // The sideways component shrinks again as the heading nears dead astern, so only its sign is
    // used; a wish of exactly 0 turns the positive way.
    m_wishRotationSpeed[0] = 0.0f;
    m_wishRotationSpeed[1] = m_wishRotationSpeed[1] < 0.0f ? -rate : rate;
  }
  const float e = dot(row0, u);
  if (std::fabs(e) > 0.001f) m_wishRotationSpeed[2] = -e * rate;
  // Upside down, the side component fades to 0 just where the roll error is largest, so the full
  // rate replaces it.
  if (dot(row1, u) < 0.0f) m_wishRotationSpeed[2] = m_wishRotationSpeed[2] < 0.0f ? -rate : rate;
}

void FormationController::faceTarget() {
  const vector3 d = normalisedOr(m_target.getPosition() - bodyPosition(), {0.0f, 0.0f, 1.0f});
  // For a target straight above or below, the cross product with world up is zero, so a fixed side
  // stands in.
  const vector3 side = std::fabs(d.y) == 1.0f ? vector3(1.0f, 0.0f, 0.0f) : cross(kWorldUp, d);
  const vector3 up = normalisedOr(cross(d, side), {0.0f, 0.0f, 1.0f});
  doHeading(quat(m_angleToTarget, up) * d, up);
}

// Scales from 0 at the edge of the cone to 1 dead ahead: with a cosine limit of 0.5, an exponent
// of 1 and c = 0.75 it gives 0.5. The early return also keeps a negative base out of pow.
float FormationController::throttle(float c) const {
  if (c < m_cosAccelerationAngle) return 0.0f;
  const float cone = 1.0f - m_cosAccelerationAngle;
  // An acceleration angle of 0 leaves no cone to scale over: full throttle on the heading.
  if (!(cone > 0.0f)) return 1.0f;
  return std::pow((c - m_cosAccelerationAngle) / cone, accelerationPow());
}

float FormationController::cappedSpeed() const {
  return m_useMaxSpeed && m_maxSpeed < m_mainEngineMaxSpeed ? m_maxSpeed : m_mainEngineMaxSpeed;
}

void FormationController::doBehaviour(float dt) {
  // A body told to face m_target keeps steering even after arrival, so it skips this exit.
  if (!m_newGoal && m_pointInDirectionFlying) {
    doStabilize(dt);
    return;
  }
  // The offset to the goal once for both tests: reachedGoal(false, 0) and the choice by distance.
  const vector3 toGoal = m_goal.getPosition() - bodyPosition();
  // Recomputed each step, so arrival clears the flag but this step still steers; levelling starts
  // on the next one.
  m_newGoal = toGoal.lengthSquared() > m_positionEpsilonSqr || m_neverReturnFinished;
  switch (m_forceBehaviour) {
    case FB_Close:
      doCloseToDestinationBehaviour(dt);
      break;
    case FB_Far:
      doFarFromDestinationBehaviour(dt);
      break;
    case FB_ByDistance:
      if (toGoal.length() < m_maxStopDistance) {
        doCloseToDestinationBehaviour(dt);
      } else {
        doFarFromDestinationBehaviour(dt);
      }
      break;
    // The wishes stay as they were.
    default:
      break;
  }
}

void FormationController::doCloseToDestinationBehaviour(float) {
  if (!m_pointInDirectionFlying) {
    faceTarget();
  } else if (m_matchGoalHeading) {
    const matrix3& goal = m_goal.getMatrix();
    doHeading(goal.GetRow(2), normalisedOr(goal.GetRow(1), {0.0f, 0.0f, 1.0f}));
  } else {
    m_wishRotationSpeed[0] = m_wishRotationSpeed[1] = m_wishRotationSpeed[2] = 0.0f;
  }

  vector3 dir = m_goal.getPosition() - bodyPosition();
  const float dist = dir.length();
  dir = dist < 1e-9f ? vector3::zero : dir * (1.0f / dist);
  // The strict comparison means the divisor is above 0. At a quarter of the stopping distance the
  // wished speed is a quarter of the cap.
  if (m_slowDownAtGoal && dist < m_maxStopDistance) dir *= dist / m_maxStopDistance;
  dir *= cappedSpeed();
  // Added after the cap, so following a moving goal may raise the wish above cappedSpeed.
  dir += m_goal.getVelocity() * goalInfluence();

  const matrix3& axes = orientation();
  const vector3 row0 = axes.GetRow(0);
  const vector3 row1 = axes.GetRow(1);
  m_wishForwardBackwardSpeed = dot(axes.GetRow(2), dir);
  m_wishLeftRightSpeed = m_thrusterUsage * dot(row0, dir);
  m_wishUpDownSpeed = m_thrusterUsage * dot(row1, dir);
  if (m_useMinSpeed && m_wishForwardBackwardSpeed < m_minSpeed) m_wishForwardBackwardSpeed = m_minSpeed;
}

void FormationController::doFarFromDestinationBehaviour(float) {
  const vector3 toGoal = m_goal.getPosition() - bodyPosition();
  const float distance = toGoal.length();
  // A goal on the body gives no direction to fly in.
  if (!(distance > 0.0f)) return;
  vector3 dir = toGoal * (1.0f / distance);
  // Straight up has no side; nudged, it gets one.
  if (dir == kWorldUp) dir = {0.00015230871f, 1.0f, 0.0f};

  const matrix3& axes = orientation();
  const vector3 row0 = axes.GetRow(0);
  const vector3 row1 = axes.GetRow(1);
  const vector3 row2 = axes.GetRow(2);
  if (!m_pointInDirectionFlying) {
    faceTarget();
  } else {
    const vector3 side = cross(kWorldUp, dir);
    const vector3 up0 = cross(dir, side);
    // Zero when the goal lies in the vertical plane of the heading, and largest when a level body
    // has it square to the side, so the bank fades as the turn completes.
    const float bank = m_maxBankingAmount * dot(dir, cross(row2, kWorldUp));
    doHeading(dir, quat(bank, dir) * up0);
  }

  bool level = true;
  // A limit of 0 means no limit, and every direction counts as level. The angle is unsigned, so
  // climbs and dives are held to the same limit: with 0.5 radians, a 45 degree climb (0.785) is
  // steep.
  if (m_descendPitch != 0.0f) {
    const vector3 flat = normalisedOr(horizontal(dir), {1.0f, 0.0f, 0.0f});
    level = safeACos(dot(dir, flat)) < m_descendPitch;
  }

  if (level) {
    const float c = dot(row2, dir);
    // When facing m_target the plain cosine is used, which turns negative and flies the body
    // backwards if the goal lies behind it.
    const float t = m_pointInDirectionFlying ? throttle(c) : c;
    m_wishForwardBackwardSpeed = t * cappedSpeed();
    if (m_useMinSpeed && m_wishForwardBackwardSpeed < m_minSpeed) m_wishForwardBackwardSpeed = m_minSpeed;
    // A body that faces its flight gets its sideways thrust cut with the throttle until it has
    // turned; one facing m_target may never turn to the goal, so it keeps the full share.
    const float lateral = m_thrusterMaxSpeed * m_thrusterUsage * (m_pointInDirectionFlying ? t : 1.0f);
    m_wishLeftRightSpeed = dot(row0, dir) * lateral;
    m_wishUpDownSpeed = dot(row1, dir) * lateral;
    return;
  }

  // Climbing or diving steeply: the vertical part is flown at full speed while the body turns.
  float s = cappedSpeed();
  if (m_useMinSpeed && m_minSpeed > s) s = m_minSpeed;
  const vector3 v = dir * s;
  float t = 1.0f;
  if (m_pointInDirectionFlying) {
    // Only the horizontal headings are compared, so the steepness of the climb does not itself cut
    // the throttle.
    const vector3 hd = normalisedOr(horizontal(dir), {0.0f, 0.0f, 1.0f});
    const vector3 hb = normalisedOr(horizontal(row2), {0.0f, 0.0f, 1.0f});
    t = throttle(dot(hb, hd));
  }
  m_wishForwardBackwardSpeed = dot(row2, v) * t;
  m_wishLeftRightSpeed = dot(row0, v) * t;
  m_wishUpDownSpeed = dot(row1, v);
}

void FormationController::doStabilize(float) {
  m_wishForwardBackwardSpeed = m_wishLeftRightSpeed = m_wishUpDownSpeed = 0.0f;
  m_wishRotationSpeed[0] = m_wishRotationSpeed[1] = 0.0f;
  const float rate = m_rotationMaxSpeed;
  const matrix3& axes = orientation();
  const vector3 row0 = axes.GetRow(0);
  const vector3 row1 = axes.GetRow(1);
  const vector3 h = axes.GetRow(2);
  // This is world up with its part along the heading removed, the up the body would have without
  // roll; it is zero when the nose is vertical, and then no roll is asked for.
  const vector3 levelUp = cross(h, cross(kWorldUp, h));
  const float r = -dot(levelUp, row0);
  m_wishRotationSpeed[2] = r * rate;
  // Pitch and yaw wait until the roll is small; with a level nose, 0.5 is a roll of 30 degrees.
  if (std::fabs(r) < 0.5f) {
    // Without roll this is sin(a) * cos(a) for a nose raised by a, about 0.43 at 30 degrees;
    // positive turns the nose down, as in doHeading.
    const float p = -dot(row1, horizontal(h));
    m_wishRotationSpeed[0] = p * rate;
    if (p < 0.5f) m_wishRotationSpeed[1] = rate * dot(row0, normalisedOr(horizontal(h), {0.0f, 0.0f, 1.0f}));
  }
}
