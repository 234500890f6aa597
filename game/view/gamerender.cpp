/*
 * Sets up the window and the rendering table, starts the render managers and brackets each frame
 * and its 3-D part. The sizes come from the command line or the setters and must be settled before
 * the window opens, which reads them once. Loading the table, opening the window and attaching
 * come next, then gameRendererStartup, which hands startRenderFrame and endRenderFrame on as the
 * pre-draw and post-draw. The frame functions and the 3-D bracket share the table gl, and the
 * bracket keeps its projections in the one static viewport state.
 */
#include "game/view/gamerender.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "app/appsystems.h"
#include "core/debug.h"
#include "game/view/camera.h"
#include "game/view/hyperspaceeffectsettings.h"
#include "base/cmdline.h"
#include "platform/entry.h"
#include "platform/gldisplay.h"
#include "platform/platinterface.h"
#include "render/gldispatch.h"
#include "render/rgldevice.h"
#include "render/core.h"
#include "render/programmanager.h"
#include "render/rendertexture.h"
#include "render/rndtable.h"
#include "render/textureproxy.h"
#include "model/mesh/gfxoptions.h"
#include "model/mesh/meshbatcher.h"

unsigned int g_windowWidth = 800;
unsigned int g_windowHeight = 600;
unsigned int g_windowDepth = 32;
viewportState* g_pViewportState = nullptr;

namespace {

// Systems of higher layers, by the names of their functions. The camera tuning's stand-ins
// answer its defaults.
namespace Call {
AppSystem<void(void (*)())> setPredraw{CallName::regSetPredrawFunction};
AppSystem<void(void (*)())> setPostdraw{CallName::regSetPostdrawFunction};
AppSystem<void()> drawCursor{CallName::CursorNamespace_Cursor_draw};
AppSystem<float()> tuningNearClip{CallName::CameraTuning_nearClip, 3.0f};
AppSystem<float()> tuningFarClip{CallName::CameraTuning_farClip, 900000.0f};
AppSystem<float()> tuningVerticalFOV{CallName::CameraTuning_verticalFOV, 70.0f};
}  // namespace Call

// 2-D drawing's entries are declared by the render library (with a window rectangle); they
// are called by name, the whole screen for no rectangle.
template <class Sig, class... Args>
void callEntry(const AppCallName& name, Args... args) {
  // The entry is looked up on each call, and a missing one is skipped. The cast is valid only when
  // the signature is exactly Sig, so the type test must come first; a mismatch also means no call.
  AppSystemBase* entry = AppSystemFind(name.text);
  if (entry != nullptr && entry->signature() == typeid(Sig)) (*static_cast<AppSystem<Sig>*>(entry))(args...);
}
void begin2D() { callEntry<void(float, float, float, float)>(CallName::Draw_begin2D, 0.0f, 1.0f, 0.0f, 1.0f); }
void end2D() { callEntry<void()>(CallName::Draw_end2D); }

viewportState s_viewport;
std::vector<void (*)()> g_endFrameCBList;

// Reads the tuning again, so it replaces a field of view stored by gameRendererSetVerticalFOV.
// Without a window service the aspect keeps its last value.
void fillViewport() {
  PixelFormatDescriptor format{};
  if (gl.getPixelFormat != nullptr) gl.getPixelFormat(&format);
  s_viewport.nearClip = Call::tuningNearClip();
  s_viewport.farClip = Call::tuningFarClip();
  s_viewport.verticalFOV = Call::tuningVerticalFOV();
  WindowInterface* window = WindowInterface::i();
  if (window != nullptr) s_viewport.aspect = window->getAspect();
}

unsigned int gameRendererWindow = 0;
unsigned int gameRendererInstance = 0;
bool rHandle = false;

// A size from the command line: only a value above 0 counts.
bool commandLineSize(const char* name, unsigned int& out) {
  int value = 0;
  // out is written only on success, so a missing, zero or negative size leaves the setting as it
  // was.
  if (!CmdLine::Get(name, value) || value <= 0) return false;
  out = static_cast<unsigned int>(value);
  return true;
}

// Texture detail follows the smaller of the width and the width a 4:3 screen of this height
// would have.
void setGameRes() {
  // At 1920 × 1080 the 4:3 width is 1440, which wins; at 1280 × 1024 it is 1365, so the real width
  // 1280 is used.
  TextureProxy::SetGameRes(static_cast<int>(std::min(g_windowWidth, g_windowHeight * 4 / 3)));
}

}  // namespace

void gameRendererCommandLineSetup() {
  commandLineSize("w", g_windowWidth);
  commandLineSize("h", g_windowHeight);
  commandLineSize("d", g_windowDepth);
  // The switch can only turn full screen on; a value set earlier stays. It is read before the
  // error mode, which depends on it.
  if (CmdLine::Exist("fullscreen")) g_fullscreen = true;
  if (g_fullscreen || CmdLine::Exist("silentErrors")) dbSilentErrors(true);
  setGameRes();
}

void gameRendererSetWidth(unsigned int width) {
  unsigned int given;
  // given is only a probe: the command line's value is stored by gameRendererCommandLineSetup, and
  // this merely refuses to overwrite it.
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
  // The result gates attaching, detaching and closing, which answer false until a load has
  // succeeded.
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
  // Reached only once the window is open; after a failure the back end gets no entry points.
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
  rglLoadDispatch(nullptr);
  WindowInterface* window = WindowInterface::i();
  return window != nullptr && window->deleteWindow(gameRendererWindow, gameRendererInstance);
}

bool gameRendererStartup() {
  // The managers below are not started when the core fails, so there is nothing to undo on that
  // path.
  if (!renderCoreStartup()) return false;
  gfxOptionsManager::startup(&gl);
  programManagersStartup(&gl);
  MiscTextureManager::startup();
  MiscTextureManager::instance()->initialize(&gl);
  MeshBatcher::Startup();
  MeshBatcher::Instance()->AttachGL(&gl);
  RenderTextureManager::startup();
  RenderTextureManager::initialize(&gl);
  ShadowManager::startup();
  HyperspaceEffectSettings::Startup();
  fillViewport();
  g_pViewportState = &s_viewport;
  Call::setPredraw(startRenderFrame);
  Call::setPostdraw(endRenderFrame);
  // Repeated here because the width and height setters may have changed the size since the command
  // line was read.
  setGameRes();
  return true;
}

bool gameRendererShutdown() {
  HyperspaceEffectSettings::Shutdown();
  ShadowManager::shutdown();
  RenderTextureManager::shutdown();
  MeshBatcher::Shutdown();
  MiscTextureManager::shutdown();
  programManagersShutdown();
  gfxOptionsManager::shutdown();
  renderCoreShutdown();
  return true;
}

void gameRendererSetVerticalFOV(float degrees) { s_viewport.verticalFOV = degrees; }

void gameRendererViewportChanged() { fillViewport(); }

void startRenderFrame() {
  begin2D();
  gl.beginFrame();
  const unsigned int colourAndDepth = 1 | 2;
  // The mask is 1 | 2 = 3, or 7 with the stencil bit 4. The clear follows beginFrame so that it
  // falls on the new frame.
  gl.clearBuffers(gl.canUse(clearStencilCap, false) ? colourAndDepth | 4 : colourAndDepth);
  gl.clearAllStats();
}

void endRenderFrame() {
  // Drawn before endFrame so that the cursor belongs to this frame. The 2-D drawing opened by
  // startRenderFrame stays open until the callbacks have run.
  Call::drawCursor();
  gl.endFrame();
  // By index: a callback may unregister itself while the list is walked.
  for (std::size_t i = 0; i < g_endFrameCBList.size(); ++i) g_endFrameCBList[i]();
  end2D();
}

void gameRendererStart3D(const Camera* camera) {
  gl.setMatrixMode(projectionMatrix);
  // There is one slot for the saved projection, so these calls do not nest: a second start before
  // gameRendererEnd3D would overwrite the projection to put back.
  gl.getMatrix(s_viewport.savedProjection);
  if (camera != nullptr) gl.setMatrix(camera->getProjectionMatrix());
  // Read back from the table rather than copied from the camera, so it is also right when camera
  // is null.
  gl.getMatrix(s_viewport.sceneProjection);
  gl.setMatrixMode(modelviewMatrix);
  gl.pushMatrix();
}

void gameRendererEnd3D() {
  gl.setMatrixMode(projectionMatrix);
  gl.setMatrix(s_viewport.savedProjection);
  // The mode must change before the pop, because gameRendererStart3D pushed on the model-view
  // stack. The mode stays model-view afterwards.
  gl.setMatrixMode(modelviewMatrix);
  gl.popMatrix();
}

void gameRendererRegisterEndFrameCB(void (*fn)()) {
  // Keeps each function in the list at most once, so the single erase in the unregister call is
  // enough. Registering A again in the list A, B gives B, A.
  gameRendererUnregisterEndFrameCB(fn);
  g_endFrameCBList.push_back(fn);
}

void gameRendererUnregisterEndFrameCB(void (*fn)()) {
  auto it = std::find(g_endFrameCBList.begin(), g_endFrameCBList.end(), fn);
  if (it != g_endFrameCBList.end()) g_endFrameCBList.erase(it);
}
