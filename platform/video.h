#pragma once
// Starting SDL's video subsystem on a driver that shows windows. Without a hint SDL tries
// its drivers in turn and ends on its off-screen one when the X server does not answer, so a
// player would get a window nobody can see; here only X11 and Wayland are asked for, and the
// driver SDL took is checked after every start. Tests without a display ask for the
// off-screen driver through VIDEO_OFFSCREEN_ENV. Main thread only; nothing here is fatal.

#include <string>

/// The environment setting ("1") under which the program runs on SDL's off-screen driver.
inline constexpr const char* VIDEO_OFFSCREEN_ENV = "VR2_OFFSCREEN";

/// Whether a video driver of this name may carry the program's windows: "x11" and "wayland";
/// with offscreenAllowed also "offscreen" and "dummy". Null is no driver.
bool platVideoDriverAllowed(const char* driver, bool offscreenAllowed);

/// Starts SDL's video (one more reference; SDL counts them) on X11 or Wayland, or on the
/// off-screen driver when VIDEO_OFFSCREEN_ENV asks for it. False, with SDL's reason in reason
/// (may be null) and nothing started, when it cannot start or took a driver that shows no
/// windows.
bool platVideoStart(std::string* reason);
/// Gives back one reference of platVideoStart.
void platVideoStop();
