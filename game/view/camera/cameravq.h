#pragma once
// The game camera: the orbit camera the scene is drawn from, with a slow float of the look-at
// point (so the view never stands perfectly still) and a shake rotation applied to the
// finished view. The float and the shake are advanced once per drawn frame; the shake draws
// from the C library's rand, never from the game's streams, and only while one runs.
// Main thread only.

#include "core/math/matrix.h"
#include "game/view/camera/orbitcamera.h"

class CameraVQ : public CameraOrbitTarget {
 public:
  CameraVQ() = default;

  /// The orbit camera's update, then the shake on the view and orientation, then the frustum.
  void update() override;
  /// The orbit target plus the float offset.
  vector3 updateGetTarget() override { return m_param.target + m_floatOffset; }
  void updateCameraFloat(float dt);
  void updateCameraShake(float dt);

  bool isFloatEnabled() const { return m_floatEnabled; }
  void setFloatEnabled(bool on) { m_floatEnabled = on; }
  float getFloatRamp() const { return m_floatRamp; }
  const vector3& getFloatOffset() const { return m_floatOffset; }
  /// Starts a shake lasting seconds (nothing in the game starts one yet).
  void shake(float seconds) { m_shakeTime = seconds; }
  const matrix3& getShakeRotation() const { return m_shake; }

 private:
  float m_floatTime = 0.0f;
  bool m_floatEnabled = true;
  float m_floatRamp = 1.0f;
  vector3 m_floatOffset;
  matrix3 m_shake;
  float m_shakeTime = 0.0f;
};
