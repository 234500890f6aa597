#pragma once
// The flight controller: turns the speeds a derived controller wishes along and about the
// body's own axes into accelerations of its rigid body, within the body's acceleration and
// braking limits.
//
// Once per step the body calls applyForcesAndTorques; the derived class's doBehaviour sets
// the wishes, which are clamped to the speed limits and driven by six thrusters (main engine,
// two lateral, three rotational). Accelerations are added in world axes, angular
// accelerations about the body's axes (the rows of its orientation matrix). Main thread
// only, inside the physics step; nothing here allocates or fails.

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/world/physics/rigidbody.h"

class ShipController;

class AdvRigidBodyController : public RigidBodyController {
 public:
  /// The default settings.
  AdvRigidBodyController();
  /// For a load: the default settings until restore reads the saved ones.
  explicit AdvRigidBodyController(SaveGameData* data);

  /// Every limit 0 except a rotation speed limit of 10; enabled.
  void defaultSettings();
  /// The main engine's stopping distance from top speed: 0.5·max²/brake when both exceed 1,
  /// else 1.
  /// Inline: every step starts with it.
  void recalcMaxStopDistance() {
    if (m_mainEngineMaxSpeed > 1.0f && m_mainEngineBrake > 1.0f) {
      m_maxStopDistance = 0.5f * m_mainEngineMaxSpeed * m_mainEngineMaxSpeed / m_mainEngineBrake;
    } else {
      m_maxStopDistance = 1.0f;
    }
  }
  /// One step of the controller; called only by the body.
  void applyForcesAndTorques(float dt) override;
  /// One linear thruster along axis: the acceleration (within accel or brake) towards the
  /// wished speed, added as a force; usage (may be null) gets the fraction of the limit used.
  void doThruster(float dt, const vector3& axis, float current, float wished, float accel, float brake, float* usage);
  /// The same about a body axis, added as a torque, with a dead zone of 0.0001.
  void doTurnThruster(float dt, const vector3& axis, float current, float wished, float accel, float brake,
                      float* usage);
  /// Limits unit heading and up in place to the maximum pitch and bank.
  void adjustHeadingAndUpForMaximumAngles(vector3& heading, vector3& up) const;

  /// The chunk "AdvRigidBodyController" (limits, stop distance, enabled switch), then the
  /// controller's own; wishes, usages and the step's multipliers are made
  /// anew every step and not saved.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "AdvRigidBodyController"; }
  bool isDeterministic() override { return true; }

  /// The tuning value "zRotationAccelerationMultiplier" of the table "ShipController",
  /// which scales both limits of the turn about the body's Z axis; 2 unless the tuning
  /// values set it.
  static void setZRotationAccelerationMultiplier(float multiplier);
  static float getZRotationAccelerationMultiplier();

  /// The body's orientation during the step: the body's kept matrix, which changes only once
  /// its controllers have run (a copy of it would be a store of 36 bytes every step).
  const matrix3& orientation() const { return m_rigidBody->getOrientationMatrix(); }

  /// This controller as a ShipController, or null: the ships' steering asks several times
  /// per ship and step, and a virtual answer costs far less than a dynamic_cast.
  virtual ShipController* asShipController() { return nullptr; }

  bool m_enabled = true;

 private:
  // Whether the behaviour asked for this step's speed switch or multipliers (it may have set
  // them to their plain values): while clear they are false and 1, and the step reads them not,
  // nor the line they lie on. Beside the enabled switch, on the line the step reads first.
  bool m_stepOverrides = false;

 public:
  float m_wishForwardBackwardSpeed = 0.0f;
  float m_wishLeftRightSpeed = 0.0f;
  float m_wishUpDownSpeed = 0.0f;
  float m_wishRotationSpeed[3] = {};
  float m_mainEngineUsage = 0.0f;
  float m_horizontalRotationalThrusterUsage = 0.0f;
  float m_verticalRotationalThrusterUsage = 0.0f;
  float m_maxStopDistance = 0.0f;
  float m_thrusterAccel = 0.0f;
  float m_mainEngineAccel = 0.0f;
  float m_rotationAccel = 0.0f;
  float m_thrusterBrake = 0.0f;
  float m_mainEngineBrake = 0.0f;
  float m_rotationBrake = 0.0f;
  float m_thrusterMaxSpeed = 0.0f;
  float m_mainEngineMaxSpeed = 0.0f;
  float m_rotationMaxSpeed = 10.0f;
  /// Largest angle of a wished heading from the horizontal plane, radians.
  float m_descendPitch = 0.0f;
  /// Largest roll of the wished up vector from level, radians.
  float m_maxBankingAmount = 0.0f;

  /// For the behaviour's own step (a manoeuvre's): whether the wishes may pass the speed limits,
  /// and the factors of the main engine's, the lateral thrusters' and the turns' acceleration
  /// and braking limits. Each step starts with the switch off and the factors at 1.
  void setIgnoreMaximumSpeeds(bool ignore) {
    m_ignoreMaximumSpeeds = ignore;
    m_stepOverrides = true;
  }
  void setAccelMultipliers(float mainEngine, float thruster, float rotation) {
    m_mainEngineAccelMultiplier = mainEngine;
    m_thrusterAccelMultiplier = thruster;
    m_rotationAccelMultiplier = rotation;
    m_stepOverrides = true;
  }
  bool ignoresMaximumSpeeds() const { return m_ignoreMaximumSpeeds; }
  float mainEngineAccelMultiplier() const { return m_mainEngineAccelMultiplier; }
  float thrusterAccelMultiplier() const { return m_thrusterAccelMultiplier; }
  float rotationAccelMultiplier() const { return m_rotationAccelMultiplier; }

 private:
  bool m_ignoreMaximumSpeeds = false;
  float m_mainEngineAccelMultiplier = 1.0f;
  float m_thrusterAccelMultiplier = 1.0f;
  float m_rotationAccelMultiplier = 1.0f;

 protected:
  /// Sets this step's wishes.
  virtual void doBehaviour(float dt) = 0;
  /// Runs at the end of every step, also while disabled.
  virtual void doFrameCleanup() {}

 private:
  static const SaveData kSaveRows[13];

  template <typename Add>
  [[gnu::always_inline]] inline void thruster(float dt, const vector3& axis, float current, float wished, float accel, float brake, float* usage,
                float deadZone, Add add);
};
