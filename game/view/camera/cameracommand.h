#pragma once
// The player's camera as the game drives it. The command owns the game camera (CameraVQ),
// the mouse-and-wheel control and the smoothing, and the focus history. Once per drawn frame
// the scene calls taskFunction: it applies the pending pan, follows the focus, lets the player
// rotate and zoom, keeps the distance within the camera's limits, pushes the eye out of ships
// and moves the real camera smoothly towards the wanted orbit. On top of that it runs two
// kinds of timed move: to a distance from a point or object (setFocusDistance), and from one
// eye and target pair to another (interpolate).
//
// One instance, g_pCameraCommand, from the game's module row "CameraCommand" (ccStartup) to
// its shut-down. The camera never writes simulation state. Main thread only; operations on
// empty selections and null objects do nothing.

#include <memory>
#include <vector>

#include "app/task.h"
#include "game/view/camera/cameracontrol.h"
#include "game/view/camera/cameravq.h"
#include "game/view/camera/focalpoint.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"

class Sob;

/// A hook called at the end of each camera frame step with the camera.
class CameraCommandExtUpdate {
 public:
  virtual ~CameraCommandExtUpdate() = default;
  virtual void Update(const Camera& camera) = 0;
};

/// How long the camera waits on a focus with nothing in it before it falls back to the fleet.
extern float twkCollapseTimeDelay;

class CameraCommand : public Task {
 public:
  static constexpr unsigned kHistoryCapacity = 20;

  /// The camera's limits from the tuning, distance 10000, a point focal point at the origin.
  CameraCommand();
  ~CameraCommand() override;

  /// One frame step; 0.
  int32_t taskFunction(float dt) override;

  // Flags.
  /// The previous value.
  bool useShipCollision(bool on);
  void manualOverride(bool on) { m_manualOverride = on; }
  void allowControl(bool on) { m_allowControl = on; }
  void useInterpolation(bool on) { m_useInterpolation = on; }

  // Camera set-up and queries.
  void setupCamera(float verticalFOV, float aspectRatio, float nearClip, float farClip);
  CameraVQ& getCamera() { return m_camera; }
  OrbitParameters& getFocalParam() { return current().param(); }
  Selection* getFocusSelection() { return m_history.getFocusSelection(); }
  bool focusedOnShips() const { return m_history.getCurrent() != nullptr && m_history.getCurrent()->followsSelection(); }
  /// The current focal point (there always is one).
  FocalPoint& current() const { return *m_history.getCurrent(); }
  /// False when the focus follows a selection; otherwise its anchor.
  bool getFocusLocation(vector3& out) const;
  float getLastZoomAmount() const { return m_control.getLastZoomAmount(); }
  CameraList& history() { return m_history; }
  CameraControl& control() { return m_control; }
  CameraInterpolation& interpolation() { return m_interpolation; }
  float totalPanned() const { return m_totalPanned; }
  void resetPanned() { m_totalPanned = 0.0f; }
  float totalRotated() const { return m_totalRotated; }
  void resetRotated() { m_totalRotated = 0.0f; }
  float collapseTimer() const { return m_collapseTimer; }
  const vector3& pendingPan() const { return m_panOffset; }
  bool isFocusDistanceMoving() const { return m_focusDistance != nullptr; }
  bool isTimedMoveActive() const { return m_timedMove; }

  // Timed moves.
  void setFocusDistance(const vector3& point, float distance, float threshold, float seconds, const SobID& object,
                        bool allowUser);
  void focusToDistanceWithSpeed(float distance, float threshold, float speed, const Sob& object, bool allowUser);
  void focusToDistanceWithTime(float distance, float threshold, float seconds, const Sob& object);
  void interpolate(const vector3& startTarget, const vector3& startEye, const vector3& endTarget,
                   const vector3& endEye, float seconds);

  // Hooks, not owned; one added twice is called twice.
  void addExtUpdate(CameraCommandExtUpdate* hook) { m_hooks.push_back(hook); }
  void removeExtUpdate(CameraCommandExtUpdate* hook);

  // Focus.
  void focus(const Selection& selection, bool zoomIfSame, bool zoomToFit, bool cull);
  void focus(Sob* object, bool zoomIfSame, bool zoomToFit);
  void focusOnSelection(const Selection& selection, bool zoomIfSame, bool zoomToFit);
  bool focusOnFleet();
  void focusOnPoint(const vector3& point);
  void focusOnPointGivenEye(const vector3& point, const vector3& eye, bool scripted, bool allowUser);
  void focusGivenEyePosition(const Selection& selection, const vector3& eye);
  void focusOnPointKeepingEyePosition(const vector3& point);
  void adjustFocusKeepingEyePosition(const Selection& selection);
  void focusBack();
  void focusForward();
  void focusSave();
  void focusRestore();
  void focusReset();
  bool isFocussed(const Selection& selection) const;
  bool hasFocussed(const Sob* object) const;
  void resetCameraList();

  /// What the command reads of the game's timers, the mouse buttons and the local fleet;
  /// tests put fakes in (null members: the game's own).
  struct Services {
    uint32_t (*startTimer)(float seconds) = nullptr;
    float (*remainingMs)(uint32_t timer) = nullptr;
    /// The real time the timers counted in their last update (0 while paused).
    float (*timersLastStep)() = nullptr;
    bool (*keyIsDown)(int key) = nullptr;
    /// The local player's awake ships, or null.
    const Selection* (*localFleet)() = nullptr;
  };
  static void setServicesForTests(const Services& services);

  // Pan, zoom and collision.
  void cameraPan(float dt, float forward, float right);
  void calculatePan(float dt, vector3& step);
  void cameraZoom(bool zoomIn);
  void cameraMouseMoved(float dx, float dy) { m_control.mouseMoved(dx, dy); }
  void setZoomFactor(float factor) { m_control.setZoomFactor(factor); }
  void collideWithShips();
  Sob* getCollidingObject(const vector3& point);

 private:
  struct FocusDistance {
    SobID object;
    vector3 target;
    vector3 offset;
    uint32_t timer = 0;
    float durationMs = 0.0f;
    float finalDistance = 0.0f;
    float travel = 0.0f;
    bool savedFloat = true;
  };

  void clampDistance(FocalPoint& point) const;
  FocalPoint* placeFocalPoint(const vector3& target, const vector3& eye);
  bool advanceFocusDistance();
  void endFocusDistance();
  // Steps the history back or forward, keeping the orbit angle and declination.
  void stepFocus(bool back);
  void followSelectionOf(FocalPoint& point, Sob* object);
  float cullRadiusSquared() const;
  bool timersRun() const;
  bool insideGrownBox(Sob* sob, const vector3& point) const;

  CameraInterpolation m_interpolation;
  CameraControl m_control;
  CameraVQ m_camera;
  bool m_followShift = true;
  bool m_useInterpolation = true;
  bool m_allowControl = true;
  bool m_manualOverride = false;
  bool m_useShipCollision = true;
  CameraList m_history{kHistoryCapacity};
  float m_collapseTimer = 0.0f;
  vector3 m_panOffset;
  float m_panSpeedTimer = 0.0f;
  int m_lastPanDirections = 0;
  vector3 m_panVelocity;
  Selection m_savedSelection;
  vector3 m_savedTarget;
  vector3 m_savedEye;
  bool m_saved = false;
  float m_totalPanned = 0.0f;
  float m_totalRotated = 0.0f;
  std::unique_ptr<FocusDistance> m_focusDistance;
  bool m_timedMove = false;
  vector3 m_startTarget, m_startEye, m_endTarget, m_endEye;
  float m_moveDuration = 0.0f;
  float m_moveElapsed = 0.0f;
  std::vector<CameraCommandExtUpdate*> m_hooks;
  std::vector<Sob*> m_candidates;
};

/// The one camera command, or null outside a game.
extern CameraCommand* g_pCameraCommand;
/// The game module row's start-up: creates the command and loads its tunings; 1 (0 when it
/// cannot be made). The camera tuning must exist.
int ccStartup();
/// Destroys the command; 1.
int ccShutdown();

// Free focus helpers; positions are the objects' focus positions.
unsigned ccCountSobsNearPoint(const Selection& selection, float radiusSquared, const vector3& point);
unsigned ccFocusCullRadiusGeneral(Selection& out, Selection& in, float radiusSquared, const vector3& centre);
/// Drops the members far from the rest (see the focus code); the size left.
unsigned ccFocusCullRadiusMean(Selection& selection, float radiusSquared, vector3* centre);
/// Whether the object moves faster than one unit a second.
bool ccIsSobMoving(Sob* sob);
bool ccShouldCameraBeLocked(const Selection& selection);
bool ccIsSobOnscreen(const Sob* sob);
