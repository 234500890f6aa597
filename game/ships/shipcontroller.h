#pragma once
// ShipController: the flight controller of a ship. Each physics step it turns the ship's goal
// (a DynamicPoint the formation sets to the ship's slot) into wished speeds along and about
// the ship's axes, which the base drives within the ship's limits:
//  - first it asks its path finder whether the obstacles that the world's avoidance pass
//    registered last step (avoid) block the way, and if so steers for a detour point;
//  - far from the goal it turns towards it, banks into the turn and drives the main engine in
//    proportion to how well it faces the goal;
//  - within its stopping distance it takes the goal's orientation (or faces a target) and
//    moves to cancel the remaining offset.
//
// The path finder lives with the squadrons, a layer above; a controller makes its own through
// the up-call ShipsUpCalls.makePathFinder. Without one a ship never detours.
// Main thread only, inside the physics step. Nothing here fails: degenerate directions have
// fixed replacements, so no NaN reaches the body. The step allocates nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/collision.h"
#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/math/vector.h"
#include "core/prefetch.h"
#include "game/ships/advrigidbodycontroller.h"
#include "game/ships/avoidedobstacles.h"
#include "game/world/dynamicpoint.h"

class Sob;

/// The obstacle planner a ship steers around: boxes registered for one step, and the first
/// point of a way around them.
class ShipPathFinder {
 public:
  virtual ~ShipPathFinder() = default;
  /// Registers box, grown by the traveller's half size extent and by extra, moving by motion.
  virtual void addObject(const Collision::OBB& box, const vector3& extent, const vector3& motion, float extra) = 0;
  /// Forgets every obstacle.
  virtual void clearObjects() = 0;
  /// True with next set to the first point to steer for when the way from from to to is
  /// blocked; false when it is clear (without obstacles next becomes to).
  virtual bool findPathForShipAvoidance(const vector3& from, const vector3& to, vector3& next) = 0;
};

class ShipController : public AdvRigidBodyController {
 public:
  /// How the ship orients itself near its goal.
  enum PointToBehaviour : int32_t { PTB_GoalOrientation = 0, PTB_FaceTarget = 1, PTB_Third = 2 };
  /// m_movementState values.
  enum MovementState : int32_t { MS_Normal = 0, MS_FlightManeuver = 1 };

  /// The default settings, with its own path finder.
  ShipController();
  /// For a load: the defaults until restore reads the saved ones.
  explicit ShipController(SaveGameData* data);
  ~ShipController() override;

  /// The load's factory of "ShipController" records.
  static SaveObject* saveGameConstruct(SaveGameData* data);
  /// Makes saveGameConstruct the object registry's factory of "ShipController" records.
  static bool install();

  /// Every field its default; the base's descent pitch and banking become 0.
  void defaultSettings();

  /// The goal the ship steers for (copied).
  void setGoal(const DynamicPoint& goal) { m_finalGoal = goal; }
  /// Nothing: the ship stops by being given a goal where it is.
  void stop() {}
  /// Registers other as an obstacle for the next step (the world's avoidance pass).
  void avoid(const Sob* other);
  /// What avoid registers an obstacle with: the ship's half size turned into its body's axes,
  /// and the extra distance. The same for every obstacle while the body does not turn.
  struct AvoidSize {
    vector3 extent;
    float extra = 0.0f;
  };
  AvoidSize avoidSize() const;
  /// avoid with the size avoidSize() gives now, worked out once for the obstacles of a pass.
  void avoid(const Sob* other, const AvoidSize& size);
  /// Asks for the lines avoid reads of the controller: its head, the ship's size, and the path
  /// finder's handle with the list of obstacles beside it.
  static void prefetchAvoid(const ShipController* controller) {
    KeepFetches();
    __builtin_prefetch(controller);
    __builtin_prefetch(&controller->m_avoidExtent);
    __builtin_prefetch(&controller->m_pathFinder);
    __builtin_prefetch(reinterpret_cast<const char*>(&controller->m_avoided + 1) - 1);
  }
  /// More consecutive detour steps than "avoidingForALongTimeTurns" (table "Avoidance").
  bool avoidingForALongTime() const;
  /// Starts flight manoeuvre id in the ship's present frame after preDelay seconds of
  /// coasting.
  void performFlightManeuver(uint32_t id, float preDelay);

  /// The chunk "ShipController", then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "ShipController"; }
  bool isDeterministic() override { return true; }
  ShipController* asShipController() final { return this; }

  /// Where the last step steered for: the final goal, or the detour point.
  const vector3& getSteeringPosition() const { return m_steeringPosition; }
  ShipPathFinder* getPathFinder() const { return m_pathFinder.get(); }

  // What every step reads lies first, in the lines the physics step asks for ahead; what only
  // facing a target or a manoeuvre reads lies last. The goal starts a line, so that a fixed
  // goal's copy and asks touch two lines of it.
  alignas(64) DynamicPoint m_finalGoal;
  int32_t m_pointToBehaviour = PTB_GoalOrientation;
  float m_positionEpsilonSqr = 25.0f;
  float m_forwardEpsilon = 0.1f;
  float m_upEpsilon = 0.1f;
  /// The share of the lateral thrusters' top speed used while far from the goal.
  float m_thrusterUsage = 0.0f;
  /// Radians the heading turns about up away from m_pointToTarget.
  float m_angleToTarget = 0.0f;
  float m_maxSpeed = 0.0f;
  bool m_stopAtGoal = true;
  bool m_flyStraighToTarget = true;
  bool m_useMaxSpeed = false;
  bool m_enforceMaximumAngles = true;
  int32_t m_movementState = MS_Normal;
  bool m_flightManeuverFinished = false;
  /// The ship's half size that obstacles are grown by.
  vector3 m_avoidExtent;
  /// Consecutive steps that steered for a detour.
  uint32_t m_avoidanceTurnsCount = 0;

  /// One obstacle avoid registered: the arguments the path finder built it from.
  using AvoidedObstacle = AvoidedObstacles::Record;
  /// The obstacles registered since the last step. They steer the next step, which may be the
  /// first after a load, so they are saved; the path finder is given them when that step asks.
  std::vector<AvoidedObstacle> getAvoidedObstacles() const { return m_avoided.records(); }

 protected:
  void doBehaviour(float dt) override;
  /// Drops the step's obstacles.
  void doFrameCleanup() override;
  /// Avoidance, then the close or the far behaviour, then the speed cap.
  virtual void doNormalBehaviour(float dt);
  /// Sets the rotation wishes that turn the ship to heading and up (unit vectors).
  virtual void doHeading(const vector3& heading, const vector3& up, bool ignoreMaximumAngles);

  /// One step of the running manoeuvre: the delay, then its points, flown with unclamped
  /// wishes; past the last point the ship returns to normal steering (m_flightManeuverFinished
  /// for that step).
  void doFlightManeuver(float dt);
  /// doHeading's rotation wishes without the pitch and bank limits, the proportional ones
  /// strengthened by the tuning value "flightManeuverRotationBoost".
  void doFlightManeuverHeading(const vector3& heading, const vector3& up);
  void doAvoidance();
  /// Both steer for goal, the steering point's position this step.
  void doFarFromDestinationBehaviour(const vector3& goal);
  void doCloseToDestinationBehaviour(const vector3& goal);
  /// The body's present position and orientation (the origin and identity when detached).
  vector3 bodyPosition() const;
  matrix3 bodyOrientation() const;

  // The point steered for this step: the final goal itself, or on a detour a fixed point there
  // that keeps the goal's orientation and velocity. What it answered last stands in where what
  // the goal follows is gone, as it would for a copy of the goal. Not saved; zero and the
  // identity at first.
  bool m_detoured = false;
  vector3 m_detour;
  vector3 m_steeringPosition;
  vector3 m_steeringVelocity;
  matrix3 m_steeringMatrix;
  std::unique_ptr<ShipPathFinder> m_pathFinder;
  // Beside the path finder's handle, on one line.
  AvoidedObstacles m_avoided;

 public:
  uint32_t m_flightManeuverID = 0;
  uint32_t m_flightManeuverCurrentPoint = 0;
  float m_flightManeuverTimeCurrentPoint = 0.0f;
  matrix3 m_flightManeuverSpace;
  float m_flightManeuverPreDelay = 0.0f;
  DynamicPoint m_pointToTarget;

 private:
  /// The rotation wishes towards unit heading h and up u, the proportional ones × boost.
  void headingWishes(const vector3& h, const vector3& u, float boost);
  /// The steering point's position, orientation and velocity now (each kept as its last).
  const vector3& steeringPosition();
  const matrix3& steeringMatrix();
  const vector3& steeringVelocity();
  /// Back to normal steering, m_flightManeuverFinished set for this step.
  void endFlightManeuver();

  static const SaveData kSaveRows[];
  static const unsigned kSaveRowCount;
};
