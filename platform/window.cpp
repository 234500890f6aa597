#include "platform/window.h"

#include <SDL.h>

#include "platform/gldisplay.h"

int32_t QuitCode = 0;

namespace {
WindowInputLockHook s_inputLock = nullptr;
}

WindowInputLockHook windowSetInputLockHook(WindowInputLockHook hook) {
  WindowInputLockHook previous = s_inputLock;
  s_inputLock = hook;
  return previous;
}

void windowEventHandler(const SDL_Event& event, void*) {
  if (event.type != SDL_WINDOWEVENT) return;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (s_inputLock) s_inputLock(true);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (s_inputLock) s_inputLock(false);
      break;
    case SDL_WINDOWEVENT_MOVED: TKGLDisplay::SetWindowPos(event.window.data1, event.window.data2); break;
    case SDL_WINDOWEVENT_CLOSE: QuitCode = 1; break;
    default: break;
  }
}
