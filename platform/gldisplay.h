#pragma once
// TKGLDisplay: the one game window (or full-screen display) of the process and its OpenGL
// context, on SDL2 with a compatibility-profile context. EasyInit opens it with the requested
// depth, stencil and multisampling and checks that the context really has them; GetCaps
// answers what it got. The renderer back end reaches the context through the pixel-format,
// swap and loader functions below, which the game renderer hands it (the platform layer
// cannot call the renderer).
//
// Main thread only. Every failure is a result code: a failed EasyInit leaves no context
// current, no window and the display in the mode it had.

#include <cstdint>

struct SDL_Window;

/// Results of EasyInit.
enum TKGLDisplayResult {
  TKGL_OK = 9,              ///< the window and its context are open and current
  TKGL_NO_MODE = 10,        ///< full screen: no display mode of exactly the requested size
  TKGL_MISSING_BUFFERS = 11,///< the context lacks the requested stencil bits or multisampling
  TKGL_NO_CONTEXT = 13,     ///< no pixel format (window) or no context
};

/// Selectors of GetCaps.
enum TKGLDISPLAYCAPS {
  TKGLCAPS_WINDOW_WIDTH = 1,
  TKGLCAPS_WINDOW_HEIGHT = 2,
  TKGLCAPS_VIDEO_MEMORY = 3,
  TKGLCAPS_VIDEO_MEMORY_CLASS = 4,
  TKGLCAPS_FRAME_BUFFER = 5,
  TKGLCAPS_TEXTURE_MEMORY_LEFT = 6,
  TKGLCAPS_SHADING_CLASS = 7,
  TKGLCAPS_MAX_TEXTURE_UNITS = 8,
  TKGLCAPS_FULLSCREEN = 9,
};

/// What the context's pixel format has, in bits.
struct TKGLPixelFormat {
  bool accelerated = false;
  unsigned int pixelSize = 0;  ///< bits of one stored pixel, padding included
  unsigned int alphaSize = 0;
  unsigned int depthSize = 0;
  unsigned int stencilSize = 0;
  unsigned int accumSize[4] = {};  ///< red, green, blue, alpha
};

/// A window and an OpenGL context drawing into it (nulls: none).
struct TKGLSurface {
  void* window = nullptr;
  void* context = nullptr;
};

class TKGLDisplay {
 public:
  /// Opens the window (at 50, 50, titled " " + title) or takes the display full screen at
  /// exactly width x height, with a context of at least depthBits of depth (the nearest
  /// smaller depth the system offers when it has none that deep), exactly stencilBits of
  /// stencil (when not 0) and exactly samples samples (when not 0). A TKGLDisplayResult.
  /// An open display is closed first. A null title counts as empty.
  static int EasyInit(bool fullscreen, float width, float height, int depthBits, int stencilBits, int samples,
                      const char* title);
  /// Closes the context and the window; full screen, the display returns to its mode. Does
  /// nothing when nothing is open.
  static void Destroy();
  /// The value of a TKGLDISPLAYCAPS selector; any other selector reports "Invalid caps
  /// queried" on the console and answers 0.
  static int GetCaps(int selector);
  /// The video-memory class of a byte count (GetCaps selector 4).
  static int VideoMemoryClass(int64_t bytes);

  /// The open window, or null.
  static SDL_Window* GetWindow();
  /// The open context, or null.
  static void* GetContext();
  /// Whether EasyInit succeeded and Destroy has not run since.
  static bool IsInitialized();
  /// The window's left and top, from EasyInit and the window's move events.
  static int GetWindowPosX();
  static int GetWindowPosY();
  /// Stores a new window position (the window's move events).
  static void SetWindowPos(int left, int top);

  /// The pixel format of the open context (all zero when none is open).
  static void GetPixelFormat(TKGLPixelFormat& out);
  /// Presents the back buffer of the open window.
  static void SwapBuffers();
  /// Sets the swap interval of the current context (0 immediate, 1 wait for the blank).
  static void SetSwapInterval(int interval);
  /// The address of an OpenGL entry point of the current context ("glClear"), or null.
  static void* GetProcAddress(const char* name);

  // Off-screen surfaces: hidden windows with contexts of their own.
  /// Makes a hidden double-buffered window of width x height and a context that shares
  /// texture objects with the current one, with at least depthBits of depth and stencilBits
  /// of stencil and, with colour8, 8 bits per colour channel. The context that was current
  /// stays current; on failure nothing is made (false).
  static bool CreateSurface(int width, int height, unsigned int depthBits, unsigned int stencilBits, bool colour8,
                            TKGLSurface& out);
  /// The current window and context.
  static TKGLSurface CurrentSurface();
  /// Makes the surface's context current on its window (nulls: no context); false on failure.
  static bool MakeCurrent(const TKGLSurface& surface);
  /// Presents the surface's back buffer.
  static void SwapSurface(const TKGLSurface& surface);
  /// Destroys the surface's context and window; no context is current afterwards.
  static void DestroySurface(const TKGLSurface& surface);
};

/// The hook for game-specific OpenGL clean-up; does nothing.
void tkGameSpecificDeInitGL();
