/*
 * Sends a stop message to the trace log and standard error first, then to one more receiver: the
 * test catcher if set, otherwise a modal box when a display exists.
 */
#include "platform/alert.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "core/debug.h"

namespace {
PlatStopAlertCatcher s_catcherForTests = nullptr;

// A variable that is set but empty counts as no display.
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
  if (s_catcherForTests) {
    s_catcherForTests(text);
  } else if (haveDisplay()) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Voidreach 2", text, nullptr);
  }
}

PlatStopAlertCatcher platSetStopAlertForTests(PlatStopAlertCatcher catcher) {
  PlatStopAlertCatcher old = s_catcherForTests;
  s_catcherForTests = catcher;
  return old;
}
