/*
 * Feeds SDL's events into KeyPressHandler, which changes the key states and runs the callbacks.
 * Initialize takes the input lock and registers InputEventHandlerProc, which sends each event to
 * the handler for buttons, motion, wheel or keys. These share the lock flag, the modifier state
 * and the virtual cursor, and SysInputImpl converts that cursor between screen pixels and a 0 to 1
 * range whose y grows upward.
 */
#include "platform/sysinput.h"

#include <SDL.h>

#include "platform/entry.h"
#include "platform/input.h"
#include "platform/keycodes.h"
#include "platform/platimpl.h"

bool tkInput::mouseScaleEnabled = true;

namespace {

bool locked = false;
// The virtual cursor in screen pixels, y growing downward.
int32_t gMousePos[2] = {0, 0};
// Set when the lock is taken: the next motion then counts as zero, so that warping the system
// cursor does not move the virtual one.
bool firstDelta = false;
bool controlModifier = false;
// Remembers that a left press was reported as right, so its release goes to the right button even
// if the modifier was let go first.
bool rightClickEmul = false;
int32_t lastmousebutton = -1;
// The modifiers as last reported to the game. It stands still while unlocked, so changes made
// meanwhile are reported at the first modifier event after locking.
uint32_t oldmodifierKeys = 0;
// The modifier state the keyboard is in, kept from every key event (locked or not).
uint32_t currentModifiers = 0;
uint32_t s_windowID = 0;

SDL_Window* inputWindow() {
  if (s_windowID != 0) {
    // SDL gives null for an id whose window is gone, and the search then falls through to the
    // other two sources.
    if (SDL_Window* window = SDL_GetWindowFromID(s_windowID)) return window;
  }
  if (SDL_Window* window = SDL_GL_GetCurrentWindow()) return window;
  return SDL_GetKeyboardFocus();
}

struct WindowRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// With no window the rectangle stays all zero, so callers must guard their divisions by width or
// height.
WindowRect windowRect() {
  WindowRect r;
  if (SDL_Window* window = inputWindow()) {
    SDL_GetWindowPosition(window, &r.x, &r.y);
    SDL_GetWindowSize(window, &r.w, &r.h);
  }
  return r;
}

uint32_t modifierBit(uint8_t mac) {
  switch (mac) {
    case MAC_KEY_COMMAND: return SYSIN_MOD_COMMAND;
    case MAC_KEY_SHIFT: return SYSIN_MOD_SHIFT;
    case MAC_KEY_OPTION: return SYSIN_MOD_OPTION;
    case MAC_KEY_CONTROL: return SYSIN_MOD_CONTROL;
    case MAC_KEY_CAPSLOCK: return SYSIN_MOD_CAPSLOCK;
    default: return 0;
  }
}

// Reports the opposite of the key's present state, because modifiersChanged knows only that a
// modifier changed. Without an input interface the key counts as up and a press is reported.
void toggleKey(unsigned int code) {
  const InputInterface* input = InputInterface::i();
  const bool down = input && input->keyIsDown(static_cast<int>(code));
  KeyPressHandler(BT_Key, down ? SBS_Up : SBS_Down, code);
}

void modifiersChanged(uint32_t modifiers) {
  // The exclusive or leaves just the bits that differ: from 0x100 to 0x300 gives 0x200, so Shift
  // alone is toggled.
  const uint32_t changed = modifiers ^ oldmodifierKeys;
  oldmodifierKeys = modifiers;
  if (changed & SYSIN_MOD_CONTROL) controlModifier = !controlModifier;
  if (changed & SYSIN_MOD_SHIFT) toggleKey(16);
  if (changed & SYSIN_MOD_OPTION) toggleKey(18);
  if (changed & SYSIN_MOD_COMMAND) toggleKey(17);
  if (changed & SYSIN_MOD_CAPSLOCK) KeyPressHandler(BT_Key, SBS_Down, 20);
}

// The keys held of each role (Ctrl, Shift, Alt, GUI), a bit per scancode: the role's bit stays
// set while either side is down. Caps Lock's bit flips on each press.
uint32_t s_modifierKeysHeld[4] = {};

uint32_t updateModifiers(const SDL_KeyboardEvent& key, uint32_t bit) {
  if (bit == SYSIN_MOD_CAPSLOCK) {
    if (key.type == SDL_KEYDOWN && !key.repeat) currentModifiers ^= SYSIN_MOD_CAPSLOCK;
    return currentModifiers;
  }
  const int role = bit == SYSIN_MOD_COMMAND ? 0 : bit == SYSIN_MOD_SHIFT ? 1 : bit == SYSIN_MOD_OPTION ? 2 : 3;
  // Left and right keys of a role need different bits. SDL's left Ctrl is scancode 224 and right
  // Ctrl 228, giving bits 0 and 4; releasing the left one leaves 0x10, and Ctrl still counts as
  // held.
  const uint32_t side = 1u << (key.keysym.scancode & 31);
  if (key.type == SDL_KEYDOWN) {
    s_modifierKeysHeld[role] |= side;
  } else {
    s_modifierKeysHeld[role] &= ~side;
  }
  if (s_modifierKeysHeld[role]) {
    currentModifiers |= bit;
  } else {
    currentModifiers &= ~bit;
  }
  return currentModifiers;
}

void handleMouseButton(const SDL_MouseButtonEvent& event) {
  // SDL numbers left, middle, right; the reports count left, right, middle.
  int button = event.button == SDL_BUTTON_LEFT ? 1 : event.button == SDL_BUTTON_RIGHT ? 2 : event.button == SDL_BUTTON_MIDDLE ? 3 : 0;
  if (button == 0) return;
  if (event.type == SDL_MOUSEBUTTONDOWN) {
    if (button == 1 && controlModifier) {
      button = 2;
      rightClickEmul = true;
    }
    static constexpr ButtonType single[] = {BT_Left, BT_Right, BT_Middle};
    static constexpr ButtonType twice[] = {BT_LeftDouble, BT_RightDouble, BT_MiddleDouble};
    // SDL's click count alone is not enough: a left click right after an emulated right click has
    // count 2, but the remembered button is 2, not 1, so it is reported as single. A third quick
    // click is reported as double again.
    if (event.clicks > 1 && lastmousebutton == button) {
      KeyPressHandler(twice[button - 1], SBS_Down, 0);
    } else {
      lastmousebutton = button;
      KeyPressHandler(single[button - 1], SBS_Down, 0);
    }
    return;
  }
  if (rightClickEmul && button == 1) {
    button = 2;
    rightClickEmul = false;
  }
  static constexpr ButtonType release[] = {BT_Left, BT_Right, BT_Middle};
  lastmousebutton = button;
  KeyPressHandler(release[button - 1], SBS_Up, 0);
}

void handleMouseMotion(const SDL_MouseMotionEvent& event) {
  int dx = event.xrel;
  int dy = event.yrel;
  if (firstDelta) {
    firstDelta = false;
    dx = dy = 0;
  }
  const WindowRect r = windowRect();
  // A window 800 wide at x 100 allows 100 to 899. Treating a width of 0 as 1 keeps the upper bound
  // from falling below the lower one.
  gMousePos[0] = SDL_clamp(gMousePos[0] + dx, r.x, r.x + SDL_max(r.w, 1) - 1);
  gMousePos[1] = SDL_clamp(gMousePos[1] + dy, r.y, r.y + SDL_max(r.h, 1) - 1);
}

void handleWheel(const SDL_MouseWheelEvent& event) {
  int delta = event.y;
  if (event.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
  // A sideways-only scroll is no step of the wheel the game reads.
  if (delta == 0) return;
  const unsigned int code = delta > 0 ? 3 : 5;
  // A wheel step has no release of its own, so press and release are sent together; otherwise the
  // key would stay down.
  KeyPressHandler(BT_Key, SBS_Down, code);
  KeyPressHandler(BT_Key, SBS_Up, code);
}

void handleKey(const SDL_KeyboardEvent& event) {
  const uint8_t mac = MacKeyFromScancode(event.keysym.scancode);
  if (mac == MAC_KEY_NONE) return;
  if (const uint32_t bit = modifierBit(mac)) {
    // Updated even without the lock, since the lock shortcut below tests currentModifiers while
    // unlocked.
    const uint32_t modifiers = updateModifiers(event, bit);
    if (locked) modifiersChanged(modifiers);
    return;
  }
  const unsigned int code = DIUtil::GetWinVirtualKeyCodeFromMacKey(mac);
  if (event.type == SDL_KEYUP) {
    if (locked) KeyPressHandler(BT_Key, SBS_Up, code);
    return;
  }
  if (event.repeat) {
    if (locked) KeyPressHandler(BT_Key, SBS_Down, code);
    return;
  }
  // The press is swallowed in full screen too, where the lock stays as it is. A release that
  // follows is harmless: KeyPressHandler ignores one for a key that is not down.
  if (mac == 46 && (currentModifiers & SYSIN_MOD_COMMAND)) {
    if (!g_fullscreen) SetInputLock(!locked);
    return;
  }
  if (locked) KeyPressHandler(BT_Key, SBS_Down, code);
}

}  // namespace

void InputEventHandlerProc(const SDL_Event& event, void*) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      s_windowID = event.window.windowID;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // An event with window id 0 names no window, so the last known one is kept.
      if (event.button.windowID) s_windowID = event.button.windowID;
      if (locked) handleMouseButton(event.button);
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.windowID) s_windowID = event.motion.windowID;
      if (locked) handleMouseMotion(event.motion);
      break;
    case SDL_MOUSEWHEEL:
      if (locked) handleWheel(event.wheel);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (event.key.windowID) s_windowID = event.key.windowID;
      handleKey(event.key);
      break;
    default:
      break;
  }
}

void KeyPressHandler(ButtonType type, SysButtonState state, unsigned int code) {
  if (code > 255) return;
  SysInputImpl* sys = SysInputImpl::s_instance;
  unsigned int key = code;
  int doubleKey = -1;
  if (type == BT_Key) {
    if (state == SBS_Down) {
      if (sys) sys->callSystemKeyCallbacks(code);
      // This combination flips the window clip and returns before the key array is touched, so key
      // 122 is not marked down.
      if (code == 122 && INPUT_Keys && INPUT_Keys[17].isDown) {
        if (sys) {
          const bool clip = !sys->windowClip();
          sys->WindowClip(clip);
          sys->ActivateClip(clip);
        }
        return;
      }
    }
  } else {
    // Both tables are indexed by ButtonType. Mouse releases arrive as the single type even after a
    // double click, so doubles gives the second key to try: a left release clears key 1 if it is
    // down, else key 6.
    static constexpr unsigned int keys[] = {1, 4, 2, 6, 248, 7};
    static constexpr int doubles[] = {6, 248, 7, -1, -1, -1};
    key = keys[type];
    doubleKey = doubles[type];
  }
  if (INPUT_Keys) {
    SysKeyCallback keyDown = sys ? sys->GetKeyDownCB() : nullptr;
    if (state == SBS_Down) {
      INPUT_Keys[key].setDown(true, keyDown == nullptr);
      if (keyDown) keyDown(key);
    } else if (INPUT_Keys[key].isDown) {
      INPUT_Keys[key].setDown(false, keyDown == nullptr);
    } else if (doubleKey >= 0 && INPUT_Keys[doubleKey].isDown) {
      INPUT_Keys[doubleKey].setDown(false, keyDown == nullptr);
    }
  }
  // Mouse reports run these callbacks after the state change, on press and release alike; keyboard
  // reports run them before it, on a press only.
  if (type != BT_Key && sys) sys->callSystemKeyCallbacks(code);
}

void SetInputLock(bool lock) {
  if (lock == locked) return;
  if (lock) {
    SDL_SetRelativeMouseMode(SDL_TRUE);
    tkInput::SetMouseScaling(false);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_Window* window = inputWindow();
    if (window && !(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)) SDL_WarpMouseInWindow(window, 0, 0);
    firstDelta = true;
    locked = true;
  } else {
    SDL_SetRelativeMouseMode(SDL_FALSE);
    tkInput::SetMouseScaling(true);
    SDL_ShowCursor(SDL_ENABLE);
    locked = false;
  }
}

bool GetInputLock() { return locked; }

void tkInput::SetMouseScaling(bool enable) { mouseScaleEnabled = enable; }

int SysInputImpl::LoadACursor(const char*) { return 0; }

int SysInputImpl::DenormX(float x) {
  // For a window 800 wide at x 100, 0.5 gives pixel 500.
  const WindowRect r = windowRect();
  return r.x + static_cast<int>(x * static_cast<float>(r.w));
}

int SysInputImpl::DenormY(float y) {
  const WindowRect r = windowRect();
  // Screen y grows downward, so the value is flipped: 0.25 in a window 600 high at y 50 gives 50 +
  // 450 = 500.
  return r.y + static_cast<int>((1.0f - y) * static_cast<float>(r.h));
}

float SysInputImpl::NormX(int px) {
  const WindowRect r = windowRect();
  // Dividing by the width less one maps the last pixel to exactly 1, so a width of 1 would divide
  // by zero.
  if (r.w <= 1) return 0.0f;
  return static_cast<float>(px - r.x) / static_cast<float>(r.w - 1);
}

float SysInputImpl::NormY(int py) {
  const WindowRect r = windowRect();
  if (r.h <= 1) return 0.0f;
  return 1.0f - static_cast<float>(py - r.y) / static_cast<float>(r.h - 1);
}

float SysInputImpl::NormDeltaY(int dy) {
  const WindowRect r = windowRect();
  return r.h > 0 ? static_cast<float>(dy) / static_cast<float>(r.h) : 0.0f;
}

bool SysInputImpl::Initialize() {
  m_keyDownCallback = nullptr;
  // The lock is taken before the receiver is added, so the first events it gets are already
  // handled as locked.
  SetInputLock(true);
  platEventHandlerAdd(InputEventHandlerProc, nullptr);
  return true;
}

void SysInputImpl::GetCursorPos(float& x, float& y) {
  x = NormX(gMousePos[0]);
  y = NormY(gMousePos[1]);
}

void SysInputImpl::SetCursorPos(float x, float y) {
  gMousePos[0] = DenormX(x);
  gMousePos[1] = DenormY(y);
}

void SysInputImpl::SetCursorClip(float, float, float, float) {}
void SysInputImpl::ActivateClip(bool) {}
void SysInputImpl::WindowClip(bool clip) { m_windowClip = clip; }
void SysInputImpl::SetKeyDownCB(SysKeyCallback callback) { m_keyDownCallback = callback; }
SysKeyCallback SysInputImpl::GetKeyDownCB() { return m_keyDownCallback; }
float SysInputImpl::GetDragThreshold() { return 0.003125f; }

void SysInputImpl::SetSystemKeyCB(int key, SysKeyCallback callback) {
  // KeyPressHandler drops codes above 255, so a callback outside the range could not run. Several
  // callbacks for one key are kept and run in the order added.
  if (key < 0 || key > 255) return;
  m_systemKeyCallbacks.emplace_back(key, callback);
}

void SysInputImpl::SetCursor(unsigned int) {}

void SysInputImpl::callSystemKeyCallbacks(unsigned int code) const {
  // By index: a callback may register another.
  for (std::size_t k = 0; k < m_systemKeyCallbacks.size(); ++k) {
    if (static_cast<unsigned int>(m_systemKeyCallbacks[k].first) == code && m_systemKeyCallbacks[k].second) {
      m_systemKeyCallbacks[k].second(code);
    }
  }
}
