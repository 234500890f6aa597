#pragma once
// FormationController: steers a formation's rigid body toward one goal point at a time. Once
// per physics step the base's run calls doBehaviour: far from the goal the body flies at it
// along its direction of flight (banking, limiting climbs, throttled by how well its heading
// matches); within its stopping distance it slides onto the goal and matches the goal's
// velocity and heading; with nothing to do it levels itself. The formation writes the settings
// fields directly. Main thread only, inside the physics step; nothing here fails: degenerate
// directions fall back to fixed ones, so no NaN reaches the body. It saves as the chunk
// "FormationController", then its base's.

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/ships/advrigidbodycontroller.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/world/dynamicpoint.h"

struct SaveData;

class FormationController : public AdvRigidBodyController {
 public:
  FormationController() = default;
  /// For a load: the initial values until restore reads the saved ones.
  explicit FormationController(SaveGameData* data) : AdvRigidBodyController(data) {}

  /// The chunk "FormationController", then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "FormationController"; }
  bool isDeterministic() override { return true; }

  /// Makes point (its position, velocity fed forward near the goal, and orientation to match
  /// on arrival) the active goal.
  void setGoal(const DynamicPoint& point);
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

  const DynamicPoint& getGoal() const { return m_goal; }

  // The settings every step reads lie together after the base's, before the goal's first two
  // lines, which the step reads too; the point faced, read only while facing it, comes last.
  float m_positionEpsilonSqr = 625.0f;
  float m_forwardEpsilonSqr = 0.01f;
  float m_upEpsilonSqr = 0.01f;
  bool m_pointInDirectionFlying = true;
  bool m_newGoal = false;
  bool m_slowDownAtGoal = true;
  bool m_neverReturnFinished = false;
  bool m_matchGoalHeading = true;
  bool m_useMaxSpeed = false;
  bool m_useMinSpeed = false;
  bool m_enforceMaximumAngles = true;
  /// A ForceBehaviour; any other value steers not at all.
  int32_t m_forceBehaviour = FB_ByDistance;
  float m_maxSpeed = 0.0f;
  float m_minSpeed = 0.0f;
  float m_thrusterUsage = 0.0f;
  float m_cosAccelerationAngle = 0.0f;
  /// Radians the facing direction is turned about up away from m_target.
  float m_angleToTarget = 0.0f;
  DynamicPoint m_goal;
  /// The point faced when not facing the direction of flight.
  DynamicPoint m_target;

 private:
  /// Turns toward m_target, turned by m_angleToTarget.
  void faceTarget();
  /// The throttle for a heading error of cosine c; 0 below the acceleration cone.
  float throttle(float c) const;
  /// The main engine's top speed under m_maxSpeed when that applies.
  float cappedSpeed() const;
  vector3 bodyPosition() const;

  static const SaveData kSaveRows[19];
};
