#include "siminput.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

#include "game/hud/draw/hudrender.h"
#include "game/hud/mainui.h"
#include "game/hud/mainuiimpl.h"
#include "game/players/player.h"
#include "game/sensors/overlay/orderfeedback.h"
#include "game/session/gameobj.h"
#include "game/session/order.h"
#include "game/session/senders.h"
#include "game/squadrons/squadron.h"
#include "game/view/camera/cameracommand.h"
#include "game/view/gamerender.h"
#include "game/world/universe.h"
#include "model/text/textinstall.h"
#include "platform/platinterface.h"

namespace {

struct Step {
  uint32_t frame = 0;
  float x = 0.5f, y = 0.5f;
  bool left = false, right = false;
  std::vector<int> keys;
};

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

std::vector<Step> s_steps;
ScriptedInput s_input;
size_t s_next = 0;
Step s_held;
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

bool SimInput::load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "-input " + path + " cannot be read";
    return false;
  }
  s_steps.clear();
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    Step step;
    int left = 0, right = 0;
    if (!(fields >> step.frame)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      error = path + ":" + std::to_string(number) + ": a line is \"<frame> <x> <y> <left> <right> [<key>...]\"";
      return false;
    }
    const bool ok = static_cast<bool>(fields >> step.x >> step.y >> left >> right);
    int key = 0;
    bool keysOk = true;
    while (ok && fields >> key) {
      if (key < 0 || key > 255) keysOk = false;
      step.keys.push_back(key);
    }
    if (!ok || !keysOk || !fields.eof() || !std::isfinite(step.x) || !std::isfinite(step.y) || (left != 0 && left != 1) ||
        (right != 0 && right != 1)) {
      error = path + ":" + std::to_string(number) + ": a line is \"<frame> <x> <y> <left> <right> [<key>...]\"";
      return false;
    }
    if (!s_steps.empty() && step.frame <= s_steps.back().frame) {
      error = path + ":" + std::to_string(number) + ": frame " + std::to_string(step.frame) + " does not follow frame " +
              std::to_string(s_steps.back().frame);
      return false;
    }
    step.left = left == 1;
    step.right = right == 1;
    s_steps.push_back(std::move(step));
  }
  return true;
}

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
  MainUIImpl::Services services = MainUIImpl::services();
  services.input = scriptedInput;
  MainUIImpl::setServices(services);
  SendersSetSink(sendAndPrint);
  MainUI* ui = MainUI::i();
  if (first != nullptr) ui->attachCurrentPlayer(first);
  s_next = 0;
  s_held = Step{};
}

Camera* SimInput::camera() { return g_pCameraCommand != nullptr ? &g_pCameraCommand->getCamera() : nullptr; }

void SimInput::apply(uint32_t frame) {
  s_frame = frame;
  const Step before = s_held;
  while (s_next < s_steps.size() && s_steps[s_next].frame <= frame) s_held = s_steps[s_next++];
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
  MainUIImpl::setServices({});
  SendersSetSink(nullptr);
  ccShutdown();
  OrderFeedbackManager::Finalize();
}
