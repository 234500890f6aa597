// The sensors view's host: what the view drives of the game camera, the viewport, the movement
// disc and the command interface. Without a camera command (no match yet) the camera reads as
// a neutral orbit and writes go nowhere.
#include <algorithm>

#include "game/hud/mainui.h"
#include "game/hud/sensorsmanager.h"
#include "game/players/player.h"
#include "game/sensors/pieplate.h"
#include "game/view/background/background.h"
#include "game/view/camera/cameracommand.h"
#include "game/view/camera/cameratuning.h"
#include "game/view/scenesetup.h"
#include "game/view/upcalls.h"
#include "game/world/universe.h"

namespace {
// Looked up again on each call, because the camera lives inside the camera command and the pointer
// is good only as long as that object is.
CameraVQ* gameCamera() { return g_pCameraCommand != nullptr ? &g_pCameraCommand->getCamera() : nullptr; }
}  // namespace

OrbitParameters MainUISensorsHost::cameraParams() {
  CameraVQ* camera = gameCamera();
  return camera != nullptr ? camera->getParam() : OrbitParameters{};
}

void MainUISensorsHost::setCameraParams(const OrbitParameters& params) {
  if (CameraVQ* camera = gameCamera()) camera->setParam(params);
}

float MainUISensorsHost::cameraDistance() {
  CameraVQ* camera = gameCamera();
  return camera != nullptr ? camera->getDistance() : 0.0f;
}

void MainUISensorsHost::setCameraDistance(float distance) {
  if (CameraVQ* camera = gameCamera()) camera->setDistance(distance);
}

// Without a camera the minimum and the maximum both read 0, so the reported zoom range shrinks to
// a single point.
float MainUISensorsHost::cameraMinDistance() {
  CameraVQ* camera = gameCamera();
  return camera != nullptr ? camera->getMinDistance() : 0.0f;
}

float MainUISensorsHost::cameraMaxDistance() {
  CameraVQ* camera = gameCamera();
  return camera != nullptr ? camera->getMaxDistance() : 0.0f;
}

void MainUISensorsHost::setCameraMinDistance(float distance) {
  if (CameraVQ* camera = gameCamera()) camera->setMinDistance(distance);
}

void MainUISensorsHost::setCameraMaxDistance(float distance) {
  if (CameraVQ* camera = gameCamera()) camera->setMaxDistance(distance);
}

// Hands out a pointer to the command's own focal parameters, so a write through it changes them
// directly. The history must have a current entry first; otherwise the caller gets null and has to
// test for it.
OrbitParameters* MainUISensorsHost::focalParams() {
  if (g_pCameraCommand == nullptr || g_pCameraCommand->history().getCurrent() == nullptr) return nullptr;
  return &g_pCameraCommand->getFocalParam();
}

void MainUISensorsHost::setInterpolation(bool on) {
  if (g_pCameraCommand != nullptr) g_pCameraCommand->useInterpolation(on);
}

void MainUISensorsHost::setControl(bool on) {
  if (g_pCameraCommand != nullptr) g_pCameraCommand->allowControl(on);
}

// Measures how far the camera would stand from its focus selection by updating a temporary focal
// point, which leaves the camera itself alone. On false, distance keeps the value the caller gave
// it.
bool MainUISensorsHost::focusSelectionDistance(float& distance) {
  if (g_pCameraCommand == nullptr) return false;
  Selection* focus = g_pCameraCommand->getFocusSelection();
  if (focus == nullptr || focus->empty()) return false;
  FocalPoint point(*focus);
  float minimum = 0.0f;
  // The value passed through minimum is not read afterwards; only the distance held by the point
  // matters here.
  point.update(&minimum);
  distance = point.param().distance;
  return true;
}

// An empty selection is ignored, so the camera keeps its present focus.
void MainUISensorsHost::focusKeepingEye(const Selection& selection) {
  if (g_pCameraCommand != nullptr && !selection.empty()) g_pCameraCommand->adjustFocusKeepingEyePosition(selection);
}

// Replaces the contents of out instead of adding to them. Without a universe or a current player
// out stays as it was, so a caller that needs an empty result must clear it first.
void MainUISensorsHost::localShips(Selection& out) {
  Player* player = universe != nullptr ? universe->getCurrentPlayer() : nullptr;
  if (player != nullptr) out = player->getAwakeShips();
}

float MainUISensorsHost::defaultMaxDistance() {
  return CameraTuning::i() != nullptr ? CameraTuning::i()->defaultMaxDistance : 0.0f;
}

float MainUISensorsHost::nearClip() {
  CameraVQ* camera = gameCamera();
  return camera != nullptr ? camera->getNearClip() : 0.0f;
}

float MainUISensorsHost::farClip() {
  CameraVQ* camera = gameCamera();
  return camera != nullptr ? camera->getFarClip() : 0.0f;
}

// Both planes change together or, without a camera, neither does.
void MainUISensorsHost::setClips(float nearClip, float farClip) {
  if (CameraVQ* camera = gameCamera()) {
    camera->setNearClip(nearClip);
    camera->setFarClip(farClip);
  }
}

// The movement disc belongs to the owner and is reached without a null test, unlike the camera, so
// the owner must be set and must outlive this host.
float MainUISensorsHost::discReach() { return m_owner->pieplate().getMaxMovementDistance(); }

void MainUISensorsHost::setDiscReach(float reach) { m_owner->pieplate().setMaxMovementDistance(reach); }

void MainUISensorsHost::showFilterMenu(bool) {
  // The sensors filter menu is not built yet.
}

// The state is kept in the owner's core and not in the host, so the getter below reads back the
// same value.
void MainUISensorsHost::setSensorsViewState(int32_t state) { m_owner->impl().sensorsViewState = state; }

int32_t MainUISensorsHost::sensorsViewState() { return m_owner->impl().sensorsViewState; }

void MainUISensorsHost::wideScreenIn(float seconds, float aspect) { m_owner->impl().wideScreenIn(seconds, aspect, false); }

void MainUISensorsHost::wideScreenOut(float seconds) { m_owner->impl().wideScreenOut(seconds); }

bool MainUISensorsHost::hasBackground() { return gameRenderGetBackground() != nullptr; }

void MainUISensorsHost::setBackgroundBrightness(float brightness) {
  // Only the factor is stored here. Values outside the range are pulled in: 1.4 becomes 1 and -0.2
  // becomes 0.
  m_owner->impl().backgroundColourFactor = std::clamp(brightness, 0.0f, 1.0f);
}

int MainUISensorsHost::loadSound(const char* path) { return viewUpCalls().loadPatch(path); }

long MainUISensorsHost::playSound(int patch, float) {
  // A negative patch number ends here with -1, before the sound calls are reached.
  if (patch < 0) return -1;
  return viewUpCalls().playPatch(patch, vector3(0.0f, 0.0f, 0.0f), false);
}

void MainUISensorsHost::stopSound(long handle, float fade) { viewUpCalls().stopPatch(handle, fade); }

void MainUISensorsHost::setSoundInSensors(bool) {
  // The sound manager keeps no sensors-view state yet.
}

// Gives null when there is no camera, where the value getters give 0, so the caller must test the
// result.
const Camera* MainUISensorsHost::drawCamera() { return gameCamera(); }

float MainUISensorsHost::worldBoundsSize() {
  if (universe == nullptr) return 0.0f;
  const vector3& bounds = universe->getWorldBoundsInner();
  // The larger horizontal extent counts and the height is left out: bounds of x 4000 and z 6000
  // give 6000, whatever y is.
  return std::max(bounds.x, bounds.z);
}
