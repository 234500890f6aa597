/*
 * Turns a text script into mouse and key input. load parses and checks the lines into a list of
 * steps, at moves forward through that list to the step in force at a frame, and inputScriptPost
 * compares two such steps and queues the difference as SDL events. Because at steps forward and
 * hands out a reference to its one held step, frames must be asked for in rising order and the
 * previous step copied before the next call.
 */
#include "platform/inputscript.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/keycodes.h"
#include "platform/platinterface.h"

namespace {

std::string lineError(const std::string& path, int number) {
  return path + ":" + std::to_string(number) + ": a line is \"<frame> <x> <y> <left> <right> [<key>...]\"";
}

// Reads one line's step; false when it is not of the script's form.
bool parseStep(std::istringstream& fields, InputScriptStep& step) {
  int left = 0, right = 0;
  if (!(fields >> step.x >> step.y >> left >> right)) return false;
  int key = 0;
  // The loop stops at the end of the text or at a field that is no number, so the eof test below
  // tells "65 66" from "65 key".
  while (fields >> key) {
    if (key < 0 || key > 255) return false;
    step.keys.push_back(key);
  }
  if (!fields.eof() || !std::isfinite(step.x) || !std::isfinite(step.y)) return false;
  if ((left != 0 && left != 1) || (right != 0 && right != 1)) return false;
  step.left = left == 1;
  step.right = right == 1;
  return true;
}

bool held(const InputScriptStep& step, int key) { return std::find(step.keys.begin(), step.keys.end(), key) != step.keys.end(); }

void pushButton(uint32_t window, uint8_t button, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = window;
  event.button.button = button;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  SDL_PushEvent(&event);
}

// The wheel's steps away from and towards the player, as the game's key codes.
constexpr int kWheelUp = 3;
constexpr int kWheelDown = 5;

void pushKey(uint32_t window, int key, bool down) {
  if (key == kWheelUp || key == kWheelDown) {
    // A wheel step is no key held: its press turns the wheel once.
    if (!down) return;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = window;
    wheel.wheel.y = key == kWheelUp ? 1 : -1;
    SDL_PushEvent(&wheel);
    return;
  }
  // Example: 65 becomes Mac key 0 and translates back to 65, so it is sent; 160 becomes 56, which
  // gives 16, so it is dropped. 17 becomes Command, which gives 91, and passes through its own
  // exception.
  const uint8_t mac = DIUtil::GetMacKeyFromWinVirtualKeyCode(static_cast<unsigned char>(key));
  const int scancode = ScancodeFromMacKey(mac);
  // Codes no keyboard key gives (the mouse's own among them) are left out.
  if (scancode == SDL_SCANCODE_UNKNOWN || (DIUtil::GetWinVirtualKeyCodeFromMacKey(mac) != key && key != 17)) return;
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = window;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  SDL_PushEvent(&event);
}

}  // namespace

bool InputScript::load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "-input " + path + " cannot be read";
    return false;
  }
  // The steps gather in a local list, so a script that fails part way leaves the loaded one in
  // place.
  std::vector<InputScriptStep> steps;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream fields(line);
    InputScriptStep step;
    if (!(fields >> step.frame) || !parseStep(fields, step)) {
      error = lineError(path, number);
      return false;
    }
    // at stops at the first step later than the frame asked for, so an earlier frame listed after
    // a later one would be taken up late.
    if (!steps.empty() && step.frame <= steps.back().frame) {
      error = path + ":" + std::to_string(number) + ": frame " + std::to_string(step.frame) + " does not follow frame " +
              std::to_string(steps.back().frame);
      return false;
    }
    steps.push_back(std::move(step));
  }
  m_steps = std::move(steps);
  rewind();
  return true;
}

// Takes up each step that has come due, the last one winning: with lines at 10 and 20, a first
// call for 25 passes over 10 and returns 20.
const InputScriptStep& InputScript::at(uint32_t frame) {
  while (m_next < m_steps.size() && m_steps[m_next].frame <= frame) m_held = m_steps[m_next++];
  return m_held;
}

void InputScript::rewind() {
  m_next = 0;
  m_held = InputScriptStep{};
}

void inputScriptPost(const InputScriptStep& before, const InputScriptStep& now) {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  SysInputInterface* system = SysInputInterface::i();
  if (window == nullptr || system == nullptr) return;
  const uint32_t id = SDL_GetWindowID(window);
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  // The virtual cursor in window pixels (y down), as the system input normalises it.
  float x = 0.0f, y = 0.0f;
  system->GetCursorPos(x, y);
  // Both positions are rounded to pixels before they are subtracted, so the motion is whole pixels
  // and is 0 once they share one. For a width of 800, 0.5 gives 399.5 and rounds to 400.
  const auto pixel = [](float normal, int size) { return static_cast<int>(std::lround(normal * static_cast<float>(std::max(size - 1, 0)))); };
  const int dx = pixel(now.x, width) - pixel(x, width);
  const int dy = pixel(1.0f - now.y, height) - pixel(1.0f - y, height);
  // The motion is queued first so that button changes arrive with the cursor already moved.
  if (dx != 0 || dy != 0) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = id;
    motion.motion.xrel = dx;
    motion.motion.yrel = dy;
    SDL_PushEvent(&motion);
  }
  if (now.left != before.left) pushButton(id, SDL_BUTTON_LEFT, now.left);
  if (now.right != before.right) pushButton(id, SDL_BUTTON_RIGHT, now.right);
  for (int key : before.keys)
    if (!held(now, key)) pushKey(id, key, false);
  for (int key : now.keys)
    if (!held(before, key)) pushKey(id, key, true);
}
