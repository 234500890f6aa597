/*
 * Sorts SDL's window events into focus up-calls, a stored position and a quit code; closing
 * destroys nothing here.
 */
#include "platform/window.h"

#include <SDL.h>

#include "platform/gldisplay.h"
#include "platform/upcalls.h"

int32_t QuitCode = 0;

void windowEventHandler(const SDL_Event& event, void*) {
  // SDL_Event is a union, so event.window has meaning for this type alone.
  if (event.type != SDL_WINDOWEVENT) return;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      platformUpCalls().windowFocus(true);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      platformUpCalls().windowFocus(false);
      break;
    case SDL_WINDOWEVENT_MOVED: TKGLDisplay::SetWindowPos(event.window.data1, event.window.data2); break;
    case SDL_WINDOWEVENT_CLOSE: QuitCode = 1; break;
    default: break;
  }
}
