#pragma once
// The two small engines that change an orbit pose over time: CameraControl turns mouse drags
// and wheel steps into changes of the wanted pose, CameraInterpolation moves the real camera
// smoothly towards it (angles along cubic curves, points along curves in logarithmic space).
// Both run in fixed sub-steps (240 a second by default, at most 64 per call) and read their
// tuning from the camera tuning file. Main thread only; a missing file or key is warned about
// and leaves the defaults.

#include "game/view/camera/orbitcamera.h"

/// Warning ids of the tuning loads.
inline constexpr unsigned long kCameraWarningFile = 0x43414D20;
inline constexpr unsigned long kCameraWarningValue = 0x43414D49;

/// One step of length t along the cubic from x (velocity v) towards target; x and v advance.
void EvalCubic(float& x, float& v, float target, float t);
/// The same for an angle in degrees: the short way round, the result wrapped into [0, 360].
void EvalCubicAngle(float& x, float& v, float target, float t);
/// The same in logarithmic space of base around goal, settling offset away from it (or on it
/// from within offset). At exactly goal ± offset the value has arrived: its velocity becomes 0.
void CubicLogUnsigned(float& x, float& v, float goal, float offset, float t, float base);

class CameraControl {
 public:
  enum Tuning { DragZoomScalar, DragRotateScalar, WheelEvalThreshold, WheelTrackingTimeSteps, WheelZoomTrack, TuningCount };
  enum Action { ActionNone = 0, ActionRotate = 1, ActionZoom = 2 };

  /// Reads the five keys; false (warned, nothing read) when the file cannot be run.
  bool loadTuning(const char* path);
  /// Replaces (does not add to) the stored movement.
  void mouseMoved(float dx, float dy) {
    m_mouseX = dx;
    m_mouseY = dy;
  }
  /// A wheel step: a state, not a counter, until the next frame.
  void zoom(bool in) { m_zoomRequest = in ? ZoomIn : ZoomOut; }
  void setZoomFactor(float factor) { m_zoomFactor = factor; }
  /// Applies the wheel zoom and a drag (zoom with zoomDrag, else rotation) to p; the rotation
  /// in degrees is added to rotated.
  void execute(OrbitParameters& p, float dt, bool zoomDrag, bool drag, float& rotated);
  void mouseWheelZoom(OrbitParameters& p, float dt);

  int getLastAction() const { return m_lastAction; }
  float getLastZoomAmount() const { return m_lastDistanceChange; }
  float getPendingZoom() const { return m_pendingZoom; }
  float tuning(Tuning index) const { return m_tuning[index]; }

 private:
  enum ZoomRequest { ZoomIn = 0, ZoomOut = 1, ZoomNone = 2 };
  float m_mouseX = 0.0f;
  float m_mouseY = 0.0f;
  int m_zoomRequest = ZoomNone;
  float m_tuning[TuningCount] = {4.0f, 120.0f, 0.001f, 240.0f, 0.05f};
  float m_zoomFactor = 2.15f;
  float m_pendingZoom = 0.0f;
  float m_wheelVelocity = 0.0f;
  int m_lastAction = ActionNone;
  float m_lastDistanceChange = 0.0f;
  float m_lastOrbitChange = 0.0f;
  float m_lastDeclinationChange = 0.0f;
};

class CameraInterpolation {
 public:
  enum Tuning { AngleSpeed, PositionSpeed, PositionThreshold, PositionBase, TimeSteps, TuningCount };

  bool loadTuning(const char* path);
  /// Moves camera towards goal by dt (see the file comment); the roll is not smoothed.
  void interpolate(CameraOrbitTarget& camera, const OrbitParameters& goal, float dt);
  float tuning(Tuning index) const { return m_tuning[index]; }

 private:
  float m_orbitVelocity = 0.0f;
  float m_declinationVelocity = 0.0f;
  float m_targetVelocity[3] = {};
  float m_eyeVelocity[3] = {};
  float m_tuning[TuningCount] = {0.1f, 0.02f, 0.2f, 2.0f, 240.0f};
};

/// The number of fixed sub-steps of dt at stepsPerSecond, at most 64.
unsigned cameraSubSteps(float dt, float stepsPerSecond);
