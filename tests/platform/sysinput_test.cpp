// The system input over synthetic SDL events: the input lock, mouse buttons, wheel, keys,
// modifiers and the virtual cursor, as they reach the key array.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/entry.h"
#include "platform/input.h"
#include "platform/platimpl.h"
#include "platform/sysinput.h"

namespace {

// Sends made-up SDL key, button, motion and wheel events through the real queue and pump and
// checks what the system input passes on. The fixture opens a window on the dummy driver, takes
// the input lock and installs recordKey, which appends each report to g_reports; describe turns
// that list into text to compare. Tests that need the lock in a known state call relock first,
// then push events and call pump. The lock, g_fullscreen, the callbacks and the lists are global,
// so SetUp and TearDown put them in order around each test.
struct Report {
  int key;
  KeyEvent event;
  // Lets pump find the reports equal to key 20 going up with std::remove.
  bool operator==(const Report&) const = default;
};

// The callbacks are plain functions with no pointer to a test object, so they record into globals
// that SetUp clears.
std::vector<Report> g_reports;
std::vector<unsigned int> g_systemKeys;
std::vector<unsigned int> g_keyDowns;

void recordKey(int key, KeyEvent event, int) { g_reports.push_back({key, event}); }
void recordSystemKey(unsigned int key) { g_systemKeys.push_back(key); }
void recordKeyDown(unsigned int key) { g_keyDowns.push_back(key); }

std::string describe(const std::vector<Report>& reports) {
  std::string text;
  // The event's value picks its letter, which relies on down, up and repeat being 0, 1 and 2. Key
  // 65 pressed and released gives "65D 65U ", and the space at the end belongs in the expected
  // texts too.
  for (const Report& r : reports) text += std::to_string(r.key) + "DUR"[r.event] + std::string(" ");
  return text;
}

// The window covers columns 100 to 899 and rows 50 to 649, the bounds that the cursor and
// normalisation checks are worked out from.
constexpr int WX = 100, WY = 50, W = 800, H = 600;

class SysInputTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window = SDL_CreateWindow("input", WX, WY, W, H, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // The window's own creation events were just flushed, so one shown event with its id is queued
    // by hand; the pump call below handles it once the system input has been initialised.
    SDL_Event shown{};
    shown.type = SDL_WINDOWEVENT;
    shown.window.event = SDL_WINDOWEVENT_SHOWN;
    shown.window.windowID = SDL_GetWindowID(window);
    ASSERT_EQ(SDL_PushEvent(&shown), 1);
    ASSERT_NE(SysInputImpl::i(), nullptr);
    ASSERT_TRUE(SysInputImpl::i()->Initialize());
    ASSERT_TRUE(GetInputLock()) << "starting the system input takes the lock";
    pump();
    g_fullscreen = false;
    ASSERT_TRUE(InputInterface::i()->initialize());
    InputInterface::i()->setGenericKeyFunc(recordKey, 0);
    // Cleared last, so nothing reported during the setup counts in a test.
    g_reports.clear();
    g_systemKeys.clear();
    g_keyDowns.clear();
  }
  void TearDown() override {
    InputInterface::i()->removeGenericKeyFunc(recordKey);
    InputInterface::i()->denitialize();
    SysInputImpl::i()->SetKeyDownCB(nullptr);
    SetInputLock(false);
    // The input handler leaves the pump while the window still exists, and the flush after it
    // drops events that would otherwise wait for the next test.
    platEventHandlerRemove(InputEventHandlerProc, nullptr);
    SDL_DestroyWindow(window);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_fullscreen = true;
  }

  // Runs the pump once and drops releases of key 20, Caps Lock, which the pump reports by itself a
  // frame after the press. Checks that need to see that release call processMessages directly.
  void pump() {
    MainInterface::i()->processMessages();
    g_reports.erase(std::remove(g_reports.begin(), g_reports.end(), Report{20, INKE_KeyUp}), g_reports.end());
  }
  void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
  // Only the scancode is filled in and the modifier flags stay zero, so a test of Ctrl with
  // another key has to send the Ctrl key as an event of its own.
  void key(SDL_Scancode scancode, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(window);
    e.key.repeat = repeat;
    e.key.keysym.scancode = scancode;
    push(e);
  }
  // clicks is SDL's count of clicks in a row; 2 marks the second click of a double click.
  void button(int which, bool down, int clicks = 1) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(window);
    e.button.button = static_cast<Uint8>(which);
    e.button.clicks = static_cast<Uint8>(clicks);
    push(e);
  }
  // Only the relative movement is set, so the cursor tests depend on the deltas and not on an
  // absolute position.
  void motion(int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(window);
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    push(e);
  }
  void wheel(int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    push(e);
  }
  static void cursor(float& x, float& y) { SysInputImpl::i()->GetCursorPos(x, y); }
  // The lock is taken afresh, with the motion the warp may queue already drained.
  void relock() {
    SetInputLock(false);
    SetInputLock(true);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // The first delta after taking the lock is skipped. An empty motion uses that up here, so a
    // test's own first move counts.
    motion(0, 0);
    pump();
  }

  SDL_Window* window = nullptr;
};

TEST_F(SysInputTest, UnlockedChangesNothingAndCtrlMTakesTheLockOnlyInAWindow) {
  SetInputLock(false);
  float x0, y0, x, y;
  cursor(x0, y0);
  button(SDL_BUTTON_LEFT, true);
  button(SDL_BUTTON_LEFT, false);
  motion(40, 40);
  wheel(1);
  key(SDL_SCANCODE_A, true);
  key(SDL_SCANCODE_LSHIFT, true);
  key(SDL_SCANCODE_LSHIFT, false);
  key(SDL_SCANCODE_A, false);
  pump();
  EXPECT_EQ(describe(g_reports), "");
  cursor(x, y);
  EXPECT_EQ(x, x0);
  EXPECT_EQ(y, y0);

  g_fullscreen = true;
  // Ctrl stays held from here until near the end, while M goes up and down. With g_fullscreen true
  // the pair leaves the lock off; with it false the same pair takes it.
  key(SDL_SCANCODE_LCTRL, true);
  key(SDL_SCANCODE_M, true);
  key(SDL_SCANCODE_M, false);
  pump();
  EXPECT_FALSE(GetInputLock());

  g_fullscreen = false;
  key(SDL_SCANCODE_M, true);
  pump();
  EXPECT_TRUE(GetInputLock());
  key(SDL_SCANCODE_M, false);
  key(SDL_SCANCODE_M, true);  // Ctrl-M again gives it up
  key(SDL_SCANCODE_M, false);
  pump();
  EXPECT_FALSE(GetInputLock());
  key(SDL_SCANCODE_LCTRL, false);
  pump();
  EXPECT_EQ(describe(g_reports), "") << "neither M nor Ctrl pressed while unlocked reach the keys";
}

TEST_F(SysInputTest, VirtualCursorSkipsTheFirstDeltaAndStopsAtTheLastPixel) {
  relock();
  SysInputImpl::i()->SetCursorPos(0.5f, 0.5f);
  // The lock is taken again by hand, because relock would use up the skipped first delta that this
  // test wants to see.
  SetInputLock(false);
  SetInputLock(true);
  motion(30, 30);
  pump();
  float x, y;
  cursor(x, y);
  // The motion of 30, 30 had no effect. Half of the last column, 799, is 399.5, which becomes
  // pixel 400; half of the last row, 599, becomes 300. The y value is turned over because it grows
  // upwards while rows grow downwards.
  EXPECT_FLOAT_EQ(x, 400.0f / (W - 1));
  EXPECT_FLOAT_EQ(y, 1.0f - 300.0f / (H - 1));
  motion(1, -1);
  pump();
  cursor(x, y);
  EXPECT_FLOAT_EQ(x, 401.0f / (W - 1));
  // Moves far beyond the window stop at column 799 and row 599, giving x 1 and y 0. The opposite
  // move stops at column 0 and row 0, giving x 0 and y 1.
  motion(5000, 5000);
  pump();
  cursor(x, y);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(y, 0.0f);
  motion(-9000, -9000);
  pump();
  cursor(x, y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 1.0f);
}

TEST_F(SysInputTest, ButtonsReportTheirKeys) {
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    const char* reports;
  };
  // Returns the event instead of pushing it, so the table can be built first and each case queued
  // after its own relock.
  auto btn = [this](int which, bool down, int clicks = 1) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(window);
    e.button.button = static_cast<Uint8>(which);
    e.button.clicks = static_cast<Uint8>(clicks);
    return e;
  };
  auto k = [this](SDL_Scancode scancode, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(window);
    e.key.keysym.scancode = scancode;
    return e;
  };
  // A second click in a row reports another key than the first: 6 after 1, 7 after 2 and 248 after
  // 4. A release ends the key its press began, so a GUI click started as key 2 still reports 2U
  // when GUI was let go first. The extra buttons report nothing.
  const Case cases[] = {
      {"double click", {btn(1, true), btn(1, false), btn(1, true, 2), btn(1, false, 2)}, "1D 1U 6D 6U "},
      {"right double", {btn(3, true), btn(3, false), btn(3, true, 2), btn(3, false, 2)}, "2D 2U 7D 7U "},
      {"middle", {btn(2, true), btn(2, false), btn(2, true, 2), btn(2, false, 2)}, "4D 4U 248D 248U "},
      {"a second click of another button is single", {btn(3, true), btn(3, false), btn(1, true, 2), btn(1, false)}, "2D 2U 1D 1U "},
      {"GUI makes a right click", {k(SDL_SCANCODE_LGUI, true), btn(1, true), btn(1, false), k(SDL_SCANCODE_LGUI, false)}, "2D 2U "},
      {"GUI released first", {k(SDL_SCANCODE_RGUI, true), btn(1, true), k(SDL_SCANCODE_RGUI, false), btn(1, false)}, "2D 2U "},
      {"other buttons", {btn(SDL_BUTTON_X1, true), btn(SDL_BUTTON_X1, false)}, ""},
  };
  for (const Case& c : cases) {
    relock();
    // Cleared after relock, since the pump call in it could add reports of its own.
    g_reports.clear();
    for (const SDL_Event& e : c.events) push(e);
    pump();
    EXPECT_EQ(describe(g_reports), c.reports) << c.name;
  }
}

TEST_F(SysInputTest, WheelKeysAndModifiers) {
  relock();
  wheel(1);
  // A turn of two notches is still one press and release of key 5.
  wheel(-2);
  key(SDL_SCANCODE_LSHIFT, true);
  key(SDL_SCANCODE_LSHIFT, true, true);  // a held modifier's repeats change nothing
  // Both Shift keys share key 16. It goes down with the first and up only when the last is
  // released, so the five Shift events give just 16D 16U.
  key(SDL_SCANCODE_RSHIFT, true);
  key(SDL_SCANCODE_LSHIFT, false);
  key(SDL_SCANCODE_RSHIFT, false);
  key(SDL_SCANCODE_LALT, true);
  key(SDL_SCANCODE_LALT, false);
  key(SDL_SCANCODE_RCTRL, true);
  key(SDL_SCANCODE_RCTRL, false);
  key(SDL_SCANCODE_A, true);
  key(SDL_SCANCODE_A, true, true);
  key(SDL_SCANCODE_A, false);
  // The keypad's Enter reports the same key 13 as a main Enter would, and the application key
  // after it reports nothing.
  key(SDL_SCANCODE_KP_ENTER, true);
  key(SDL_SCANCODE_KP_ENTER, false);
  key(SDL_SCANCODE_APPLICATION, true);
  pump();
  EXPECT_EQ(describe(g_reports), "3D 3U 5D 5U 16D 16U 18D 18U 17D 17U 65D 65R 65U 13D 13U ");

  g_reports.clear();
  // Press and release arrive in the same frame, yet only 20D is reported; 20U comes from the next
  // call, although the queue holds no further key event.
  key(SDL_SCANCODE_CAPSLOCK, true);
  key(SDL_SCANCODE_CAPSLOCK, false);
  MainInterface::i()->processMessages();
  EXPECT_EQ(describe(g_reports), "20D ");
  MainInterface::i()->processMessages();  // the pump releases it a frame later
  EXPECT_EQ(describe(g_reports), "20D 20U ");
  key(SDL_SCANCODE_CAPSLOCK, true);  // switching it off is a press too
  MainInterface::i()->processMessages();
  EXPECT_EQ(describe(g_reports), "20D 20U 20D ");
}

TEST_F(SysInputTest, CtrlF11TogglesWindowClipAndLeavesF11Up) {
  relock();
  const bool clip = SysInputImpl::i()->windowClip();
  key(SDL_SCANCODE_LCTRL, true);
  key(SDL_SCANCODE_F11, true);
  pump();
  EXPECT_EQ(SysInputImpl::i()->windowClip(), !clip);
  // The toggle takes the F11 press for itself, so key 122 is never marked down and its release is
  // not reported either; only Ctrl's 17 shows in the list.
  EXPECT_FALSE(InputInterface::i()->keyIsDown(122));
  key(SDL_SCANCODE_F11, false);
  // A second press with Ctrl still held switches the clip back to what the test found.
  key(SDL_SCANCODE_F11, true);
  key(SDL_SCANCODE_F11, false);
  key(SDL_SCANCODE_LCTRL, false);
  pump();
  EXPECT_EQ(SysInputImpl::i()->windowClip(), clip);
  EXPECT_EQ(describe(g_reports), "17D 17U ");
}

TEST_F(SysInputTest, KeyDownCallbackTakesPressesSilently) {
  relock();
  int keyCalls = 0;
  static int* s_calls = nullptr;
  // The lambda cannot capture and still be a plain function pointer, so it counts through a static
  // pointer, set on each run because keyCalls is a new local each time.
  s_calls = &keyCalls;
  InputInterface::i()->setKeyFunc(65, [](int, KeyEvent, int) { ++*s_calls; }, 0);
  SysInputImpl::i()->SetKeyDownCB(recordKeyDown);
  key(SDL_SCANCODE_A, true);
  pump();
  // The press still marks key 65 as down, but neither the key's own function nor recordKey hears
  // of it. With the callback removed, the release goes the usual way to both.
  EXPECT_TRUE(InputInterface::i()->keyIsDown(65));
  EXPECT_EQ(g_keyDowns, std::vector<unsigned int>{65});
  EXPECT_EQ(keyCalls, 0);
  EXPECT_EQ(describe(g_reports), "");
  SysInputImpl::i()->SetKeyDownCB(nullptr);
  key(SDL_SCANCODE_A, false);
  pump();
  EXPECT_EQ(keyCalls, 1);
  EXPECT_EQ(describe(g_reports), "65U ");
}

TEST_F(SysInputTest, SystemKeyCallbacksAndBadCodes) {
  relock();
  SysInputImpl::i()->SetSystemKeyCB(0, recordSystemKey);
  SysInputImpl::i()->SetSystemKeyCB(65, recordSystemKey);
  // Slots 256 and -1 lie outside the key range, and setting them must do nothing.
  SysInputImpl::i()->SetSystemKeyCB(256, recordSystemKey);
  SysInputImpl::i()->SetSystemKeyCB(-1, recordSystemKey);
  button(SDL_BUTTON_LEFT, true);
  button(SDL_BUTTON_LEFT, false);
  key(SDL_SCANCODE_A, true);
  key(SDL_SCANCODE_A, false);
  pump();
  // The mouse button calls slot 0 on both press and release, while key A calls its slot on the
  // press only.
  EXPECT_EQ(g_systemKeys, (std::vector<unsigned int>{0, 0, 65}));
  g_reports.clear();
  // Bad codes go straight to the handler: 256 is one past the last key and 0xFFFFFFFF is -1 as
  // unsigned. Neither may add a report or a system key call.
  KeyPressHandler(BT_Key, SBS_Down, 256);
  KeyPressHandler(BT_Key, SBS_Down, 0xFFFFFFFFu);
  EXPECT_EQ(describe(g_reports), "");
  EXPECT_EQ(g_systemKeys.size(), 3u);
}

TEST_F(SysInputTest, Normalisation) {
  SysInputImpl* sys = SysInputImpl::i();
  EXPECT_EQ(sys->NormX(WX), 0.0f);
  EXPECT_EQ(sys->NormX(WX + W - 1), 1.0f);
  EXPECT_EQ(sys->NormY(WY), 1.0f);
  EXPECT_EQ(sys->NormY(WY + H - 1), 0.0f);
  // Half of 799 is 399.5, rounded to 400 and moved by the window's left edge to 500; the row goes
  // from 299.5 to 300 and then 350.
  EXPECT_EQ(sys->DenormX(0.5f), WX + 400);
  EXPECT_EQ(sys->DenormY(0.5f), WY + 300);
  // A distance is divided by the full height, 60 / 600, while a position is divided by the height
  // less one.
  EXPECT_FLOAT_EQ(sys->NormDeltaY(60), 0.1f);
  EXPECT_FLOAT_EQ(sys->GetDragThreshold(), 0.003125f);
  // In a window of one pixel the width and height less one are 0, so the result must be 0 and not
  // a division by zero.
  SDL_SetWindowSize(window, 1, 1);
  EXPECT_EQ(sys->NormX(WX + 5), 0.0f);
  EXPECT_EQ(sys->NormY(WY + 5), 0.0f);
}

TEST(MouseScalingTest, KeepsOnlyTheFlag) {
  // Switched off and then on, so the flag has to follow both ways whatever it held before.
  tkInput::SetMouseScaling(false);
  EXPECT_FALSE(tkInput::mouseScaleEnabled);
  tkInput::SetMouseScaling(true);
  EXPECT_TRUE(tkInput::mouseScaleEnabled);
}

}  // namespace
