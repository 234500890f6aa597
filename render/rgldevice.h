#pragma once
// The back end's binding to the window's OpenGL context: attachment (what the card can do,
// the driver workarounds, the default state), the identification queries, the device list,
// the minimum-spec checks and the driver settings the configuration script reads.
//
// The window's display answers the pixel format and presents frames through the hooks below,
// which it installs when it creates the context; until then they answer zeros and do nothing.
// Missing identification strings end the program ("Unable to start OpenGL"): without them the
// context is unusable. Main thread only, with the context current.

#include "platform/gldisplay.h"
#include "render/rgltypes.h"

/// What the display reports of its pixel format.
using DisplayPixelFormat = TKGLPixelFormat;

/// The display's side of the back end.
struct DisplayHooks {
  /// Fills the pixel format of the current context.
  void (*pixelFormat)(DisplayPixelFormat& out) = nullptr;
  /// Presents the back buffer.
  void (*swapBuffers)() = nullptr;
  /// Sets the swap interval (0 or 1).
  void (*swapInterval)(int interval) = nullptr;
};

/// Installs the display's hooks (null members do nothing).
void rglSetDisplayHooks(const DisplayHooks& hooks);
/// The installed hooks.
const DisplayHooks& rglDisplayHooks();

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
