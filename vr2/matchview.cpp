#include "vr2/matchview.h"

#include "app/appsystems.h"
#include "app/task.h"
#include "game/hud/upcalls.h"
#include "game/view/camera/cameracommand.h"
#include "game/view/camera/cameratuning.h"
#include "game/view/gamerender.h"
#include "game/view/gamerender3d.h"
#include "game/view/scenesetup.h"
#include "model/text/debugrender.h"
#include "platform/platinterface.h"
#include "vr2/soundinstall.h"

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
    m_haveCursor = false;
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
    CameraVQ& camera = command->getCamera();
    camera.updateCameraFloat(dt);
    camera.updateCameraShake(dt);
    // Until the in-game interface exists, the drawn camera is the listener.
    soundFollowCamera(camera, dt);
    return 0;
  }

  // The main game region draws the scene inside the frame the region tree's drawing begins
  // and ends.
  static void drawGameView() {
    if (g_pCameraCommand == nullptr || g_pViewportState == nullptr) return;
    CameraVQ& camera = g_pCameraCommand->getCamera();
    gameRendererStart3D(&camera);
    gameRender3DSetup(&camera);
    gameRender3D(&camera);
    // The frame's debug drawing, the interface graphics' elements among it, over the scene.
    DebugRender::SetAutoClear("", true);
    DebugRender::Display();
    gameRendererEnd3D();
  }

 private:
  void drive(CameraCommand& command, float dt) {
    InputInterface* input = InputInterface::i();
    if (input == nullptr) return;
    // The region tree's update reads the mouse too; reading it here as well keeps the camera
    // on this frame's position whichever of the two tasks runs first.
    input->pollMouse();
    float x = 0.0f, y = 0.0f;
    input->getCursorPosition(x, y);
    if (m_haveCursor && (x != m_cursorX || y != m_cursorY)) command.cameraMouseMoved(x - m_cursorX, y - m_cursorY);
    m_cursorX = x;
    m_cursorY = y;
    m_haveCursor = true;
    const float forward = (input->keyIsDown(kArrowUp) ? 1.0f : 0.0f) - (input->keyIsDown(kArrowDown) ? 1.0f : 0.0f);
    const float right = (input->keyIsDown(kArrowRight) ? 1.0f : 0.0f) - (input->keyIsDown(kArrowLeft) ? 1.0f : 0.0f);
    command.cameraPan(dt, forward, right);
  }

  bool m_haveCursor = false;
  float m_cursorX = 0.0f;
  float m_cursorY = 0.0f;
};

MatchView s_matchView;

}  // namespace

void matchViewFillHudUpCalls(HudUpCalls& hud) { hud.drawGameView = MatchView::drawGameView; }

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
