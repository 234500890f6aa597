#pragma once
// The key array of the input interface: 256 keys indexed by key code, each with its state,
// the cursor position of its latest down report and its own callback. The array exists between
// InputInterface::initialize and denitialize; the system input reports into it. Main thread only.

#include <cstdint>

#include "platform/platinterface.h"

class Key {
 public:
  /// Up, count 0, no callback; its id is the next value of ms_idCounter.
  Key();

  /// Sets the state: a down report counts and stores the system input's cursor, an up report
  /// clears the count. With notify, calls the key's callback, then the generic ones, with
  /// INKE_KeyDown, INKE_KeyRepeat (count 2 or more) or INKE_KeyUp.
  void setDown(bool down, bool notify);

  /// The id the next key takes; reset to 0 when the array is destroyed.
  static int32_t ms_idCounter;

  int32_t id;
  bool isDown = false;
  uint32_t downCount = 0;
  float downMouseX = 0.0f;
  float downMouseY = 0.0f;
  int32_t userData = 0;
  KeyCallback func = nullptr;
};

/// The number of keys.
inline constexpr int INPUT_KEY_COUNT = 256;
/// The key array, or null outside initialize .. denitialize (owned by the input interface).
extern Key* INPUT_Keys;
