/*
 * Passes focus, zoom and pan requests on to the camera command, testing g_pCameraCommand on each
 * call, so the view can be used before that object exists and after it is gone. Callers get the
 * view from i(), which prefers the one given to setForTests over the static program instance.
 */
#include "game/hud/cameraview.h"

#include "game/view/camera/cameracommand.h"
#include "game/world/sob/selection.h"

namespace {
CameraCommandView s_program;
// Not owned: it has to be reset with setForTests(nullptr) before the view it points to is
// destroyed, or i() would return a dangling reference.
CameraCommandView* s_forTests = nullptr;
}  // namespace

CameraCommandView& CameraCommandView::i() { return s_forTests != nullptr ? *s_forTests : s_program; }
void CameraCommandView::setForTests(CameraCommandView* view) { s_forTests = view; }

void CameraCommandView::focus(const Selection& selection, bool zoomIfSame, bool zoomToFit, bool cull) {
  if (g_pCameraCommand != nullptr) g_pCameraCommand->focus(selection, zoomIfSame, zoomToFit, cull);
}

void CameraCommandView::focusBack() {
  if (g_pCameraCommand != nullptr) g_pCameraCommand->focusBack();
}

void CameraCommandView::focusForward() {
  if (g_pCameraCommand != nullptr) g_pCameraCommand->focusForward();
}

bool CameraCommandView::focusedOnShips() const { return g_pCameraCommand != nullptr && g_pCameraCommand->focusedOnShips(); }

const Selection* CameraCommandView::getFocusSelection() const {
  return g_pCameraCommand != nullptr ? g_pCameraCommand->getFocusSelection() : nullptr;
}

void CameraCommandView::setZoomFactor(float factor) {
  if (g_pCameraCommand != nullptr) g_pCameraCommand->setZoomFactor(factor);
}

void CameraCommandView::cameraZoom(bool zoomIn) {
  if (g_pCameraCommand != nullptr) g_pCameraCommand->cameraZoom(zoomIn);
}

void CameraCommandView::cameraPan(float seconds, float vertical, float horizontal) {
  if (g_pCameraCommand != nullptr) g_pCameraCommand->cameraPan(seconds, vertical, horizontal);
}
