#pragma once
// The back end's binding to the window's OpenGL context: attachment (what the card can do,
// the driver workarounds, the default state), the identification queries, the device list,
// the minimum-spec checks and the driver settings the configuration script reads.
//
// The window's display (platform/gldisplay.h) answers the pixel format, presents frames and
// makes the pixel buffers' surfaces; without an open window it answers zeros and does nothing.
// Missing identification strings end the program ("Unable to start OpenGL"): without them the
// context is unusable. Main thread only, with the context current.

#include "platform/gldisplay.h"
#include "render/rgltypes.h"

/// What the display reports of its pixel format.
using DisplayPixelFormat = TKGLPixelFormat;
/// A window of the display and the context drawing into it.
using PBufferSurface = TKGLSurface;

/// Test seam: the display's side of the back end, for tests over a recording table without
/// a window.
struct DisplayForTests {
  /// Fills the pixel format of the current context.
  void (*pixelFormat)(DisplayPixelFormat& out) = nullptr;
  /// Presents the back buffer.
  void (*swapBuffers)() = nullptr;
  /// Sets the swap interval (0 or 1).
  void (*swapInterval)(int interval) = nullptr;

  // Pixel buffers. createSurface makes a hidden double-buffered window of width x height with
  // a context sharing texture objects with the current one, of at least the given depth and
  // stencil bits and, with colour8, 8 bits per colour channel; it leaves the context that was
  // current current, and on failure makes nothing (false).
  bool (*createSurface)(int width, int height, unsigned int depthBits, unsigned int stencilBits, bool colour8,
                        PBufferSurface& out) = nullptr;
  /// The current window and context (nulls when none).
  PBufferSurface (*currentSurface)() = nullptr;
  /// Makes the surface's context current on its window (nulls: none); false on failure.
  bool (*makeCurrent)(const PBufferSurface& surface) = nullptr;
  /// Presents the surface's back buffer.
  void (*swapSurface)(const PBufferSurface& surface) = nullptr;
  /// Destroys the context and the window; no context is current afterwards.
  void (*destroySurface)(const PBufferSurface& surface) = nullptr;
};

/// Puts fakes in; null members, and null, leave (or put back) the display's own.
void rglSetDisplayForTests(const DisplayForTests* fakes);
/// The display's calls as the back end makes them: the window display's own, or a test's.
const DisplayForTests& rglDisplay();

/// Whether the extension is listed (exact name among the blank-separated pieces of the first,
/// then the second extension string).
bool haveExtension(const char* name);

// Driver settings read by the configuration script library.
const char* GL_getAssumedDriverDLL();
/// Stores the driver library name, cut to 259 characters; null stores an empty name.
void GL_setAssumedDriverDLL(const char* name);
void GL_setAssumedDriverVersion(unsigned int version);
const char* GL_getSystemDir();
bool GL_dllIsOlder(const char* file, unsigned int version);
bool GL_osNT();
/// Returns the flag's previous value and sets it.
bool GL_disabledEmulatedFeatures();
void GL_suppressDriverError();
/// Returns the flag's previous value and sets it.
bool GL_workedAroundBadDriver();
/// The configuration step: reads nothing and answers true.
bool rglReadConfig();

/// Identification strings of the attached context (null before an attachment).
extern const char* rglStrVendor;
extern const char* rglStrRenderer;
extern const char* rglStrVersion;
extern const char* rglStrExtensions;
extern const char* rglStrExtensionsSystem;
/// Read by the hyperspace-plane drawing; starts true.
extern bool g_highqualityHS;
