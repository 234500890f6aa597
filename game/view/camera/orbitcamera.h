#pragma once
// The orbit camera: a Camera that looks at a target from a distance, at an orbit angle around
// the vertical axis, a declination and a roll about the line of sight. Its pose is one value,
// OrbitParameters, which focal points keep as the wanted orbit and the control and smoothing
// change. Angles are degrees; distances world units. Main thread only; nothing here fails.

#include <string>
#include <vector>

#include "core/math/vector.h"
#include "game/view/camera.h"

/// Declinations are kept just short of the poles, where the orbit angle is undefined.
inline constexpr float kCameraDeclinationLimit = 89.942696f;

/// The orbit pose of a camera or focal point.
struct OrbitParameters {
  vector3 target;
  float orbit = 0.0f;
  float declination = 0.0f;
  float roll = 0.0f;
  float distance = 1.0f;
  /// Set while a timed or scripted move owns this orbit; every distance clamp and user control
  /// clears it.
  bool scripted = false;
  /// The player may still rotate, zoom and pan while the scripted flag is set.
  bool allowUser = true;

  /// target + distance × (−sin(orbit)·cos(declination), −sin(declination), cos(orbit)·cos(declination)).
  vector3 getEye() const;
  /// Sets the orbit that looks at target from eye and clears the scripted flag. With eye on
  /// target, straight above or below it, or exactly on its +z side the orbit angle is
  /// undefined: it keeps its old value and the answer is false. On the target itself the
  /// declination is kept too (the distance is 0).
  bool setDistanceAngleDeclination(const vector3& target, const vector3& eye);
};

/// Limits the declination to ±kCameraDeclinationLimit.
float cameraLimitDeclination(float declination);
/// Wraps an orbit angle into [0, 360] by whole turns.
float cameraWrapOrbit(float orbit);

class CameraOrbitTarget : public Camera {
 public:
  enum CameraMode : int { ModeOrbit = 0 };

  /// Distance 1, angles 0, minimum distance 0, maximum the largest float.
  CameraOrbitTarget() = default;

  virtual void setCameraMode(int mode) { m_mode = mode; }
  /// Clears the scripted flag.
  virtual void setTarget(const vector3& target) {
    m_param.scripted = false;
    m_param.target = target;
  }
  /// Take effect at the next update().
  virtual void setMinDistance(float d) { m_minDistance = d; }
  virtual void setMaxDistance(float d) { m_maxDistance = d; }
  /// Stores d limited to [minimum, maximum] (the minimum checked first) and clears the
  /// scripted flag.
  virtual void setDistance(float d);
  virtual void setOrientation(const vector3& orbitDeclinationRoll);
  virtual void setOrbit(float orbit) { m_param.orbit = orbit; }
  virtual void setDeclination(float declination) { m_param.declination = declination; }
  virtual void setRoll(float roll) { m_param.roll = roll; }
  virtual const vector3& getTarget() const { return m_param.target; }
  virtual float getMinDistance() const { return m_minDistance; }
  virtual float getMaxDistance() const { return m_maxDistance; }
  virtual float getDistance() const { return m_param.distance; }
  /// (orbit, declination, roll).
  virtual vector3 getOrientation() const { return {m_param.orbit, m_param.declination, m_param.roll}; }
  virtual float getOrbit() const { return m_param.orbit; }
  virtual float getDeclination() const { return m_param.declination; }
  virtual float getRoll() const { return m_param.roll; }
  virtual void incDistance(float delta) { setDistance(m_param.distance + delta); }
  virtual void incOrbit(float delta) { m_param.orbit += delta; }
  /// Adds and limits at once.
  virtual void incDeclination(float delta) { m_param.declination = cameraLimitDeclination(m_param.declination + delta); }
  virtual void incRoll(float delta) { m_param.roll += delta; }
  /// The point the view is built around: here the pose's target.
  virtual vector3 updateGetTarget() { return m_param.target; }

  const OrbitParameters& getParam() const { return m_param; }
  /// Copies the whole pose, flags included; nothing is limited until update().
  void setParam(const OrbitParameters& param) { m_param = param; }
  int getCameraMode() const { return m_mode; }

  /// Brings the pose into range (distance, declination, one turn of orbit), builds the view
  /// and orientation matrices from it (or from the input matrix while that is in use), then
  /// the projection and eye position.
  void update() override;

 protected:
  int m_mode = ModeOrbit;
  OrbitParameters m_param;
  float m_minDistance = 0.0f;
  float m_maxDistance = 3.4028235e38f;
};

/// A named world point for scripts: the level's cameras, kept by the world and saved with it.
struct FocusPoint {
  FocusPoint() = default;
  FocusPoint(const char* name_, const vector3& position_, const vector3& orientation_)
      : name(name_ != nullptr ? name_ : ""), position(position_), orientation(orientation_) {}
  std::string name;
  vector3 position;
  vector3 orientation;
};

class SaveGameData;
class Universe;
struct WorldUpCalls;

/// The world's list of the level's focus points (its member "m_focusPoints"), made with each
/// world through the filled slot.
void focusPointsFillUpCalls(WorldUpCalls& world);
/// Adds a focus point to the world's list (what the level library's "addCamera" does); false
/// when the world has no list.
bool focusPointAdd(Universe& world, const char* name, const vector3& position, const vector3& orientation);
/// The world's focus points in the order they were added (null: none).
const std::vector<FocusPoint>* focusPoints(const Universe& world);
