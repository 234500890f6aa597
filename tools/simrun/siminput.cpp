#include "siminput.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "game/hud/draw/hudrender.h"
#include "game/hud/mainui.h"
#include "game/hud/mainuiimpl.h"
#include "game/hud/upcalls.h"
#include "game/players/player.h"
#include "game/sensors/overlay/orderfeedback.h"
#include "game/sensors/upcalls.h"
#include "game/session/gameobj.h"
#include "game/session/order.h"
#include "game/session/senders.h"
#include "game/squadrons/squadron.h"
#include "game/view/camera/cameracommand.h"
#include "game/view/gamerender.h"
#include "game/world/universe.h"
#include "model/text/textinstall.h"
#include "platform/inputscript.h"
#include "platform/platinterface.h"

namespace {

// The mouse and keys of the script's current step; nothing else of the platform's input.
class ScriptedInput : public InputInterface {
 public:
  bool initialize() override { return true; }
  bool denitialize() override { return true; }
  void getCursorDelta(float& dx, float& dy) const override { dx = dy = 0.0f; }
  void getCursorPosition(float& px, float& py) const override { px = x, py = y; }
  // The interface moves the cursor onto the disc; the script places it again next frame.
  void setCursorPosition(float px, float py) override { x = px, y = py; }
  void resetCursor() override {}
  void pollMouse() override {}
  void setMouseLocked(bool) override {}
  bool isMouseLocked() const override { return false; }
  void setKeyFunc(int, KeyCallback, int) override {}
  void removeKeyFunc(int) override {}
  void setGenericKeyFunc(KeyCallback, int) override {}
  void removeGenericKeyFunc(KeyCallback) override {}
  bool keyIsDown(int key) const override { return key >= 0 && key < 256 && down[key]; }
  void keyDownMousePos(int, float&, float&) const override {}
  void clearKeyHistory(int) override {}
  void clearKeyHistory() override {}
  void acquireInput(bool) override {}
  bool setActive(bool) override { return true; }
  bool getActive() const override { return true; }
  bool GetKeyLocalizedName(int, wchar_t*, unsigned long) const override { return false; }

  float x = 0.5f, y = 0.5f;
  bool down[256] = {};
};

InputScript s_script;
ScriptedInput s_input;
InputScriptStep s_held;
uint32_t s_frame = 0;

InputInterface* scriptedInput() { return &s_input; }

// The camera's distance above the first player's ships.
constexpr float kCameraHeight = 300.0f;

// Every order sent while the interface plays (the scenario's too) is printed and goes on to
// the match.
void sendAndPrint(std::unique_ptr<Order> order) {
  std::printf("%u order %s\n", s_frame, orderNameGet(order->getType()));
  if (GameObj* game = GameObj::Instance()) game->SendOrder(std::move(order));
}

}  // namespace

bool SimInput::load(const std::string& path, std::string& error) { return s_script.load(path, error); }

void SimInput::open() {
  // The heads-up layers draw flat on the screen inside the frame's 2-D bracket.
  textInstallAppCalls();
  // The order feedback the interface registers its orders with and draws.
  OrderFeedbackManager::Initialize();
  ccStartup();
  // Above the first player's squadrons, looking down, near enough that the interface picks
  // them (the selection's depth limit is a logarithm of the distance, data:UI\SelectionPriorities.lua).
  Player* first = universe != nullptr ? universe->getPlayer(0) : nullptr;
  vector3 centre(0, 0, 0);
  float count = 0;
  if (first != nullptr)
    for (const auto& [id, squadron] : universe->getSquadronsById())
      if (squadron->getPlayerOwner() == first)
        for (Sob* ship : squadron->getShips()) centre += ship->getPosition(), count += 1;
  if (count > 0) centre *= 1.0f / count;
  if (g_pCameraCommand != nullptr) {
    CameraVQ& camera = g_pCameraCommand->getCamera();
    const float height = kCameraHeight;
    camera.setMinDistance(1.0f);
    camera.setMaxDistance(height * 4.0f);
    camera.setTarget(centre);
    camera.setDistance(height);
    camera.setDeclination(-89.0f);  // degrees; the eye above the target
    if (g_pViewportState != nullptr) {
      const viewportState& view = *g_pViewportState;
      g_pCameraCommand->setupCamera(view.verticalFOV, static_cast<float>(g_windowWidth) / g_windowHeight,
                                    view.nearClip, view.farClip);
    }
    camera.update();
  }
  HudUpCalls hud = hudUpCalls();
  hud.input = scriptedInput;
  hudFillStrikeGroupUpCalls(hud);
  hudFillSubSystemUpCalls(hud);
  setHudUpCalls(hud);
  SensorsUpCalls sensors = sensorsUpCalls();
  sensorsFillStrikeGroupUpCalls(sensors);
  hudFillSubSystemUpCalls(sensors);
  setSensorsUpCalls(sensors);
  SendersSetSink(sendAndPrint);
  MainUI* ui = MainUI::i();
  if (first != nullptr) ui->attachCurrentPlayer(first);
  s_script.rewind();
  s_held = InputScriptStep{};
}

Camera* SimInput::camera() { return g_pCameraCommand != nullptr ? &g_pCameraCommand->getCamera() : nullptr; }

void SimInput::apply(uint32_t frame) {
  s_frame = frame;
  const InputScriptStep before = s_held;
  s_held = s_script.at(frame);
  s_input.x = s_held.x;
  s_input.y = s_held.y;
  for (bool& down : s_input.down) down = false;
  for (int key : s_held.keys) s_input.down[key] = true;
  muiPanStatesFromArrowKeys(&s_input);
  MainUI& ui = *MainUI::i();
  if (s_held.left && !before.left) ui.pressLeft();
  if (s_held.left) ui.holdLeft();
  if (!s_held.left && before.left) ui.releaseLeft();
  if (s_held.right && !before.right) ui.pressRight();
  if (s_held.right) ui.holdRight();
  if (!s_held.right && before.right) ui.releaseRight();
}

void SimInput::close() {
  MainUI::release();
  HudUpCalls hud = hudUpCalls();
  hud.input = nullptr;
  setHudUpCalls(hud);
  SendersSetSink(nullptr);
  ccShutdown();
  OrderFeedbackManager::Finalize();
}
