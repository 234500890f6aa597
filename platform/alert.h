#pragma once
// Stop alerts: the one way the program tells the player why it cannot go on.

/// Logs text as a trace report, writes it to standard error and shows it in a modal stop
/// alert that waits for the player. Without a display (no DISPLAY and no WAYLAND_DISPLAY) no
/// alert is shown, so a run without one never blocks.
void platStopAlert(const char* text);

/// Test seam: sends the alerts' text to catcher instead of the message box (null: the
/// message box again); returns the previous catcher.
using PlatStopAlertCatcher = void (*)(const char* text);
PlatStopAlertCatcher platSetStopAlertForTests(PlatStopAlertCatcher catcher);
