#pragma once
// The region tree's tests run over a fake input service registered in the platform's
// registry under "input" in place of the real one: scripted buttons, keys and cursor, and a
// record of the key functions the tree registers. Every region's process function records
// what it receives.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/platinterface.h"
#include "ui/region/region.h"

namespace regiontest {

class FakeInput : public InputInterface {
 public:
  bool initialize() override { return true; }
  bool denitialize() override { return true; }
  void getCursorDelta(float& dx, float& dy) const override { dx = dy = 0.0f; }
  void getCursorPosition(float& x, float& y) const override {
    x = polledX;
    y = polledY;
  }
  void setCursorPosition(float x, float y) override { cursorX = x, cursorY = y; }
  void resetCursor() override {}
  void pollMouse() override {
    polledX = cursorX;
    polledY = cursorY;
    ++polls;
  }
  void setMouseLocked(bool) override {}
  bool isMouseLocked() const override { return false; }
  void setKeyFunc(int key, KeyCallback callback, int userData) override { keyFuncs[key] = {callback, userData}; }
  void removeKeyFunc(int key) override { keyFuncs.erase(key); }
  void setGenericKeyFunc(KeyCallback callback, int userData) override { genericFuncs.push_back({callback, userData}); }
  void removeGenericKeyFunc(KeyCallback callback) override {
    for (auto it = genericFuncs.begin(); it != genericFuncs.end(); ++it) {
      if (it->first == callback) {
        genericFuncs.erase(it);
        return;
      }
    }
  }
  bool keyIsDown(int key) const override { return key >= 0 && key < 256 && down[key]; }
  void keyDownMousePos(int, float&, float&) const override {}
  void clearKeyHistory(int) override {}
  void clearKeyHistory() override {}
  void acquireInput(bool) override {}
  bool setActive(bool) override { return true; }
  bool getActive() const override { return true; }
  bool GetKeyLocalizedName(int, wchar_t*, unsigned long) const override { return false; }

  /// Reports a key as the input layer does: its own function, then the generic ones.
  void report(int key, KeyEvent event) {
    if (event == INKE_KeyDown) down[key] = true;
    if (event == INKE_KeyUp) down[key] = false;
    const auto own = keyFuncs.find(key);
    if (own != keyFuncs.end()) own->second.first(key, event, own->second.second);
    const auto generic = genericFuncs;
    for (const auto& [callback, data] : generic) callback(key, event, data);
  }

  float cursorX = 0.0f, cursorY = 0.0f;
  float polledX = 0.0f, polledY = 0.0f;
  int polls = 0;
  std::array<bool, 256> down{};
  std::map<int, std::pair<KeyCallback, int>> keyFuncs;
  std::vector<std::pair<KeyCallback, int>> genericFuncs;
};

/// One event a process function received.
struct Received {
  int userID;
  unsigned int event;
  int data1;
  int data2;
};

/// What the regions received, and what a test has them do on an event.
struct Log {
  std::vector<Received> events;
  std::vector<std::string> lua;
  std::vector<int> drawn;
  std::function<void(region*, unsigned int)> onEvent;
};
inline Log& log() {
  static Log l;
  return l;
}

inline unsigned int recordEvent(region* reg, int userID, unsigned int event, int data1, int data2) {
  log().events.push_back({userID, event, data1, data2});
  if (log().onEvent) log().onEvent(reg, event);
  return 0;
}
inline void recordDraw(region* reg) { log().drawn.push_back(reg->userID); }
inline void recordLua(region*, const char* command) { log().lua.push_back(command); }

/// The event bits by name ("press-left", "key-down", ...).
inline std::string eventName(unsigned int event) {
  static const std::pair<unsigned int, const char*> names[] = {
      {RPE_Enter, "enter"},
      {RPE_Exit, "exit"},
      {RPE_HoldLeft, "hold-left"},
      {RPE_HoldRight, "hold-right"},
      {RPE_HoldCentre, "hold-centre"},
      {RPE_PressLeft, "press-left"},
      {RPE_PressRight, "press-right"},
      {RPE_PressCentre, "press-centre"},
      {RPE_ReleaseLeft, "release-left"},
      {RPE_ReleaseRight, "release-right"},
      {RPE_ReleaseCentre, "release-centre"},
      {RPE_KeyDown, "key-down"},
      {RPE_KeyUp, "key-up"},
      {RPE_KeyRepeat, "key-repeat"},
      {RPE_DoublePressLeft, "double-press-left"},
      {RPE_DoubleReleaseLeft, "double-release-left"},
      {RPE_DoubleHoldLeft, "double-hold-left"},
  };
  for (const auto& [bit, name] : names) {
    if (bit == event) return name;
  }
  return "0x" + std::to_string(event);
}

/// "<userID>:<event name>" for each received event.
inline std::vector<std::string> eventLines() {
  std::vector<std::string> lines;
  for (const Received& r : log().events) lines.push_back(std::to_string(r.userID) + ":" + eventName(r.event));
  return lines;
}

class RegionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log() = Log{};
    NamedInterface* registry = NamedInterface::i();
    ASSERT_NE(registry, nullptr);
    m_realInput = registry->interfaceFind("input");
    if (m_realInput != nullptr) registry->interfaceUnregister("input");
    ASSERT_TRUE(registry->interfaceRegister("input", static_cast<InputInterface*>(&input)));
    ASSERT_TRUE(regStartup());
    // The first frame only starts the draw-frame count; regions join the list from the next.
    frame();
  }
  void TearDown() override {
    regShutdown();
    regSetPredrawFunction(nullptr);
    regSetPostdrawFunction(nullptr);
    regSetInputCB(nullptr);
    regSetRenderingEnabled(true);
    NamedInterface* registry = NamedInterface::i();
    registry->interfaceUnregister("input");
    if (m_realInput != nullptr) registry->interfaceRegister("input", m_realInput);
    log() = Log{};
  }

  /// A child of parent (null: the root) recording its events and drawing.
  region* child(region* parent, int userID, float x, float y, float width, float height, unsigned int filter) {
    region* reg = regChildAlloc(parent, userID, x, y, width, height, 0, filter, false);
    regFunctionSet(reg, recordEvent);
    regDrawFunctionSet(reg, recordDraw);
    regLuaFunctionSet(reg, recordLua);
    return reg;
  }
  /// One frame: the update, then the drawing.
  void frame() {
    regUpdate(1.0f / 60.0f);
    regDraw(1.0f / 60.0f);
  }
  /// Moves the cursor and sets the buttons, then runs a frame.
  void frameAt(float x, float y, std::initializer_list<int> buttonsDown = {}) {
    input.cursorX = x;
    input.cursorY = y;
    for (int key : {1, 2, 4, 6, 7, 248}) input.down[key] = false;
    for (int key : buttonsDown) input.down[key] = true;
    frame();
  }

  FakeInput input;

 private:
  void* m_realInput = nullptr;
};

}  // namespace regiontest
