#include "game/ships/shipcontroller.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "app/savegame/savestream.h"
#include "core/math/quat.h"
#include "core/math/scalar.h"
#include "core/prefetch.h"
#include "game/ships/flightmaneuvermanager.h"
#include "game/ships/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/sob/sob.h"

namespace {

// The ship controller's path finder: a margin of 1 and a shortened route.
constexpr float kPathFinderMargin = 1.0f;

constexpr vector3 kForward{0.0f, 0.0f, 1.0f};

// Dot products within this of 0 leave a rotation wish as it was.
constexpr float kDeadZone = 0.001f;

// A manoeuvre's point is reached when 2 - F·h - U·u falls below this; a point whose
// orientation is never reached is left after this many seconds on it.
constexpr float kManeuverAlignment = 0.1f;
constexpr float kManeuverPointTimeout = 10.0f;

vector3 normalisedOr(vector3 v, const vector3& fallback) {
  if (!(v.lengthSquared() > 0.0f)) return fallback;
  return v.Normalize();
}

float goalInfluence() {
  const ITweak* tweak = ITweak::i();
  return tweak != nullptr ? tweak->shipController.goalInfluence : 0.3f;
}

float lookAheadTime() {
  const ITweak* tweak = ITweak::i();
  return tweak != nullptr ? tweak->avoidance.shipPathfindLookAheadTime : 1.5f;
}

float extraShipAvoidanceDistance() {
  const ITweak* tweak = ITweak::i();
  return tweak != nullptr ? tweak->avoidance.extraShipAvoidanceDistance : 20.0f;
}

uint32_t longAvoidanceTurns() {
  const ITweak* tweak = ITweak::i();
  return tweak != nullptr ? tweak->avoidance.avoidingForALongTimeTurns : 10u;
}

// The obstacles of the last avoidance pass: their count, then each one's 22 numbers.
constexpr unsigned kAvoidedFloats = 22;

bool saveAvoided(void* field, SaveGameData* data, SaveType) {
  const std::vector<AvoidedObstacles::Record> avoided = static_cast<const AvoidedObstacles*>(field)->records();
  SaveStream& s = *data->stream();
  s.Write(static_cast<unsigned>(avoided.size()));
  for (const AvoidedObstacles::Record& o : avoided) {
    for (const vector3* v : {&o.box.center, &o.box.axis[0], &o.box.axis[1], &o.box.axis[2], &o.box.extents, &o.extent, &o.motion}) {
      s.Write(v->x);
      s.Write(v->y);
      s.Write(v->z);
    }
    s.Write(o.extra);
  }
  s.writeNewLine();
  return !data->failed();
}

bool restoreAvoided(void* field, SaveGameData* data) {
  auto& list = *static_cast<AvoidedObstacles*>(field);
  list.clear();
  SaveStream& s = *data->stream();
  unsigned count = 0;
  if (!s.Read(count)) return false;
  if (!s.canHold(count, 4 * kAvoidedFloats)) {
    return data->fail("m_avoidedObstacles counts %u obstacles, more than the image holds", count);
  }
  std::vector<AvoidedObstacles::Record> avoided(count);
  for (AvoidedObstacles::Record& o : avoided) {
    for (vector3* v : {&o.box.center, &o.box.axis[0], &o.box.axis[1], &o.box.axis[2], &o.box.extents, &o.extent, &o.motion}) {
      if (!s.Read(v->x) || !s.Read(v->y) || !s.Read(v->z)) return false;
    }
    if (!s.Read(o.extra)) return false;
  }
  list.assign(std::move(avoided));
  return true;
}

}  // namespace

ShipController::ShipController() { defaultSettings(); }

ShipController::ShipController(SaveGameData* data) : AdvRigidBodyController(data) { defaultSettings(); }

ShipController::~ShipController() = default;

SaveObject* ShipController::saveGameConstruct(SaveGameData* data) { return new ShipController(data); }

bool ShipController::install() { return SaveObjectRegistryInstall("ShipController", &ShipController::saveGameConstruct); }

void ShipController::defaultSettings() {
  m_finalGoal = DynamicPoint();
  m_detoured = false;
  m_detour = vector3::zero;
  m_pointToTarget = DynamicPoint();
  m_pointToBehaviour = PTB_GoalOrientation;
  m_positionEpsilonSqr = 25.0f;
  m_forwardEpsilon = m_upEpsilon = 0.1f;
  m_thrusterUsage = m_angleToTarget = m_maxSpeed = 0.0f;
  m_stopAtGoal = m_flyStraighToTarget = true;
  m_useMaxSpeed = false;
  m_enforceMaximumAngles = true;
  m_movementState = MS_Normal;
  m_flightManeuverFinished = false;
  m_flightManeuverID = m_flightManeuverCurrentPoint = 0;
  m_flightManeuverTimeCurrentPoint = m_flightManeuverPreDelay = 0.0f;
  m_flightManeuverSpace = matrix3::ident;
  m_avoidExtent = vector3::zero;
  m_avoidanceTurnsCount = 0;
  m_descendPitch = m_maxBankingAmount = 0.0f;
  m_pathFinder.reset(shipsUpCalls().makePathFinder(kPathFinderMargin, true, true));
  m_avoided.clear();
}

vector3 ShipController::bodyPosition() const {
  return m_rigidBody != nullptr ? m_rigidBody->getCurrentState().position : vector3::zero;
}

matrix3 ShipController::bodyOrientation() const {
  // The body keeps its quaternion's matrix, converted once a change: the same bits as converting here.
  return m_rigidBody != nullptr ? m_rigidBody->getOrientationMatrix() : matrix3::ident;
}

// ---- avoidance --------------------------------------------------------------------------------

ShipController::AvoidSize ShipController::avoidSize() const {
  // The half size turned into the body's axes: a few products on the body's kept matrix, which
  // the pass has asked for, rather than a copy of the last turn and what it was made from,
  // kept on a line of the controller that only avoidance reads and writes.
  const matrix3& axes = m_rigidBody != nullptr ? m_rigidBody->getOrientationMatrix() : matrix3::ident;
  return {{dot(axes.GetRow(0), m_avoidExtent), dot(axes.GetRow(1), m_avoidExtent), dot(axes.GetRow(2), m_avoidExtent)},
          extraShipAvoidanceDistance()};
}

void ShipController::avoid(const Sob* other, const AvoidSize& size) {
  if (other == nullptr || m_pathFinder == nullptr) return;
  // The list keeps the other's box and motion as they are now (shared with the pass's other
  // registrations of it); the path finder is given them when the next step asks it.
  m_avoided.add(*other, size.extent, size.extra);
}

void ShipController::avoid(const Sob* other) {
  if (other == nullptr || m_pathFinder == nullptr) return;
  avoid(other, avoidSize());
}

bool ShipController::avoidingForALongTime() const { return m_avoidanceTurnsCount > longAvoidanceTurns(); }

void ShipController::doAvoidance() {
  // The list was written a step ago and has left the cache: ask for all of it at once rather
  // than line by line as the obstacles are built. The goals are read and written once the
  // obstacles are built, which depends on neither: the goal's values need not be kept across
  // the building.
  m_avoided.prefetch();
  // The obstacles are built from the records just before they are read, and freed at the
  // step's end (doFrameCleanup): the pool hands out the slots last freed first, so every
  // ship's query works on the same few slots, still in the cache, rather than on slots
  // written a step ago.
  if (m_pathFinder != nullptr)
    m_avoided.forEach([this](const Collision::OBB& box, const vector3& extent, const vector3& motion, float extra) {
      m_pathFinder->addObject(box, extent, motion, extra);
    });
  const vector3& goal = m_finalGoal.getPosition();
  const vector3 predicted = goal + m_finalGoal.getVelocity() * lookAheadTime();
  vector3 detour = predicted;
  const bool detoured = m_pathFinder != nullptr && m_pathFinder->findPathForShipAvoidance(bodyPosition(), predicted, detour);
  // The steering point is the final goal itself, not a copy of it: no store where nothing changes.
  if (m_detoured != detoured) m_detoured = detoured;
  if (!detoured) {
    if (m_avoidanceTurnsCount != 0) m_avoidanceTurnsCount = 0;
    return;
  }
  // A detour point ahead of the goal along its heading is pulled back level with the goal.
  const vector3 goalForward = m_finalGoal.getMatrix().GetRow(2);
  const float ahead = dot(detour - goal, goalForward);
  if (ahead > 0.0f) detour = detour - goalForward * ahead;
  m_detour = detour;
  ++m_avoidanceTurnsCount;
}

const vector3& ShipController::steeringPosition() {
  m_steeringPosition = m_detoured ? m_detour : m_finalGoal.positionNow(m_steeringPosition);
  return m_steeringPosition;
}

const matrix3& ShipController::steeringMatrix() {
  m_steeringMatrix = m_finalGoal.matrixNow(m_detoured ? DynamicPoint::Fixed : m_finalGoal.getKind(), m_steeringMatrix);
  return m_steeringMatrix;
}

const vector3& ShipController::steeringVelocity() {
  m_steeringVelocity =
      m_finalGoal.velocityNow(m_detoured ? DynamicPoint::Fixed : m_finalGoal.getKind(), m_steeringVelocity);
  return m_steeringVelocity;
}

void ShipController::doFrameCleanup() {
  if (m_pathFinder != nullptr) m_pathFinder->clearObjects();
  // Most ships met no obstacle: an empty list has nothing to clear.
  if (!m_avoided.empty()) m_avoided.clear();
}

// ---- behaviour --------------------------------------------------------------------------------

void ShipController::doBehaviour(float dt) {
  // Set only the step a manoeuvre ends: no store of false over false on its line every step.
  if (m_flightManeuverFinished) m_flightManeuverFinished = false;
  if (m_movementState == MS_FlightManeuver) {
    doFlightManeuver(dt);
  } else if (m_movementState == MS_Normal) {
    doNormalBehaviour(dt);
  }
}

// ---- flight manoeuvres ------------------------------------------------------------------------

void ShipController::performFlightManeuver(uint32_t id, float preDelay) {
  m_flightManeuverID = id;
  m_flightManeuverCurrentPoint = 0;
  m_flightManeuverTimeCurrentPoint = 0.0f;
  m_flightManeuverPreDelay = preDelay;
  m_flightManeuverSpace = bodyOrientation();
  m_movementState = MS_FlightManeuver;
}

void ShipController::endFlightManeuver() {
  m_flightManeuverTimeCurrentPoint = 0.0f;
  m_flightManeuverID = 0;
  m_flightManeuverCurrentPoint = 0;
  m_movementState = MS_Normal;
  m_flightManeuverFinished = true;
}

void ShipController::doFlightManeuver(float dt) {
  setIgnoreMaximumSpeeds(true);
  m_flightManeuverPreDelay -= dt;
  if (m_flightManeuverPreDelay > 0.0f) return;
  m_flightManeuverPreDelay = 0.0f;
  // An id that names nothing now (a reload that loaded fewer, a save of another script) or a
  // point past the end ends the manoeuvre rather than read past its list.
  const FlightManeuverManager* manager = FlightManeuverManager::instance();
  const FlightManeuver* maneuver = manager->getManeuver(m_flightManeuverID);
  if (maneuver == nullptr || !maneuver->isValidIndex(m_flightManeuverCurrentPoint)) {
    endFlightManeuver();
    return;
  }
  m_flightManeuverTimeCurrentPoint += dt;

  const FlightManeuver::FlightPoint& p = maneuver->getFlightPoint(m_flightManeuverCurrentPoint);
  const matrix3& frame = m_flightManeuverSpace;
  const vector3 heading = frame.GetRow(0) * p.forward.x + frame.GetRow(1) * p.forward.y + frame.GetRow(2) * p.forward.z;
  const vector3 up = frame.GetRow(0) * p.up.x + frame.GetRow(1) * p.up.y + frame.GetRow(2) * p.up.z;

  setAccelMultipliers(p.accelerationMultiplier, p.accelerationMultiplier, p.rotationAccelerationMultiplier);
  if (p.wishRotationXSpeed == 0.0f && p.wishRotationYSpeed == 0.0f && p.wishRotationZSpeed == 0.0f) {
    doFlightManeuverHeading(heading, up);
  } else {
    m_wishRotationSpeed[0] = p.wishRotationXSpeed * m_rotationMaxSpeed;
    m_wishRotationSpeed[1] = p.wishRotationYSpeed * m_rotationMaxSpeed;
    m_wishRotationSpeed[2] = p.wishRotationZSpeed * m_rotationMaxSpeed;
  }
  m_wishForwardBackwardSpeed = m_mainEngineMaxSpeed * p.wishForwardBackwardSpeed;
  m_wishLeftRightSpeed = m_thrusterMaxSpeed * p.wishLeftRightSpeed;
  m_wishUpDownSpeed = m_thrusterMaxSpeed * p.wishUpDownSpeed;

  if (!(m_flightManeuverTimeCurrentPoint > p.timeDelay)) return;
  if (!p.ignoreOrientation) {
    const matrix3& axes = orientation();
    const float misalignment = 2.0f - dot(axes.GetRow(2), heading) - dot(axes.GetRow(1), up);
    if (misalignment >= kManeuverAlignment && m_flightManeuverTimeCurrentPoint <= kManeuverPointTimeout) return;
  }
  m_flightManeuverTimeCurrentPoint = 0.0f;
  ++m_flightManeuverCurrentPoint;
  if (!maneuver->isValidIndex(m_flightManeuverCurrentPoint)) endFlightManeuver();
}

void ShipController::doFlightManeuverHeading(const vector3& heading, const vector3& up) {
  const ITweak* tweak = ITweak::i();
  headingWishes(heading, up, tweak != nullptr ? tweak->shipController.flightManeuverRotationBoost : 2.0f);
}

void ShipController::doNormalBehaviour(float) {
  doAvoidance();
  const vector3 goal = steeringPosition();
  if ((bodyPosition() - goal).lengthSquared() < m_maxStopDistance * m_maxStopDistance) {
    doCloseToDestinationBehaviour(goal);
  } else {
    doFarFromDestinationBehaviour(goal);
  }
  if (m_useMaxSpeed) {
    m_wishForwardBackwardSpeed = clamp(m_wishForwardBackwardSpeed, -m_maxSpeed, m_maxSpeed);
    m_wishLeftRightSpeed = clamp(m_wishLeftRightSpeed, -m_maxSpeed, m_maxSpeed);
    m_wishUpDownSpeed = clamp(m_wishUpDownSpeed, -m_maxSpeed, m_maxSpeed);
  }
}

void ShipController::doFarFromDestinationBehaviour(const vector3& goal) {
  const vector3 forward = orientation().GetRow(2);
  const vector3 toGoal = normalisedOr(goal - bodyPosition(), kForward);
  const float facing = dot(forward, toGoal);
  m_wishForwardBackwardSpeed = facing * m_mainEngineMaxSpeed;

  // World up crossed with the heading, and the heading's own up; neither is normalised.
  const vector3 flatRight{forward.z, 0.0f, -forward.x};
  const vector3 flatUp = cross(forward, flatRight);
  const float side = dot(flatRight, toGoal);
  m_wishLeftRightSpeed = side * m_thrusterMaxSpeed * m_thrusterUsage;
  m_wishUpDownSpeed = dot(flatUp, toGoal) * m_thrusterMaxSpeed * m_thrusterUsage;

  float bank = m_maxBankingAmount * std::fmin(1.0f - facing, 1.0f);
  if (side < 0.0f) bank = -bank;
  vector3 across{toGoal.z, 0.0f, -toGoal.x};
  if (across.length() < 1e-9f) {
    across = {1.0f, 0.0f, 0.0f};
  } else {
    across.Normalize();
  }
  const vector3 level = cross(toGoal, across);
  const vector3 up = normalisedOr(quat(bank, toGoal) * level, kForward);
  doHeading(toGoal, up, false);
}

void ShipController::doCloseToDestinationBehaviour(const vector3& goal) {
  const vector3 position = bodyPosition();
  if (m_pointToBehaviour == PTB_FaceTarget) {
    const vector3 toTarget = normalisedOr(m_pointToTarget.getPosition() - position, kForward);
    const vector3 side =
        std::fabs(toTarget.y) == 1.0f ? vector3(1.0f, 0.0f, 0.0f) : cross(vector3(0.0f, 1.0f, 0.0f), toTarget);
    const vector3 up = normalisedOr(cross(toTarget, side), kForward);
    doHeading(quat(m_angleToTarget, up) * toTarget, up, false);
  } else {
    const matrix3& m = steeringMatrix();
    doHeading(m.GetRow(2), m.GetRow(1), false);
  }
  const vector3 offset = (goal - position) + steeringVelocity() * goalInfluence();
  if (offset.lengthSquared() > 0.0001f) {
    const matrix3& axes = orientation();
    m_wishForwardBackwardSpeed = dot(axes.GetRow(2), offset);
    m_wishLeftRightSpeed = dot(axes.GetRow(0), offset);
    m_wishUpDownSpeed = dot(axes.GetRow(1), offset);
  }
}

void ShipController::doHeading(const vector3& heading, const vector3& up, bool ignoreMaximumAngles) {
  vector3 h = heading;
  vector3 u = up;
  if (!ignoreMaximumAngles && m_descendPitch != 0.0f && m_enforceMaximumAngles) adjustHeadingAndUpForMaximumAngles(h, u);
  headingWishes(h, u, 1.0f);
}

void ShipController::headingWishes(const vector3& h, const vector3& u, float boost) {
  const float rate = m_rotationMaxSpeed;
  const matrix3& axes = orientation();
  const vector3 right = axes.GetRow(0);
  const vector3 shipUp = axes.GetRow(1);

  const float pitch = dot(shipUp, h);
  if (std::fabs(pitch) > kDeadZone) m_wishRotationSpeed[0] = -pitch * rate * boost;
  const float yaw = dot(right, h);
  if (std::fabs(yaw) > kDeadZone) m_wishRotationSpeed[1] = yaw * rate * boost;
  // A heading behind the ship: a full turn the way already chosen, rightwards when none.
  if (dot(axes.GetRow(2), h) < 0.0f) {
    m_wishRotationSpeed[0] = 0.0f;
    m_wishRotationSpeed[1] = m_wishRotationSpeed[1] < 0.0f ? -rate : rate;
  }
  const float roll = dot(right, u);
  if (std::fabs(roll) > kDeadZone) m_wishRotationSpeed[2] = -roll * rate * boost;
  if (dot(shipUp, u) < 0.0f) m_wishRotationSpeed[2] = m_wishRotationSpeed[2] < 0.0f ? -rate : rate;
}

// ---- the chunk "ShipController" ---------------------------------------------------------------

const SaveData ShipController::kSaveRows[] = {
    VR2_SAVE_ROW(ShipController, m_finalGoal, 1, sizeof(DynamicPoint), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_pointToBehaviour, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_pointToTarget, 1, sizeof(DynamicPoint), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_positionEpsilonSqr, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_forwardEpsilon, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_upEpsilon, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_thrusterUsage, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_angleToTarget, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_maxSpeed, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_stopAtGoal, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_flyStraighToTarget, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_useMaxSpeed, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_enforceMaximumAngles, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_movementState, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_flightManeuverFinished, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_flightManeuverID, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_flightManeuverCurrentPoint, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_flightManeuverTimeCurrentPoint, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_flightManeuverSpace, 1, 36, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_flightManeuverPreDelay, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_avoidExtent, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(ShipController, m_avoidanceTurnsCount, 1, 4, SK_Records, SDF_Deterministic),
    {"m_avoidedObstacles", 1, 0, VR2_SAVE_OFFSET(ShipController, m_avoided), SK_Callback, SDF_Deterministic,
     &saveAvoided, &restoreAvoided},
};
const unsigned ShipController::kSaveRowCount = sizeof(kSaveRows) / sizeof(kSaveRows[0]);

bool ShipController::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "ShipController", kSaveRows, kSaveRowCount) &&
         AdvRigidBodyController::save(data, type);
}

bool ShipController::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "ShipController", kSaveRows, kSaveRowCount)) return false;
  for (bool* flag : {&m_stopAtGoal, &m_flyStraighToTarget, &m_useMaxSpeed, &m_enforceMaximumAngles,
                     &m_flightManeuverFinished})
    SaveNormaliseBool(*flag);
  if (!SaveCheckRange(data, "ShipController", "m_pointToBehaviour", "a controller's pointing", m_pointToBehaviour,
                      PTB_GoalOrientation, PTB_Third) ||
      !SaveCheckRange(data, "ShipController", "m_movementState", "a controller's movement state", m_movementState,
                      MS_Normal, MS_FlightManeuver))
    return false;
  // Saves without the obstacles of the last avoidance pass steer their first step without them.
  // The records restored are the obstacles: the path finder is given them when next asked.
  if (m_pathFinder == nullptr) {
    m_avoided.clear();
  } else {
    m_pathFinder->clearObjects();
  }
  return AdvRigidBodyController::restore(data);
}
