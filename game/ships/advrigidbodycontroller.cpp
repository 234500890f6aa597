/*
 * Drives a rigid body towards wished speeds, one axis at a time. Each step clears the wishes, lets
 * the derived class's doBehaviour set them, clamps them to the speed limits and hands each to
 * thruster, which compares it with the body's current speed and adds a limited acceleration.
 * Overrides of limits and factors last for one step and must be set from within doBehaviour. The
 * limits and the enabled switch are saved, and a separate helper bounds heading and up vectors for
 * pitch and bank.
 */
#include "game/ships/advrigidbodycontroller.h"

#include "app/savegame/savegamedata.h"
#include "core/math/quat.h"
#include "core/math/scalar.h"

namespace {

// Shared by every controller; defaultSettings does not reset it and it is not among the saved
// rows.
float g_zRotationAccelerationMultiplier = 2.0f;

float ClampSymmetric(float v, float limit) { return clamp(v, -limit, limit); }

// Differences of speed along an axis, and about one, that the thrusters leave alone.
constexpr float kThrustDeadZone = 0.001f;
constexpr float kTurnDeadZone = 0.0001f;

// v turned by angle (radians, right-handed) about the unit axis.
vector3 Rotate(const vector3& v, const vector3& axis, float angle) { return quat(angle, axis) * v; }

}  // namespace

AdvRigidBodyController::AdvRigidBodyController() { defaultSettings(); }

AdvRigidBodyController::AdvRigidBodyController(SaveGameData* data) : RigidBodyController(data) { defaultSettings(); }

// Twelve floats and the one-byte switch. The count 13 is repeated in the class declaration, in
// save and in restore, so a new row means changing all of them.
const SaveData AdvRigidBodyController::kSaveRows[13] = {
    VR2_SAVE_ROW(AdvRigidBodyController, m_maxStopDistance, 1, 4, SK_Records, SDF_Deterministic),
 VR2_SAVE_ROW(AdvRigidBodyController, m_thrusterAccel, 1, 4, SK_Records, SDF_Deterministic),
     VR2_SAVE_ROW(AdvRigidBodyController, m_mainEngineAccel, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AdvRigidBodyController, m_rotationAccel, 1, 4, SK_Records, SDF_Deterministic),
   VR2_SAVE_ROW(AdvRigidBodyController, m_thrusterBrake, 1, 4, SK_Records, SDF_Deterministic),
     VR2_SAVE_ROW(AdvRigidBodyController, m_mainEngineBrake, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AdvRigidBodyController, m_rotationBrake, 1, 4, SK_Records, SDF_Deterministic),
   VR2_SAVE_ROW(AdvRigidBodyController, m_thrusterMaxSpeed, 1, 4, SK_Records, SDF_Deterministic),
  VR2_SAVE_ROW(AdvRigidBodyController, m_mainEngineMaxSpeed, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AdvRigidBodyController, m_rotationMaxSpeed, 1, 4, SK_Records, SDF_Deterministic),
 VR2_SAVE_ROW(AdvRigidBodyController, m_descendPitch, 1, 4, SK_Records, SDF_Deterministic),
     VR2_SAVE_ROW(AdvRigidBodyController, m_maxBankingAmount, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(AdvRigidBodyController, m_enabled, 1, 1, SK_Records, SDF_Deterministic),
};

// The own chunk goes before the base class's, and restore reads them in the same order; swapping
// one without the other would break loading. A failure in the first skips the second.
bool AdvRigidBodyController::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "AdvRigidBodyController", kSaveRows, 13) && RigidBodyController::save(data, type);
}

bool AdvRigidBodyController::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "AdvRigidBodyController", kSaveRows, 13)) return false;
  SaveNormaliseBool(m_enabled);
  return RigidBodyController::restore(data);
}

void AdvRigidBodyController::setZRotationAccelerationMultiplier(float multiplier) {
  g_zRotationAccelerationMultiplier = multiplier;
}

float AdvRigidBodyController::getZRotationAccelerationMultiplier() { return g_zRotationAccelerationMultiplier; }

// With acceleration and braking limits of 0, thruster adds nothing, so an enabled controller
// leaves its body drifting until limits are set.
void AdvRigidBodyController::defaultSettings() {
  m_wishForwardBackwardSpeed = m_wishLeftRightSpeed = m_wishUpDownSpeed = 0.0f;
  m_wishRotationSpeed[0] = m_wishRotationSpeed[1] = m_wishRotationSpeed[2] = 0.0f;
  m_mainEngineUsage = m_horizontalRotationalThrusterUsage = m_verticalRotationalThrusterUsage = 0.0f;
  m_maxStopDistance = 0.0f;
  m_thrusterAccel = m_mainEngineAccel = m_rotationAccel = 0.0f;
  m_thrusterBrake = m_mainEngineBrake = m_rotationBrake = 0.0f;
  m_thrusterMaxSpeed = m_mainEngineMaxSpeed = 0.0f;
  m_rotationMaxSpeed = 10.0f;
  m_descendPitch = m_maxBankingAmount = 0.0f;
  m_ignoreMaximumSpeeds = false;
  m_mainEngineAccelMultiplier = m_thrusterAccelMultiplier = m_rotationAccelMultiplier = 1.0f;
  m_stepOverrides = false;
  m_enabled = true;
}

void AdvRigidBodyController::applyForcesAndTorques(float dt) {
  static_assert(VR2_SAVE_OFFSET(AdvRigidBodyController, m_stepOverrides) / 64 ==
                    VR2_SAVE_OFFSET(AdvRigidBodyController, m_enabled) / 64,
                "the overrides' flag shares the enabled switch's line");
  const BodyState& state = m_rigidBody->getCurrentState();
  if (m_enabled) {
    // Done before doBehaviour so that the behaviour sees a stopping distance matching the present
    // limits: top speed 100 and brake 20 give 0.5 · 100² / 20 = 250.
    recalcMaxStopDistance();
    // A wish the behaviour leaves unset therefore asks for standstill on that axis, and the
    // thruster brakes towards it.
    m_wishForwardBackwardSpeed = m_wishLeftRightSpeed = m_wishUpDownSpeed = 0.0f;
    m_wishRotationSpeed[0] = m_wishRotationSpeed[1] = m_wishRotationSpeed[2] = 0.0f;
    // Only a manoeuvre sets these, through the setters, which raise the flag: the line they lie
    // on is read, and written, only in a step after one did.
    if (m_stepOverrides) {
      // This has to come before doBehaviour, or it would wipe what the behaviour has just set.
      // Overrides set between two steps are dropped here too.
      m_ignoreMaximumSpeeds = false;
      m_mainEngineAccelMultiplier = m_thrusterAccelMultiplier = m_rotationAccelMultiplier = 1.0f;
      m_stepOverrides = false;
    }

    doBehaviour(dt);

    // With the flag clear the switch is off and the factors are 1: the limits below are
    // multiplied by 1, as they were by the factors' own value.
    const bool overrides = m_stepOverrides;
    // Each axis is limited by itself and alike in both directions: with a top speed of 100, a wish
    // of -150 becomes -100. The switch lifts only these speed limits; the acceleration limits
    // below still hold.
    if (!overrides || !m_ignoreMaximumSpeeds) {
      m_wishForwardBackwardSpeed = ClampSymmetric(m_wishForwardBackwardSpeed, m_mainEngineMaxSpeed);
      m_wishLeftRightSpeed = ClampSymmetric(m_wishLeftRightSpeed, m_thrusterMaxSpeed);
      m_wishUpDownSpeed = ClampSymmetric(m_wishUpDownSpeed, m_thrusterMaxSpeed);
      m_wishRotationSpeed[0] = ClampSymmetric(m_wishRotationSpeed[0], m_rotationMaxSpeed);
      m_wishRotationSpeed[1] = ClampSymmetric(m_wishRotationSpeed[1], m_rotationMaxSpeed);
      m_wishRotationSpeed[2] = ClampSymmetric(m_wishRotationSpeed[2], m_rotationMaxSpeed);
    }

    const matrix3& axes = orientation();
    // The rows are the body's axes in world space, so a dot product with the world velocity gives
    // the speed along each. Angular velocity is already about the body's axes and is used by
    // component.
    const vector3 right = axes.GetRow(0);
    const vector3 up = axes.GetRow(1);
    const vector3 forward = axes.GetRow(2);
    const vector3& v = state.velocity;
    const vector3& w = state.angularVelocity;
    const float engineScale = overrides ? m_mainEngineAccelMultiplier : 1.0f;
    const float thrustScale = overrides ? m_thrusterAccelMultiplier : 1.0f;
    const float turnScale = overrides ? m_rotationAccelMultiplier : 1.0f;
    const float engineAccel = m_mainEngineAccel * engineScale;
    const float engineBrake = m_mainEngineBrake * engineScale;
    const float thrustAccel = m_thrusterAccel * thrustScale;
    const float thrustBrake = m_thrusterBrake * thrustScale;
    const float turnAccel = m_rotationAccel * turnScale;
    const float turnBrake = m_rotationBrake * turnScale;

    // doThruster's and doTurnThruster's work, in line: six calls a step cost more than the sums.
    RigidBody& body = *m_rigidBody;
    const auto force = [&body](const vector3& f) { body.addForce(f); };
    const auto torque = [&body](const vector3& t) { body.addTorque(t); };
    thruster(dt, forward, dot(forward, v), m_wishForwardBackwardSpeed, engineAccel, engineBrake, &m_mainEngineUsage,
             kThrustDeadZone, force);
    thruster(dt, right, dot(right, v), m_wishLeftRightSpeed, thrustAccel, thrustBrake, nullptr, kThrustDeadZone,
             force);
    thruster(dt, up, dot(up, v), m_wishUpDownSpeed, thrustAccel, thrustBrake, nullptr, kThrustDeadZone, force);
    // Turning about X reports to the vertical usage and turning about Y to the horizontal one; the
    // roll about Z reports none.
    thruster(dt, {1.0f, 0.0f, 0.0f}, w.x, m_wishRotationSpeed[0], turnAccel, turnBrake,
             &m_verticalRotationalThrusterUsage, kTurnDeadZone, torque);
    thruster(dt, {0.0f, 1.0f, 0.0f}, w.y, m_wishRotationSpeed[1], turnAccel, turnBrake,
             &m_horizontalRotationalThrusterUsage, kTurnDeadZone, torque);
    // Applied on top of the step's rotation factor: a turn limit of 1.5 and the default 2 allow 3
    // about Z.
    const float z = g_zRotationAccelerationMultiplier;
    thruster(dt, {0.0f, 0.0f, 1.0f}, w.z, m_wishRotationSpeed[2], turnAccel * z, turnBrake * z, nullptr, kTurnDeadZone,
             torque);
  }
  doFrameCleanup();
}

// Slowing a motion along the axis brakes, speeding it up (either way) accelerates;
// differences within the dead zone are left alone but still set the usage.
template <typename Add>
void AdvRigidBodyController::thruster(float dt, const vector3& axis, float current, float wished, float accel,
                                      float brake, float* usage, float deadZone, Add add) {
  // The sign of the current speed picks the limit. Going from 5 to -5 uses brake until the speed
  // falls below 0, then accel, so a reversal changes limits on the way.
  if (current > wished) {
    const float limit = current >= 0.0f ? brake : accel;
    float a = 0.0f;
    if (current - wished > deadZone) {
      // This acceleration would reach the wish in exactly one step, which prevents overshoot. From
      // 10 to 9.5 with dt 0.1 it is 5, cut to 3 if the limit is 3.
      a = (current - wished) / dt;
      if (a > limit) a = limit;
      add(-axis * a);
    }
    // The sign tells the direction of the push along the axis, not braking against accelerating:
    // here it is negative, in the other branch positive. A limit of 0 gives 0 instead of a
    // division by zero.
    if (usage) *usage = limit > 0.0f ? -a / limit : 0.0f;
  } else if (current < wished) {
    const float limit = current >= 0.0f ? accel : brake;
    float a = 0.0f;
    if (wished - current > deadZone) {
      a = (wished - current) / dt;
      if (a > limit) a = limit;
      add(axis * a);
    }
    if (usage) *usage = limit > 0.0f ? a / limit : 0.0f;
  }
}

void AdvRigidBodyController::doThruster(float dt, const vector3& axis, float current, float wished, float accel,
                                        float brake, float* usage) {
  thruster(dt, axis, current, wished, accel, brake, usage, kThrustDeadZone,
           [this](const vector3& f) { m_rigidBody->addForce(f); });
}

void AdvRigidBodyController::doTurnThruster(float dt, const vector3& axis, float current, float wished, float accel,
                                            float brake, float* usage) {
  thruster(dt, axis, current, wished, accel, brake, usage, kTurnDeadZone,
           [this](const vector3& t) { m_rigidBody->addTorque(t); });
}

// Pitch is limited first because the level reference for the bank is built from the corrected
// heading. Both vectors turn together in that step, which keeps the angle between them.
void AdvRigidBodyController::adjustHeadingAndUpForMaximumAngles(vector3& heading, vector3& up) const {
  vector3 flat{heading.x, 0.0f, heading.z};
  const float flatLength = flat.length();
  // A vertical heading has no horizontal direction to normalise, so +Z stands in for it.
  if (flatLength < 1e-9f) {
    flat = {0.0f, 0.0f, 1.0f};
  } else {
    flat.Normalize();
  }
  // The angle has no sign, so the heading's y decides which way to turn back. Climbing at 60° with
  // a limit of 30° gives an excess of -30° and a turn of +30° about the horizontal axis, lowering
  // the heading to 30°; a dive gets the opposite turn.
  const float pitch = safeACos(dot(flat, heading));
  const float excess = pitch > m_descendPitch ? m_descendPitch - pitch : 0.0f;
  const float angle = heading.y < 0.0f ? excess : -excess;
  const vector3 axis{flat.z, 0.0f, -flat.x};
  heading = Rotate(heading, axis, angle);
  up = Rotate(up, axis, angle);

  // The up vector the heading would have without any roll; for a heading of +Z the axis is +X and
  // this is +Y.
  const vector3 level = cross(heading, axis);
  const float bank = safeACos(dot(up, level));
  float roll = 0.0f;
  if (bank > m_maxBankingAmount) {
    // Only the part beyond the limit is rolled back: a bank of 50° with a limit of 20° turns by
    // 30° and keeps 20°. The side towards which up leans gives the direction.
    roll = bank - m_maxBankingAmount;
    if (dot(axis, up) < 0.0f) roll = -roll;
  }
  up = Rotate(up, heading, roll);
}
