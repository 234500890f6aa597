#pragma once
// The game renderer front: the display settings chosen on the command line or in the
// launcher (size, colour depth, full screen), the rendering table `gl`, and the game window
// with the back end attached to it. Opening the window also hands the back end the display's
// pixel format, swap and entry-point loader; closing it takes them back.
//
// It also frames every drawn frame: the region system's pre-draw clears the buffers, the main
// screen brackets the 3-D scene with gameRendererStart3D and gameRendererEnd3D, and the
// post-draw draws the cursor, ends the frame and calls the end-frame callbacks. The viewport
// state keeps the clip distances, field of view, aspect and projections others read while
// they draw.
//
// The application reaches these through its start-up rows; the program entry reaches the size
// setters through its hooks. Systems of higher layers (the region system, 2-D drawing, the
// cursor, the camera tuning) are reached through named application entries. Main thread only.
// Nothing here is fatal: each step answers whether it worked, and a command-line size that is
// no size is ignored.

#include "core/math/matrix.h"

class Camera;

/// Width and height of the game window to open, in pixels (800 and 600 at start), and its
/// colour depth in bits (32). Full screen or not is g_fullscreen (platform/entry.h).
extern unsigned int g_windowWidth;
extern unsigned int g_windowHeight;
extern unsigned int g_windowDepth;

/// Reads "w", "h" and "d" (each only when greater than 0) and "fullscreen" from the command
/// line. Errors are reported silently in full screen, or when "silentErrors" is given. The
/// texture resolution becomes the smaller of the width and height × 4 / 3.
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

/// What other parts read while they draw: the camera tuning's clip distances and vertical
/// field of view (degrees), the window's aspect, the projection in force when the 3-D scene
/// began and the one the scene draws with.
struct viewportState {
  float nearClip = 3.0f;
  float farClip = 900000.0f;
  float verticalFOV = 70.0f;
  float aspect = 1.0f;
  matrix4 savedProjection;
  matrix4 sceneProjection;
};
/// Set by gameRendererStartup; null before.
extern viewportState* g_pViewportState;

/// Starts the back end's render managers in their order, fills the viewport state and hands
/// the frame functions to the region system. The table must be loaded and the window attached.
/// True; false only when the render core does not start.
bool gameRendererStartup();
/// Stops what gameRendererStartup started, in reverse; true.
bool gameRendererShutdown();
/// Stores the viewport state's vertical field of view (cinematics drive it).
void gameRendererSetVerticalFOV(float degrees);
/// Refreshes clip distances, field of view and aspect of the viewport state.
void gameRendererViewportChanged();

/// The region system's pre-draw: opens 2-D drawing, begins the frame (presenting the previous
/// one) and clears colour, depth and (when the table can) stencil.
void startRenderFrame();
/// The post-draw: draws the cursor, ends the frame, calls the end-frame callbacks in order and
/// closes 2-D drawing.
void endRenderFrame();
/// Saves the projection, loads the camera's (none: keeps the one in force), keeps the scene
/// projection and pushes the model-view matrix.
void gameRendererStart3D(const Camera* camera);
/// Puts back the saved projection and pops the model-view matrix.
void gameRendererEnd3D();
/// Adds fn at the end of the end-frame callbacks (removing an earlier entry of it first).
void gameRendererRegisterEndFrameCB(void (*fn)());
/// Removes fn's entry, if any.
void gameRendererUnregisterEndFrameCB(void (*fn)());
