#pragma once
// The game window's part of the event pump.

#include <cstdint>

union SDL_Event;

/// Set to 1 when the player closes the game window; the main loop ends at its next frame
/// when it is not 0. 0 at program start.
extern int32_t QuitCode;

/// The window service's event receiver (added at its start-up): focus gained and lost go to
/// the up-call PlatformUpCalls.windowFocus (the game takes and releases the input lock); a
/// move stores the window's new position
/// (TKGLDisplay::GetWindowPosX, GetWindowPosY); a close request sets QuitCode.
void windowEventHandler(const SDL_Event& event, void* user);
