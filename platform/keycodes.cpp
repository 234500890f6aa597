/*
 * Translates between SDL scancodes, Mac key codes and the game's virtual-key codes, and keeps a
 * polled snapshot of the keyboard. Two pair lists are expanded at compile time into lookup tables
 * for both directions, so each translation is one array read. Names and characters start from a
 * Mac code and go through the scancode to the keyboard layout. Each poll fills one of two buffers
 * in turn and records a pressed key; IsKeyPressed reads these buffers, so it depends on a poll
 * having run.
 */
#include "platform/keycodes.h"

#include <SDL.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

uint8_t DIUtil::KBButtons[2 * 256] = {};
unsigned int DIUtil::uiCurKBRead = 2;
bool DIUtil::mCurKeyPressed = false;
uint8_t DIUtil::mCurKeyCode = 0;

namespace {

struct Pair {
  uint8_t from;
  uint8_t to;
};

// Mac key on the left, game code on the right. 13 appears twice, for 36 and 76, and the order of
// those two decides which key 13 translates back to.
constexpr Pair kMacToVk[] = {
    {0, 65},    {1, 83},    {2, 68},    {3, 70},    {4, 72},    {5, 71},    {6, 90},    {7, 88},
    {8, 67},    {9, 86},    {11, 66},   {12, 81},   {13, 87},   {14, 69},   {15, 82},   {16, 89},
    {17, 84},   {18, 49},   {19, 50},   {20, 51},   {21, 52},   {22, 54},   {23, 53},   {24, 187},
    {25, 57},   {26, 55},   {27, 189},  {28, 56},   {29, 48},   {30, 221},  {31, 79},   {32, 85},
    {33, 219},  {34, 73},   {35, 80},   {36, 13},   {37, 76},   {38, 74},   {39, 222},  {40, 75},
    {41, 186},  {42, 220},  {43, 188},  {44, 191},  {45, 78},   {46, 77},   {47, 190},  {48, 9},
    {49, 32},   {51, 8},    {53, 27},   {55, 91},   {56, 16},   {58, 18},   {59, 17},   {65, 110},
    {67, 106},  {69, 107},  {71, 144},  {75, 111},  {76, 13},   {78, 109},  {82, 96},   {83, 97},
    {84, 98},   {85, 99},   {86, 100},  {87, 101},  {88, 102},  {89, 103},  {91, 104},  {92, 105},
    {96, 116},  {97, 117},  {98, 118},  {99, 114},  {100, 119}, {101, 120}, {103, 122}, {105, 42},
    {107, 145}, {109, 121}, {111, 123}, {113, 19},  {114, 45},  {115, 36},  {116, 33},  {117, 46},
    {118, 115}, {119, 35},  {120, 113}, {121, 34},  {122, 112}, {123, 37},  {124, 39},  {125, 40},
    {126, 38},
};

struct Tables {
  std::array<uint8_t, 256> macToVk;
  std::array<uint8_t, 256> vkToMac;
};

constexpr Tables makeTables() {
  Tables t{};
  // The fills give codes without a pair their fallback: 20 towards the game, Caps Lock towards the
  // Mac. The second also serves as the mark of a free entry in the loop below.
  t.macToVk.fill(20);
  t.vkToMac.fill(MAC_KEY_CAPSLOCK);
  for (const Pair& p : kMacToVk) t.macToVk[p.from] = p.to;
  for (const Pair& p : kMacToVk) {
    // Where two Mac keys give one code, the first listed (Return before keypad Enter) wins.
    if (t.vkToMac[p.to] == MAC_KEY_CAPSLOCK) t.vkToMac[p.to] = p.from;
  }
  // The Command key plays the Control key's part, and the left/right variants share one key.
  t.vkToMac[17] = MAC_KEY_COMMAND;
  // The overrides must follow the loop, which has already set 17 to key 59 and 91 to key 55 from
  // the pair list. Codes 92 and 160 to 165 have no pair and get their keys here alone.
  t.vkToMac[91] = t.vkToMac[92] = MAC_KEY_CONTROL;
  t.vkToMac[160] = t.vkToMac[161] = MAC_KEY_SHIFT;
  t.vkToMac[162] = t.vkToMac[163] = MAC_KEY_COMMAND;
  t.vkToMac[164] = t.vkToMac[165] = MAC_KEY_OPTION;
  return t;
}

constexpr Tables kTables = makeTables();

struct Name {
  uint8_t mac;
  const char* name;
};

// TranslateKeyName copies these into a buffer that may hold just 16 bytes, so a name can have at
// most 15 characters.
constexpr Name kNames[] = {
    {36, "Return"},      {39, "Quote"},       {48, "Tab"},        {49, "Space"},      {50, "Back Quote"},
    {51, "Backspace"},   {53, "Escape"},      {55, "Command"},    {56, "Shift"},      {57, "Capslock"},
    {58, "Option"},      {59, "Control"},     {65, "Num ."},      {67, "Num *"},      {69, "Num +"},
    {71, "Numlock"},     {75, "Num //"},      {76, "Enter"},      {78, "Num -"},      {81, "Num ="},
    {82, "Num 0"},       {83, "Num 1"},       {84, "Num 2"},      {85, "Num 3"},      {86, "Num 4"},
    {87, "Num 5"},       {88, "Num 6"},       {89, "Num 7"},      {91, "Num 8"},      {92, "Num 9"},
    {96, "F5"},          {97, "F6"},          {98, "F7"},         {99, "F3"},         {100, "F8"},
    {101, "F9"},         {103, "F11"},        {105, "Print"},     {107, "Scrolllock"}, {109, "F10"},
    {111, "F12"},        {113, "Pause"},      {114, "Insert"},    {115, "Home"},      {116, "PageUp"},
    {117, "Delete"},     {118, "F4"},         {119, "End"},       {120, "F2"},        {121, "PageDown"},
    {122, "F1"},         {123, "Arrow Left"}, {124, "Arrow Right"}, {125, "Arrow Down"}, {126, "Arrow Up"},
    {127, "Power"},
};

// The PC keyboard in Mac key codes. The Mac keyboard's own keys that the game's table leaves at
// 20 (grave accent 50, ISO section 10, keypad = 81) keep their Mac codes so they behave as there.
constexpr Pair kScancodeToMac[] = {
    {SDL_SCANCODE_A, 0},           {SDL_SCANCODE_S, 1},          {SDL_SCANCODE_D, 2},
    {SDL_SCANCODE_F, 3},           {SDL_SCANCODE_H, 4},          {SDL_SCANCODE_G, 5},
    {SDL_SCANCODE_Z, 6},           {SDL_SCANCODE_X, 7},          {SDL_SCANCODE_C, 8},
    {SDL_SCANCODE_V, 9},           {SDL_SCANCODE_NONUSBACKSLASH, 10}, {SDL_SCANCODE_B, 11},
    {SDL_SCANCODE_Q, 12},          {SDL_SCANCODE_W, 13},         {SDL_SCANCODE_E, 14},
    {SDL_SCANCODE_R, 15},          {SDL_SCANCODE_Y, 16},         {SDL_SCANCODE_T, 17},
    {SDL_SCANCODE_1, 18},          {SDL_SCANCODE_2, 19},         {SDL_SCANCODE_3, 20},
    {SDL_SCANCODE_4, 21},          {SDL_SCANCODE_6, 22},         {SDL_SCANCODE_5, 23},
    {SDL_SCANCODE_EQUALS, 24},     {SDL_SCANCODE_9, 25},         {SDL_SCANCODE_7, 26},
    {SDL_SCANCODE_MINUS, 27},      {SDL_SCANCODE_8, 28},         {SDL_SCANCODE_0, 29},
    {SDL_SCANCODE_RIGHTBRACKET, 30}, {SDL_SCANCODE_O, 31},       {SDL_SCANCODE_U, 32},
    {SDL_SCANCODE_LEFTBRACKET, 33}, {SDL_SCANCODE_I, 34},        {SDL_SCANCODE_P, 35},
    {SDL_SCANCODE_RETURN, 36},     {SDL_SCANCODE_L, 37},         {SDL_SCANCODE_J, 38},
    {SDL_SCANCODE_APOSTROPHE, 39}, {SDL_SCANCODE_K, 40},         {SDL_SCANCODE_SEMICOLON, 41},
    {SDL_SCANCODE_BACKSLASH, 42},  {SDL_SCANCODE_NONUSHASH, 42}, {SDL_SCANCODE_COMMA, 43},
    {SDL_SCANCODE_SLASH, 44},      {SDL_SCANCODE_N, 45},         {SDL_SCANCODE_M, 46},
    {SDL_SCANCODE_PERIOD, 47},     {SDL_SCANCODE_TAB, 48},       {SDL_SCANCODE_SPACE, 49},
    {SDL_SCANCODE_GRAVE, 50},      {SDL_SCANCODE_BACKSPACE, 51}, {SDL_SCANCODE_ESCAPE, 53},
    {SDL_SCANCODE_LCTRL, 55},      {SDL_SCANCODE_RCTRL, 55},     {SDL_SCANCODE_LSHIFT, 56},
    {SDL_SCANCODE_RSHIFT, 56},     {SDL_SCANCODE_CAPSLOCK, 57},  {SDL_SCANCODE_LALT, 58},
    {SDL_SCANCODE_RALT, 58},       {SDL_SCANCODE_LGUI, 59},      {SDL_SCANCODE_RGUI, 59},
    {SDL_SCANCODE_KP_PERIOD, 65},  {SDL_SCANCODE_KP_MULTIPLY, 67}, {SDL_SCANCODE_KP_PLUS, 69},
    {SDL_SCANCODE_NUMLOCKCLEAR, 71}, {SDL_SCANCODE_KP_DIVIDE, 75}, {SDL_SCANCODE_KP_ENTER, 76},
    {SDL_SCANCODE_KP_MINUS, 78},   {SDL_SCANCODE_KP_EQUALS, 81}, {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_1, 83},       {SDL_SCANCODE_KP_2, 84},      {SDL_SCANCODE_KP_3, 85},
    {SDL_SCANCODE_KP_4, 86},       {SDL_SCANCODE_KP_5, 87},      {SDL_SCANCODE_KP_6, 88},
    {SDL_SCANCODE_KP_7, 89},       {SDL_SCANCODE_KP_8, 91},      {SDL_SCANCODE_KP_9, 92},
    {SDL_SCANCODE_F5, 96},         {SDL_SCANCODE_F6, 97},        {SDL_SCANCODE_F7, 98},
    {SDL_SCANCODE_F3, 99},         {SDL_SCANCODE_F8, 100},       {SDL_SCANCODE_F9, 101},
    {SDL_SCANCODE_F11, 103},       {SDL_SCANCODE_PRINTSCREEN, 105}, {SDL_SCANCODE_F13, 105},
    {SDL_SCANCODE_SCROLLLOCK, 107}, {SDL_SCANCODE_F14, 107},     {SDL_SCANCODE_F10, 109},
    {SDL_SCANCODE_F12, 111},       {SDL_SCANCODE_PAUSE, 113},    {SDL_SCANCODE_F15, 113},
    {SDL_SCANCODE_INSERT, 114},    {SDL_SCANCODE_HELP, 114},     {SDL_SCANCODE_HOME, 115},
    {SDL_SCANCODE_PAGEUP, 116},    {SDL_SCANCODE_DELETE, 117},   {SDL_SCANCODE_F4, 118},
    {SDL_SCANCODE_END, 119},       {SDL_SCANCODE_F2, 120},       {SDL_SCANCODE_PAGEDOWN, 121},
    {SDL_SCANCODE_F1, 122},        {SDL_SCANCODE_LEFT, 123},     {SDL_SCANCODE_RIGHT, 124},
    {SDL_SCANCODE_DOWN, 125},      {SDL_SCANCODE_UP, 126},       {SDL_SCANCODE_POWER, 127},
};

struct ScanTables {
  std::array<uint8_t, 256> toMac;
  std::array<uint8_t, 128> fromMac;
};

constexpr ScanTables makeScanTables() {
  ScanTables t{};
  // Unmapped scancodes need 0xFF because 0 is a real Mac code, that of the A key.
  t.toMac.fill(MAC_KEY_NONE);
  t.fromMac.fill(SDL_SCANCODE_UNKNOWN);
  // Several scancodes can share a Mac key. The first listed is the one given back: left and right
  // Ctrl both become 55, and 55 returns left Ctrl.
  for (const Pair& p : kScancodeToMac) {
    t.toMac[p.from] = p.to;
    if (t.fromMac[p.to] == SDL_SCANCODE_UNKNOWN) t.fromMac[p.to] = p.from;
  }
  return t;
}

constexpr ScanTables kScan = makeScanTables();

const char* tableName(uint8_t mac) {
  for (const Name& n : kNames) {
    if (n.mac == mac) return n.name;
  }
  return nullptr;
}

char gScanCodeName[32];
constexpr const char* szInvalidScanCodeName = "(none)";

}  // namespace

unsigned char DIUtil::GetWinVirtualKeyCodeFromMacKey(unsigned char mac) { return kTables.macToVk[mac]; }
unsigned char DIUtil::GetMacKeyFromWinVirtualKeyCode(unsigned char vk) { return kTables.vkToMac[vk]; }

uint8_t MacKeyFromScancode(int scancode) {
  if (scancode < 0 || scancode >= 256) return MAC_KEY_NONE;
  return kScan.toMac[static_cast<size_t>(scancode)];
}

// The range test guards an array of 128 entries; MAC_KEY_NONE falls out here and gives 0.
int ScancodeFromMacKey(uint8_t mac) { return mac < 128 ? static_cast<int>(kScan.fromMac[mac]) : 0; }

char KeyCodeToAscii(short mac) {
  if (mac < 0 || mac >= 128) return 0;
  const int scancode = ScancodeFromMacKey(static_cast<uint8_t>(mac));
  if (scancode == SDL_SCANCODE_UNKNOWN) return 0;
  const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
  // SDL marks keys without a character, such as the arrows, with a high bit in the key code, so
  // they fail the test and give 0. Return and Tab do have characters, 13 and 9, and pass.
  return key > 0 && key < 256 ? static_cast<char>(key) : 0;
}

bool DIUtil::TranslateKeyName(char mac, char* out, long set) {
  const auto code = static_cast<uint8_t>(mac);
  if (set == 0) {
    // The unsigned cast keeps a character above 127 from turning negative, which isprint does not
    // accept.
    const auto c = static_cast<unsigned char>(KeyCodeToAscii(code));
    // Space is printable but would show as nothing, so it takes its name from the table, as do
    // control characters like Return's.
    if (code != 49 && c < 128 && std::isprint(c)) {
      out[0] = static_cast<char>(std::toupper(c));
      out[1] = 0;
      return true;
    }
    if (const char* name = tableName(code)) {
      std::strcpy(out, name);
      return true;
    }
  }
  std::strcpy(out, "None");
  return false;
}

const char* DIUtil::GetScanCodeDisplayName(long code) {
  if (code < 0 || code >= 256) return szInvalidScanCodeName;
  // Mac code 255 passes the range check and reads "None", while -1 gives "(none)".
  TranslateKeyName(static_cast<char>(code & 0xFF), gScanCodeName, 0);
  return gScanCodeName;
}

void DIUtil::KeyboardRead() {
  int numkeys = 0;
  // The array belongs to SDL and changes as its events are pumped, so a poll without pumping sees
  // old state.
  const uint8_t* state = SDL_GetKeyboardState(&numkeys);
  KeyboardReadFrom(state, numkeys);
}

void DIUtil::KeyboardReadFrom(const uint8_t* state, int numkeys) {
  mCurKeyPressed = false;
  // 0 is also the code of the A key; mCurKeyPressed tells the two apart.
  mCurKeyCode = 0;
  // The first poll clears both buffers and pretends buffer 1 was written last, so the toggle below
  // selects 0. From then on the other buffer holds the poll before.
  if (uiCurKBRead == 2) {
    std::memset(KBButtons, 0, sizeof KBButtons);
    uiCurKBRead = 1;
  }
  uiCurKBRead ^= 1;
  uint8_t down[128] = {};
  const int count = state ? (numkeys < 256 ? numkeys : 256) : 0;
  // Entries are set but not cleared here, so either of two scancodes sharing a Mac key keeps it
  // down. MAC_KEY_NONE is above 127 and drops out.
  for (int s = 0; s < count; ++s) {
    const uint8_t mac = kScan.toMac[static_cast<size_t>(s)];
    if (state[s] && mac < 128) down[mac] = 1;
  }
  down[MAC_KEY_CAPSLOCK] = 0;  // Caps Lock is a state, never a held key
  uint8_t* buffer = KBButtons + 256 * uiCurKBRead;
  // All 128 bytes are written, which clears keys released since this buffer's last turn. With
  // several keys down the last match stays, so Shift (56) with A (0) records 56.
  for (int k = 0; k < 128; ++k) {
    buffer[k] = down[k];
    if (down[k]) {
      mCurKeyPressed = true;
      mCurKeyCode = static_cast<uint8_t>(k);
    }
  }
}

bool tkInput::IsKeyPressed(long pos) {
  // Key 36 in the second buffer is position 256 + 36 = 292. A position built from uiCurKBRead
  // before the first poll starts at 512 and answers false.
  if (pos < 0 || pos >= 512) return false;
  return static_cast<int8_t>(DIUtil::KBButtons[pos]) > 0;
}
