#include "platform/window.h"

#include <SDL.h>

int32_t QuitCode = 0;

void windowEventHandler(const SDL_Event& event, void*) {
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) QuitCode = 1;
}
