#include "game/view/gamerender.h"

#include "core/debug.h"
#include "platform/base/cmdline.h"
#include "platform/entry.h"
#include "platform/gldisplay.h"
#include "platform/platinterface.h"
#include "render/gldispatch.h"
#include "render/rgldevice.h"
#include "render/rndtable.h"

unsigned int g_windowWidth = 800;
unsigned int g_windowHeight = 600;
unsigned int g_windowDepth = 32;

namespace {

unsigned int gameRendererWindow = 0;
unsigned int gameRendererInstance = 0;
bool rHandle = false;

// A size from the command line: only a value above 0 counts.
bool commandLineSize(const char* name, unsigned int& out) {
  int value = 0;
  if (!CmdLine::Get(name, value) || value <= 0) return false;
  out = static_cast<unsigned int>(value);
  return true;
}

}  // namespace

void gameRendererCommandLineSetup() {
  commandLineSize("w", g_windowWidth);
  commandLineSize("h", g_windowHeight);
  commandLineSize("d", g_windowDepth);
  if (CmdLine::Exist("fullscreen")) g_fullscreen = true;
  if (g_fullscreen || CmdLine::Exist("silentErrors")) dbSilentErrors(true);
}

void gameRendererSetWidth(unsigned int width) {
  unsigned int given;
  if (!commandLineSize("w", given)) g_windowWidth = width;
}

void gameRendererSetHeight(unsigned int height) {
  unsigned int given;
  if (!commandLineSize("h", given)) g_windowHeight = height;
}

unsigned int gameRendererGetWidth() { return g_windowWidth; }
unsigned int gameRendererGetHeight() { return g_windowHeight; }
float gameRendererGetPixelWidth() { return 1.0f / static_cast<float>(g_windowWidth); }
float gameRendererGetPixelHeight() { return 1.0f / static_cast<float>(g_windowHeight); }

bool gameRendererLoad(unsigned int) {
  rHandle = false;
  rHandle = setupFunctionTable(&gl);
  return rHandle;
}

bool gameRendererClose() {
  if (!rHandle) return false;
  rHandle = false;
  return true;
}

bool gameRendererOpenWindow(unsigned int const& instance, const char* title, unsigned int const& extra) {
  gameRendererInstance = instance;
  WindowInterface* window = WindowInterface::i();
  if (window == nullptr ||
      !window->createWindow(gameRendererWindow, gameRendererInstance, title, extra, g_windowWidth, g_windowHeight,
                            g_windowDepth, g_fullscreen))
    return false;
  DisplayHooks hooks;
  hooks.pixelFormat = TKGLDisplay::GetPixelFormat;
  hooks.swapBuffers = TKGLDisplay::SwapBuffers;
  hooks.swapInterval = TKGLDisplay::SetSwapInterval;
  hooks.createSurface = TKGLDisplay::CreateSurface;
  hooks.currentSurface = TKGLDisplay::CurrentSurface;
  hooks.makeCurrent = TKGLDisplay::MakeCurrent;
  hooks.swapSurface = TKGLDisplay::SwapSurface;
  hooks.destroySurface = TKGLDisplay::DestroySurface;
  rglSetDisplayHooks(hooks);
  rglLoadDispatch(TKGLDisplay::GetProcAddress);
  return true;
}

bool gameRendererAttachToWindow() {
  if (!rHandle) return false;
  return gl.attachToWindow(gameRendererWindow, &gameRendererInstance, 7);
}

bool gameRendererDetachFromWindow() {
  if (!rHandle) return false;
  return gl.detachFromWindow();
}

bool gameRendererCloseWindow() {
  // The back end must not reach a context that is gone.
  rglSetDisplayHooks(DisplayHooks{});
  rglLoadDispatch(nullptr);
  WindowInterface* window = WindowInterface::i();
  return window != nullptr && window->deleteWindow(gameRendererWindow, gameRendererInstance);
}
