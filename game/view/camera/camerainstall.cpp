/*
 * Connects the camera command, its tuning and the focus behaviour to other parts of the program by
 * filling their call tables with small functions. Those that need the global command, tuning or
 * viewport look it up at each call, not at installation, so the tables can be filled before these
 * objects exist. When one is absent, the function does nothing or returns a fallback.
 */
#include "game/view/camera/camerainstall.h"

#include "app/appsystems.h"
#include "game/session/upcalls.h"
#include "game/squadrons/upcalls.h"
#include "game/view/camera/cameracommand.h"
#include "game/view/camera/cameratuning.h"
#include "game/view/gamerender.h"
#include "game/view/gamerender3d.h"
#include "game/world/upcalls.h"
#include "lua/upcalls.h"

namespace {

// The fallbacks passed in equal the initial values of the CameraTuning members (3, 900000 and 70),
// so the answers are the same before the tuning's start-up as after a file that leaves these keys
// out. Change both together.
float tuningOr(float CameraTuning::*member, float fallback) {
  return CameraTuning::i() != nullptr ? CameraTuning::i()->*member : fallback;
}

void focusOnFleet() {
  if (g_pCameraCommand != nullptr) g_pCameraCommand->focusOnFleet();
}

// The move to a carrier that took the focused ship inside: to 1000 units from it, at this many
// units a second, and at once when the eye is already within the threshold of its end.
constexpr float kDockedFocusDistance = 1000.0f;
constexpr float kDockedFocusSpeed = 2000.0f;
constexpr float kDockedFocusThreshold = 100.0f;

}  // namespace

void cameraCommandInstall() {
  AppSystemInstall<bool()>(CallName::ccStartup, [] { return ccStartup() != 0; });
  AppSystemInstall<bool()>(CallName::ccShutdown, [] { return ccShutdown() != 0; });
  AppSystemInstall<float()>(CallName::CameraTuning_nearClip, [] { return tuningOr(&CameraTuning::nearClip, 3.0f); });
  AppSystemInstall<float()>(CallName::CameraTuning_farClip, [] { return tuningOr(&CameraTuning::farClip, 900000.0f); });
  AppSystemInstall<float()>(CallName::CameraTuning_verticalFOV,
                            [] { return tuningOr(&CameraTuning::verticalFOV, 70.0f); });
  AppSystemInstall<void()>(CallName::CameraTuning_ResetPanStates, [] {
    if (CameraTuning::i() != nullptr) CameraTuning::i()->ResetPanStates();
  });
  AppSystemInstall<void()>(CallName::CameraCommand_focusOnFleet, focusOnFleet);
}

void cameraCommandFillSceneUpCalls(SceneFrameUpCalls& scene) {
  scene.cameraCommand = [](float dt) {
    if (g_pCameraCommand != nullptr) g_pCameraCommand->taskFunction(dt);
  };
}

// Without a viewport state the field is 70 degrees at aspect 1, the same defaults fitDistance uses
// for focal points, so both size limits agree.
void cameraFillUpCalls(WorldUpCalls& world) {
  // Each world keeps the level's focus points.
  focusPointsFillUpCalls(world);
  // The closest zoom distance of an object needs the view's field.
  world.viewField = [](float* fovDegrees, float* aspect) {
    *fovDegrees = g_pViewportState != nullptr ? g_pViewportState->verticalFOV : 70.0f;
    *aspect = g_pViewportState != nullptr ? g_pViewportState->aspect : 1.0f;
  };
  // Render interpolation blends the objects near the game camera.
  world.gameCamera = [] {
    // Null when there is no command, so the result has to be tested before it goes to
    // cameraPosition or cameraViewMatrix, which dereference their argument directly. The cast
    // makes the lambda's deduced return type a const Camera pointer.
    return g_pCameraCommand != nullptr ? static_cast<const Camera*>(&g_pCameraCommand->getCamera()) : nullptr;
  };
  cameraFillViewUpCalls(world);
}

void cameraFillViewUpCalls(WorldUpCalls& world) {
  world.cameraPosition = [](const Camera* camera) { return camera->getPosition(); };
  world.cameraViewMatrix = [](const Camera* camera) { return camera->getViewMatrix(); };
}

void cameraFillSessionUpCalls(SessionUpCalls& session) { session.focusOnFleet = focusOnFleet; }

void cameraFillUpCalls(SquadronsUpCalls& squadrons) {
  squadrons.dockedInside = [](const Sob& ship, const Sob& carrier) {
    CameraCommand* camera = g_pCameraCommand;
    if (camera == nullptr || !camera->focusedOnShips()) return;
    const Selection* focus = camera->getFocusSelection();
    // One docked ship out of a larger focus is enough: the camera then moves to the carrier. A
    // ship outside the focus leaves the view alone.
    if (focus == nullptr || !focus->contains(&ship)) return;
    camera->focusToDistanceWithSpeed(kDockedFocusDistance, kDockedFocusThreshold, kDockedFocusSpeed, carrier, true);
  };
}

void cameraFillUpCalls(LuaUpCalls& lua) {
  lua.cameraStartup = [] { return CameraTuning::startup() != 0; };
  // False without an instance, so cameraStartup has to run before cameraLoadTuning.
  lua.cameraLoadTuning = [](const char* path) { return CameraTuning::i() != nullptr && CameraTuning::i()->loadTuning(path); };
  lua.cameraShutdown = [] { return CameraTuning::shutdown() != 0; };
}
