#pragma once
// Key codes of the keyboard. The game names keys by Windows virtual-key codes (0 to 255, mouse
// buttons and wheel by pseudo-codes); the keyboard itself is read through a fixed table from
// SDL scancodes to the classic Mac key codes (0 to 127), which the two translation tables here
// turn into the game's codes and back. PC keys take Mac roles: Ctrl is Command, the GUI keys
// are Control, Alt is Option.
//
// Also: key names, a polled snapshot of the whole keyboard (for the launcher and the entry,
// before any event handler exists) and IsKeyPressed. Main thread only; nothing here fails
// loudly: unknown codes translate to 20 (Caps Lock) or 57 and are named "None".

#include <cstdint>
#include <memory>

class DIGamepad;

/// Mac key codes with a role of their own.
inline constexpr uint8_t MAC_KEY_COMMAND = 55;
inline constexpr uint8_t MAC_KEY_SHIFT = 56;
inline constexpr uint8_t MAC_KEY_CAPSLOCK = 57;
inline constexpr uint8_t MAC_KEY_OPTION = 58;
inline constexpr uint8_t MAC_KEY_CONTROL = 59;
/// The key no Mac key code names (SDL scancodes without a Mac key).
inline constexpr uint8_t MAC_KEY_NONE = 0xFF;

class DIUtil {
 public:
  /// The game's key code of a Mac key; 20 for every key without one (and every code >= 128).
  static unsigned char GetWinVirtualKeyCodeFromMacKey(unsigned char mac);
  /// The Mac key of a game key code (not the inverse of the above: 17 gives Command, 91 and 92
  /// Control); 57 for codes without one.
  static unsigned char GetMacKeyFromWinVirtualKeyCode(unsigned char vk);
  /// The key's name into out (at least 16 bytes): the upper-cased character the layout gives it,
  /// or its English name; "None" and false for a key without either. Only set 0 is known:
  /// other sets write "None" and answer false.
  static bool TranslateKeyName(char mac, char* out, long set);
  /// "(none)" for -1 and codes of 256 or more (and other negative codes); otherwise the name of
  /// the Mac key in the low 8 bits, in a buffer that the next call overwrites.
  static const char* GetScanCodeDisplayName(long code);

  /// Polls the keyboard (SDL_GetKeyboardState) into the snapshot.
  static void KeyboardRead();
  /// The same from an SDL keyboard state of numkeys bytes indexed by scancode.
  static void KeyboardReadFrom(const uint8_t* state, int numkeys);

  /// Two buffers of key states by Mac key code (1 down); only the first 128 of each are written.
  static uint8_t KBButtons[2 * 256];
  /// The buffer written last (0 or 1); 2 before the first poll.
  static unsigned int uiCurKBRead;
  /// Some key was down at the last poll, and the highest Mac key code that was.
  static bool mCurKeyPressed;
  static uint8_t mCurKeyCode;

  /// The gamepad list (platform/inputgamepad.cpp): at most MAX_PADS, owned by the list.
  static constexpr int MAX_PADS = 12;
  static DIGamepad* mPad[MAX_PADS];
  static int mNbPads;
  /// Lists the joysticks SDL finds (at most 12), replacing the list; the number listed.
  static int EnumerateGamepads();
  /// Adds a gamepad (taking it over); false, the pad destroyed, when the list is full.
  static bool AddGamepad(std::unique_ptr<DIGamepad> pad);
  /// Empties the list.
  static void ClearGamepads();
  /// The first listed gamepad with that unique name, and its index; null when none.
  static DIGamepad* GetGamePadWithUniqueName(const char* name, long* index);
};

/// The Mac key of an SDL scancode; MAC_KEY_NONE for scancodes without one.
uint8_t MacKeyFromScancode(int scancode);
/// The first SDL scancode of a Mac key; 0 (SDL_SCANCODE_UNKNOWN) for none.
int ScancodeFromMacKey(uint8_t mac);

/// The character the current keyboard layout gives the Mac key without modifiers; 0 when it
/// gives none of 1 to 255, and for codes outside 0 to 127.
char KeyCodeToAscii(short mac);

namespace tkInput {
/// Byte pos of the snapshot (0 to 255 the first buffer, 256 to 511 the second) is set; false
/// for positions outside 0 to 511.
bool IsKeyPressed(long pos);
}  // namespace tkInput
