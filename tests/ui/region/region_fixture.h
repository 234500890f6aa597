#pragma once
// The region tree's tests run over a fake input service registered in the platform's
// registry under "input" in place of the real one. Every region's process function records
// what it receives.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platinterface.h"
#include "support/fake_input.h"
#include "ui/region/region.h"

namespace regiontest {

using vr2test::FakeInput;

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
    ASSERT_TRUE(input.registered());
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
};

}  // namespace regiontest
