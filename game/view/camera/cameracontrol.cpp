/*
 * Turns stored mouse and wheel input into changes of a wanted orbit pose and eases the real camera
 * towards such a pose. execute spends the stored movement and lets mouseWheelZoom pay out a
 * pending distance over several frames; the distance it leaves is not limited until interpolate
 * clamps its own copy to the camera's range. Both classes divide time with cameraSubSteps and
 * advance values with the cubic steppers. The velocities live in members between calls, so a
 * motion carries on from one frame to the next.
 */
#include "game/view/camera/cameracontrol.h"

#include <cmath>

#include "core/debug.h"
#include "lua/luaconfig.h"

namespace {

constexpr unsigned kMaxSubSteps = 64;

// In both key tables the row order is the order of the class's enum Tuning: loadKeys writes the
// value of key i to m_tuning[i], so a new key must take the same place in the table, the enum and
// the defaults.
const char* const kControlKeys[CameraControl::TuningCount] = {
    "cameraDragZoomScalar", "cameraDragRotateScalar", "cameraMouseWheelEvalThreshold",
    "cameraMouseWheelTrackingTimeSteps", "cameraMouseWheelZoomTrack"};
const char* const kInterpolationKeys[CameraInterpolation::TuningCount] = {
    "cameraTrackingAngleSpeedUser", "cameraTrackingPositionSpeed", "cameraTrackingPositionThreshold",
    "cameraTrackingPositionBase", "cameraTrackingTimeSteps"};

// Reads count keys into values, warning once for each missing one; false when the file
// cannot be run.
bool loadKeys(const char* owner, const char* path, const char* const* keys, float* values, int count,
              unsigned long valueWarning) {
  LuaConfig config(owner);
  if (!config.LoadFile(path)) {
    dbWarningfAux(kCameraWarningFile, "%s file '%s' could not be open for loading.", owner, path);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (!config.GetFloat(keys[i], values[i]))
      dbWarningfAux(valueWarning, "Error loading %s tuning value '%s' from '%s'.", owner, keys[i], path);
  }
  return true;
}

// The step's new value and velocity along x + v·τ + c2·τ² + c3·τ³.
void cubicStep(float& x, float& v, float c2, float c3, float t) {
  // x goes first because it needs the old velocity; v then becomes the derivative of the same
  // cubic at t.
  x = x + t * (v + t * (c2 + c3 * t));
  v = v + 2.0f * c2 * t + 3.0f * c3 * t * t;
}

}  // namespace

unsigned cameraSubSteps(float dt, float stepsPerSecond) {
  const float n = dt * stepsPerSecond;
  // The negated comparison stops NaN here too, along with zero and negative products.
  if (!(n > 0.0f)) return 0;
  // The cap is tested before the cast because converting a float too large for unsigned is
  // undefined. The fraction is dropped: 0.02 s at 240 steps a second is 4.8, so 4 steps, while 0.5
  // s would be 120 and becomes 64.
  return n >= static_cast<float>(kMaxSubSteps) ? kMaxSubSteps : static_cast<unsigned>(n);
}

void EvalCubic(float& x, float& v, float target, float t) {
  const float d = target - x;
  cubicStep(x, v, 2.0f * d - 3.0f * v, v - 2.0f * d, t);
}

void EvalCubicAngle(float& x, float& v, float target, float t) {
  float d = target - x;
  // One correction by 360 is enough while both angles lie in [0, 360], which is why interpolate
  // wraps the goal orbit first.
  if (d > 180.0f)
    d -= 360.0f;
  else if (d < -180.0f)
    d += 360.0f;
  // These coefficients reach the target with velocity 0 at t = 1. From 350 towards 10 the
  // difference of -340 becomes 20, and a step of t = 0.1 from rest moves 20 * (0.03 - 0.002) =
  // 0.56 degrees, to 350.56.
  cubicStep(x, v, 3.0f * d - 2.0f * v, v - 2.0f * d, t);
  if (x < 0.0f)
    x += 360.0f;
  else if (x > 360.0f)
    x -= 360.0f;
}

void CubicLogUnsigned(float& x, float& v, float goal, float offset, float t, float base) {
  // Splits x into goal + s * offset + u. With goal 10 and offset 0.2, x = 12 gives s = 1, u = 1.8
  // and sigma = 1, while x = 10.1 gives u = -0.1 and sigma = -1. The logarithm sees only |u|, so
  // both signs are kept to rebuild x.
  const float s = x > goal ? 1.0f : -1.0f;
  const float u = x > goal ? (x - goal) - offset : offset + (x - goal);
  const float sigma = u < 0.0f ? -1.0f : 1.0f;
  // A base of 1 has logarithm 0 and would divide by zero below. A negative base gives NaN, which
  // passes the next test and is caught by the finite check at the end.
  const float logBase = std::log(base);
  // At exactly goal ± offset (or with a base that has no logarithm) the level is undefined:
  // the value has arrived where the curve leads and stays there.
  if (u == 0.0f || !(logBase != 0.0f) || !(offset > 0.0f)) {
    v = 0.0f;
    return;
  }
  // The curve runs on the exponent of base, so v counts exponents per unit of t, not world units,
  // and cannot be exchanged with a velocity of EvalCubic.
  const float level = std::log(std::fabs(u)) / logBase;
  const float d = std::log(offset) / logBase - level;
  const float c2 = 2.0f * d - 3.0f * v;
  const float c3 = v - 2.0f * d;
  const float newLevel = level + t * (v + t * (c2 + c3 * t));
  const float newV = v + 2.0f * c2 * t + 3.0f * c3 * t * t;
  const float newX = goal + sigma * std::pow(base, newLevel) + s * offset;
  // An overflowing power or a NaN must not reach the caller: x keeps its old value and the next
  // step starts from rest.
  if (!std::isfinite(newX) || !std::isfinite(newV)) {
    v = 0.0f;
    return;
  }
  x = newX;
  v = newV;
}

bool CameraControl::loadTuning(const char* path) {
  return loadKeys("CameraControl", path, kControlKeys, m_tuning, TuningCount, kCameraWarningValue);
}

void CameraControl::execute(OrbitParameters& p, float dt, bool zoomDrag, bool drag, float& rotated) {
  p.declination = cameraLimitDeclination(p.declination);
  // While a script holds the pose and allowUser is off, neither the stored movement nor the wheel
  // request is consumed; they stay for a later call that gets in here.
  if (!p.scripted || p.allowUser) {
    mouseWheelZoom(p, dt);
    if (m_mouseX != 0.0f || m_mouseY != 0.0f) {
      if (drag) {
        if (zoomDrag) {
          m_lastAction = ActionZoom;
          // Proportional to the distance, so a drag feels alike near and far: with the scalar at
          // 4, a movement of 0.05 takes off 20 percent, 1000 to 800.
          m_lastDistanceChange = -m_tuning[DragZoomScalar] * m_mouseY * p.distance;
          p.scripted = false;
          p.distance += m_lastDistanceChange;
        } else {
          m_lastAction = ActionRotate;
          m_lastOrbitChange = m_tuning[DragRotateScalar] * m_mouseX;
          p.orbit += m_lastOrbitChange;
          m_lastDeclinationChange = m_tuning[DragRotateScalar] * m_mouseY;
          p.declination += m_lastDeclinationChange;
          // A signed sum, taken before the declination limit at the end, so it can differ from the
          // turn that remains in p.
          rotated += m_lastOrbitChange + m_lastDeclinationChange;
          p.scripted = false;
        }
      }
      // Cleared without a drag as well, so movement made before a drag is not applied when one
      // begins.
      m_mouseX = m_mouseY = 0.0f;
    }
  }
  p.declination = cameraLimitDeclination(p.declination);
  p.orbit = cameraWrapOrbit(p.orbit);
}

void CameraControl::mouseWheelZoom(OrbitParameters& p, float dt) {
  if (m_zoomRequest == ZoomOut || m_zoomRequest == ZoomIn) {
    const bool out = m_zoomRequest == ZoomOut;
    // A step against the running direction drops the rest of the running zoom.
    if (out ? m_pendingZoom < 0.0f : m_pendingZoom > 0.0f) m_pendingZoom = 0.0f;
    // With factor 2.15 and distance 1000, a step out aims at 2150 and adds 1150, a step in aims at
    // about 465 and adds -535. The direction test above relies on these signs, so the factor has
    // to be greater than 1.
    const float e = out ? m_zoomFactor * p.distance : p.distance / m_zoomFactor;
    m_pendingZoom += e - p.distance;
    m_lastAction = ActionZoom;
    m_lastDistanceChange = e - p.distance;
  }
  m_zoomRequest = ZoomNone;
  if (std::fabs(m_pendingZoom) > m_tuning[WheelEvalThreshold]) {
    const unsigned n = cameraSubSteps(dt, m_tuning[WheelTrackingTimeSteps]);
    float x = 0.0f;
    // The pending amount stays fixed while x grows from 0. What x covered is then moved from the
    // pending zoom to the distance, so their sum is kept. A remainder within the threshold is
    // neither applied nor cleared.
    for (unsigned i = 0; i < n; ++i) EvalCubic(x, m_wheelVelocity, m_pendingZoom, m_tuning[WheelZoomTrack]);
    m_pendingZoom -= x;
    p.scripted = false;
    p.distance += x;
  }
}

bool CameraInterpolation::loadTuning(const char* path) {
  return loadKeys("CameraInterpolation", path, kInterpolationKeys, m_tuning, TuningCount, kCameraWarningFile);
}

void CameraInterpolation::interpolate(CameraOrbitTarget& camera, const OrbitParameters& wanted, float dt) {
  OrbitParameters goal = wanted;
  goal.orbit = cameraWrapOrbit(goal.orbit);
  if (goal.distance < camera.getMinDistance())
    goal.distance = camera.getMinDistance();
  else if (goal.distance > camera.getMaxDistance())
    goal.distance = camera.getMaxDistance();
  goal.scripted = false;
  const unsigned n = cameraSubSteps(dt, m_tuning[TimeSteps]);
  // Brings the camera's target and position up to date with its pose before they are read as
  // starting points.
  camera.update();
  vector3 target = camera.getTarget();
  vector3 eye = camera.getPosition();
  const float speed = m_tuning[PositionSpeed];
  const float threshold = m_tuning[PositionThreshold];
  const float base = m_tuning[PositionBase];
  float* t[3] = {&target.x, &target.y, &target.z};
  float* e[3] = {&eye.x, &eye.y, &eye.z};
  const float goalTarget[3] = {goal.target.x, goal.target.y, goal.target.z};
  for (unsigned i = 0; i < n; ++i) {
    float a = camera.getOrbit();
    EvalCubicAngle(a, m_orbitVelocity, goal.orbit, m_tuning[AngleSpeed]);
    camera.setOrbit(a);
    float decl = camera.getDeclination();
    EvalCubic(decl, m_declinationVelocity, goal.declination, m_tuning[AngleSpeed]);
    camera.setDeclination(decl);
    for (int k = 0; k < 3; ++k) CubicLogUnsigned(*t[k], m_targetVelocity[k], goalTarget[k], threshold, speed, base);
    // The eye heads for the point goal.distance away from the goal target, along the line from the
    // target just advanced to the present eye. Its path supplies only the distance; the viewing
    // direction comes from the orbit and declination set above.
    vector3 dir = eye - target;
    dir.Normalize();
    const vector3 goalEye = goal.target + dir * goal.distance;
    const float ge[3] = {goalEye.x, goalEye.y, goalEye.z};
    for (int k = 0; k < 3; ++k) CubicLogUnsigned(*e[k], m_eyeVelocity[k], ge[k], threshold, speed, base);
    camera.setDistance((eye - target).length());
  }
  camera.setTarget(target);
  camera.update();
}
