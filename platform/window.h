#pragma once
// The game window's part of the event pump.

#include <cstdint>

union SDL_Event;

/// Set to 1 when the player closes the game window; the main loop ends at its next frame
/// when it is not 0. 0 at program start.
extern int32_t QuitCode;

/// The window service's event receiver (added at its start-up): a close request of the
/// window sets QuitCode.
void windowEventHandler(const SDL_Event& event, void* user);
