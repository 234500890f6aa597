/*
 * Converts between an orbit pose and an eye position, and builds the view and orientation matrices
 * from the pose. Most setters only store values; update() brings them into range, asks
 * updateGetTarget() for the point to look at, builds the matrices and ends in Camera::update().
 * The rest keeps the world's named focus points in a saveable list, which the filled slot creates
 * and which the functions that add or read points look up in the world on each call.
 */
#include "game/view/camera/orbitcamera.h"

#include <cmath>
#include <numbers>

#include "app/savegame/savegamedata.h"
#include "app/savegame/saveobject.h"
#include "core/math/matrix.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

namespace {

constexpr float kOrbitPi = std::numbers::pi_v<float>;
constexpr float kDegrees = 180.0f / kOrbitPi;

float orbitRadians(float degrees) { return degrees * kOrbitPi / 180.0f; }

// R = Ry(−orbit) · Rx(declination) · Rz(roll): the camera's axes as the columns.
matrix3 orbitRotation(float orbit, float declination, float roll) {
  matrix3 ry, rx, rz;
  ry.MakeRotateY(orbitRadians(-orbit));
  rx.MakeRotateX(orbitRadians(declination));
  rz.MakeRotateZ(orbitRadians(roll));
  // matrix3's product applies its argument first: a * b is the ordinary b·a.
  return rz * (rx * ry);
}

}  // namespace

float cameraLimitDeclination(float declination) {
  if (declination > kCameraDeclinationLimit) return kCameraDeclinationLimit;
  if (declination < -kCameraDeclinationLimit) return -kCameraDeclinationLimit;
  return declination;
}

float cameraWrapOrbit(float orbit) {
  // Adding one turn more than the whole turns in -orbit lifts the angle above 0: -30 gives 330,
  // and -400 gives -400 + 720 = 320. An exact -360 ends at 360, not 0.
  if (orbit < 0.0f) return orbit + 360.0f * (std::floor(-orbit / 360.0f) + 1.0f);
  if (orbit > 360.0f) return orbit - 360.0f * std::trunc(orbit / 360.0f);
  return orbit;
}

vector3 OrbitParameters::getEye() const {
  const float o = orbitRadians(orbit);
  const float d = orbitRadians(declination);
  return target + vector3(-std::sin(o) * std::cos(d), -std::sin(d), std::cos(o) * std::cos(d)) * distance;
}

bool OrbitParameters::setDistanceAngleDeclination(const vector3& target_, const vector3& eye) {
  scripted = false;
  target = target_;
  const vector3 d = eye - target_;
  distance = d.length();
  // On the target no direction exists: keep the angles rather than divide by 0.
  if (distance <= 0.0f) return false;
  const float a = std::atan2(-d.x, d.z) * kDegrees;
  const bool defined = a != 0.0f;
  if (defined) orbit = a;
  // A positive declination puts the eye below the target, matching the -sin(declination) in
  // getEye(). Rounding can push the ratio slightly past 1, where acos would return NaN, hence the
  // clamp on the next line.
  float c = -d.y / distance;
  c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
  declination = 90.0f - std::acos(c) * kDegrees;
  return defined;
}

void CameraOrbitTarget::setDistance(float d) {
  if (d < m_minDistance)
    d = m_minDistance;
  else if (d > m_maxDistance)
    d = m_maxDistance;
  m_param.distance = d;
  m_param.scripted = false;
}

void CameraOrbitTarget::setOrientation(const vector3& v) {
  m_param.orbit = v.x;
  m_param.declination = v.y;
  m_param.roll = v.z;
}

void CameraOrbitTarget::update() {
  // Storing the distance again applies limits changed since it was set; it also clears the
  // scripted flag.
  setDistance(m_param.distance);
  m_param.declination = cameraLimitDeclination(m_param.declination);
  // Corrects by a single turn, which is enough for the -180 to 180 that atan2 yields: -90 becomes
  // 270.
  if (m_param.orbit < 0.0f)
    m_param.orbit += 360.0f;
  else if (m_param.orbit > 360.0f)
    m_param.orbit -= 360.0f;
  const vector3 target = updateGetTarget();
  // A mode other than ModeOrbit keeps this identity view and the previous orientation matrix.
  m_viewMatrix = matrix4::ident;
  if (m_mode == ModeOrbit) {
    if (!m_useInputMatrix) {
      const matrix3 r = orbitRotation(getOrbit(), getDeclination(), getRoll());
      m_orientMatrix = matrix4(r);
      // Eye coordinates of p: (p − T)·R − (0, 0, distance) as a row vector.
      m_viewMatrix = matrix4(r, vector3::zero - target * r - vector3(0.0f, 0.0f, getDistance()));
    } else {
      m_viewMatrix = m_inputMatrix;
      m_orientMatrix = m_inputMatrix;
      // Elements 12 to 14 hold the translation; clearing them leaves the orientation a pure
      // rotation.
      m_orientMatrix.m[12] = m_orientMatrix.m[13] = m_orientMatrix.m[14] = 0.0f;
    }
  }
  Camera::update();
}

namespace {

// The world's member: the focus points in the order the level added them.
class FocusPointList : public Saveable {
 public:
  // The order of the fields must stay the same as in restore(), which reads them back one by one.
  bool save(SaveGameData* data, SaveType) override {
    SaveStream& s = *data->stream();
    s.Write(static_cast<unsigned>(m_points.size()));
    for (const FocusPoint& p : m_points) {
      s.Write(p.name.c_str());
      s.Write(p.position);
      s.Write(p.orientation);
    }
    return !data->failed();
  }
  bool restore(SaveGameData* data) override {
    SaveStream& s = *data->stream();
    unsigned count = 0;
    if (!s.Read(count)) return false;
    // Checked before the old points are cleared, so a count the stream cannot hold leaves the list
    // as it was.
    if (!s.canHold(count, 28)) return data->fail("m_focusPoints: %u points", count);
    m_points.clear();
    for (unsigned i = 0; i < count; ++i) {
      FocusPoint p;
      if (!s.Read(&p.name) || !s.Read(p.position) || !s.Read(p.orientation)) return false;
      m_points.push_back(std::move(p));
    }
    return true;
  }
  const char* saveToken() override { return "FocusPoints"; }

  std::vector<FocusPoint> m_points;
};

FocusPointList* listOf(const Universe& world) {
  // The cast gives null both for a missing member and for one of another type, so callers need a
  // single test.
  return dynamic_cast<FocusPointList*>(world.getMember(Universe::MemberFocusPoints));
}

}  // namespace

void focusPointsFillUpCalls(WorldUpCalls& world) {
  world.makeFocusPoints = [] { return static_cast<Saveable*>(new FocusPointList()); };
}

bool focusPointAdd(Universe& world, const char* name, const vector3& position, const vector3& orientation) {
  FocusPointList* list = listOf(world);
  if (list == nullptr) return false;
  // Names are not compared: adding the same name twice keeps two entries.
  list->m_points.emplace_back(name, position, orientation);
  return true;
}

const std::vector<FocusPoint>* focusPoints(const Universe& world) {
  const FocusPointList* list = listOf(world);
  // Points at the live vector, not a copy. A later focusPointAdd() shows through it but may move
  // the elements, so don't keep references to single points.
  return list != nullptr ? &list->m_points : nullptr;
}
