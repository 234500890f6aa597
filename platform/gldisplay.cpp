/*
 * Owns the game's single OpenGL window and context, and also makes hidden extra surfaces that can
 * share objects with the current context. EasyInit tears down any earlier display, starts video,
 * creates window and context, checks that the buffers asked for were granted, and records sizes
 * and memory figures. GetCaps answers from that record instead of querying the driver again. A
 * failure inside EasyInit after video has started goes through fail, which undoes whatever exists
 * so far. The extra surfaces belong to their callers, and Destroy does not touch them.
 */
#include "platform/gldisplay.h"

#include <SDL.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "base/tkconsole.h"
#include "platform/video.h"

namespace {

// Entry points the display itself needs, looked up from the context like the renderer's.
constexpr unsigned int GL_EXTENSIONS_NAME = 0x1F03;
constexpr unsigned int GL_MULTISAMPLE_CAP = 0x809D;
constexpr unsigned int GL_MAX_TEXTURE_UNITS_NAME = 0x84E2;
constexpr int GLX_RENDERER_VIDEO_MEMORY = 0x8187;  // in megabytes (GLX_MESA_query_renderer)

// Filled by EasyInit and read by GetCaps. Memory sizes are in bytes and 64 bits wide, since they
// can exceed an int; cleanUp leaves the record as it is.
struct GeneralInfo {
  int windowWidth = 0;
  int windowHeight = 0;
  int64_t videoMemory = 0;
  int64_t textureMemory = 0;
  int64_t frameBuffer = 0;
  int64_t textureMemoryLeft = 0;
  int maxTextureUnits = 0;
  std::string extensions;
};

bool gFullscreen = false;
SDL_Window* gWindow = nullptr;
SDL_GLContext gContext = nullptr;
// True while this display owes a platVideoStop for its own platVideoStart, so cleanUp gives back
// one start and no more.
bool gVideoStarted = false;
bool gInitialized = false;
int gWindowPos[2] = {0, 0};
GeneralInfo gGeneralInfo;

// The result can be null when the driver lacks the function, so callers test it before the call.
template <class Fn>
Fn entryPoint(const char* name) {
  return reinterpret_cast<Fn>(SDL_GL_GetProcAddress(name));
}

// A failed query reads as 0, which the checks in EasyInit treat like a missing buffer.
int attribute(SDL_GLattr which) {
  int value = 0;
  return SDL_GL_GetAttribute(which, &value) == 0 ? value : 0;
}

// A size in pixels from the caller's float; anything that is no window size reads as 0.
int toPixels(float size) {
  // The range test comes before the cast because converting an out-of-range or non-finite float to
  // an integer is undefined. 1024.9 gives 1024; 0.5 and NaN give 0.
  if (!std::isfinite(size) || size < 1.0f || size > 32767.0f) return 0;
  return static_cast<int>(static_cast<unsigned int>(size));
}

// Works from any half-built state, as each handle is tested and then cleared. The order matters:
// the context is released and deleted before its window, and video stops last because both depend
// on it.
void cleanUp() {
  if (gFullscreen) SDL_ShowCursor(SDL_ENABLE);
  if (gContext) {
    SDL_GL_MakeCurrent(gWindow, nullptr);
    SDL_GL_DeleteContext(gContext);
    gContext = nullptr;
  }
  // Destroying a full-screen window puts the display back into the mode it had.
  if (gWindow) {
    SDL_DestroyWindow(gWindow);
    gWindow = nullptr;
  }
  if (gVideoStarted) {
    platVideoStop();
    gVideoStarted = false;
  }
  gInitialized = false;
}

int fail(int code) {
  cleanUp();
  return code;
}

// The system's pixel formats have a fixed set of depths, so the depth is matched as closest
// at or below the request (a 32-bit request on a card whose deepest buffer with stencil has
// 24 bits gets 24), and a window is tried at each depth in turn.
SDL_Window* createWindow(const char* title, int x, int y, int w, int h, Uint32 flags, int depthBits) {
  const int depths[] = {depthBits, 24, 16, 0};
  int last = INT_MAX;
  for (int depth : depths) {
    // Skips depths that are not below the last one tried. A request of 32 tries 32, 24, 16, 0; a
    // request of 16 tries just 16 and 0.
    if (depth >= last || depth < 0) continue;
    last = depth;
    // Set before the window is created, because SDL picks the pixel format at that moment.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
    if (SDL_Window* window = SDL_CreateWindow(title, x, y, w, h, flags)) return window;
  }
  return nullptr;
}

int64_t rendererVideoMemory() {
  // Only a GLX context answers the renderer query.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return 0;
  using QueryFn = int (*)(int attribute, unsigned int* value);
  auto query = entryPoint<QueryFn>("glXQueryCurrentRendererIntegerMESA");
  unsigned int megabytes = 0;
  if (query == nullptr || !query(GLX_RENDERER_VIDEO_MEMORY, &megabytes)) return 0;
  // Widened before multiplying: 4096 megabytes is 4,294,967,296 bytes, which 32 bits cannot hold.
  return static_cast<int64_t>(megabytes) * 1024 * 1024;
}

// GetCaps and the traces deal in int, so a card with 8 GB reports INT_MAX instead of a wrapped,
// possibly negative number.
int clampToInt(int64_t value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

int TKGLDisplay::EasyInit(bool fullscreen, float width, float height, int depthBits, int stencilBits, int samples,
                          const char* title) {
  // Makes a repeated call legal: the previous window, context and video start are given up before
  // new ones are taken.
  Destroy();
  gFullscreen = fullscreen;
  std::string reason;
  if (!platVideoStart(&reason)) {
    tkPrintf("No display: %s\n", reason.c_str());
    return TKGL_NO_CONTEXT;
  }
  gVideoStarted = true;
  const int w = toPixels(width), h = toPixels(height);
  if (w == 0 || h == 0) return fail(TKGL_NO_CONTEXT);
  if (depthBits < 0) depthBits = 0;
  if (stencilBits < 0) stencilBits = 0;
  if (samples < 0) samples = 0;

  // SDL keeps these attributes globally between windows, so values left by CreateSurface or an
  // earlier call are cleared first.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, stencilBits);
  if (samples != 0) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
  }

  SDL_DisplayMode mode{};
  bool exactMode = false;
  if (fullscreen) {
    // The display keeps its mode until the context is made and the mode proves exact.
    SDL_DisplayMode wanted{SDL_PIXELFORMAT_RGB888, w, h, 0, nullptr};
    // SDL may answer with a larger mode than the one wanted, so the size is compared as well. A
    // mismatch is reported only after the context exists, which lets a missing context take
    // precedence as TKGL_NO_CONTEXT.
    exactMode = SDL_GetClosestDisplayMode(0, &wanted, &mode) != nullptr && mode.w == w && mode.h == h;
    // Titled like the window, so the window list of the display names the game.
    gWindow = createWindow(title ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                           SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN, depthBits);
  } else {
    const std::string caption = std::string(" ") + (title ? title : "");
    gWindow = createWindow(caption.c_str(), 50, 50, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN, depthBits);
  }
  if (gWindow == nullptr) return fail(TKGL_NO_CONTEXT);
  gContext = SDL_GL_CreateContext(gWindow);
  if (gContext == nullptr || SDL_GL_MakeCurrent(gWindow, gContext) != 0) return fail(TKGL_NO_CONTEXT);
  // The result is ignored: a driver that refuses to wait for the vertical retrace does not stop
  // the start-up.
  SDL_GL_SetSwapInterval(1);

  if (fullscreen) {
    // The window was created hidden and is shown only once it has switched to the exact mode.
    if (!exactMode || SDL_SetWindowDisplayMode(gWindow, &mode) != 0 ||
        SDL_SetWindowFullscreen(gWindow, SDL_WINDOW_FULLSCREEN) != 0)
      return fail(TKGL_NO_MODE);
    SDL_ShowWindow(gWindow);
    gGeneralInfo.windowWidth = mode.w;
    gGeneralInfo.windowHeight = mode.h;
    gWindowPos[0] = gWindowPos[1] = 0;
  } else {
    // The drawable size is in pixels and can differ from the size asked for on a high-density
    // display.
    SDL_GL_GetDrawableSize(gWindow, &gGeneralInfo.windowWidth, &gGeneralInfo.windowHeight);
    gWindowPos[0] = gWindowPos[1] = 50;
  }

  if (samples != 0) {
    using IsEnabledFn = unsigned char (*)(unsigned int);
    auto isEnabled = entryPoint<IsEnabledFn>("glIsEnabled");
    // Four samples requested must mean exactly four granted; more or fewer both count as missing
    // buffers.
    if (isEnabled == nullptr || !isEnabled(GL_MULTISAMPLE_CAP) || attribute(SDL_GL_MULTISAMPLEBUFFERS) == 0 ||
        attribute(SDL_GL_MULTISAMPLESAMPLES) != samples)
      return fail(TKGL_MISSING_BUFFERS);
  }
  // Stencil bits must also match exactly, whereas a shallower depth buffer is accepted because
  // createWindow steps down on purpose.
  if (stencilBits != 0 && attribute(SDL_GL_STENCIL_SIZE) != stencilBits) return fail(TKGL_MISSING_BUFFERS);

  using GetStringFn = const unsigned char* (*)(unsigned int);
  using GetIntegervFn = void (*)(unsigned int, int*);
  auto getString = entryPoint<GetStringFn>("glGetString");
  auto getIntegerv = entryPoint<GetIntegervFn>("glGetIntegerv");
  const unsigned char* extensions = getString ? getString(GL_EXTENSIONS_NAME) : nullptr;
  gGeneralInfo.extensions = extensions ? reinterpret_cast<const char*>(extensions) : "";
  gGeneralInfo.maxTextureUnits = 0;
  if (getIntegerv) getIntegerv(GL_MAX_TEXTURE_UNITS_NAME, &gGeneralInfo.maxTextureUnits);

  if (fullscreen) {
    // One renderer drives the context; its memory is both the video and the texture memory.
    gGeneralInfo.videoMemory = gGeneralInfo.textureMemory = rendererVideoMemory();
    tkPrintf("Video memory: %d bytes\n", clampToInt(gGeneralInfo.videoMemory));
    tkPrintf("Texture memory: %d bytes\n", clampToInt(gGeneralInfo.textureMemory));
  } else {
    gGeneralInfo.videoMemory = gGeneralInfo.textureMemory = 0;
  }
  const int64_t area = static_cast<int64_t>(static_cast<double>(width) * static_cast<double>(height));
  const int perSample = samples > 1 ? samples : 1;
  // An estimate from the requested depth: 8 bytes of colour per pixel, plus depth for each sample,
  // plus stencil. At 1024 x 768 with depth 24, stencil 8 and no multisampling that is 786,432 * (8
  // + 3 + 1) = 9,437,184 bytes.
  gGeneralInfo.frameBuffer = area * (8 + depthBits / 8 * perSample + stencilBits / 8);
  // Four samples in the same case give 786,432 * 21 plus 786,432 * 4, or 19,660,800 bytes.
  if (samples != 0) gGeneralInfo.frameBuffer += area * samples;
  // Goes below zero when the video memory is unknown and counted as 0, as it is in a window.
  gGeneralInfo.textureMemoryLeft = gGeneralInfo.videoMemory - gGeneralInfo.frameBuffer;

  // Set last, so IsInitialized is true only after every check has passed.
  gInitialized = true;
  return TKGL_OK;
}

void TKGLDisplay::Destroy() {
  // With nothing open, this returns before cleanUp, which would otherwise show the cursor again
  // after an earlier full-screen run.
  if (gWindow == nullptr && gContext == nullptr && !gVideoStarted) return;
  cleanUp();
}

// The bands surround the usual card sizes: 64 MiB (67,108,864) gives 16, 32 MiB gives 15 and 16
// MiB gives 14. A size between bands, such as 48 MiB (50,331,648), falls to 13.
int TKGLDisplay::VideoMemoryClass(int64_t bytes) {
  if (bytes > 70000000) return 17;
  if (bytes > 63000000 && bytes < 70000000) return 16;
  if (bytes > 31000000 && bytes < 36000000) return 15;
  if (bytes > 15000000 && bytes < 19000000) return 14;
  return 13;
}

int TKGLDisplay::GetCaps(int selector) {
  const GeneralInfo& info = gGeneralInfo;
  switch (selector) {
    case TKGLCAPS_WINDOW_WIDTH: return info.windowWidth;
    case TKGLCAPS_WINDOW_HEIGHT: return info.windowHeight;
    case TKGLCAPS_VIDEO_MEMORY: return clampToInt(info.videoMemory);
    case TKGLCAPS_VIDEO_MEMORY_CLASS: return VideoMemoryClass(info.videoMemory);
    case TKGLCAPS_FRAME_BUFFER: return clampToInt(info.frameBuffer);
    case TKGLCAPS_TEXTURE_MEMORY_LEFT: return clampToInt(info.textureMemoryLeft);
    case TKGLCAPS_SHADING_CLASS: {
      // A plain substring search, so the names work without their "GL_" prefix, and a longer
      // extension name containing one also matches.
      const auto has = [&](const char* name) { return info.extensions.find(name) != std::string::npos; };
      if (gContext && has("ARB_vertex_program") && has("ATI_text_fragment_shader")) return 17;
      if (has("ARB_vertex_program") && has("NV_register_combiners") && has("NV_texture_shader")) return 18;
      return 19;
    }
    case TKGLCAPS_MAX_TEXTURE_UNITS: return info.maxTextureUnits;
    case TKGLCAPS_FULLSCREEN: return gFullscreen ? 1 : 0;
    default: tkFatalError("Invalid caps queried"); return 0;
  }
}

SDL_Window* TKGLDisplay::GetWindow() { return gWindow; }
void* TKGLDisplay::GetContext() { return gContext; }
bool TKGLDisplay::IsInitialized() { return gInitialized; }
int TKGLDisplay::GetWindowPosX() { return gWindowPos[0]; }
int TKGLDisplay::GetWindowPosY() { return gWindowPos[1]; }

// Only records the position for the two getters; the window itself is not moved.
void TKGLDisplay::SetWindowPos(int left, int top) {
  gWindowPos[0] = left;
  gWindowPos[1] = top;
}

void TKGLDisplay::GetPixelFormat(TKGLPixelFormat& out) {
  // Zeroed first, so a caller without a context gets an all-zero format instead of old contents.
  out = TKGLPixelFormat{};
  if (gContext == nullptr) return;
  out.accelerated = attribute(SDL_GL_ACCELERATED_VISUAL) != 0;
  out.alphaSize = static_cast<unsigned int>(attribute(SDL_GL_ALPHA_SIZE));
  out.depthSize = static_cast<unsigned int>(attribute(SDL_GL_DEPTH_SIZE));
  out.stencilSize = static_cast<unsigned int>(attribute(SDL_GL_STENCIL_SIZE));
  out.accumSize[0] = static_cast<unsigned int>(attribute(SDL_GL_ACCUM_RED_SIZE));
  out.accumSize[1] = static_cast<unsigned int>(attribute(SDL_GL_ACCUM_GREEN_SIZE));
  out.accumSize[2] = static_cast<unsigned int>(attribute(SDL_GL_ACCUM_BLUE_SIZE));
  out.accumSize[3] = static_cast<unsigned int>(attribute(SDL_GL_ACCUM_ALPHA_SIZE));
  // The stored size of a pixel, as a 24-bit colour kept in 32 bits counts 32.
  const Uint32 format = SDL_GetWindowPixelFormat(gWindow);
  out.pixelSize = format != SDL_PIXELFORMAT_UNKNOWN
                      ? SDL_BYTESPERPIXEL(format) * 8u
                      : static_cast<unsigned int>(attribute(SDL_GL_BUFFER_SIZE));
}

void TKGLDisplay::SwapBuffers() {
  if (gWindow) SDL_GL_SwapWindow(gWindow);
}

void TKGLDisplay::SetSwapInterval(int interval) {
  if (gContext) SDL_GL_SetSwapInterval(interval);
}

void* TKGLDisplay::GetProcAddress(const char* name) { return name ? SDL_GL_GetProcAddress(name) : nullptr; }

void tkGameSpecificDeInitGL() {}

// Makes a hidden window with its own context. If a context is current, the new one shares its
// textures and other shareable objects; the caller's context is current again on return, whether
// or not this succeeds. The caller releases the result with DestroySurface.
bool TKGLDisplay::CreateSurface(int width, int height, unsigned int depthBits, unsigned int stencilBits, bool colour8,
                                TKGLSurface& out) {
  out = TKGLSurface{};
  if (width <= 0 || height <= 0) return false;
  // Taken before anything is created, because SDL_GL_CreateContext replaces the current context.
  const TKGLSurface previous = CurrentSurface();
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, previous.context != nullptr ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, static_cast<int>(depthBits));
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, static_cast<int>(stencilBits));
  if (colour8) {
    for (SDL_GLattr channel : {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE, SDL_GL_ALPHA_SIZE})
      SDL_GL_SetAttribute(channel, 8);
  }
  SDL_Window* window =
      SDL_CreateWindow("", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
  // The attribute would otherwise persist and make a later context share without being asked to.
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  // Creating a context makes it current; the caller's context stays the one it draws with.
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(previous.window), static_cast<SDL_GLContext>(previous.context));
  if (context == nullptr) {
    // The window can exist without a context, so it is destroyed here; out is still empty from the
    // start of the call.
    if (window != nullptr) SDL_DestroyWindow(window);
    return false;
  }
  out.window = window;
  out.context = context;
  return true;
}

TKGLSurface TKGLDisplay::CurrentSurface() {
  TKGLSurface s;
  s.context = SDL_GL_GetCurrentContext();
  // Without a context the window is null too, so the pair can be handed back to SDL_GL_MakeCurrent
  // to mean that nothing is current.
  s.window = s.context != nullptr ? SDL_GL_GetCurrentWindow() : nullptr;
  return s;
}

bool TKGLDisplay::MakeCurrent(const TKGLSurface& surface) {
  return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(surface.window), static_cast<SDL_GLContext>(surface.context)) ==
         0;
}

void TKGLDisplay::SwapSurface(const TKGLSurface& surface) {
  if (surface.window != nullptr) SDL_GL_SwapWindow(static_cast<SDL_Window*>(surface.window));
}

void TKGLDisplay::DestroySurface(const TKGLSurface& surface) {
  SDL_Window* window = static_cast<SDL_Window*>(surface.window);
  if (surface.context != nullptr) {
    // Made current and then released, so that the context is current nowhere on this thread when
    // it is deleted. Afterwards no context is current, even if the caller was drawing with another
    // one, so the caller has to call MakeCurrent before drawing again.
    SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(surface.context));
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(surface.context));
  }
  if (window != nullptr) SDL_DestroyWindow(window);
}
