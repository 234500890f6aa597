#pragma once
// The system input's key reports.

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

/// Turns one report into key-state changes and key callbacks. Until the key array exists it
/// changes nothing.
void KeyPressHandler(ButtonType type, SysButtonState state, unsigned int code);
