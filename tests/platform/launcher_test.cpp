// The launcher's options file and dialog, headless: a scripted window gives clicks, keyboard
// polls and alert answers; gamepads are fakes in the gamepad list.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/byteio.h"
#include "base/tkfile.h"
#include "platform/entry.h"
#include "platform/upcalls.h"
#include "platform/gameoptions.h"
#include "platform/inputgamepad.h"
#include "platform/keycodes.h"
#include "platform/launcher.h"
#include "support/temp_dir.h"

namespace {

// Runs the launcher dialog without a screen and checks the options it leaves behind, in memory and
// on disk. A test first queues steps in the scripted host, then run() starts the modal loop, which
// takes one step per turn, so expectations about the dialog's inner state are queued as steps as
// well. Gamepads are fakes placed in the shared pad list, and the fixture empties that list around
// each test. Other tests start the game's entry point with a launcher built on the same host and
// record what reaches the up-calls.
constexpr uint32_t KYED = LauncherSig("KYED");
constexpr uint32_t PDED = LauncherSig("PDED");
constexpr uint32_t PDCM = LauncherSig("PDCM");
constexpr uint32_t PREF = LauncherSig("PREF");
constexpr uint32_t AXLS = LauncherSig("AXLS");
constexpr uint32_t PRTB = LauncherSig("PRTB");

constexpr const char* KEY_TAKEN_BY_ONE =
    "This key is already assigned to a command for player 1. Are you sure you want to assign this key and delete "
    "any other reference to it?";
constexpr const char* NO_GAMEPAD = "No gamepad detected. Gamepad customization is disabled.";
constexpr const char* PAD_LOST =
    "This gamepad is no longer detected. Please check that this gamepad is correctly plugged in your computer.";
constexpr const char* REVERT = "Are you sure you want to revert to the default options and controls?";

// Chosen so that each filter has something to drop: two entries differ in refresh rate alone, 640
// x 480 is too small and 1280 x 1024 has 16 bits. Two sizes remain, 800 x 600 and then 1024 x 768.
const std::vector<TKDisplayMode> kModes = {
    {1024, 768, 60, 32}, {1024, 768, 75, 32}, {800, 600, 60, 32}, {640, 480, 60, 32}, {1280, 1024, 60, 16},
};

std::string readLauncherFile(const std::string& path) {
  // Binary mode keeps every byte as stored, since callers compare sizes and contents exactly.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One turn of the dialog's loop: an event (or none), then the keys down at the idle poll.
struct Step {
  bool hasEvent = false;
  LauncherEvent event;
  std::vector<uint8_t> keys;  // Mac key codes
  // Runs when the step is taken, ahead of its event and key poll. It can change a fake device or
  // check the results of earlier turns.
  std::function<void()> before;
};

// Stands in for the real window. WaitEvent feeds the queued steps to the dialog, PollKeyboard
// passes on the keys of the current step, and Alert logs its text and gives a queued answer. The
// counters let tests see how the dialog ended.
class ScriptedHost final : public LauncherHost {
 public:
  bool Open(const char*, int width, int height) override {
    ++opened;
    return width > 0 && height > 0;
  }
  void Close() override { ++closed; }
  bool WaitEvent(double seconds, LauncherEvent& event) override {
    EXPECT_EQ(seconds, 0.001);
    // Keys last for one step, so a key stays down over two turns only if both steps list it.
    m_keys.clear();
    if (steps.empty()) {
      // A script that runs out ends the dialog as a closed window.
      event.kind = LauncherEvent::Close;
      // Lets a test tell a script that ran out from a dialog that ended by its own command.
      ++ranOut;
      return true;
    }
    // Taken off the queue before its callback runs, so that the callback may change the queue.
    Step step = std::move(steps.front());
    steps.pop_front();
    if (step.before) step.before();
    m_keys = step.keys;
    if (step.hasEvent) event = step.event;
    return step.hasEvent;
  }
  // Steps name Mac key codes, but the snapshot reads SDL scancodes, so each code is turned back
  // first. From there on the normal keyboard path is used.
  void PollKeyboard() override {
    uint8_t state[SDL_NUM_SCANCODES] = {};
    for (uint8_t mac : m_keys) state[ScancodeFromMacKey(mac)] = 1;
    DIUtil::KeyboardReadFrom(state, SDL_NUM_SCANCODES);
  }
  int Alert(int alertId, const char* text) override {
    alerts.push_back({alertId, text});
    // Without a queued answer the alert is accepted; in these tests 1 agrees and 2 declines.
    if (answers.empty()) return 1;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // Counts the call and leaves the painter function alone, so no drawing code runs in these tests.
  void Present(const std::function<void(LauncherPainter&)>&) override { ++presented; }

  std::deque<Step> steps;
  std::deque<int> answers;
  struct Shown {
    int id;
    std::string text;
  };
  std::vector<Shown> alerts;
  int opened = 0, closed = 0, presented = 0, ranOut = 0;

 private:
  std::vector<uint8_t> m_keys;
};

// Like a real pad with two axes reading 0 to 1000 and four buttons, except that tests set its
// values and can unplug it by clearing attached.
class FakeDevice final : public GamepadDevice {
 public:
  int32_t values[DIGamepad::AXES] = {};
  int axes = 2;
  int32_t buttons[DIGamepad::BUTTONS] = {};
  bool attached = true;
  bool hasAxis(int axis) const override { return axis < axes; }
  bool hasButton(int button) const override { return button < 4; }
  int32_t axisMin(int) const override { return 0; }
  int32_t axisMax(int) const override { return 1000; }
  int32_t axisValue(int axis) const override { return values[axis]; }
  int32_t buttonValue(int button) const override { return buttons[button]; }
  bool connected() const override { return attached; }
};

class LauncherTest : public testing::Test {
 protected:
  // Key names come from the layout, which needs the video subsystem (the dummy driver: US).
  void SetUp() override {
    // Must come before the subsystem starts, because SDL picks the driver then.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    DIUtil::ClearGamepads();
    // The temporary directory holds no options file yet, so this gives the defaults.
    options.Reset();
    launcher = std::make_unique<VR2Launcher>(host, kModes);
  }
  void TearDown() override {
    // The dialog goes first, while the pads and the video subsystem it worked with still exist.
    launcher.reset();
    DIUtil::ClearGamepads();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  FakeDevice& addPad(const char* name) {
    auto device = std::make_unique<FakeDevice>();
    // The reference is taken before the device moves into the list, which owns it from then on. It
    // holds until ClearGamepads.
    FakeDevice& fake = *device;
    DIUtil::AddGamepad(std::make_unique<DIGamepad>(std::move(device), name, name));
    return fake;
  }

  // Scripting: a click at a control's centre (or at a point inside it), and key polls.
  void clickAt(int x, int y, std::function<void()> before = {}) {
    Step step;
    step.hasEvent = true;
    step.event.kind = LauncherEvent::MouseDown;
    step.event.x = x;
    step.event.y = y;
    step.before = std::move(before);
    host.steps.push_back(std::move(step));
  }
  // The rectangle is read now, while the script is being written, and not when the click is
  // played.
  void click(uint32_t signature, int id) {
    const LauncherRect r = launcher->GetControl(signature, id)->rect;
    clickAt(r.x + r.w / 2, r.y + r.h / 2);
  }
  // Two clicks: one opens the menu, the other hits a row below the control. Rows are 24 pixels
  // high and counted from 0, so item 1 is hit 24 + 12 = 36 pixels under the bottom edge.
  void chooseItem(uint32_t signature, int id, int item) {
    click(signature, id);
    const LauncherRect r = launcher->GetControl(signature, id)->rect;
    clickAt(r.x + 10, r.y + r.h + item * 24 + 12);
  }
  // Tabs are counted from 1 and lie 160 pixels apart. Tab 2 is hit at 160 + 40 = 200 pixels from
  // the left edge.
  void tab(int value) {
    const LauncherRect r = launcher->GetControl(LauncherSig("PRTT"), 1000)->rect;
    clickAt(r.x + (value - 1) * 160 + 40, r.y + r.h / 2);
  }
  void keys(std::vector<uint8_t> down, std::function<void()> before = {}) {
    host.steps.push_back({false, {}, std::move(down), std::move(before)});
  }
  // The empty second step is the release; without it the same key in the next step would count as
  // still held.
  void press(uint8_t mac) {
    keys({mac});
    keys({});
  }
  // Queues the expectations as a step with no keys, so they run in the middle of the dialog and
  // see what the steps before them did.
  void check(std::function<void()> expectations) { keys({}, std::move(expectations)); }

  // Plays the whole script. Steps queued after this call wait for the next run.
  int run() { return launcher->ShowModal(&options); }
  void expectAlerts(const std::vector<std::pair<int, const char*>>& expected) {
    // Stops here on a different count, so that the loop does not index past the shorter list.
    ASSERT_EQ(host.alerts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(host.alerts[i].id, expected[i].first);
      EXPECT_EQ(host.alerts[i].text, expected[i].second);
    }
  }
  std::string keyText(int k) { return launcher->KeyField(k).Control().text; }
  std::string padText(int k) { return launcher->PadField(k).Control().text; }

  // The order of these members matters: options takes its path from dir, and the launcher is built
  // on host, so each must exist before its user and outlive it.
  vr2test::TempDir dir;
  VR2GameOptions options{(dir.path() / ".prefs").string()};
  ScriptedHost host;
  std::unique_ptr<VR2Launcher> launcher;
};

// ---------------------------------------------------------------------------------------------
// The options file

TEST_F(LauncherTest, FirstStartShowsFullScreenAndTheFirstSizeAndPlayWritesTheGoldenFile) {
  // The second player's default map is one action shorter than the first's; the dialog evens them
  // out by the time the file is written.
  EXPECT_EQ(options.inputMaps[0].GetActionCount(), 16u);
  EXPECT_EQ(options.inputMaps[1].GetActionCount(), 15u);
  check([&] {
    EXPECT_EQ(launcher->GetControl(LauncherSig("MWIN"), 4)->value, 0);
    EXPECT_EQ(launcher->GetControl(LauncherSig("MOPT"), 3)->value, 0);
    EXPECT_EQ(launcher->ResList().GetCurSel(), 0);
    EXPECT_EQ(keyText(0), "W");
    EXPECT_EQ(keyText(13), "Escape");
    EXPECT_EQ(padText(0), "Axis LY");
    EXPECT_EQ(padText(4), "Button 8");
  });
  // Control 5000 is the one that starts the game, as the result below shows.
  click(PREF, 5000);
  ASSERT_EQ(run(), LAUNCHER_PLAY);
  EXPECT_EQ(host.closed, 1);
  // The dialog fills the record, and the test itself writes the file.
  ASSERT_TRUE(options.Save());
  const std::string written = readLauncherFile(options.Path());
  // Fits 12 bytes ahead of the maps and two maps of 4 + 16 * 36 = 580 bytes: 12 + 580 + 580 =
  // 1172. Both players therefore have sixteen actions now.
  ASSERT_EQ(written.size(), 1172u);
  // Compared with a stored file, so any change of the format or of the defaults shows up here.
  EXPECT_EQ(written, readLauncherFile(VR2_SOURCE_DIR "/tests/platform/data/first_start.prefs"));
  // The record's own file form is the same bytes.
  const std::string copy = (dir.path() / "copy").string();
  {
    TKFile file;
    ASSERT_TRUE(file.Open(copy.c_str(), std::ios::out | std::ios::binary));
    // The file object ends with this block, before the copy is read back.
    ASSERT_TRUE(options.Serialize(TKSM_Write, file));
  }
  EXPECT_EQ(readLauncherFile(copy), written);
  // Index 0 is the smallest size kept, not the first mode in the list.
  int w = 0, h = 0;
  launcher->GetResolution(&w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
}

TEST(LauncherResolutionTest, KeepsOneEntryPerSizeOfThirtyTwoBitsFromEightHundredBySixHundredSorted) {
  std::vector<VR2ResList::Entry> table;
  ASSERT_TRUE(GetResolutionTable(kModes, table));
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].name, "800 x 600");
  EXPECT_EQ(table[1].name, "1024 x 768");
  // No modes at all is a failure, and the table filled by the earlier call must be emptied too.
  EXPECT_FALSE(GetResolutionTable({}, table));
  EXPECT_TRUE(table.empty());
  // Wider first only by width: 1280 x 720 comes before 1280 x 1024.
  ASSERT_TRUE(GetResolutionTable({{1280, 1024, 0, 32}, {1600, 600, 0, 32}, {1280, 720, 0, 32}}, table));
  EXPECT_EQ(table[0].name, "1280 x 720");
  EXPECT_EQ(table[1].name, "1280 x 1024");
  EXPECT_EQ(table[2].name, "1600 x 600");
}

TEST_F(LauncherTest, StoredIndexOutsideTheListSelectsTheFirstAndAnEmptyListHasNoSize) {
  launcher->ResList().SetCurSel(1);
  EXPECT_EQ(launcher->ResList().GetCurWidth(), 1024);
  // The list has two entries, so 2 is the first index past its end. Selecting 1 beforehand makes
  // sure that a 0 comes from the fallback.
  for (int index : {2, -1, 500}) {
    launcher->ResList().SetCurSel(index);
    EXPECT_EQ(launcher->ResList().GetCurSel(), 0) << index;
  }
  ScriptedHost other;
  // The single mode is below 800 x 600 and gets filtered out, which leaves an empty list.
  VR2Launcher empty(other, {{640, 480, 60, 32}});
  empty.ResList().SetCurSel(0);
  // Preset to -1, so the zeros must have been written.
  int w = -1, h = -1;
  empty.GetResolution(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

// What the entry does with the stored options when the launcher stays away.
struct EntryRun {
  ScriptedHost* host = nullptr;
  unsigned width = 0, height = 0;
  bool ran = false;
};

// Runs the game's entry point with test doubles and reports the outcome. The lambdas have no
// captures, so the arguments are first copied into statics that they can reach; the statics are
// set afresh on every call.
EntryRun startWith(const std::string& path, bool optionHeld, std::deque<Step> steps) {
  static EntryRun run;
  static std::string s_path;
  static bool s_optionHeld;
  static std::deque<Step> s_steps;
  run = {};
  s_path = path;
  s_optionHeld = optionHeld;
  s_steps = std::move(steps);
  EntrySystemForTests fakes{};
  fakes.makeLauncher = [] {
    auto host = std::make_unique<ScriptedHost>();
    // Copies the script into the host when the entry asks for a launcher, which may not happen at
    // all.
    host->steps = s_steps;
    run.host = host.get();
    return makeEntryLauncher(std::move(host), s_path, kModes);
  };
  fakes.optionKeyHeld = [] { return s_optionHeld; };
  setEntrySystemForTests(&fakes);
  PlatformUpCalls calls;
  calls.setRenderWidth = [](unsigned w) { run.width = w; };
  calls.setRenderHeight = [](unsigned h) { run.height = h; };
  setPlatformUpCalls(calls);
  run.ran = StartGameLauncher();
  // Takes the doubles out again, since fakes is a local object and must not be used once this
  // function returns.
  setEntrySystemForTests(nullptr);
  setPlatformUpCalls(PlatformUpCalls{});
  return run;
}

TEST_F(LauncherTest, LauncherOnlyWithAltGoesStraightToTheGameWithTheSavedSizeAndWritesNothing) {
  // Index 1 is 1024 x 768, the size expected to reach the renderer below.
  options.resolutionIndex = 1;
  // Sets the whole word, so no other option bit is on, and the run is expected to turn
  // g_fullscreen off.
  options.flags = LAUNCHER_ONLY_WITH_OPTION_KEY;
  ASSERT_TRUE(options.Save());
  const std::string before = readLauncherFile(options.Path());
  // Set to true first, so that the false below can only come from the stored options.
  g_fullscreen = true;
  // No steps are queued: the launcher is meant to stay away, and had it opened, the scripted host
  // would have closed it at once.
  const EntryRun run = startWith(options.Path(), false, {});
  EXPECT_TRUE(run.ran);
  EXPECT_EQ(run.width, 1024u);
  EXPECT_EQ(run.height, 768u);
  EXPECT_FALSE(g_fullscreen);
  EXPECT_EQ(readLauncherFile(options.Path()), before);

  // Alt held shows it; quitting writes nothing and the game does not run.
  Step quit;
  quit.hasEvent = true;
  quit.event.kind = LauncherEvent::Close;
  const EntryRun shown = startWith(options.Path(), true, {quit});
  EXPECT_FALSE(shown.ran);
  EXPECT_EQ(readLauncherFile(options.Path()), before);
  // Puts the global back for the tests that follow.
  g_fullscreen = true;
}

TEST_F(LauncherTest, BadFilesGiveTheDefaultsAndKeyCodesPastTheKeyboardReadAsNone) {
  // The path is a mere placeholder; this object is filled with defaults and written to memory.
  VR2GameOptions defaults("unused");
  defaults.SetDefaults();
  ByteWriter expected;
  defaults.Write(expected);

  options.resolutionIndex = 1;
  options.flags = LAUNCHER_ONLY_WITH_OPTION_KEY;
  options.inputMaps[0].UnbindAll();
  // 300 is past the 256 keyboard codes. As a key it reads back as no key, while the same number
  // for a gamepad is kept.
  options.inputMaps[0].Bind(0, TKID_Keyboard, 300);
  options.inputMaps[0].Bind(0, TKID_Gamepad, 300);
  ASSERT_TRUE(options.Save());
  const std::string good = readLauncherFile(options.Path());

  VR2GameOptions back(options.Path());
  back.Reset();
  EXPECT_EQ(back.resolutionIndex, 1);
  unsigned long key = 0, pad = 0;
  back.inputMaps[0].GetBinding(0, 0, nullptr, &key);
  back.inputMaps[0].GetBinding(0, 1, nullptr, &pad);
  EXPECT_EQ(key, TKID_NoKey);
  EXPECT_EQ(pad, 300u);

  // Every truncation, and counts that claim more than the file holds.
  std::vector<std::string> bad;
  // Each shorter prefix of a good file, from the empty file up to one missing its last byte.
  for (std::size_t n = 0; n < good.size(); ++n) bad.push_back(good.substr(0, n));
  // Where the second map's count lies: 12 bytes ahead of the maps, 4 for the first count and two
  // actions of 36 bytes, together 88.
  const std::size_t secondMap = 12 + 4 + 2 * 36;
  // The second map was saved with its default fifteen actions, so 16 claims just one more than the
  // file holds. The other values are far too large, as signed or as unsigned numbers.
  for (auto [at, forged] : {std::pair{std::size_t{12}, 0x7FFFFFFFu}, {std::size_t{12}, 0xFFFFFFFFu},
                            {secondMap, 16u}, {secondMap, 0x7FFFFFFFu}}) {
    std::string b = good;
    ByteWriter(b.data() + at, 4).U32BE(forged);
    bad.push_back(b);
  }
  for (const std::string& b : bad) {
    // The stream is a temporary and closes at the end of this statement, so the whole file is on
    // disk before Reset reads it.
    std::ofstream(options.Path(), std::ios::binary | std::ios::trunc).write(b.data(), static_cast<std::streamsize>(b.size()));
    VR2GameOptions read(options.Path());
    read.Reset();
    // Comparing written bytes covers every field, so a partly read bad file cannot leave anything
    // behind unnoticed.
    ByteWriter got;
    read.Write(got);
    ASSERT_EQ(got.Buffer(), expected.Buffer()) << b.size() << " bytes";
  }
}

// ---------------------------------------------------------------------------------------------
// The dialog

TEST_F(LauncherTest, ReturnPlaysWithNoKeyFieldFocusedAndIsBoundWithOne) {
  // Turns the window option on, which clears the full-screen flag. The zero flags further down
  // show that the choice arrived.
  click(LauncherSig("MWIN"), 4);
  keys({36});
  EXPECT_EQ(run(), LAUNCHER_PLAY);
  EXPECT_EQ(options.flags, 0u) << "the controls reach the options";

  options.Reset();
  // The first dialog has ended, so the second half starts with a new one on the same host and with
  // default options.
  launcher = std::make_unique<VR2Launcher>(host, kModes);
  tab(2);
  click(KYED, 3);
  keys({36});
  keys({36});  // still held: no second press, and a focused field never plays
  // Return belonged to field 14 before. Binding it to field 3 empties the old owner and moves the
  // focus on to field 4.
  check([&] {
    EXPECT_EQ(keyText(3), "Return");
    EXPECT_EQ(keyText(14), "(none)");
    EXPECT_EQ(CKeyEdit::mCurKeyEditCtrl, &launcher->KeyField(4));
  });
  tab(1);  // the hidden field gives up the focus
  // Enter on the keypad plays just like Return.
  keys({76});
  EXPECT_EQ(run(), LAUNCHER_PLAY);
  // The dialog ended through the key and not because the script ran out.
  EXPECT_EQ(host.ranOut, 0);
}

TEST_F(LauncherTest, KeyFieldsMoveDuplicatesDeleteForwardAndWrap) {
  tab(2);
  click(KYED, 5);
  // The key moves within one player's set, so no question is asked: field 0 loses it and the focus
  // goes on to field 6.
  press(13);  // W, shown in field 0
  check([&] {
    EXPECT_EQ(keyText(0), "(none)");
    EXPECT_EQ(keyText(5), "W");
    EXPECT_EQ(launcher->FocusedField(), &launcher->KeyField(6));
  });
  click(KYED, 2);
  // Forward delete empties a bound field and keeps the focus there. Pressed again on the empty
  // field, it is bound like any other key.
  press(117);
  check([&] {
    EXPECT_EQ(keyText(2), "(none)");
    EXPECT_EQ(launcher->FocusedField(), &launcher->KeyField(2));
  });
  press(117);
  check([&] { EXPECT_EQ(keyText(2), "Delete"); });
  // The last field; after a key is bound, the focus wraps round to field 0.
  click(KYED, 14);
  press(7);  // X
  check([&] {
    EXPECT_EQ(keyText(14), "X");
    EXPECT_EQ(launcher->FocusedField(), &launcher->KeyField(0));
  });
  click(PREF, 5002);
  EXPECT_EQ(run(), LAUNCHER_SAVE_AND_QUIT);
  unsigned long code = 0;
  // Field numbers are action numbers, so action 0 has lost its key and action 5 now holds code 13.
  options.inputMaps[0].GetBinding(0, 0, nullptr, &code);
  EXPECT_EQ(code, TKID_NoKey);
  options.inputMaps[0].GetBinding(5, 0, nullptr, &code);
  EXPECT_EQ(code, 13u);
  EXPECT_TRUE(host.alerts.empty());
}

TEST_F(LauncherTest, AKeyOfTheOtherPlayerAsksFirstAndDecliningChangesNothing) {
  tab(2);
  // Choosing the player in one pane switches both panes. The menu's value counts from 1, while the
  // players are counted from 0.
  chooseItem(PDCM, 1, 1);  // player 2
  check([&] {
    EXPECT_EQ(launcher->KeyPlayer(), 1);
    EXPECT_EQ(launcher->PadPlayer(), 1);
    EXPECT_EQ(launcher->GetControl(PDCM, 0)->value, 2);
    EXPECT_EQ(launcher->PadField(0).GetActiveSet(), 1);
    EXPECT_EQ(padText(0), "(none)");
  });
  click(KYED, 0);
  // Declines the first question and accepts the second.
  host.answers = {2, 1};
  press(0);  // A: player 1's action 2
  check([&] {
    // 255 means that player 2 has no key here. Player 1's field still holds 0, which is the code
    // of A and not an empty mark.
    EXPECT_EQ(launcher->KeyField(0).GetScanCode(1), 255);
    EXPECT_EQ(launcher->KeyField(2).GetScanCode(0), 0);
  });
  // Declining leaves the focus on the field, so the same key can be tried again without another
  // click.
  press(0);
  check([&] {
    EXPECT_EQ(launcher->KeyField(0).GetScanCode(1), 0);
    // A key taken away reads as -1, while a field without a stored key reads 255.
    EXPECT_EQ(launcher->KeyField(2).GetScanCode(0), -1);
  });
  click(PREF, 5001);
  EXPECT_EQ(run(), LAUNCHER_QUIT);
  expectAlerts({{130, KEY_TAKEN_BY_ONE}, {130, KEY_TAKEN_BY_ONE}});
}

TEST_F(LauncherTest, RevertResetsTheOptionWordsAndShowsTheStoredBindings) {
  launcher->ResList().SetCurSel(1);
  click(LauncherSig("MWIN"), 4);
  click(LauncherSig("MOPT"), 3);
  tab(2);
  click(KYED, 0);
  // An edit in the dialog alone: the options still hold W, and that is what an accepted revert
  // brings back.
  press(7);
  host.answers = {2, 1};
  // The question comes first; after a refusal both the key and the window option must still be as
  // edited.
  click(PREF, 5003);  // declined
  check([&] {
    EXPECT_EQ(keyText(0), "X");
    EXPECT_EQ(launcher->GetControl(LauncherSig("MWIN"), 4)->value, 1);
  });
  click(PREF, 5003);
  // Bindings come back from the options record, while the option words and the resolution return
  // to their defaults.
  check([&] {
    EXPECT_EQ(keyText(0), "W");
    EXPECT_EQ(launcher->GetControl(LauncherSig("MWIN"), 4)->value, 0);
    EXPECT_EQ(launcher->GetControl(LauncherSig("MOPT"), 3)->value, 0);
    EXPECT_EQ(launcher->ResList().GetCurSel(), 0);
  });
  click(PREF, 5001);
  EXPECT_EQ(run(), LAUNCHER_QUIT);
  expectAlerts({{130, REVERT}, {130, REVERT}});
}

TEST_F(LauncherTest, WithoutGamepadsThePaneIsDisabledAndItsTabSaysSo) {
  tab(3);
  click(PDED, 0);  // disabled: no focus
  check([&] {
    EXPECT_FALSE(launcher->GetControl(PRTB, 1002)->enabled);
    EXPECT_EQ(launcher->FocusedField(), nullptr);
  });
  // The script runs out, which closes the window and counts as quitting.
  EXPECT_EQ(run(), LAUNCHER_QUIT);
  expectAlerts({{129, NO_GAMEPAD}});
}

TEST_F(LauncherTest, AxesGoToBothPartnersAndAButtonPartsThem) {
  // Added before the tab is opened, so the pane finds a pad and is enabled.
  FakeDevice& pad = addPad("pad-0");
  tab(3);
  chooseItem(PDCM, 0, 1);  // player 2: no gamepad bindings yet
  click(PDED, 0);
  const LauncherRect axes = launcher->GetControl(AXLS, 0)->rect;
  // Rows are 20 pixels high below a 2 pixel border, so the middle of row 1 is 2 + 20 + 10 = 32
  // pixels down.
  clickAt(axes.x + 20, axes.y + 2 + 1 * 20 + 10);  // row LY
  // Assigns the selected axis. Fields 0 and 1 are partners on one axis, so both take code 2
  // although only field 0 has the focus.
  click(AXLS, 1);
  check([&] {
    EXPECT_EQ(launcher->PadField(0).GetScanCode(1), 2);
    EXPECT_EQ(launcher->PadField(1).GetScanCode(1), 2);
    EXPECT_EQ(padText(1), "Axis LY");
  });
  // Press and release are separate polls. The button belongs to field 0 alone, so its partner
  // drops the axis and gets the focus.
  keys({}, [&] { pad.buttons[0] = 1; });
  keys({}, [&] { pad.buttons[0] = 0; });
  check([&] {
    EXPECT_EQ(padText(0), "Button 1");
    EXPECT_EQ(padText(1), "(none)");
    EXPECT_EQ(CPadEdit::mCurPadEditCtrl, &launcher->PadField(1));
  });
  press(117);  // forward delete clears the current gamepad field
  // For gamepad fields the empty code is 0, unlike the -1 and 255 of key fields.
  check([&] { EXPECT_EQ(launcher->PadField(1).GetScanCode(1), 0); });
  keys({}, [&] {
    // With a range of 0 to 1000, the highest value shows as 100% and the middle as 0%.
    pad.values[0] = 1000;
    pad.values[1] = 500;
  });
  check([&] {
    const LauncherControl& list = *launcher->GetControl(AXLS, 0);
    EXPECT_EQ(list.values[0], "100%");
    EXPECT_EQ(list.values[1], "0%");
  });
  keys({}, [&] { pad.attached = false; });
  // An extra turn in which the dialog can notice the missing pad before the check runs.
  keys({});
  check([&] { EXPECT_FALSE(launcher->GetControl(PRTB, 1002)->enabled); });
  EXPECT_EQ(run(), LAUNCHER_QUIT);
  expectAlerts({{129, PAD_LOST}});
}

TEST_F(LauncherTest, CalibrationTakesEachAxisRangeAndRestingCentre) {
  FakeDevice& pad = addPad("pad-0");
  // Both axes rest at the middle of the device's range before the calibration starts.
  pad.values[0] = pad.values[1] = 500;
  tab(3);
  // Starts the calibration, which begins with axis X.
  click(AXLS, 2);
  // Axis X swings 100 to 900 and rests at 400; a button moves on to Y.
  for (int32_t v : {100, 900, 400}) keys({}, [&pad, v] { pad.values[0] = v; });
  // The button ends one axis and starts the next. What X read last, 400, becomes its centre.
  keys({}, [&] { pad.buttons[1] = 1; });
  keys({}, [&] { pad.buttons[1] = 0; });
  // The value is captured by copy because the step runs long after this loop has ended.
  for (int32_t v : {0, 1000, 500}) keys({}, [&pad, v] { pad.values[1] = v; });
  keys({}, [&] { pad.buttons[1] = 1; });  // the last axis: done
  keys({}, [&] { pad.buttons[1] = 0; });
  check([&] {
    DIGamepad& p = *DIUtil::mPad[0];
    pad.values[0] = 400;
    EXPECT_FLOAT_EQ(p.GetScaledValue(0), 0.5f);
    pad.values[0] = 100;
    EXPECT_FLOAT_EQ(p.GetScaledValue(0), 0.0f);
    pad.values[0] = 650;
    // Halfway from the centre 400 to the top 900 is 650, so 0.5 + 0.25 = 0.75. The device's own
    // range of 0 to 1000 would give 0.65.
    EXPECT_FLOAT_EQ(p.GetScaledValue(0), 0.75f);
  });
  EXPECT_EQ(run(), LAUNCHER_QUIT);
  EXPECT_TRUE(host.alerts.empty());
}

}  // namespace
