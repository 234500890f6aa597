// The display's answers that need no window: the memory classes, the window service's sizes
// and the window's events.
#include "platform/gldisplay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/platimpl.h"
#include "platform/upcalls.h"
#include "platform/window.h"

namespace {

// Checks display, window-service and window-event answers that can be had without opening a
// window. The first three tests ask for values directly, on a display that is not initialized and
// on a bare window object. The last one feeds hand-built SDL events to the window event handler
// and reads the effects back from the display, the window interface, the up-calls and the quit
// code. Those are process-wide, so the test puts back what later tests could trip over.
TEST(GLDisplay, VideoMemoryClasses) {
  struct Case {
    int64_t bytes;
    int expected;
  };
  // The upper bound is inclusive: 70000000 still gives 13, one byte more gives 17. The last size
  // exceeds 32 bits, hence int64_t.
  const Case cases[] = {{64000000, 16}, {70000000, 13}, {70000001, 17}, {33000000, 15}, {40000000, 13},
                        {63000000, 13}, {16000000, 14}, {0, 13},        {4000000000LL, 17}};
  for (const Case& c : cases) EXPECT_EQ(TKGLDisplay::VideoMemoryClass(c.bytes), c.expected) << c.bytes;
}

TEST(GLDisplay, NothingOpenAnswersZerosAndAnUnknownSelectorZero) {
  EXPECT_FALSE(TKGLDisplay::IsInitialized());
  EXPECT_EQ(TKGLDisplay::GetContext(), nullptr);
  EXPECT_EQ(TKGLDisplay::GetCaps(TKGLCAPS_SHADING_CLASS), 19);
  EXPECT_EQ(TKGLDisplay::GetCaps(0), 0);
  EXPECT_EQ(TKGLDisplay::GetCaps(10), 0);
  TKGLPixelFormat format;
  // Preset to 5 so that the zero read back must have been written by the call.
  format.stencilSize = 5;
  TKGLDisplay::GetPixelFormat(format);
  EXPECT_EQ(format.stencilSize, 0u);
  TKGLDisplay::SwapBuffers();  // nothing to present: no effect
  TKGLDisplay::Destroy();
}

TEST(GLDisplay, AspectOfAWindowWithoutHeightIsOne) {
  WindowManageImpl window;
  EXPECT_EQ(window.getWindowAspect(), 1.0f);
  EXPECT_EQ(window.getAspect(), 1.0f);
  EXPECT_TRUE(window.registerInstance(1, "vr2"));
  EXPECT_FALSE(window.unregisterInstance(1));
  EXPECT_TRUE(window.showMouse(false));
  EXPECT_TRUE(window.mouseHidden());
}

SDL_Event windowEvent(Uint8 kind, int data1 = 0, int data2 = 0) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = kind;
  event.window.data1 = data1;
  event.window.data2 = data2;
  return event;
}

// Kept at namespace scope because the focus callback is a lambda without captures.
int lockCalls = 0;
bool lastLock = false;

TEST(GLDisplay, WindowEventsMoveLockAndQuit) {
  windowEventHandler(windowEvent(SDL_WINDOWEVENT_MOVED, 120, 75), nullptr);
  EXPECT_EQ(TKGLDisplay::GetWindowPosX(), 120);
  EXPECT_EQ(TKGLDisplay::GetWindowPosY(), 75);
  int left = 0, top = 0;
  WindowInterface::i()->getWindowPos(left, top);
  EXPECT_EQ(left, 120);
  EXPECT_EQ(top, 75);

  windowEventHandler(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), nullptr);  // no slot filled yet: nothing
  PlatformUpCalls calls;
  calls.windowFocus = [](bool focused) {
    ++lockCalls;
    lastLock = focused;
  };
  setPlatformUpCalls(calls);
  windowEventHandler(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), nullptr);
  EXPECT_EQ(lockCalls, 1);
  EXPECT_TRUE(lastLock);
  windowEventHandler(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), nullptr);
  EXPECT_EQ(lockCalls, 2);
  EXPECT_FALSE(lastLock);
  // Empties the slots again so that later events do not reach this test's callback.
  setPlatformUpCalls({});

  EXPECT_EQ(QuitCode, 0);
  windowEventHandler(windowEvent(SDL_WINDOWEVENT_CLOSE), nullptr);
  EXPECT_EQ(QuitCode, 1);
  // The quit code is global and would otherwise stay set after this test.
  QuitCode = 0;
}

}  // namespace
