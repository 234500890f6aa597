// Key-code tables, key names, the keyboard snapshot, input maps and gamepads.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "core/byteio.h"
#include "base/tkfile.h"
#include "platform/inputgamepad.h"
#include "platform/inputmap.h"
#include "platform/keycodes.h"
#include "support/temp_dir.h"

namespace {

// Names come from the layout, which needs the video subsystem (the dummy driver: a US layout).
class KeyNameTest : public testing::Test {
 protected:
  // Runs once for the whole suite, and sets the driver before SDL starts because SDL reads it at
  // that moment.
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

// Several Mac keys share one Windows code, so a round trip can end elsewhere: 76 gives 13, but 13
// goes back to 36. The modifiers cross over as well: 59 gives 17, while 17 gives 55.
TEST(KeyCodeTest, TablesAreNotInverses) {
  struct Case {
    int mac, vk;
  };
  // Mac codes without a partner, such as 10, 81 and 255, all come out as 20, the same code as Caps
  // Lock's 57.
  for (Case c : {Case{36, 13}, {76, 13}, {55, 91}, {59, 17}, {56, 16}, {58, 18}, {50, 20}, {10, 20}, {57, 20},
                 {81, 20}, {127, 20}, {128, 20}, {255, 20}, {0, 65}, {126, 38}, {114, 45}}) {
    EXPECT_EQ(DIUtil::GetWinVirtualKeyCodeFromMacKey(static_cast<unsigned char>(c.mac)), c.vk) << "mac " << c.mac;
  }
  // In this direction codes without a partner, such as 0, 192 and 255, fall back to 57. Left and
  // right variants, such as 160 and 161, join in one Mac key.
  for (Case c : {Case{36, 13}, {59, 91}, {59, 92}, {55, 17}, {57, 192}, {56, 160}, {56, 161}, {55, 162},
                 {55, 163}, {58, 164}, {58, 165}, {57, 0}, {57, 255}, {0, 65}, {126, 38}}) {
    EXPECT_EQ(DIUtil::GetMacKeyFromWinVirtualKeyCode(static_cast<unsigned char>(c.vk)), c.mac) << "vk " << c.vk;
  }
}

TEST(KeyCodeTest, PcKeysTakeTheMacRoles) {
  struct Case {
    SDL_Scancode scancode;
    int mac;
  };
  // Either Ctrl key takes code 55 and either GUI key 59. A key with no Mac counterpart gives
  // MAC_KEY_NONE.
  for (Case c : {Case{SDL_SCANCODE_LCTRL, 55}, {SDL_SCANCODE_RCTRL, 55}, {SDL_SCANCODE_LGUI, 59},
                 {SDL_SCANCODE_RGUI, 59}, {SDL_SCANCODE_LALT, 58}, {SDL_SCANCODE_RSHIFT, 56},
                 {SDL_SCANCODE_M, 46}, {SDL_SCANCODE_F11, 103}, {SDL_SCANCODE_KP_ENTER, 76},
                 {SDL_SCANCODE_GRAVE, 50}, {SDL_SCANCODE_APPLICATION, MAC_KEY_NONE}}) {
    EXPECT_EQ(MacKeyFromScancode(c.scancode), c.mac) << SDL_GetScancodeName(c.scancode);
  }
  // Both values lie outside SDL's scancode range and must be caught before a table is indexed.
  EXPECT_EQ(MacKeyFromScancode(-1), MAC_KEY_NONE);
  EXPECT_EQ(MacKeyFromScancode(4000), MAC_KEY_NONE);
  // Ctrl-M and Ctrl-F11 arrive as the game's M and F11.
  EXPECT_EQ(DIUtil::GetWinVirtualKeyCodeFromMacKey(MacKeyFromScancode(SDL_SCANCODE_M)), 77);
  // Two tables in a row: F11 becomes Mac 103, which becomes the game's 122.
  EXPECT_EQ(DIUtil::GetWinVirtualKeyCodeFromMacKey(MacKeyFromScancode(SDL_SCANCODE_F11)), 122);
}

TEST_F(KeyNameTest, NamesFromLayoutAndTable) {
  struct Case {
    int mac;
    const char* name;
    bool known;
  };
  // Most names come from the layout. A code without a name fails but still fills the buffer with
  // "None", so callers can show it either way.
  for (Case c : {Case{0, "A", true}, {49, "Space", true}, {48, "Tab", true}, {36, "Return", true},
                 {57, "Capslock", true}, {55, "Command", true}, {59, "Control", true}, {103, "F11", true},
                 {29, "0", true}, {127, "Power", true}, {106, "None", false}, {200, "None", false}}) {
    char out[64];
    EXPECT_EQ(DIUtil::TranslateKeyName(static_cast<char>(c.mac), out, 0), c.known) << c.mac;
    EXPECT_STREQ(out, c.name) << c.mac;
  }
  // The game's code 192 has no key of its own.
  EXPECT_STREQ(DIUtil::GetScanCodeDisplayName(DIUtil::GetMacKeyFromWinVirtualKeyCode(192)), "Capslock");
  // This function marks bad codes with "(none)", unlike TranslateKeyName's "None".
  EXPECT_STREQ(DIUtil::GetScanCodeDisplayName(-1), "(none)");
  EXPECT_STREQ(DIUtil::GetScanCodeDisplayName(300), "(none)");
  EXPECT_STREQ(DIUtil::GetScanCodeDisplayName(-7), "(none)");
  EXPECT_STREQ(DIUtil::GetScanCodeDisplayName(48), "Tab");
  EXPECT_EQ(KeyCodeToAscii(0), 'a');
  EXPECT_EQ(KeyCodeToAscii(-1), 0);
  // Code 128 is already past the end of this table and answers 0.
  EXPECT_EQ(KeyCodeToAscii(128), 0);
}

TEST(KeyboardSnapshotTest, AlternatesBuffersAndNeverShowsCapsLock) {
  // Indexed by SDL scancode, while the questions below use Mac key codes.
  uint8_t state[SDL_NUM_SCANCODES] = {};
  state[SDL_SCANCODE_CAPSLOCK] = 1;
  state[SDL_SCANCODE_A] = 1;
  state[SDL_SCANCODE_RCTRL] = 1;
  DIUtil::KeyboardReadFrom(state, SDL_NUM_SCANCODES);
  EXPECT_EQ(DIUtil::uiCurKBRead, 0u);
  EXPECT_TRUE(tkInput::IsKeyPressed(0));
  EXPECT_TRUE(tkInput::IsKeyPressed(MAC_KEY_COMMAND));
  EXPECT_FALSE(tkInput::IsKeyPressed(MAC_KEY_CAPSLOCK));
  EXPECT_TRUE(DIUtil::mCurKeyPressed);
  // A and right Ctrl are both down, and the one reported as current is Command, the role that Ctrl
  // takes.
  EXPECT_EQ(DIUtil::mCurKeyCode, MAC_KEY_COMMAND);

  state[SDL_SCANCODE_A] = 0;
  state[SDL_SCANCODE_RCTRL] = 0;
  DIUtil::KeyboardReadFrom(state, SDL_NUM_SCANCODES);
  EXPECT_EQ(DIUtil::uiCurKBRead, 1u);
  EXPECT_FALSE(DIUtil::mCurKeyPressed);
  // Indices 0 to 255 address the first buffer and 256 to 511 the second, so adding 256 asks the
  // second poll about the same key.
  EXPECT_FALSE(tkInput::IsKeyPressed(256 + MAC_KEY_CAPSLOCK));
  EXPECT_TRUE(tkInput::IsKeyPressed(0));  // the earlier poll's buffer stays
  EXPECT_FALSE(tkInput::IsKeyPressed(256));
  EXPECT_FALSE(tkInput::IsKeyPressed(-1));
  // One past the end of the second buffer.
  EXPECT_FALSE(tkInput::IsKeyPressed(512));
  // No state at all counts as a keyboard with no key down.
  DIUtil::KeyboardReadFrom(nullptr, 0);
  EXPECT_FALSE(DIUtil::mCurKeyPressed);
}

TEST(InputMapTest, BindKeepsThreeThenOverwritesTheFirst) {
  TKInputMap map;
  // Three slots take 10, 11 and 12; with no slot free, 13 replaces the first one and the other two
  // stay.
  for (unsigned long code : {10ul, 11ul, 12ul, 13ul}) map.Bind(2, TKID_Keyboard, code);
  // Binding action 2 on an empty map grows it to four actions, and action 14 below grows one to
  // sixteen: the count ends up at the action number plus two.
  EXPECT_EQ(map.GetActionCount(), 4u);
  unsigned long codes[3] = {};
  for (int slot = 0; slot < 3; ++slot) map.GetBinding(2, slot, nullptr, &codes[slot]);
  EXPECT_EQ(codes[0], 13u);
  EXPECT_EQ(codes[1], 11u);
  EXPECT_EQ(codes[2], 12u);

  TKInputMap empty;
  empty.Bind(14, TKID_Gamepad, 11);
  EXPECT_EQ(empty.GetActionCount(), 16u);

  // Missing actions and slots write nothing.
  TKINPUTDEVICE device = 77;
  unsigned long code = 77;
  map.GetBinding(4, 0, &device, &code);
  map.GetBinding(2, 3, &device, &code);
  map.GetBinding(2, -1, &device, &code);
  EXPECT_EQ(device, 77u);
  EXPECT_EQ(code, 77u);
  map.GetBinding(2, 1, &device, &code);
  EXPECT_EQ(device, TKID_Keyboard);
  EXPECT_EQ(code, 11u);
}

class InputMapFileTest : public testing::Test {
 protected:
  std::string path(const char* name) const { return (dir.path() / name).string(); }
  // Closes the file before reading it back, so that buffered bytes have reached the disk.
  std::string writeMap(TKInputMap& map, const char* name) const {
    TKFile file;
    EXPECT_TRUE(file.Open(path(name).c_str(), std::ios::out | std::ios::binary));
    EXPECT_TRUE(map.Serialize(TKSM_Write, file));
    file.Close();
    return dir.read(name);
  }
  // Hands back Serialize's answer unchecked, because several callers expect a refusal.
  bool readMap(TKInputMap& map, const std::string& bytes) const {
    dir.write("in.bin", bytes);
    TKFile file;
    EXPECT_TRUE(file.Open(path("in.bin").c_str(), std::ios::in | std::ios::binary));
    return map.Serialize(TKSM_Read, file);
  }
  vr2test::TempDir dir;
};

TEST_F(InputMapFileTest, SixteenActionsRoundTripByteForByte) {
  TKInputMap map;
  for (unsigned long action = 0; action < 16; ++action) {
    // Action 15 wraps round to action 0 and fills its second slot, so one action carries two
    // bindings. Devices alternate and the codes differ, so a swapped field would show.
    map.Bind(action % 15, action % 2 ? TKID_Gamepad : TKID_Keyboard, action * 3 + 1);
  }
  ASSERT_EQ(map.GetActionCount(), 16u);
  const std::string bytes = writeMap(map, "out.bin");
  // A four-byte count and then 36 bytes for each action: 4 + 16 * 36 = 580.
  ASSERT_EQ(bytes.size(), 4u + 16u * 36u);
  ByteReader head(bytes.data(), 4);
  EXPECT_EQ(head.U32BE(), 16u);  // big-endian on every host
  ByteReader first(bytes.data() + 4, 8);
  EXPECT_EQ(first.U32BE(), TKID_Keyboard);
  // The first record is action 0's first binding, whose code is 0 * 3 + 1 = 1.
  EXPECT_EQ(first.U32BE(), 1u);

  TKInputMap back;
  ASSERT_TRUE(readMap(back, bytes));
  EXPECT_EQ(back.GetActionCount(), 16u);
  // Writing the map that was read back must give the same bytes, which covers every field at once.
  EXPECT_EQ(writeMap(back, "again.bin"), bytes);
}

TEST_F(InputMapFileTest, RefusesCountsBeyondTheFileAndReadsCountZeroAsOneAction) {
  TKInputMap map;
  map.Bind(0, TKID_Keyboard, 5);
  std::string bytes = writeMap(map, "out.bin");  // 2 actions
  // One action more than the file holds, and the largest count, whose size in bytes would wrap in
  // 32-bit arithmetic.
  for (uint32_t forged : {3u, 0xFFFFFFFFu}) {
    std::string bad = bytes;
    // Writes over the count inside the string itself; the rest of the bytes stay valid.
    ByteWriter patch(bad.data(), 4);
    patch.U32BE(forged);
    TKInputMap back;
    // Gives the map eight actions beforehand, so that a partial read or a reset would be noticed.
    back.Bind(6, TKID_Keyboard, 1);
    EXPECT_FALSE(readMap(back, bad)) << forged;
    EXPECT_EQ(back.GetActionCount(), 8u) << "a refused record leaves the map as it was";
  }
  // Too short even for the count. The next line drops just the last byte, so the final action is
  // incomplete.
  EXPECT_FALSE(readMap(map, bytes.substr(0, 3)));
  EXPECT_FALSE(readMap(map, bytes.substr(0, bytes.size() - 1)));

  TKInputMap zero;
  // Four zero bytes form a whole file with a count of 0, which is accepted and yields one action.
  ASSERT_TRUE(readMap(zero, std::string(4, '\0')));
  EXPECT_EQ(zero.GetActionCount(), 1u);
}

// A pad with two axes reading 0 to 255 and four buttons. Tests set the values directly between
// reads.
class FakePad final : public GamepadDevice {
 public:
  int32_t values[DIGamepad::AXES] = {};
  int axes = 2;
  int32_t buttons[DIGamepad::BUTTONS] = {};
  bool hasAxis(int axis) const override { return axis < axes; }
  bool hasButton(int button) const override { return button < 4; }
  int32_t axisMin(int) const override { return 0; }
  int32_t axisMax(int) const override { return 255; }
  int32_t axisValue(int axis) const override { return values[axis]; }
  int32_t buttonValue(int button) const override { return buttons[button]; }
};

TEST(GamepadTest, ScalesByCalibrationAndReadsState) {
  auto device = std::make_unique<FakePad>();
  // The raw pointer is taken before ownership moves into the pad; it stays valid as long as the
  // pad lives.
  FakePad* fake = device.get();
  DIGamepad pad(std::move(device), "pad-1", "Test pad");
  // Three rows of fifty, one entry per axis: lowest value, centre, highest value. Axis 0 thus runs
  // from 0 through 100 to 300.
  int32_t calibration[150] = {};
  calibration[0] = 0;
  calibration[50] = 100;
  calibration[100] = 300;
  pad.SetCalibration(calibration);
  // Each side of the centre is scaled by itself. 50 is halfway from 0 to 100 and gives 0.25; 200
  // is halfway from 100 to 300 and gives 0.75.
  for (auto [value, scaled] : {std::pair{50, 0.25f}, {100, 0.5f}, {200, 0.75f}, {0, 0.0f}, {300, 1.0f}}) {
    fake->values[0] = value;
    EXPECT_FLOAT_EQ(pad.GetScaledValue(0), scaled) << value;
  }
  // An axis that the device lacks, or an index out of range, rests at the middle.
  EXPECT_FLOAT_EQ(pad.GetScaledValue(5), 0.5f);  // no element
  EXPECT_FLOAT_EQ(pad.GetScaledValue(-1), 0.5f);
  EXPECT_FLOAT_EQ(pad.GetScaledValue(8), 0.5f);

  // Without a calibration the device's own range counts: 255 becomes 1000 and 0 becomes -1000. The
  // missing Z axis reads 0.
  pad.SetCalibration(nullptr);
  fake->values[0] = 255;
  fake->values[1] = 0;
  fake->buttons[2] = 1;
  pad.Read();
  EXPECT_EQ(pad.GetState().lX, 1000);
  EXPECT_EQ(pad.GetState().lY, -1000);
  EXPECT_EQ(pad.GetState().lZ, 0);
  // The answer is a code and not the button's index: index 2 comes back as 13.
  EXPECT_EQ(pad.GetButtonPressed(), 13);
}

TEST(GamepadTest, ListHoldsTwelveFoundByUniqueName) {
  // The pad list is shared by the whole process and is emptied before and after the test.
  DIUtil::ClearGamepads();
  for (int k = 0; k < 13; ++k) {
    const std::string name = "pad-" + std::to_string(k);
    // Thirteen are offered and the list takes twelve; the last call has to return false.
    EXPECT_EQ(DIUtil::AddGamepad(std::make_unique<DIGamepad>(std::make_unique<FakePad>(), name.c_str(), "Pad")), k < 12);
  }
  EXPECT_EQ(DIUtil::mNbPads, 12);
  long index = -1;
  EXPECT_EQ(DIUtil::GetGamePadWithUniqueName("pad-7", &index), DIUtil::mPad[7]);
  EXPECT_EQ(index, 7);
  // The refused pad must not be found by its name either.
  EXPECT_EQ(DIUtil::GetGamePadWithUniqueName("pad-12", &index), nullptr);
  DIUtil::ClearGamepads();
  EXPECT_EQ(DIUtil::mNbPads, 0);
}

}  // namespace
