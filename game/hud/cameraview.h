#pragma once
// What the command handlers and the heads-up drawing ask of the game camera's command (focus,
// focus history, zoom, pan), behind one view so that tests can watch the camera. The
// program's view forwards to g_pCameraCommand and does nothing without one. Main thread, render clock.

class Selection;

class CameraCommandView {
 public:
  virtual ~CameraCommandView() = default;
  /// The view in use: the one set for a test, else the program's.
  static CameraCommandView& i();
  /// Puts view in place of the program's (null: the program's again); not owned.
  static void setForTests(CameraCommandView* view);

  virtual void focus(const Selection& selection, bool zoomIfSame, bool zoomToFit, bool cull);
  virtual void focusBack();
  virtual void focusForward();
  /// The focus follows ships.
  virtual bool focusedOnShips() const;
  /// What the focus follows; null without a camera or a focus.
  virtual const Selection* getFocusSelection() const;
  virtual void setZoomFactor(float factor);
  virtual void cameraZoom(bool zoomIn);
  /// Pans for seconds by the vertical and horizontal amounts, each in [-1, 1].
  virtual void cameraPan(float seconds, float vertical, float horizontal);
};
