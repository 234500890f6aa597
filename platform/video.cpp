/*
 * Starts and stops SDL's video, accepting a start only when the driver SDL really took passes
 * platVideoDriverAllowed.
 */
#include "platform/video.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace {

bool offscreenAsked() {
  const char* value = std::getenv(VIDEO_OFFSCREEN_ENV);
  // Just the exact text "1" counts; "true" or an empty value leaves the normal drivers in force.
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

bool platVideoDriverAllowed(const char* driver, bool offscreenAllowed) {
  if (driver == nullptr) return false;
  if (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0) return true;
  return offscreenAllowed && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

bool platVideoStart(std::string* reason) {
  const bool offscreen = offscreenAsked();
  // A driver named in SDL's own environment setting wins over the hint; it is checked below.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, offscreen ? "offscreen" : "x11,wayland");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (reason) *reason = SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (platVideoDriverAllowed(driver, offscreen)) return true;
  if (reason) {
    *reason = std::string("the video driver '") + (driver ? driver : "") + "' shows no windows (set " +
              VIDEO_OFFSCREEN_ENV + "=1 to run without a display)";
  }
  // Gives back the reference taken above, so a refused start leaves SDL's count unchanged. It
  // comes after the message, which still reads the driver name SDL owns.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return false;
}

void platVideoStop() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
