/*
 * Steers mines and missiles by turning the offset from the body to the goal into wished speeds in
 * the body's axes: row 0 sideways, row 1 up, row 2 forward. The mine wishes only to translate
 * towards the goal. The missile wishes to turn and fly forward, aiming at a point that circles the
 * goal. That circle's starting angle, rate and sense are drawn at construction and saved, so a
 * loaded missile continues it.
 */
#include "game/ships/missilecontroller.h"

#include <cmath>

#include "app/savegame/savegamedata.h"
#include "core/debug.h"
#include "game/players/gamerandom.h"
#include "game/world/physics/rigidbody.h"

namespace {

// The mine adds no fields of its own to a save; this key-only row stands for its chunk, and
// ShipController saves the rest.
const SaveData kMineControllerRows[1] = {{"Nothing", 0, 0, 0, SK_KeyOnly, SDF_Deterministic, nullptr, nullptr}};

uint32_t MissileDraw() {
  if (randomStreams == nullptr) dbFatalf("missile controller: no random streams");
  return randomStreams->stream(RS_Missile).hashRandom();
}

}  // namespace

// ---- mine ---------------------------------------------------------------------------------------

SaveObject* MineController::saveGameConstruct(SaveGameData* data) { return new MineController(data); }

bool MineController::install() { return SaveObjectRegistryInstall("MineController", &MineController::saveGameConstruct); }

void MineController::doBehaviour(float) {
  vector3 d = m_finalGoal.getPosition() - bodyPosition();
  // Without a stop the mine wishes full speed at any distance. With one, the offset itself is the
  // wish, so 30 units away asks for a speed of 30, falling to 0 at the goal.
  if (!m_stopAtGoal) d.NormalizeToLength(m_maxSpeed);
  const matrix3 axes = bodyOrientation();
  m_wishForwardBackwardSpeed = dot(axes.GetRow(2), d);
  m_wishLeftRightSpeed = dot(axes.GetRow(0), d);
  m_wishUpDownSpeed = dot(axes.GetRow(1), d);
}

bool MineController::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "MineController", kMineControllerRows, 1) && ShipController::save(data, type);
}

bool MineController::restore(SaveGameData* data) {
  return restoreDescribed(data, "MineController", kMineControllerRows, 1) && ShipController::restore(data);
}

// ---- missile ------------------------------------------------------------------------------------

MissileController::MissileController(float tanTargetAngle, float minAddedAngle, float maxAddedAngle,
                                     float slowdownFactor, float cosAccelerationAngle) {
  // All three draws are made whatever the parameters are. They come from a shared stream, so
  // changing their number or order changes what later users of it get.
  const uint32_t r1 = MissileDraw();
  const uint32_t r2 = MissileDraw();
  const uint32_t r3 = MissileDraw();
  m_tanTargetAngle = tanTargetAngle;
  m_angle = 6.2831855f * static_cast<float>(r1 / 4294967296.0);
  // With a range of 1 to 3 and r2 a quarter of its span, the rate is 1.5; an even r3 makes it
  // -1.5, circling the other way.
  m_addedAngle = minAddedAngle + (maxAddedAngle - minAddedAngle) * static_cast<float>(r2 / 4294967296.0);
  m_slowdownFactor = slowdownFactor;
  m_cosAccelerationAngle = cosAccelerationAngle;
  if (r3 % 2 == 0) m_addedAngle = -m_addedAngle;
}

MissileController::MissileController(SaveGameData* data) : ShipController(data) {}

SaveObject* MissileController::saveGameConstruct(SaveGameData* data) { return new MissileController(data); }

bool MissileController::install() {
  return SaveObjectRegistryInstall("MissileController", &MissileController::saveGameConstruct);
}

vector3 MissileController::getSwayingGoal(float dt) {
  const vector3 goal = m_finalGoal.getPosition();
  if (m_tanTargetAngle == 0.0f) return goal;
  // The angle advances on every call that gets here, so call this once per step.
  m_angle += m_addedAngle * dt;
  vector3 d = goal - bodyPosition();
  const float distance = d.length();
  if (distance > 0.0f) d = d * (1.0f / distance);
  // Horizontal and at right angles to d, since d.x * d.z - d.z * d.x is 0. It vanishes when d is
  // vertical or zero, and fixed axes then take over, making b (0, 0, 1).
  vector3 a(d.z, 0.0f, -d.x);
  if (a.length() == 0.0f) {
    a = vector3(1.0f, 0.0f, 0.0f);
    d = vector3(0.0f, 1.0f, 0.0f);
  } else {
    a.Normalize();
  }
  vector3 b = cross(a, d);
  if (b.length() > 0.0f) {
    b.Normalize();
  } else {
    b = vector3(0.0f, 0.0f, 1.0f);
  }
  // The radius scales with distance, which keeps the aim error at a constant angle: a tangent of
  // 0.1 gives 50 units at 500 away and 5 at 50, so the circle closes on the goal.
  const float radius = m_tanTargetAngle * distance;
  return goal + a * (radius * std::cos(m_angle)) + b * (radius * std::sin(m_angle));
}

void MissileController::doBehaviour(float dt) {
  vector3 d = getSwayingGoal(dt) - bodyPosition();
  if (d.length() > 0.0f) {
    d.Normalize();
  } else {
    d = vector3(0.0f, 0.0f, 1.0f);
  }
  const matrix3 axes = bodyOrientation();
  float& wishX = m_wishRotationSpeed[0];
  float& wishY = m_wishRotationSpeed[1];
  wishX = -dot(axes.GetRow(1), d) * m_rotationMaxSpeed;
  wishY = dot(axes.GetRow(0), d) * m_rotationMaxSpeed;
  m_wishRotationSpeed[2] = 0.0f;
  const float f = dot(axes.GetRow(2), d);
  float a = 0.0f;
  // Outside the cone both turn rates go to their limit, keeping only their signs. A zero counts as
  // positive, so an aim point dead astern still starts a turn.
  if (f < m_cosAccelerationAngle) {
    wishX = wishX < 0.0f ? -m_rotationMaxSpeed : m_rotationMaxSpeed;
    wishY = wishY < 0.0f ? -m_rotationMaxSpeed : m_rotationMaxSpeed;
  } else if (m_cosAccelerationAngle < 1.0f) {
    a = (f - m_cosAccelerationAngle) / (1.0f - m_cosAccelerationAngle);
  } else {
    // A cone of no width that the aim point lies on: full speed, not 0 / 0.
    a = 1.0f;
  }
  // With a cosine limit of 0.5 and f at 0.75, a is 0.5; a slowdown factor of 0.4 then gives 0.7 of
  // the engine's full speed. Outside the cone only the factor remains.
  m_wishForwardBackwardSpeed = (m_slowdownFactor + a * (1.0f - m_slowdownFactor)) * m_mainEngineMaxSpeed;
  m_wishLeftRightSpeed = 0.0f;
  m_wishUpDownSpeed = 0.0f;
}

const SaveData MissileController::kSaveRows[5] = {
    VR2_SAVE_ROW(MissileController, m_angle, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(MissileController, m_addedAngle, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(MissileController, m_tanTargetAngle, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(MissileController, m_slowdownFactor, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(MissileController, m_cosAccelerationAngle, 1, 4, SK_Records, SDF_Deterministic),
};

bool MissileController::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "MissileController", kSaveRows, 5) && ShipController::save(data, type);
}

bool MissileController::restore(SaveGameData* data) {
  return restoreDescribed(data, "MissileController", kSaveRows, 5) && ShipController::restore(data);
}
