#pragma once
// The game window's part of the event pump.

#include <cstdint>

union SDL_Event;

/// Set to 1 when the player closes the game window; the main loop ends at its next frame
/// when it is not 0. 0 at program start.
extern int32_t QuitCode;

/// Takes (true) or releases (false) the input lock.
using WindowInputLockHook = void (*)(bool lock);
/// Installs the function the window calls when it gains or loses the focus (the system
/// input's SetInputLock); null calls nothing. Returns the previous one.
WindowInputLockHook windowSetInputLockHook(WindowInputLockHook hook);

/// The window service's event receiver (added at its start-up): focus gained takes the input
/// lock and focus lost releases it; a move stores the window's new position
/// (TKGLDisplay::GetWindowPosX, GetWindowPosY); a close request sets QuitCode.
void windowEventHandler(const SDL_Event& event, void* user);
