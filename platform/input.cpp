/*
 * Tracks which keys are down and tells listeners when that changes. Reports enter through
 * Key::setDown, which updates the key, then calls its own callback and the generic list held by
 * InputImpl. The per-key methods look keys up through keyAt, so a code out of range or an absent
 * array makes them do nothing. Cursor methods work in window fractions, with 0.5 as the centre,
 * and go through SysInputInterface when there is one.
 */
#include "platform/input.h"

#include <cstdlib>
#include <memory>

#include "core/debug.h"
#include "platform/keycodes.h"
#include "platform/platimpl.h"

int32_t Key::ms_idCounter = 0;
Key* INPUT_Keys = nullptr;

namespace {

// Owns the array; INPUT_Keys is a plain pointer into it, so the two must be set and cleared
// together.
std::unique_ptr<Key[]> s_keys;

Key* keyAt(int key) { return INPUT_Keys && key >= 0 && key < INPUT_KEY_COUNT ? &INPUT_Keys[key] : nullptr; }

void systemCursor(float& x, float& y) {
  x = y = 0.0f;
  if (SysInputInterface* sys = SysInputInterface::i()) sys->GetCursorPos(x, y);
}

void moveSystemCursor(float x, float y) {
  if (SysInputInterface* sys = SysInputInterface::i()) sys->SetCursorPos(x, y);
}

}  // namespace

Key::Key() : id(ms_idCounter++) {}

void Key::setDown(bool down, bool notify) {
  isDown = down;
  if (down) {
    ++downCount;
    systemCursor(downMouseX, downMouseY);
  } else {
    downCount = 0;
  }
  if (!notify) return;
  // The count is already raised here: the first down report makes it 1 and sends INKE_KeyDown, the
  // second makes it 2 and sends INKE_KeyRepeat.
  const KeyEvent event = !down ? INKE_KeyUp : downCount <= 1 ? INKE_KeyDown : INKE_KeyRepeat;
  // Copies: a callback may destroy the key array.
  const int key = id;
  if (func) func(key, event, userData);
  // The instance is looked up after the key's callback has run, since that callback may have
  // changed it. No member of this key is read from here on.
  if (InputImpl::s_instance) InputImpl::s_instance->callGenericKeyFuncs(key, event);
}

void InputImpl::callGenericKeyFuncs(int key, KeyEvent event) const {
  for (std::size_t k = 0; k < m_genericFuncs.size(); ++k) {
    // An index and a copy, because a callback that registers another one can reallocate the vector
    // while this entry is in use.
    const KeyFuncData entry = m_genericFuncs[k];
    entry.func(key, event, entry.userData);
  }
}

bool InputImpl::initialize() {
  s_keys = std::make_unique<Key[]>(INPUT_KEY_COUNT);
  INPUT_Keys = s_keys.get();
  setActive(true);
  acquireInput(true);
  resetCursor();
  return true;
}

bool InputImpl::denitialize() {
  acquireInput(false);
  setActive(false);
  // Ids follow construction order, so the counter must restart at 0 for the next array's ids to
  // equal their indices, which setDown reports as key codes.
  Key::ms_idCounter = 0;
  INPUT_Keys = nullptr;
  s_keys.reset();
  if (!m_genericFuncs.empty()) {
    dbWarningf(1, "%d generic key callbacks not deleted", static_cast<int>(m_genericFuncs.size()));
  }
  return true;
}

// Takes the cursor's offset from the centre, then puts it back there, so successive calls each
// give the movement since the last one.
void InputImpl::getCursorDelta(float& dx, float& dy) const {
  float x, y;
  systemCursor(x, y);
  dx = x - 0.5f;
  dy = y - 0.5f;
  int w = 0, h = 0;
  if (SysInputInterface* sys = SysInputInterface::i()) {
    // The window's size in pixels, from the system input's own conversion.
    w = sys->DenormX(1.0f) - sys->DenormX(0.0f);
    h = sys->DenormY(0.0f) - sys->DenormY(1.0f);
  }
  // An offset under one pixel counts as no movement: in a window 800 pixels wide, anything below
  // 0.00125 becomes 0.
  if (w > 0 && std::abs(dx) < 1.0f / static_cast<float>(w)) dx = 0.0f;
  if (h > 0 && std::abs(dy) < 1.0f / static_cast<float>(h)) dy = 0.0f;
  moveSystemCursor(0.5f, 0.5f);
}

void InputImpl::getCursorPosition(float& x, float& y) const {
  x = m_cursorX;
  y = m_cursorY;
}

void InputImpl::setCursorPosition(float x, float y) {
  m_cursorX = x;
  m_cursorY = y;
  moveSystemCursor(x, y);
}

void InputImpl::resetCursor() { moveSystemCursor(0.5f, 0.5f); }
void InputImpl::pollMouse() { systemCursor(m_cursorX, m_cursorY); }

// Locks nest. Only the outermost lock saves the cursor and only its matching unlock restores it,
// while every lock call recentres it. An unlock without a lock is ignored.
void InputImpl::setMouseLocked(bool lock) {
  if (lock) {
    if (m_lockCount++ == 0) systemCursor(m_lockSavedX, m_lockSavedY);
    moveSystemCursor(0.5f, 0.5f);
    return;
  }
  if (m_lockCount == 0) return;
  if (--m_lockCount == 0) moveSystemCursor(m_lockSavedX, m_lockSavedY);
}

bool InputImpl::isMouseLocked() const { return m_lockCount > 0; }

void InputImpl::setKeyFunc(int key, KeyCallback callback, int userData) {
  if (Key* k = keyAt(key)) {
    k->func = callback;
    k->userData = userData;
  }
}

void InputImpl::removeKeyFunc(int key) { setKeyFunc(key, nullptr, 0); }

void InputImpl::setGenericKeyFunc(KeyCallback callback, int userData) {
  if (callback) m_genericFuncs.push_back({userData, callback});
}

// Erases the first match only, so a callback registered twice needs two removals.
void InputImpl::removeGenericKeyFunc(KeyCallback callback) {
  for (auto it = m_genericFuncs.begin(); it != m_genericFuncs.end(); ++it) {
    if (it->func == callback) {
      m_genericFuncs.erase(it);
      return;
    }
  }
}

bool InputImpl::keyIsDown(int key) const {
  const Key* k = keyAt(key);
  return k && k->isDown;
}

void InputImpl::keyDownMousePos(int key, float& x, float& y) const {
  if (const Key* k = keyAt(key)) {
    x = k->downMouseX;
    y = k->downMouseY;
  }
}

// No callback hears of this. The next down report starts again at count 1 and is sent as
// INKE_KeyDown, not as a repeat.
void InputImpl::clearKeyHistory(int key) {
  if (Key* k = keyAt(key)) {
    k->isDown = false;
    k->downCount = 0;
  }
}

void InputImpl::clearKeyHistory() {
  for (int key = 0; key < INPUT_KEY_COUNT; ++key) clearKeyHistory(key);
}

void InputImpl::acquireInput(bool acquire) {
  SysInputInterface* sys = SysInputInterface::i();
  if (!sys) return;
  if (acquire) {
    sys->SetCursorClip(0.0f, 1.0f, 0.0f, 1.0f);
  } else {
    sys->ActivateClip(false);
  }
}

bool InputImpl::setActive(bool active) {
  const bool previous = m_active;
  m_active = active;
  return previous;
}

bool InputImpl::getActive() const { return m_active; }

bool InputImpl::GetKeyLocalizedName(int key, wchar_t* out, unsigned long capacity) const {
  // The name is built in a narrow buffer of this size.
  constexpr unsigned long NAME_BUFFER = 2048;
  if (key <= 0 || key > 255 || capacity == 0 || capacity >= NAME_BUFFER || !out) return false;
  out[0] = 0;
  char name[NAME_BUFFER];
  const unsigned char mac = DIUtil::GetMacKeyFromWinVirtualKeyCode(static_cast<unsigned char>(key));
  if (!DIUtil::TranslateKeyName(static_cast<char>(mac), name, 0)) return false;
  const std::size_t n = std::mbstowcs(out, name, capacity);
  // mbstowcs leaves no terminator when the name fills the capacity; cut it instead.
  if (n == static_cast<std::size_t>(-1)) {
    out[0] = 0;
    return false;
  }
  // With capacity 4 and the name "Shift", four characters are stored and n is 4; the last is
  // overwritten, leaving "Shi".
  if (n >= capacity) out[capacity - 1] = 0;
  return true;
}
