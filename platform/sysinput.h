#pragma once
// The system input: SDL's mouse and keyboard events into key reports on the game's key codes,
// and a virtual cursor in screen pixels that relative mouse movement drives.
//
// While the input lock is held the system cursor is hidden and the mouse is in relative mode;
// without the lock, mouse events and keys are ignored except Ctrl-M, which in a window takes
// the lock back. Modifier keys are not keys here: a change of Ctrl (the Command role) reports
// key 17, Shift 16, Alt (Option) 18, Caps Lock a press of 20 that the event pump releases the
// next frame, and the GUI keys (the Control role) toggle right-click emulation.
//
// The window is the one the latest event named (else the one whose OpenGL context is current,
// else the one with the keyboard focus). Main thread only; nothing here fails.

#include <cstdint>

union SDL_Event;

/// The source of a key report.
enum ButtonType {
  BT_Left = 0,
  BT_Middle = 1,
  BT_Right = 2,
  BT_LeftDouble = 3,
  BT_MiddleDouble = 4,
  BT_RightDouble = 5,
  BT_Key = 6,  ///< a keyboard key or a wheel step: the code passed
};

/// The state a key report gives.
enum SysButtonState {
  SBS_Up = 0,
  SBS_Down = 1,
};

/// Modifier bits of the modifier-change path (the Mac roles of the PC keys).
inline constexpr uint32_t SYSIN_MOD_COMMAND = 0x100;   // Ctrl
inline constexpr uint32_t SYSIN_MOD_SHIFT = 0x200;     // Shift
inline constexpr uint32_t SYSIN_MOD_CAPSLOCK = 0x400;  // Caps Lock state
inline constexpr uint32_t SYSIN_MOD_OPTION = 0x800;    // Alt
inline constexpr uint32_t SYSIN_MOD_CONTROL = 0x1000;  // GUI keys

/// Turns one report into key-state changes and callbacks. Codes above 255 are ignored; until
/// the key array exists only the system-key callbacks run.
void KeyPressHandler(ButtonType type, SysButtonState state, unsigned int code);

/// Takes (true) or releases (false) the input lock; a request for the state in force does
/// nothing. The window's focus events call it.
void SetInputLock(bool lock);
/// Whether the input lock is held.
bool GetInputLock();

/// The event receiver that Initialize adds to the event pump (and shut-down removes).
void InputEventHandlerProc(const SDL_Event& event, void* user);

namespace tkInput {
/// Mouse acceleration: there is none to switch on this platform, so only the flag is kept.
void SetMouseScaling(bool enable);
/// Whether acceleration counts as in force; true at start.
extern bool mouseScaleEnabled;
}  // namespace tkInput
