#include "platform/alert.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "core/debug.h"

namespace {
PlatStopAlertHook s_hook = nullptr;

bool haveDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}
}  // namespace

void platStopAlert(const char* text) {
  if (!text) text = "";
  dbTracef("%s", text);
  std::fprintf(stderr, "%s\n", text);
  if (s_hook) {
    s_hook(text);
  } else if (haveDisplay()) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Voidreach 2", text, nullptr);
  }
}

PlatStopAlertHook platSetStopAlertHook(PlatStopAlertHook hook) {
  PlatStopAlertHook old = s_hook;
  s_hook = hook;
  return old;
}
