#pragma once
// The game renderer front: the display settings chosen on the command line or in the
// launcher (size, colour depth, full screen), the rendering table `gl`, and the game window
// with the back end attached to it. Opening the window also hands the back end the display's
// pixel format, swap and entry-point loader; closing it takes them back.
//
// The application reaches these through its start-up rows; the program entry reaches the size
// setters through its hooks. Main thread only. Nothing here is fatal: each step answers
// whether it worked, and a command-line size that is no size is ignored.

/// Width and height of the game window to open, in pixels (800 and 600 at start), and its
/// colour depth in bits (32). Full screen or not is g_fullscreen (platform/entry.h).
extern unsigned int g_windowWidth;
extern unsigned int g_windowHeight;
extern unsigned int g_windowDepth;

/// Reads "w", "h" and "d" (each only when greater than 0) and "fullscreen" from the command
/// line. Errors are reported silently in full screen, or when "silentErrors" is given.
void gameRendererCommandLineSetup();
/// Store the width or height unless the command line gave a valid "w" (or "h"), which wins.
void gameRendererSetWidth(unsigned int width);
void gameRendererSetHeight(unsigned int height);
/// The settings, in pixels.
unsigned int gameRendererGetWidth();
unsigned int gameRendererGetHeight();
/// 1 / width and 1 / height: one pixel in unit screen coordinates.
float gameRendererGetPixelWidth();
float gameRendererGetPixelHeight();

/// Fills `gl`; whether it is loaded. The argument is not used.
bool gameRendererLoad(unsigned int unused);
/// Forgets the loaded table; false when it was not loaded.
bool gameRendererClose();
/// Opens the game window with the settings through the window service and, when it opened,
/// gives the back end the display's hooks and entry points. instance is kept for the other
/// window calls; extra is passed on and not used. Whether the window opened.
bool gameRendererOpenWindow(unsigned int const& instance, const char* title, unsigned int const& extra);
/// Attaches the loaded table to the open window (its slot attachToWindow); false when the
/// table is not loaded or the attachment fails.
bool gameRendererAttachToWindow();
/// The table's detachFromWindow; false when the table is not loaded.
bool gameRendererDetachFromWindow();
/// Takes the display's hooks and entry points back from the back end and closes the window;
/// false without a window service.
bool gameRendererCloseWindow();
