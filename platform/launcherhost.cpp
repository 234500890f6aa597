// The launcher in the program: its window on SDL2 with an OpenGL context (the game window's
// display code opens it), drawn with a handful of fixed-function calls; alerts are the
// system's message boxes.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>

#include "base/tkconsole.h"
#include "platform/entry.h"
#include "platform/gldisplay.h"
#include "platform/keycodes.h"
#include "platform/launcher.h"
#include "platform/platimpl.h"
#include "platform/video.h"

namespace {

constexpr unsigned int GL_COLOR_BUFFER = 0x4000;
constexpr unsigned int GL_PROJECTION_MODE = 0x1701;
constexpr unsigned int GL_MODELVIEW_MODE = 0x1700;
constexpr unsigned int GL_DEPTH_TEST_CAP = 0x0B71;
constexpr unsigned int GL_TEXTURE_2D_CAP = 0x0DE1;

// OpenGL entry points looked up by name at run time. They stay null until Load has run, which Open
// does once the window and its context exist.
struct GLCalls {
  void (*viewport)(int, int, int, int) = nullptr;
  void (*matrixMode)(unsigned int) = nullptr;
  void (*loadIdentity)() = nullptr;
  void (*ortho)(double, double, double, double, double, double) = nullptr;
  void (*disable)(unsigned int) = nullptr;
  void (*clearColor)(float, float, float, float) = nullptr;
  void (*clear)(unsigned int) = nullptr;
  void (*color3ub)(uint8_t, uint8_t, uint8_t) = nullptr;
  void (*recti)(int, int, int, int) = nullptr;

  template <class Fn>
  static bool load(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(TKGLDisplay::GetProcAddress(name));
    return fn != nullptr;
  }
  bool Load() {
    // Stops at the first name not found, leaving the later pointers null, so the calls may be used
    // only after Load returned true.
    return load(viewport, "glViewport") && load(matrixMode, "glMatrixMode") && load(loadIdentity, "glLoadIdentity") &&
           load(ortho, "glOrtho") && load(disable, "glDisable") && load(clearColor, "glClearColor") &&
           load(clear, "glClear") && load(color3ub, "glColor3ub") && load(recti, "glRecti");
  }
};

// Turns the launcher's rectangles into OpenGL calls. It keeps a reference to the host's table, so
// it must not outlive the host; Present makes a new one for each frame.
class GLPainter final : public LauncherPainter {
 public:
  explicit GLPainter(const GLCalls& gl) : m_gl(gl) {}
  void FillRect(const LauncherRect& r, Colour c) override {
    m_gl.color3ub(c.r, c.g, c.b);
    // glRecti takes two opposite corners, not a size: x 10 with w 5 fills from 10 up to 15,
    // matching LauncherRect::Contains, which leaves out the right and bottom edges.
    m_gl.recti(r.x, r.y, r.x + r.w, r.y + r.h);
  }

 private:
  const GLCalls& m_gl;
};

// Runs the launcher's window from Open to Close. m_open is set only when both the window and the
// OpenGL calls are ready, and Present and Close do nothing without it.
class SDLLauncherHost final : public LauncherHost {
 public:
  ~SDLLauncherHost() override { Close(); }

  bool Open(const char* title, int width, int height) override {
    const int result = TKGLDisplay::EasyInit(false, static_cast<float>(width), static_cast<float>(height), 0, 0, 0,
                                             title);
    // The order matters: Load runs only if EasyInit succeeded. Destroy also clears up when the
    // window opened but an entry point was not found.
    if (result != TKGL_OK || !m_gl.Load()) {
      tkPrintf("The launcher's window could not open: %s\n", SDL_GetError());
      TKGLDisplay::Destroy();
      return false;
    }
    m_width = width;
    m_height = height;
    m_open = true;
    SDL_RaiseWindow(TKGLDisplay::GetWindow());
    return true;
  }

  void Close() override {
    // Makes a second call harmless, as the destructor calls Close again after an explicit one.
    if (!m_open) return;
    m_open = false;
    TKGLDisplay::Destroy();
  }

  bool WaitEvent(double seconds, LauncherEvent& out) override {
    // Checked before waiting, so a quit signal that arrives during the wait is reported by the
    // next call at the latest.
    if (platTakeQuitSignal()) {
      out.kind = LauncherEvent::Close;
      return true;
    }
    SDL_Event e;
    // SDL counts whole milliseconds: 0.25 seconds becomes 250, and 0.0004 would become 0 but is
    // raised to 1. A false result means a timeout or an event the launcher does not use, and out
    // is then not to be read.
    if (!SDL_WaitEventTimeout(&e, std::max(1, static_cast<int>(seconds * 1000.0)))) return false;
    switch (e.type) {
      case SDL_QUIT:
        out.kind = LauncherEvent::Close;
        return true;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT) return false;
        out.kind = LauncherEvent::MouseDown;
        out.x = e.button.x;
        out.y = e.button.y;
        return true;
      case SDL_MOUSEWHEEL:
        out.kind = LauncherEvent::Wheel;
        SDL_GetMouseState(&out.x, &out.y);
        // SDL reports a turn away from the user as positive, so one notch up arrives as 1 and
        // becomes -1 row.
        out.rows = -e.wheel.y;
        return true;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          out.kind = LauncherEvent::Close;
        } else {
          // Any other window event, such as being uncovered or resized, asks for a fresh picture.
          out.kind = LauncherEvent::Redraw;
        }
        return true;
      default:
        // Key events are swallowed: the fields take keys only from the polled keyboard.
        return false;
    }
  }

  void PollKeyboard() override { DIUtil::KeyboardRead(); }
  void ListGamepads() override { DIUtil::EnumerateGamepads(); }

  int Alert(int alertId, const char* text) override {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, "Cancel"},
    };
    // The count picks how much of the array is shown: alert 130 gets OK and Cancel, the others OK
    // alone.
    const SDL_MessageBoxData data = {SDL_MESSAGEBOX_WARNING, TKGLDisplay::GetWindow(), "Voidreach 2", text,
                                     alertId == 130 ? 2 : 1, buttons, nullptr};
    int chosen = 1;
    // A box closed without a button gives -1. That, like a failure to show the box, counts as
    // Cancel for alert 130 and as OK for the rest, so the result is always 1 or 2.
    if (SDL_ShowMessageBox(&data, &chosen) != 0 || chosen < 1) chosen = alertId == 130 ? 2 : 1;
    return chosen;
  }

  void Present(const std::function<void(LauncherPainter&)>& paint) override {
    if (!m_open) return;
    int w = 0, h = 0;
    // The drawable size is in pixels and can exceed the window size on high-density screens. The
    // viewport uses it, while the projection below keeps the layout's own units.
    SDL_GL_GetDrawableSize(TKGLDisplay::GetWindow(), &w, &h);
    m_gl.viewport(0, 0, w, h);
    m_gl.matrixMode(GL_PROJECTION_MODE);
    m_gl.loadIdentity();
    // Bottom is m_height and top is 0, so y grows downwards as in LauncherRect.
    m_gl.ortho(0.0, m_width, m_height, 0.0, -1.0, 1.0);
    m_gl.matrixMode(GL_MODELVIEW_MODE);
    m_gl.loadIdentity();
    // Without depth testing and texturing, rectangles come out in plain colours and later ones
    // cover earlier ones.
    m_gl.disable(GL_DEPTH_TEST_CAP);
    m_gl.disable(GL_TEXTURE_2D_CAP);
    m_gl.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
    m_gl.clear(GL_COLOR_BUFFER);
    GLPainter painter(m_gl);
    paint(painter);
    TKGLDisplay::SwapBuffers();
  }

 private:
  GLCalls m_gl;
  int m_width = 0;
  int m_height = 0;
  bool m_open = false;
};

// SDL learns of held keys only from its own window's focus, which the program does not have
// yet at start, so the X server is asked directly (through the library SDL itself loads).
bool x11AltHeld() {
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  if (!x11) return false;
  using OpenDisplayFn = void* (*)(const char*);
  using CloseDisplayFn = int (*)(void*);
  using QueryKeymapFn = int (*)(void*, char*);
  using KeysymToKeycodeFn = unsigned char (*)(void*, unsigned long);
  auto openDisplay = reinterpret_cast<OpenDisplayFn>(dlsym(x11, "XOpenDisplay"));
  auto closeDisplay = reinterpret_cast<CloseDisplayFn>(dlsym(x11, "XCloseDisplay"));
  auto queryKeymap = reinterpret_cast<QueryKeymapFn>(dlsym(x11, "XQueryKeymap"));
  auto keysymToKeycode = reinterpret_cast<KeysymToKeycodeFn>(dlsym(x11, "XKeysymToKeycode"));
  bool held = false;
  // A null name makes Xlib use the DISPLAY setting. With a function missing or no server to reach,
  // display stays null and the answer is false.
  void* display = openDisplay && closeDisplay && queryKeymap && keysymToKeycode ? openDisplay(nullptr) : nullptr;
  if (display) {
    char keys[32] = {};
    queryKeymap(display, keys);
    constexpr unsigned long XK_ALT_L = 0xFFE9, XK_ALT_R = 0xFFEA;
    for (unsigned long sym : {XK_ALT_L, XK_ALT_R}) {
      const unsigned char code = keysymToKeycode(display, sym);
      // XQueryKeymap fills 256 bits, one per key code: code 64 is bit 0 of byte 8. Code 0 means
      // the keyboard has no key for that symbol.
      if (code != 0 && (keys[code / 8] & (1 << (code % 8)))) held = true;
    }
    // Has to come before dlclose, since closeDisplay points into that library.
    closeDisplay(display);
  }
  dlclose(x11);
  return held;
}

}  // namespace

std::vector<TKDisplayMode> TKRes::GetDisplayModes() {
  std::vector<TKDisplayMode> modes;
  // An empty list means that video could not start; a successful start is matched by platVideoStop
  // below.
  if (!platVideoStart(nullptr)) return modes;
  const int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
    // The stored size of a pixel: a 24-bit colour kept in 32 bits counts 32.
    modes.push_back({mode.w, mode.h, mode.refresh_rate, static_cast<int>(SDL_BYTESPERPIXEL(mode.format)) * 8});
  }
  platVideoStop();
  return modes;
}

std::unique_ptr<LauncherHost> makeSDLLauncherHost() { return std::make_unique<SDLLauncherHost>(); }

std::unique_ptr<EntryLauncher> makeGameLauncher() {
  return makeEntryLauncher(makeSDLLauncherHost(), VR2GameOptions().Path(), TKRes::GetDisplayModes());
}

bool pollOptionKeyHeld() {
  // Pumping first lets SDL take in waiting key events before KeyboardRead takes its snapshot.
  SDL_PumpEvents();
  DIUtil::KeyboardRead();
  // Each snapshot spans 256 key codes, so with uiCurKBRead at 1 the key is looked up at 256 +
  // MAC_KEY_OPTION. The X server is asked only if this finds nothing.
  return tkInput::IsKeyPressed(256 * static_cast<long>(DIUtil::uiCurKBRead) + MAC_KEY_OPTION) || x11AltHeld();
}
