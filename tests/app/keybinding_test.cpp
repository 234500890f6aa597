/*
 * Checks key bindings through their whole life: read from Lua tables, held in a list, matched
 * against pressed keys, merged, saved and passed on as accelerators. The loading tests write a
 * small Lua file to a temporary directory, load its "keys" table and inspect the resulting
 * bindings; others build the list directly with bind. Bad data is expected to be traced while
 * loading goes on, so the tests that care hold a ReportCapture open around the call. The
 * accelerator test replaces the named application calls with lambdas and compares what they
 * recorded.
 */
#include "app/keybinding.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "lua/luaconfig.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

using vr2test::ReportCapture;
using vr2test::TempDir;

class KeyBindingTest : public ::testing::Test {
 protected:
  // Letter keys are named by the keyboard layout, which needs the video subsystem.
  void SetUp() override {
    // SDL reads this when the video subsystem starts, so it has to be set first; the dummy driver
    // needs no display. The final 1 overrides a value already in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  void TearDown() override {
    // The accelerator test installs handlers that capture its local variables by reference, so
    // they must not stay installed for the next test.
    AppSystemUninstallAll();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // Writes a binding file assigning entries to the global "keys".
  std::string writeKeys(const std::string& entries, const std::string& file = "keys.lua") {
    // The entries begin on the second line of the file, separated by commas as in any Lua table.
    return m_dir.write(file, "keys = {\n" + entries + "\n}\n").string();
  }
  // Copies the keys into a vector so that one comparison covers both their number and their order.
  static std::vector<int> keysOf(const KeyBinding& binding) { return {binding.keys.begin(), binding.keys.end()}; }

  TempDir m_dir;
};

// An entry holds the id in [1], a command number or action text in [2], the event in [3], a value
// in [4], the name in [5] and the key codes in [6]. The second load meets ids 1 to 3 again and
// overwrites those bindings, so the size stays 3 instead of growing to 6.
TEST_F(KeyBindingTest, LoadingAFileTwiceRebindsEveryEntryInPlace) {
  const std::string path = writeKeys(R"(
    { [1] = 1, [2] = eFocus, [3] = INKE_KeyDown, [4] = 0, [5] = "Focus", [6] = { CONTROLKEY, AKEY } },
    { [1] = 2, [2] = "back", [3] = INKE_KeyUp, [5] = "Back", [6] = { ESCKEY } },
    { [1] = 3, [2] = eSelectGroup, [3] = INKE_KeyDown, [4] = 4, [5] = "Group", [6] = { FOURKEY } })");
  KeyBindingList list;
  ASSERT_TRUE(list.load(path.c_str(), "keys"));
  ASSERT_TRUE(list.load(path.c_str(), "keys"));
  ASSERT_EQ(list.size(), 3u);
  const KeyBinding& focus = *list.bindings()[0];
  EXPECT_EQ(focus.bindId, 13);
  EXPECT_EQ(focus.name, L"Focus");
  // The names in the file are resolved while it runs: CONTROLKEY gives 17 and AKEY gives 65.
  EXPECT_EQ(keysOf(focus), (std::vector<int>{17, 65}));
  EXPECT_EQ(focus.comboText, L"Command+A");
  const KeyBinding& back = *list.bindings()[1];
  EXPECT_EQ(back.action, "back");
  EXPECT_EQ(back.event, INKE_KeyUp);
  // Text in [2] goes to action and leaves the command number at 0.
  EXPECT_EQ(back.bindId, 0);
  EXPECT_EQ(list.bindings()[2]->value, 4);
}

TEST_F(KeyBindingTest, TheConstantsNameTheirCodesInOrder) {
  LuaConfig config(nullptr);
  KeyBindingList::BindKeyDefines(config);
  KeyBindingList::BindEventEnums(config);
  // COMMA and LESSTHAN are two names for one code. eTempWaypoint, eExit and eCameraDump are
  // neighbours at 73 to 75, so a shift in the numbering before them shows up here.
  const std::pair<const char*, int> cases[] = {
      {"COMMA", 188},      {"LESSTHAN", 188}, {"DELETEKEY", 46},   {"H_KEY", 72},      {"ZKEY", 90},
      {"NUMPAD9", 105},    {"F12KEY", 123},   {"MMOUSE_DOUBLE", 248}, {"eExit", 74},   {"eCameraDump", 75},
      {"eTempWaypoint", 73}, {"eFocus", 13},  {"INKE_KeyRepeat", 2},
  };
  for (const auto& [name, code] : cases) {
    // No constant here has the code -1, so a lookup that leaves the value untouched fails the
    // comparison.
    int value = -1;
    EXPECT_TRUE(config.GetInt(name, value)) << name;
    EXPECT_EQ(value, code) << name;
  }
}

// The last key is the one that triggers and its position counts; those before it are held keys in
// no fixed order. With 16, 17, 65 bound, pressing 17, 16, 65 matches, while 65, 17 does not match
// the bound 17, 65 because it ends in 17. A lone 65 finds nothing either, as the held 17 is
// lacking.
TEST_F(KeyBindingTest, FindingMatchesTheEventTheLastKeyAndTheHeldKeysInAnyOrder) {
  KeyBindingList list;
  const int ctrlA[] = {17, 65};
  const int three[] = {16, 17, 65};
  // The arguments are command number, event, value, name, key count, keys and finally the
  // binding's id.
  list.bind(13, INKE_KeyDown, 0, L"Focus", 2, ctrlA, 1);
  list.bind(14, INKE_KeyDown, 0, L"Three", 3, three, 2);
  struct Case {
    KeyEvent event;
    std::vector<int> keys;
    int found;  // id, 0 for none
  };
  const Case cases[] = {
      {INKE_KeyDown, {17, 65}, 1}, {INKE_KeyDown, {65, 17}, 0},     {INKE_KeyUp, {17, 65}, 0},
      {INKE_KeyDown, {65}, 0},     {INKE_KeyDown, {17, 16, 65}, 2}, {INKE_KeyDown, {}, 0},
  };
  for (const Case& c : cases) {
    // The last case passes a count of 0 with a pointer that may be null, and must come back
    // without a binding.
    const KeyBinding* binding = list.findBind(c.event, c.keys.size(), c.keys.data());
    EXPECT_EQ(binding ? binding->id : 0, c.found) << c.keys.size() << " keys";
  }
}

TEST_F(KeyBindingTest, IdsFindAndMergeBindings) {
  KeyBindingList list;
  const int a[] = {65};
  const int b[] = {66};
  const int c[] = {67, 68};
  list.bind(13, INKE_KeyDown, 0, L"Zero", 1, a, 0);
  list.bind(14, INKE_KeyDown, 0, L"Five", 1, b, 5);
  // An id of 0 means that the binding has none, so it cannot be looked up although "Zero" is in
  // the list.
  EXPECT_EQ(list.findBindId(0), nullptr);
  EXPECT_EQ(list.findBindId(5)->name, L"Five");

  KeyBindingList other;
  other.bind(20, INKE_KeyDown, 0, L"ZeroA", 1, a, 0);
  other.bind(21, INKE_KeyDown, 0, L"ZeroB", 1, b, 0);
  other.bind(L"Merged", "act", INKE_KeyUp, 2, c, 5);
  // This form of bind takes no command number or value, so both are set by hand to show that
  // merging carries them over.
  other.bindings()[2]->bindId = 30;
  other.bindings()[2]->value = 7;
  // "Merged" shares id 5 with "Five" and replaces its contents at index 1. The two bindings with
  // id 0 match nothing, not even "Zero", and are appended, which makes 2 + 2 = 4.
  list.bind(other);
  ASSERT_EQ(list.size(), 4u);
  const KeyBinding& merged = *list.bindings()[1];
  EXPECT_EQ(merged.id, 5);
  EXPECT_EQ(merged.name, L"Merged");
  EXPECT_EQ(merged.event, INKE_KeyUp);
  EXPECT_EQ(keysOf(merged), (std::vector<int>{67, 68}));
  EXPECT_EQ(merged.action, "act");
  EXPECT_EQ(merged.comboText, L"C+D");
  EXPECT_EQ(merged.bindId, 30);
  EXPECT_EQ(merged.value, 7);
  EXPECT_EQ(list.bindings()[2]->name, L"ZeroA");
  EXPECT_EQ(list.bindings()[3]->name, L"ZeroB");

  KeyBindingList copy;
  // The target starts with a binding of its own, so a size of 4 after makeCopy shows that old
  // contents are dropped, not added to.
  copy.bind(1, INKE_KeyDown, 0, L"Gone", 1, a, 9);
  list.makeCopy(copy);
  ASSERT_EQ(copy.size(), 4u);
  EXPECT_EQ(copy.bindings()[1]->name, L"Merged");
  // The copy owns separate binding objects, so changing one list leaves the other alone.
  EXPECT_NE(copy.bindings()[1].get(), list.bindings()[1].get());
}

// Unlike findBind, these calls ignore the order of the keys altogether. The search also takes no
// event, so the key-down and the key-up binding are both found.
TEST_F(KeyBindingTest, CombinationsCompareAndReassignAsSets) {
  KeyBindingList list;
  const int ab[] = {65, 66};
  const int ba[] = {66, 65};
  list.bind(1, INKE_KeyDown, 0, L"One", 2, ab, 1);
  list.bind(2, INKE_KeyUp, 0, L"Two", 2, ba, 2);
  KeyCombo combo;
  combo.push_back(66);
  combo.push_back(65);
  std::vector<KeyBinding*> found;
  list.findBindKeyCombos(combo, found);
  EXPECT_EQ(found.size(), 2u);
  KeyCombo to;
  to.push_back(9);
  // The result is the number of bindings changed. Their display text has to be rebuilt too, which
  // the next check reads as the name of key 9.
  EXPECT_EQ(list.reassignKeyCombo(combo, to), 2);
  EXPECT_EQ(list.bindings()[0]->comboText, L"Tab");
  KeyCombo single;
  single.push_back(65);
  // Sharing a key is not enough: 65 is part of the pair, but the sizes differ.
  EXPECT_FALSE(KeyCombosEqual(single, combo));
}

TEST_F(KeyBindingTest, CombinationTextNamesEachKey) {
  // A key code of 0 adds neither a name nor a plus sign, so 0, 65 reads just "A".
  const std::pair<std::vector<int>, std::wstring> cases[] = {
      {{17, 65}, L"Command+A"}, {{9}, L"Tab"}, {{0, 65}, L"A"}, {{13}, L"Return"}, {{}, L""},
  };
  for (const auto& [keys, text] : cases) {
    KeyCombo combo;
    for (int key : keys) combo.push_back(key);
    // Starts non-empty to show that the text is replaced and not appended to, even for a
    // combination without keys.
    std::wstring out = L"old";
    MakeKeyComboString(combo, out);
    EXPECT_EQ(out, text);
  }
}

// A bad entry never fails the load; it is either repaired or left out. A missing id, a missing
// name or a bad key code drops the entry, while a bad or missing command, event or value is
// replaced by a legal one.
TEST_F(KeyBindingTest, TheReaderTracesBadEntriesAndGoesOn) {
  struct Case {
    const char* entry;
    const char* trace;  // null: nothing traced
    size_t count;
    int bindId;
    int value;
  };
  // Command 90 is clipped to 76, the highest one, and a missing command becomes 0. One bad key
  // drops the entire binding, so 65, 256 leaves nothing although 65 is fine. An entry without keys
  // and items that are not tables are passed over silently.
  const Case cases[] = {
      {R"({ [2] = 1, [3] = 0, [5] = "A", [6] = { 65 } })",
       "Keybinding: warning key was found without a unique id", 0, 0, 0},
      {R"({ [1] = 1, [2] = 1, [3] = 0, [6] = { 65 } })",
       "Keybinding: warning key was found without a localizer Id", 0, 0, 0},
      {R"({ [1] = 1, [2] = 90, [3] = 0, [4] = 0, [5] = "Focus", [6] = { 65 } })",
       "keybinding Focus field '2' is out of bounds, clipping to valid range", 1, 76, 0},
      {R"({ [1] = 1, [2] = 5, [3] = 0, [5] = "Focus", [6] = { 65 } })",
       "keybinding Focus field '4' is missing, setting to default", 1, 5, 0},
      {R"({ [1] = 1, [3] = 0, [4] = 3, [5] = "Focus", [6] = { 65 } })",
       "keybinding Focus field '2' is missing, setting to min", 1, 0, 3},
      {R"({ [1] = 1, [2] = 5, [3] = 9, [4] = 0, [5] = "Focus", [6] = { 65 } })",
       "keybinding Focus field '3' is out of bounds, clipping to valid range", 1, 5, 0},
      {R"({ [1] = 1, [2] = 5, [3] = 0, [4] = 0, [5] = "Focus" })", nullptr, 0, 0, 0},
      {R"({ [1] = 1, [2] = 5, [3] = 0, [4] = 0, [5] = "Focus", [6] = { 65, 256 } })",
       "keybinding Focus field '6' holds a key code outside 0 to 255, skipping it", 0, 0, 0},
      {R"({ [1] = 1, [2] = 5, [3] = 0, [4] = 0, [5] = "Focus", [6] = { -1 } })",
       "keybinding Focus field '6' holds a key code outside 0 to 255, skipping it", 0, 0, 0},
      {R"({ [1] = 1, [2] = 5, [3] = 0, [4] = 0, [5] = "Focus", [6] = { "x" } })",
       "keybinding Focus field '6' holds a key code outside 0 to 255, skipping it", 0, 0, 0},
      {R"(17, "not a table")", nullptr, 0, 0, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = writeKeys(c.entry, "keys" + std::to_string(++n) + ".lua");
    ReportCapture capture;
    KeyBindingList list;
    EXPECT_TRUE(list.load(path.c_str(), "keys")) << c.entry;
    ASSERT_EQ(list.size(), c.count) << c.entry;
    if (c.trace) {
      EXPECT_TRUE(capture.contains(c.trace)) << c.entry;
    } else {
      // The message is only built when the check fails, so front() is not called on an empty list.
      EXPECT_TRUE(capture.lines().empty()) << c.entry << ": " << capture.lines().front();
    }
    if (c.count == 1) {
      EXPECT_EQ(list.bindings()[0]->bindId, c.bindId) << c.entry;
      EXPECT_EQ(list.bindings()[0]->value, c.value) << c.entry;
    }
  }
}

// Only the first five of the seven keys are kept, 49 to 53. The name is cut to KEYBIND_NAME_CHARS,
// while the action keeps all of its 300 characters.
TEST_F(KeyBindingTest, SevenKeysKeepTheFirstFiveAndNamesAreCut) {
  const std::string longName(100, 'n');
  const std::string longAction(300, 'a');
  const std::string path = writeKeys(R"({ [1] = 1, [2] = ")" + longAction + R"(", [3] = 0, [5] = ")" +
                                     longName + R"(", [6] = { 49, 50, 51, 52, 53, 54, 55 } })");
  KeyBindingList list;
  ASSERT_TRUE(list.load(path.c_str(), "keys"));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(keysOf(*list.bindings()[0]), (std::vector<int>{49, 50, 51, 52, 53}));
  EXPECT_EQ(list.bindings()[0]->name, std::wstring(KEYBIND_NAME_CHARS, L'n'));
  EXPECT_EQ(list.bindings()[0]->action, longAction);
}

TEST_F(KeyBindingTest, DuplicatesAndRebindsAreReported) {
  KeyBindingList list;
  const int a[] = {65};
  const int b[] = {66};
  {
    // The scope ends this capture before the second one starts, so each sees only its own reports.
    ReportCapture capture;
    list.bind(1, INKE_KeyDown, 0, L"First", 1, a, 7);
    // A repeated id is reported, yet the binding is still added.
    list.bind(2, INKE_KeyDown, 0, L"Second", 1, b, 7);
    EXPECT_TRUE(capture.contains("Duplicate keybinding, search keybindings.lua for duplicate id:7"));
    EXPECT_EQ(list.size(), 2u);
  }
  ReportCapture capture;
  // Key 65 on key down already belongs to "First", so that binding is taken over in place. It
  // receives the new action but keeps its id 7 and command 1; the id 8 passed here is not used.
  list.bind(L"Third", "third", INKE_KeyDown, 1, a, 8);
  EXPECT_TRUE(capture.contains("KeyBinding: binding keycombo(Third) over(First)"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.bindings()[0]->id, 7);
  EXPECT_EQ(list.bindings()[0]->action, "third");
  EXPECT_EQ(list.bindings()[0]->bindId, 1);
}

// Covers a file that is absent, one that does not parse, one that fails while running and one
// whose "keys" is no table. Each returns false and leaves the existing binding alone.
TEST_F(KeyBindingTest, FilesThatFailLeaveTheListUnchanged) {
  KeyBindingList list;
  const int a[] = {65};
  list.bind(1, INKE_KeyDown, 0, L"Kept", 1, a, 1);
  const std::pair<std::string, std::string> cases[] = {
      {"missing.lua", "KeyBinding: Could not find or error loading key bind file"},
      {m_dir.write("broken.lua", "keys = {\n  { [\"1\"] = \n").string(), "at line 3 in file"},
      {m_dir.write("error.lua", "keys = {}\nkeys.x.y = 1\n").string(), "error.lua' at line 2"},
      {m_dir.write("notable.lua", "keys = 5\n").string(), "'keys' of"},
  };
  for (const auto& [path, trace] : cases) {
    ReportCapture capture;
    EXPECT_FALSE(list.load(path.c_str(), "keys")) << path;
    EXPECT_TRUE(capture.contains(trace)) << path;
    ASSERT_EQ(list.size(), 1u);
  }
}

TEST_F(KeyBindingTest, SavedBindingsLoadBackTheSame) {
  KeyBindingList list;
  const int ctrlA[] = {17, 65};
  const int f1[] = {112};
  // A single key of code 0 counts as a key, so this binding survives loading, unlike an entry with
  // no keys.
  const int none[] = {0};
  list.bind(13, INKE_KeyDown, 3, L"Focus", 2, ctrlA, 4);
  // The comma, the plus sign and the accented letters check that a name passes through the file's
  // text unharmed.
  list.bind(L"Attack+move, \u00e9t\u00e9", "attack", INKE_KeyRepeat, 1, f1, 9);
  list.bind(20, INKE_KeyUp, -2, L"Zero", 1, none, 0);

  const std::string path = (m_dir.path() / "saved.lua").string();
  {
    LuaConfig config(nullptr);
    // Each push needs its own pop. "keys" is popped before SaveVar so that the global table is
    // current again when "keys" is looked up by name; the last PopTable undoes this push.
    config.PushGlobalTable();
    config.AddTable("keys");
    config.PushTable("keys");
    for (size_t i = 0; i < list.size(); ++i) {
      // Entries are numbered from 1, as Lua lists are, and the comparison below relies on loading
      // them in that order.
      const std::string index = std::to_string(i + 1);
      config.AddTable(index.c_str());
      config.PushTable(index.c_str());
      list.bindings()[i]->Save(config);
      config.PopTable();
    }
    config.PopTable();
    ASSERT_TRUE(config.StartSave(path.c_str()));
    ASSERT_TRUE(config.SaveVar("keys", 0, true, false));
    ASSERT_TRUE(config.EndSave());
    config.PopTable();
  }
  KeyBindingList loaded;
  ReportCapture capture;
  ASSERT_TRUE(loaded.load(path.c_str(), "keys"));
  // A saved entry must be complete and within range, since a missing or clipped field would be
  // traced here.
  EXPECT_TRUE(capture.lines().empty());
  ASSERT_EQ(loaded.size(), list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const KeyBinding& a = *list.bindings()[i];
    const KeyBinding& b = *loaded.bindings()[i];
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.event, b.event);
    EXPECT_EQ(keysOf(a), keysOf(b));
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.action, b.action);
    EXPECT_EQ(a.comboText, b.comboText);
    EXPECT_EQ(a.bindId, b.bindId);
    EXPECT_EQ(a.value, b.value);
  }
}

// The old accelerators are removed once before any are added, and "NoKeys" is left out, so three
// bindings lead to one removal and two additions.
TEST_F(KeyBindingTest, ActivatingAListAddsOneAcceleratorPerBindingWithKeys) {
  KeyBindingList list;
  const int ctrlA[] = {17, 65};
  list.bind(13, INKE_KeyDown, 2, L"Focus", 2, ctrlA, 1);
  list.bind(14, INKE_KeyDown, 0, L"NoKeys", 0, nullptr, 2);
  list.bind(L"Back", "back", INKE_KeyUp, 1, ctrlA + 1, 3);
  std::vector<std::string> calls;
  // The address serves only as a token to compare with; it does not point to a region and must not
  // be dereferenced.
  region* target = reinterpret_cast<region*>(&calls);
  AppCall::RegRemoveAllAccelaratorSequences.install([&](region* r) { calls.push_back(r == target ? "remove" : "?"); });
  AppCall::RegAddAccSeqArray.install(
      [&](region*, KeyEvent event, int bindId, int value, int count, const int* keys, const std::string& action) {
        // Reading keys[count - 1] depends on bindings without keys never getting here. The record
        // "0 13 2 2 65 " is event, command, value, key count and last key, with an empty action
        // after the final space.
        calls.push_back(std::to_string(event) + " " + std::to_string(bindId) + " " + std::to_string(value) + " " +
                        std::to_string(count) + " " + std::to_string(keys[count - 1]) + " " + action);
        return static_cast<int>(calls.size());
      });
  list.executeBindings(target);
  EXPECT_EQ(calls, (std::vector<std::string>{"remove", "0 13 2 2 65 ", "1 0 0 1 65 back"}));
}

TEST_F(KeyBindingTest, TheBundledFileLoadsCleanly) {
  // The source directory is joined to the path at compile time, so the test does not depend on the
  // working directory.
  const std::string path = VR2_SOURCE_DIR "/data/locale/English/scripts/keybindings.lua";
  ReportCapture capture;
  KeyBindingList keys;
  KeyBindingList feKeys;
  ASSERT_TRUE(keys.load(path.c_str(), "keys"));
  ASSERT_TRUE(feKeys.load(path.c_str(), "fekeys"));
  EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
  // The bounds are loose so that bindings can be added to the file without touching the test.
  EXPECT_GT(keys.size(), 30u);
  EXPECT_GT(feKeys.size(), 0u);
}

}  // namespace
