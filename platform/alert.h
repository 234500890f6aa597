#pragma once
// Stop alerts: the one way the program tells the player why it cannot go on.

/// Receives the text of each stop alert in place of the system's message box.
using PlatStopAlertHook = void (*)(const char* text);

/// Logs text as a trace report, writes it to standard error and shows it in a modal stop
/// alert that waits for the player. Without a display (no DISPLAY and no WAYLAND_DISPLAY) no
/// alert is shown, so a run without one never blocks.
void platStopAlert(const char* text);

/// Sends the alerts' text to hook instead of the message box (null: the message box again);
/// returns the previous hook. For tests.
PlatStopAlertHook platSetStopAlertHook(PlatStopAlertHook hook);
