#include "vr2/matchview.h"

#include "app/appsystems.h"
#include "app/task.h"
#include "game/view/camera/cameracommand.h"
#include "game/view/camera/cameratuning.h"
#include "game/view/gamerender.h"
#include "game/view/scenesetup.h"
#include "platform/platinterface.h"

namespace {

// Key codes the driver reads: the wheel's two steps and the arrow keys.
constexpr int kWheelUp = 3;
constexpr int kWheelDown = 5;
constexpr int kArrowLeft = 37;
constexpr int kArrowUp = 38;
constexpr int kArrowRight = 39;
constexpr int kArrowDown = 40;
constexpr const char* kBackdrop = "Deepfield";

// The wheel arrives as key reports; a step towards the player zooms in.
void wheelKey(int key, KeyEvent event, int) {
  if (event != INKE_KeyDown || g_pCameraCommand == nullptr) return;
  if (key == kWheelUp || key == kWheelDown) g_pCameraCommand->cameraZoom(key == kWheelUp);
}

class MatchView : public Task {
 public:
  void begin() {
    // Until the level library loads a level's own backdrop, a match shows the bundled one.
    if (gameRenderGetBackground() == nullptr) gameRenderLoadBackground(kBackdrop);
    if (InputInterface* input = InputInterface::i()) input->setGenericKeyFunc(wheelKey, 0);
    if (g_pCameraCommand != nullptr && CameraTuning::i() != nullptr)
      g_pCameraCommand->setZoomFactor(CameraTuning::i()->zoomFactor);
    startTask("MatchView", 1.0f, TaskType_OncePerFrame);
  }
  void end() {
    stopTask();
    if (InputInterface* input = InputInterface::i()) input->removeGenericKeyFunc(wheelKey);
  }

  int32_t taskFunction(float dt) override {
    CameraCommand* command = g_pCameraCommand;
    if (command == nullptr) return 0;
    drive(*command, dt);
    if (g_pViewportState == nullptr) return 0;
    const viewportState& view = *g_pViewportState;
    command->setupCamera(view.verticalFOV, view.aspect, view.nearClip, view.farClip);
    return 0;
  }

 private:
  // The arrow keys hold the camera tuning's pan states, which the command interface's panning
  // reads each drawn frame with the screen edges; the mouse turns the camera through the
  // interface's camera mode.
  void drive(CameraCommand&, float) {
    InputInterface* input = InputInterface::i();
    CameraTuning* tuning = CameraTuning::i();
    if (input == nullptr || tuning == nullptr) return;
    tuning->SetState(0, input->keyIsDown(kArrowUp) ? 0 : 1);
    tuning->SetState(1, input->keyIsDown(kArrowDown) ? 0 : 1);
    tuning->SetState(2, input->keyIsDown(kArrowLeft) ? 0 : 1);
    tuning->SetState(3, input->keyIsDown(kArrowRight) ? 0 : 1);
  }
};

MatchView s_matchView;

}  // namespace

void matchViewInstall() {
  // The command's game row starts and ends the frame work with the match.
  AppSystemInstall<bool()>(CallName::ccStartup, [] {
    if (ccStartup() == 0) return false;
    s_matchView.begin();
    return true;
  });
  AppSystemInstall<bool()>(CallName::ccShutdown, [] {
    s_matchView.end();
    return ccShutdown() != 0;
  });
}
