#pragma once
// FormationController: steers a formation's rigid body toward one goal point at a time. Once
// per physics step the base's run calls doBehaviour: far from the goal the body flies at it
// along its direction of flight (banking, limiting climbs, throttled by how well its heading
// matches); within its stopping distance it slides onto the goal and matches the goal's
// velocity and heading; with nothing to do it levels itself. The formation writes the settings
// fields directly. Main thread only, inside the physics step; nothing here fails: degenerate
// directions fall back to fixed ones, so no NaN reaches the body.

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/ships/advrigidbodycontroller.h"

class FormationController : public AdvRigidBodyController {
 public:
  /// A point the controller flies to or faces: position, velocity (fed forward near the goal)
  /// and orientation (rows side, up, heading; the heading to match on arrival).
  struct GoalPoint {
    vector3 position;
    vector3 velocity;
    matrix3 orientation = matrix3::ident;
    const vector3& getPosition() const { return position; }
    const vector3& getVelocity() const { return velocity; }
    const matrix3& getMatrix() const { return orientation; }
  };

  /// Which behaviour doBehaviour runs; any other value steers not at all.
  enum ForceBehaviour : int32_t {
    FB_ByDistance = 0,  ///< close within the stopping distance, far beyond it
    FB_Close = 1,
    FB_Far = 2,
  };

  FormationController() = default;

  /// Makes point the active goal.
  void setGoal(const GoalPoint& point);
  /// The goal becomes the body's present position, inactive; the body faces its flight again.
  void stop();
  /// Whether the body is within epsilonSqr (0: m_positionEpsilonSqr) squared units of the goal
  /// and, with matchRotation, its heading and up match the goal's within their epsilons.
  bool reachedGoal(bool matchRotation, float epsilonSqr) const;
  /// Sets the turn rates toward heading and up (limited to the climb and bank angles first
  /// when they are enforced).
  void doHeading(const vector3& heading, const vector3& up);

  void doBehaviour(float dt) override;
  /// Rolls level, then pitches to the horizon, then corrects the yaw.
  virtual void doStabilize(float dt);
  void doCloseToDestinationBehaviour(float dt);
  void doFarFromDestinationBehaviour(float dt);

  const GoalPoint& getGoal() const { return m_goal; }

  float m_positionEpsilonSqr = 625.0f;
  float m_forwardEpsilonSqr = 0.01f;
  float m_upEpsilonSqr = 0.01f;
  bool m_pointInDirectionFlying = true;
  bool m_newGoal = false;
  GoalPoint m_goal;
  GoalPoint m_target;
  /// Radians the facing direction is turned about up away from m_target.
  float m_angleToTarget = 0.0f;
  bool m_slowDownAtGoal = true;
  bool m_neverReturnFinished = false;
  bool m_matchGoalHeading = true;
  int32_t m_forceBehaviour = FB_ByDistance;
  bool m_useMaxSpeed = false;
  float m_maxSpeed = 0.0f;
  bool m_useMinSpeed = false;
  float m_minSpeed = 0.0f;
  float m_thrusterUsage = 0.0f;
  bool m_enforceMaximumAngles = true;
  float m_cosAccelerationAngle = 0.0f;

 private:
  /// Turns toward m_target, turned by m_angleToTarget.
  void faceTarget();
  /// The throttle for a heading error of cosine c; 0 below the acceleration cone.
  float throttle(float c) const;
  /// The main engine's top speed under m_maxSpeed when that applies.
  float cappedSpeed() const;
  vector3 bodyPosition() const;
};
