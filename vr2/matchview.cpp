/*
 * Ties per-frame camera work to the camera command's start-up and shutdown calls. A successful
 * start-up hooks the key handler, applies the tuned zoom factor and starts a once-per-frame task;
 * shutdown undoes the hook and task before the command goes. Both ends also bracket the scripted
 * play.
 */
#include "vr2/matchview.h"

#include "app/appsystems.h"
#include "app/task.h"
#include "game/hud/draw/hudrender.h"
#include "game/view/camera/cameracommand.h"
#include "game/view/camera/cameratuning.h"
#include "game/view/gamerender.h"
#include "platform/platinterface.h"
#include "vr2/scriptedplay.h"

namespace {

// The wheel's two steps, as key codes.
constexpr int kWheelUp = 3;
constexpr int kWheelDown = 5;

// The wheel arrives as key reports; a step towards the player zooms in.
void wheelKey(int key, KeyEvent event, int) {
  if (event != INKE_KeyDown || g_pCameraCommand == nullptr) return;
  // Key 3 passes true and key 5 passes false; other keys are ignored.
  if (key == kWheelUp || key == kWheelDown) g_pCameraCommand->cameraZoom(key == kWheelUp);
}

class MatchView : public Task {
 public:
  void begin() {
    if (InputInterface* input = InputInterface::i()) input->setGenericKeyFunc(wheelKey, 0);
    if (g_pCameraCommand != nullptr && CameraTuning::i() != nullptr)
      g_pCameraCommand->setZoomFactor(CameraTuning::i()->zoomFactor);
    startTask("MatchView", 1.0f, TaskType_OncePerFrame);
    scriptedPlayBegin();
  }
  void end() {
    scriptedPlayEnd();
    stopTask();
    if (InputInterface* input = InputInterface::i()) input->removeGenericKeyFunc(wheelKey);
  }

  int32_t taskFunction(float dt) override {
    CameraCommand* command = g_pCameraCommand;
    // Without a command the script's frame count stands still too.
    if (command == nullptr) return 0;
    scriptedPlayFrame();
    muiPanStatesFromArrowKeys(InputInterface::i());
    // A missing viewport skips only the camera set-up; the script and pan states have already
    // advanced.
    if (g_pViewportState == nullptr) return 0;
    const viewportState& view = *g_pViewportState;
    command->setupCamera(view.verticalFOV, view.aspect, view.nearClip, view.farClip);
    return 0;
  }

};

MatchView s_matchView;

}  // namespace

void matchViewInstall() {
  // The command's game row starts and ends the frame work with the match.
  AppSystemInstall<bool()>(CallName::ccStartup, [] {
    // begin() reads g_pCameraCommand, so it runs only after start-up succeeds.
    if (ccStartup() == 0) return false;
    s_matchView.begin();
    return true;
  });
  AppSystemInstall<bool()>(CallName::ccShutdown, [] {
    s_matchView.end();
    return ccShutdown() != 0;
  });
}
