#include "game/ships/shipsteering.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "app/savegame/savegamedata.h"
#include "core/math/scalar.h"
#include "core/prefetch.h"
#include "game/ships/missilecontroller.h"
#include "game/ships/ship.h"
#include "game/world/itweak.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/sob/madstate.h"

namespace {

ShipSteering::ManeuverWatch s_maneuverWatch = nullptr;

float velocityMultiplier() {
  const ITweak* tweak = ITweak::i();
  return tweak != nullptr ? tweak->formation.velocityMultiplier : 0.6f;
}

float turnVelocityMultiplier() {
  const ITweak* tweak = ITweak::i();
  return tweak != nullptr ? tweak->formation.turnVelocityMultiplier : 0.7f;
}

// The ship's statistics, which follow its speed multipliers, as the controller's limits.
void copyLimits(const Ship& ship, ShipController& c) {
  c.m_thrusterAccel = ship.getThrusterAccel();
  c.m_mainEngineAccel = ship.getMainEngineAccel();
  c.m_rotationAccel = ship.getRotationAccel();
  c.m_thrusterBrake = ship.getThrusterBrake();
  c.m_mainEngineBrake = ship.getMainEngineBrake();
  c.m_rotationBrake = ship.getRotationBrake();
  c.m_thrusterMaxSpeed = ship.getThrusterMaxSpeed();
  c.m_mainEngineMaxSpeed = ship.getMainEngineMaxSpeed();
  c.m_rotationMaxSpeed = ship.getRotationMaxSpeed();
  c.recalcMaxStopDistance();
  const ShipStatic& type = *ship.getStatic();
  c.m_descendPitch = type.m_descendPitch;
  c.m_maxBankingAmount = type.m_maxBankingAmount;
  c.m_positionEpsilonSqr = type.m_goalReachEpsilon * type.m_goalReachEpsilon;
  c.m_thrusterUsage = type.m_thrusterUsage;
}


// The wished turn as a share of the turn the type's definition gives, or the controller's
// own usage when that is larger.
float turnUsage(const Ship& ship, int axis, float usage) {
  const ShipController* c = ShipSteering::controller(ship);
  if (c == nullptr || ship.m_disabledTime > 0.0f) return 0.0f;
  const float limit = c->m_rotationMaxSpeed * turnVelocityMultiplier();
  if (limit == 0.0f) return 0.0f;
  const float wish = c->m_wishRotationSpeed[axis] / limit;
  return clamp(std::fabs(wish) > std::fabs(usage) ? wish : usage, -1.0f, 1.0f);
}

}  // namespace

AdvRigidBodyController* ShipSteering::createController(Ship& ship, Ship::ControllerKind kind) {
  // Ships of the missile and mine kinds fly those kinds' controllers (a missile without sway).
  ShipController* controller = nullptr;
  switch (kind) {
    case Ship::ControllerKind::Missile: controller = new MissileController(0.0f, 0.0f, 0.0f, 0.0f, 0.0f); break;
    case Ship::ControllerKind::Mine: controller = new MineController; break;
    default: controller = new ShipController; break;
  }
  ShipSteering::setupShipController(ship, *controller);
  return controller;
}

void ShipSteering::setupShipController(Ship& ship, ShipController& controller) {
  const vector3& half = ship.getStatic()->m_localBox.extents;
  const float across = std::max(half.x, half.z);
  controller.m_avoidExtent = {across, half.y, across};
  copyLimits(ship, controller);
}

void ShipSteering::updateController(Ship& ship) {
  ShipController* c = controller(ship);
  if (c == nullptr) {
    RigidBody* body = ship.getRigidBody();
    if (body != nullptr && ship.getStatic()->m_config.salvageManagerStatic == nullptr) {
      // The body still moved in this step's physics: once switched off it never counts as moved
      // again, so its bounds take that last place now, as a loaded match computes them from it.
      const bool moved = body->hasMoved();
      body->m_simulationEnabled = false;
      body->copyBodyStates();
      if (moved) ship.changedPosition();
    }
    return;
  }
  copyLimits(ship, *c);
}

void ShipSteering::updateShipControllerState(Ship& ship, float) {
  ShipController* c = controller(ship);
  if (c == nullptr) return;
  c->m_enabled = ship.isCurrentlyAble(AB_Steering);
  // While a manoeuvre is flown the ship shows it; the step it ends, the ship is back to normal.
  // The pose is asked of the ship's copy; the states' object is reached only to change it.
  MadState* states = ship.getMadState();
  const bool flying = ship.madPoseOn(Ship::PoseFlightManeuver);
  if (c->m_movementState == ShipController::MS_FlightManeuver) {
    if (states != nullptr && !flying) states->setState(MADS_DoingFlightManeuver);
    if (s_maneuverWatch != nullptr) s_maneuverWatch(ship, false);
  } else if (c->m_flightManeuverFinished) {
    if (states != nullptr && flying) states->setState(MADS_Normal);
    if (s_maneuverWatch != nullptr) s_maneuverWatch(ship, true);
  }
}

void ShipSteering::setManeuverWatch(ManeuverWatch watch) { s_maneuverWatch = watch; }

void ShipSteering::performFlightManeuver(Ship& ship, uint32_t id, float delay) {
  ShipController* c = controller(ship);
  if (c != nullptr && c->m_movementState != ShipController::MS_FlightManeuver) c->performFlightManeuver(id, delay);
}

float ShipSteering::getMainEngineUsage(const Ship& ship) {
  const ShipController* c = controller(ship);
  if (c == nullptr || ship.m_disabledTime > 0.0f) return 0.0f;
  const float limit = c->m_mainEngineMaxSpeed * velocityMultiplier();
  const float wish = limit != 0.0f ? c->m_wishForwardBackwardSpeed / limit : 0.0f;
  return clamp(std::max(wish, c->m_mainEngineUsage), 0.0f, 1.0f);
}

float ShipSteering::getHorizontalRotationalThrusterUsage(const Ship& ship) {
  const ShipController* c = controller(ship);
  return c != nullptr ? turnUsage(ship, 1, c->m_horizontalRotationalThrusterUsage) : 0.0f;
}

float ShipSteering::getVerticalRotationalThrusterUsage(const Ship& ship) {
  const ShipController* c = controller(ship);
  return c != nullptr ? turnUsage(ship, 0, c->m_verticalRotationalThrusterUsage) : 0.0f;
}

void ShipSteering::enableControllerSteering(Ship& ship, bool enable) {
  if (ShipController* c = controller(ship)) c->m_enabled = enable;
}

void ShipSteering::setEnforceMaximumAngles(Ship& ship, bool enforce) {
  if (ShipController* c = controller(ship)) c->m_enforceMaximumAngles = enforce;
}

void ShipSteering::setPointToTarget(Ship& ship, const DynamicPoint& target, float angle) {
  if (ShipController* c = controller(ship)) {
    c->m_pointToTarget = target;
    c->m_angleToTarget = angle;
  }
}

void ShipSteering::setPointToBehaviour(Ship& ship, int32_t behaviour) {
  ShipController* c = controller(ship);
  if (c != nullptr && behaviour >= ShipController::PTB_GoalOrientation && behaviour <= ShipController::PTB_Third)
    c->m_pointToBehaviour = behaviour;
}

void ShipSteering::flyShipToDynamicPosition(Ship& ship, const DynamicPoint& goal, float maxSpeed) {
  ShipController* c = controller(ship);
  if (c == nullptr) return;
  c->m_maxSpeed = maxSpeed;
  if (maxSpeed != 0.0f) c->m_useMaxSpeed = true;
  c->setGoal(goal);
}

void ShipSteering::prefetchGoal(const Ship& ship) {
  const ShipController* c = controller(ship);
  if (c == nullptr) return;
  // The formation hands fixed goals: their copy touches the goal's first two lines.
  PrefetchBytes<1>(&c->m_finalGoal, 128);
  __builtin_prefetch(&c->m_pointToBehaviour, 1);
  __builtin_prefetch(&c->m_enforceMaximumAngles, 1);
}

void ShipSteering::prefetchStepFields(const Ship& ship) {
  // Every controller a ship makes is a ship controller, whose base lies at its start; the
  // fetch of another kind's memory is idle.
  const char* at = reinterpret_cast<const char*>(ship.getShipController());
  if (at == nullptr) return;
  PrefetchBytes<1>(at, 128);
  const char* first = at + VR2_SAVE_OFFSET(ShipController, m_positionEpsilonSqr);
  const char* last = at + VR2_SAVE_OFFSET(ShipController, m_flightManeuverFinished) + 1;
  PrefetchBytes<1>(first, static_cast<std::size_t>(last - first));
}

bool ShipSteering::isMoving(const Ship& ship) { return ship.isLatched() || ship.isDead() || ship.isMoving(); }

bool ShipSteering::isRotating(const Ship& ship) { return ship.isLatched() || ship.isDead() || ship.isRotating(); }
