// Text inputs: keys through the screen manager's focus with a fake keyboard layout, accept and
// cancel with their handlers, sound and script, the focus up-call, mouse placement of the
// cursor, sideways scrolling, and the destination input's completion and addressing.
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "ui/elements/frame.h"
#include "ui/screens/upcalls.h"
#include "ui/widgets/textinput.h"
#include "widgets_fixture.h"

namespace widgetstest {
namespace {

using UI::DestinationTextInput;
using UI::NewTextInput;

/// A key press; shift held when shift is set.
struct Key {
  // Key code as the events carry it; letters use their capital's code.
  unsigned char code;
  bool shift = false;
};

// Press puts this value into the modifiers of a shifted key; other keys carry 0.
constexpr unsigned char kShift = 16;

// Each test places an element, gives it the focus and sends events through the manager, so a key
// reaches the element only while it holds the focus. The handlers capture nothing, so they reach
// the fixture through the static current() and leave their traces in the static log().
class TextInputTest : public WidgetsTest {
 public:
  /// The test running, for handlers that look at it.
  static TextInputTest*& current() {
    // SetUp points it at the fixture object of the running test, so it is to be read only while a
    // test runs.
    static TextInputTest* test = nullptr;
    return test;
  }
  size_t Played() const { return sound.played.size(); }
  std::string Global(const char* name) { return text(name); }

 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    current() = this;
    // The layout names the letter keys by their capitals, as real layouts do.
    for (int key = 'A'; key <= 'Z'; ++key) input.keyNames[key] = std::wstring(1, static_cast<wchar_t>(key));
    // The log is static and outlives a fixture object; entries left by an earlier test would break
    // the exact comparisons.
    log().clear();
    ScreensUpCalls calls = screensUpCalls();
    // The whole set is saved, and only the focus slot is replaced in the copy, so the other slots
    // keep working as before.
    m_savedFocus = calls;
    calls.textInputFocus = [](bool focused) { log().push_back(focused ? "interface off" : "interface on"); };
    setScreensUpCalls(calls);
  }
  void TearDown() override {
    // The saved slots go back before the base tears down, so a focus change during that teardown
    // no longer reaches log().
    setScreensUpCalls(m_savedFocus);
    WidgetsTest::TearDown();
  }

  /// What the handlers and the focus slot saw, in order.
  static std::vector<std::string>& log() {
    static std::vector<std::string> entries;
    return entries;
  }

  /// T described by keys (inside "Root = { ... }"), 100 x 20 at the top left of an active screen.
  template <class T = NewTextInput>
  T* Place(const std::string& keys = "") {
    screen = Add("A");
    manager->ActivateScreen(screen, UI::ePopup);
    manager->Flush();
    // The extra keys are pasted straight after the size, so a non-empty string has to begin with a
    // comma.
    T* element = Make<T>("Root = { name = 'in', size = {100, 20}" + keys + " }");
    screen->m_rootElement->AddChildR(element);
    return element;
  }
  // Sends presses only, without repeats or releases; tests that need those build the events
  // themselves.
  void Press(const std::vector<Key>& keys) {
    for (const Key& key : keys) {
      UI::EventInfo info;
      info.m_key = key.code;
      info.m_modifier.m_modifiers = key.shift ? kShift : 0;
      manager->HandleEvent(UI::eKeyPressed, info);
    }
  }
  void Type(const std::string& letters) {
    // Letters become their capital's key code, 'a' (97) giving 65, and go out without shift, so
    // the field receives lower-case text. Other characters pass unchanged as key codes.
    for (char c : letters) Press({{static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c)}});
  }

  screenstest::RecordingScreen* screen = nullptr;

 private:
  ScreensUpCalls m_savedFocus;
};

// One row of the key table: the presses are sent in order, and input and cursor are what the field
// must hold after the last one.
struct KeyCase {
  const char* name;
  const char* keys;  ///< extra description keys
  std::vector<Key> presses;
  std::wstring input;
  int cursor;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class TextInputKeys : public TextInputTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TextInputKeys, EditTheInputAsTheTableAndLayoutSay) {
  const KeyCase& c = GetParam();
  input.keyNames[222] = L"\u00C9";  // a layout whose quote key types an accented letter
  // 81 is 'Q', so this replaces the name SetUp gave that key.
  input.keyNames[81] = L"\u0104";   // and whose Q key a letter of the extended Latin set
  input.keyNames[188] = L",";       // and whose comma key types the table's own character
  NewTextInput* field = Place(c.keys);
  manager->SetFocus(field);
  Press(c.presses);
  EXPECT_EQ(field->m_input, c.input);
  EXPECT_EQ(field->m_cursorPosition, c.cursor);
  // No case sets a password, so the shown text has to equal the input.
  EXPECT_EQ(field->m_text.m_string, c.input);
}

const Key A{'A'}, B{'B'}, C{'C'}, D{'D'}, E{'E'}, F{'F'}, G{'G'};
const Key kBack{8}, kDel{46}, kLeft{37}, kRight{39}, kHome{36}, kEnd{35};

// In the first case F is dropped at "abcde", two lefts put the cursor at 3, backspace takes c and
// delete takes d, leaving "abe". End moves to 3, G fits again as the fourth character, and the
// last right stays at 4.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TextInputKeys,
    ::testing::Values(
        KeyCase{"a sixth character is dropped at five while the editing keys work", ", maxTextLength = 5",
                {A, B, C, D, E, F, kLeft, kLeft, kBack, kDel, kEnd, G, kRight}, L"abeg", 4},
        KeyCase{"no limit", "", {A, B, C, D, E, F}, L"abcdef", 6},
        KeyCase{"shift with 1 is an exclamation mark, keypad 5 has no shifted character", "",
                {{49, true}, {101, true}, {101}}, L"!5", 2},
        KeyCase{"space, keypad and minus come from the table", "", {{32}, {96}, {106}, {45, true}, {61, true}},
                L" 0*_+", 5},
        KeyCase{"letters are lower-cased, upper-cased with shift", "", {A, {'B', true}}, L"aB", 2},
        KeyCase{"a layout's accented letters follow shift", "", {{222}, {222, true}, {81}, {81, true}},
                L"\u00E9\u00C9\u0105\u0104", 4},
        KeyCase{"a layout name equal to the table's takes the table's character", "", {{188}, {188, true}}, L",<", 2},
        KeyCase{"a key the layout does not name types nothing", "", {{219}, {186, true}}, L"", 0},
        KeyCase{"home inserts at the front, backspace at 0 and delete at the end do nothing", "",
                {A, B, kHome, C, kHome, kBack, kEnd, kDel}, L"cab", 3},
        KeyCase{"read-only ignores every key", ", readOnly = 1, text = 'ro'", {A, kBack, kHome, kDel}, L"ro", 0}));

TEST_F(TextInputTest, ReturnClearsTheFocusPlaysAndRunsAcceptScriptEditAndKeypressInThatOrder) {
  // The sound map has to be written and loaded before the field plays anything, since the field
  // names its sounds only by the keys Ok and No.
  dir.write("ui/newui/uisound.lua", "Ok = { filename = 'ok.wav' }\nNo = { filename = 'no.wav' }\n");
  UI::UISoundManager::Instance()->LoadSoundMap(UI::UISoundManager::kSoundMap);
  NewTextInput* field = Place(", soundOnAccept = 'Ok', soundOnCancel = 'No', "
                              "onAccept = \"order = 'script'\", onCancel = \"cancelled = 1\"");
  // Records what is already done when the accept handler runs: the focus is gone, one sound has
  // played, and the global order is still empty because the script runs later.
  field->ConnectOnAccept([](UI::InterfaceElement*) {
    log().push_back("accept focus " + std::to_string(UI::NewUIScreenManager::GetFocusedElement() != nullptr) +
                    " sounds " + std::to_string(current()->Played()) + " script " + current()->Global("order"));
  });
  // By the time of the edit handler the accept script has set order, which places the script
  // between the two handlers.
  field->ConnectOnEdit([](UI::InterfaceElement*) { log().push_back("edit script " + current()->Global("order")); });
  field->ConnectOnType([](UI::InterfaceElement*) { log().push_back("type"); });
  field->ConnectOnCancel([](UI::InterfaceElement*) { log().push_back("cancel"); });
  field->m_keypressSignal.push_back([](UI::InterfaceElement*) { log().push_back("keypress"); });

  manager->SetFocus(field);
  Press({{13}});
  // The type handler is connected too, but Return leaves no entry for it.
  EXPECT_EQ(log(), (std::vector<std::string>{"interface off", "interface on", "accept focus 0 sounds 1 script ",
                                             "edit script script", "keypress"}));
  EXPECT_EQ(sound.played, (std::vector<std::string>{"ok.wav"}));

  log().clear();
  // Accepting took the focus away, so it has to be set again before the next key can arrive; this
  // also logs a new "interface off".
  manager->SetFocus(field);
  Press({{27}});
  // Cancelling also gives up the focus first, but runs neither the edit nor the keypress handler.
  EXPECT_EQ(log(), (std::vector<std::string>{"interface off", "interface on", "cancel"}));
  EXPECT_EQ(Number("cancelled"), 1.0);
  EXPECT_EQ(sound.played, (std::vector<std::string>{"ok.wav", "no.wav"}));

  log().clear();
  manager->SetFocus(field);
  Press({A, kLeft});
  // A letter runs the type handler and then the keypress handler; a cursor key changes no text and
  // runs the keypress handler alone. The focus stays, so no "interface on" follows.
  EXPECT_EQ(log(), (std::vector<std::string>{"interface off", "type", "keypress", "keypress"}));
}

TEST_F(TextInputTest, PasswordShowsStarsWhileTheHandlersReadTheLetters) {
  NewTextInput* field = Place(", password = 1");
  // Static because the handler captures nothing; cleared here so that a repeated run starts empty.
  static std::wstring accepted;
  accepted.clear();
  field->ConnectOnAccept([](UI::InterfaceElement* e) { accepted = static_cast<NewTextInput*>(e)->m_input; });
  manager->SetFocus(field);
  Type("abc");
  EXPECT_EQ(field->m_text.m_string, L"***");
  Press({{13}});
  EXPECT_EQ(accepted, L"abc");
  // At most 255 stars, however long the password.
  field->SetText(std::wstring(300, L'x').c_str(), true);
  // Only the shown stars are capped; the input keeps all 300 characters, as no maxTextLength is
  // given.
  EXPECT_EQ(field->m_input.size(), 300u);
  EXPECT_EQ(field->m_text.m_string, std::wstring(255, L'*'));
}

/// A parent that records the keys its children hand it.
class KeyParent final : public UI::NewFrame {
 public:
  KeyParent() : NewFrame(nullptr, "parent") {}
  // The three overrides only record the key, so the list shows which calls were handed up and in
  // what order.
  void OnKeyPressed(unsigned char key, const UI::KeyModifier&) override { keys.push_back("pressed " + std::to_string(key)); }
  void OnKeyReleased(unsigned char key, const UI::KeyModifier&) override { keys.push_back("released " + std::to_string(key)); }
  void OnKeyRepeat(unsigned char key, const UI::KeyModifier&) override { keys.push_back("repeat " + std::to_string(key)); }
  std::vector<std::string> keys;
};

TEST_F(TextInputTest, DelegateKeysGoToTheParentAndNeverEdit) {
  NewTextInput* field = Place(", text = 'ab'");
  auto* parent = new KeyParent;
  screen->m_rootElement->AddChildR(parent);
  // RemoveChildR detaches the field and returns it without destroying it, so it can move under the
  // recording parent and the field pointer stays valid.
  parent->AddChildR(screen->m_rootElement->RemoveChildR(field));
  field->ConnectOnType([](UI::InterfaceElement*) { log().push_back("type"); });
  manager->SetFocus(field);
  // Puts the cursor behind "ab", so that the later c is appended and gives "abc". The parent's
  // list begins with key 9, so this press was not handed up.
  Press({kEnd});
  for (unsigned char key : UI::g_keyDelegates) {
    UI::EventInfo info;
    info.m_key = key;
    manager->HandleEvent(UI::eKeyPressed, info);
    manager->HandleEvent(UI::eKeyRepeat, info);
    manager->HandleEvent(UI::eKeyReleased, info);
  }
  Type("c");
  // The release of an ordinary key must neither edit the field nor reach the parent.
  UI::EventInfo info;
  info.m_key = 'D';
  manager->HandleEvent(UI::eKeyReleased, info);
  EXPECT_EQ(field->m_input, L"abc");
  EXPECT_EQ(log(), (std::vector<std::string>{"interface off", "type"}));
  // Each delegate key reached the parent pressed, repeated and released; other keys did not.
  ASSERT_EQ(parent->keys.size(), 15u);
  // Five delegate keys with three events each make the 15 entries; the first and last entries pin
  // the order.
  EXPECT_EQ(parent->keys[0], "pressed 9");
  EXPECT_EQ(parent->keys[14], "released 40");
}

TEST_F(TextInputTest, ReadOnlyTakesTheFocusOnAPressButShowsNoCursor) {
  NewTextInput* field = Place(", readOnly = 1, text = 'ro', cursorDelay = 10");
  // The press takes the focus although the field cannot be edited.
  ClickAt(5, 5);
  EXPECT_EQ(UI::NewUIScreenManager::GetFocusedElement(), field);
  field->OnUpdate(1);  // the blink timer restarts at twice the delay: the cursor shows
  // Forgets earlier renderer calls, so the count below covers this one draw.
  Reset();
  screen->m_rootElement->Draw2({0, 0}, Rect_i(0, 0, 800, 600));
  // The cursor line would arrive as a quad, so none may be drawn even in the shown half of the
  // blink.
  EXPECT_EQ(Count("quad"), 0u);
}

TEST_F(TextInputTest, TheCursorBlinksInItsOwnColourOrTheTextColour) {
  NewTextInput* own = Place(", cursorDelay = 100, cursorColor = {1, 2, 3, 255}, textColor = {9, 9, 9, 255}");
  EXPECT_EQ(own->CursorColor(), (Color_4b{1, 2, 3, 255}));
  NewTextInput* plain = Make<NewTextInput>("Root = { size = {50, 20}, textColor = {9, 8, 7, 255} }");
  EXPECT_EQ(plain->CursorColor(), (Color_4b{9, 8, 7, 255}));
  // This field was never given to a parent, so the test deletes it itself.
  delete plain;

  manager->SetFocus(own);
  const Rect_i screenRect(0, 0, 800, 600);
  // Lines reach the renderer as quads: the cursor's is the one in its colour.
  auto cursors = [&] {
    size_t n = 0;
    // The cursor's red is 1 and the text's is 9, so comparing the first vertex's red with 1/255
    // picks out the cursor alone.
    for (const auto& quad : proxy.Of("quad")) n += quad.v[0].colour[0] == 1.0f / 255.0f ? 1 : 0;
    return n;
  };
  struct Step {
    unsigned long elapsed;
    bool shown;
  };
  // Timer 0 restarts at 200; shown while at least 100.
  for (Step s : {Step{1, true}, Step{99, true}, Step{1, true}, Step{1, false}, Step{98, false}, Step{1, false},
                 Step{1, true}}) {
    // Over the steps the timer stands at 200, 101, 100, 99, 1, 0 and 200 again: 100 still shows
    // the cursor, 99 hides it, and a timer at 0 restarts on the next update.
    own->OnUpdate(s.elapsed);
    Reset();
    screen->m_rootElement->Draw2({0, 0}, screenRect);
    EXPECT_EQ(cursors(), s.shown ? 1u : 0u) << own->m_blinkTimer;
  }
}

TEST_F(TextInputTest, ALongTextScrollsKeepingThreeLineHeightsRightOfTheCursorAndBackAtTheLeft) {
  NewTextInput* field = Place();
  manager->SetFocus(field);
  Type("abcdefghijklmnopqrst");
  const Rect_i screenRect(0, 0, 800, 600);
  // 20 characters of 8 end at 160; the 100-wide box keeps 3 x 15 free right of the cursor.
  field->Draw2({0, 0}, screenRect);
  // This comes to -106. The offset is read only after a draw, here and in the steps below.
  EXPECT_EQ(field->m_text.m_offset.x, 100 - 160 - 1 - 45);
  // Moving left inside the view keeps the scroll.
  Press({kLeft, kLeft});
  field->Draw2({0, 0}, screenRect);
  // Two lefts put the cursor at 18 x 8 = 144, which is seen at 38, well inside the box, so nothing
  // has to move.
  EXPECT_EQ(field->m_text.m_offset.x, -106);
  Press({kHome});
  field->Draw2({0, 0}, screenRect);
  EXPECT_EQ(field->m_text.m_offset.x, 0);
  // A press lands on the character seen under it: the one starting at 14 x 8 - 106 = 6.
  Press({kEnd});
  field->Draw2({0, 0}, screenRect);
  ClickAt(4, 5);
  // The press at 4 is 110 in the text. Character 13 covers 104 to 112 and the press is right of
  // its middle, so the cursor goes behind it, to 14.
  EXPECT_EQ(field->m_cursorPosition, 14);
  // Without the focus the text stands at its start.
  manager->ClearFocus();
  field->Draw2({0, 0}, screenRect);
  EXPECT_EQ(field->m_text.m_offset.x, 0);
}

TEST_F(TextInputTest, APressPlacesTheCursorBetweenTheCharactersAndTakesTheFocus) {
  NewTextInput* field = Place(", text = 'hello'");
  // With "hello" ending at 40, a press at 95 lands behind the last character, at 5. At 20 the
  // press is in the third character, 16 to 24, and goes past it to 3. A press at height 18, below
  // the 15 high line, also gives the end.
  struct Case {
    int x, y, cursor;
  };
  // Characters are 8 wide: a press right of a character's middle less half an "i" goes past it.
  for (Case c : {Case{2, 5, 0}, Case{3, 5, 0}, Case{4, 5, 1}, Case{20, 5, 3}, Case{95, 5, 5}, Case{2, 18, 5}}) {
    // Without this the focus of the previous round would satisfy the check below even if the press
    // did not take it.
    manager->ClearFocus();
    ClickAt(c.x, c.y);
    EXPECT_EQ(field->m_cursorPosition, c.cursor) << c.x << "," << c.y;
    EXPECT_EQ(UI::NewUIScreenManager::GetFocusedElement(), field);
  }
}

TEST_F(TextInputTest, DescribedCursorAndTextAreKeptWithinTheInput) {
  struct Case {
    const char* keys;
    std::wstring input;
    int cursor;
  };
  // A described position beyond either end is pulled to the nearest one: 10 becomes 3 and -2
  // becomes 0.
  for (const Case& c : {Case{", text = 'abc', cursorPosition = 10", L"abc", 3},
                        Case{", text = 'abc', cursorPosition = -2", L"abc", 0},
                        Case{", text = 'abc', cursorPosition = 2", L"abc", 2}}) {
    std::unique_ptr<NewTextInput> field(Make<NewTextInput>(std::string("Root = { size = {50, 20}") + c.keys + " }"));
    EXPECT_EQ(field->m_input, c.input) << c.keys;
    EXPECT_EQ(field->m_cursorPosition, c.cursor) << c.keys;
  }
  std::unique_ptr<NewTextInput> field(Make<NewTextInput>("Root = { maxTextLength = 3, text = 'abcdef' }"));
  // The limit read after the text does not cut the described text; text set later is cut.
  EXPECT_EQ(field->m_input, L"abcdef");
  field->SetText(L"uvwxyz", true);
  EXPECT_EQ(field->m_input, L"uvw");
  field->SetCursorPosition(99);
  // The position is held to the length of the cut text, 3, and not to the 6 characters that were
  // passed.
  EXPECT_EQ(field->m_cursorPosition, 3);
  field->ClearInput();
  EXPECT_EQ(field->m_input, L"");
  EXPECT_EQ(field->m_cursorPosition, 0);
}

TEST_F(TextInputTest, StylesGiveTheirSettingsAndAMissingOneWarns) {
  dir.write("UI/NewUI/UISettings.lua", "StyleSheets = { Sheet = { filename = 'data:ui\\\\sheet.lua' } }\n");
  dir.write("ui/sheet.lua",
            "Sheet = { Box = { type = 'TextInput', maxTextLength = 4, password = 1, soundOnAccept = 'Ok', "
            "cursorColor = {5, 6, 7, 255} } }\n");
  // The sheet has to be loaded before an element names a style from it, and both files must be
  // written by then.
  ASSERT_TRUE(UI::StyleSheet::Create());
  // Has to exist before the element with the missing style is made, since it collects the warning
  // raised there.
  vr2test::ReportCapture reports;
  std::unique_ptr<NewTextInput> styled(Make<NewTextInput>("Root = { name = 'mine', textInputStyle = 'Box' }"));
  // The name comes from the element's own description, while the limit, sound and colour come from
  // the style.
  EXPECT_EQ(styled->m_name, "mine");
  EXPECT_EQ(styled->m_maxTextLength, 4);
  EXPECT_EQ(styled->m_soundOnAccept, "Ok");
  EXPECT_EQ(styled->CursorColor(), (Color_4b{5, 6, 7, 255}));
  // "password" is the description's own: absent means off.
  EXPECT_FALSE(styled->m_password);
  std::unique_ptr<NewTextInput> missing(Make<NewTextInput>("Root = { textInputStyle = 'Nope' }"));
  EXPECT_TRUE(reports.contains("Style Nope not found in style sheet"));
  // A copy keeps the settings but no handlers; a destination input copies as a plain input.
  styled->ConnectOnAccept(&WidgetsTest::Record);
  std::unique_ptr<UI::InterfaceElement> copy(styled->clone());
  auto* input = dynamic_cast<NewTextInput*>(copy.get());
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->m_maxTextLength, 4);
  EXPECT_TRUE(input->m_acceptSignal.empty());
}

TEST_F(TextInputTest, AnInputDyingWithTheFocusGivesTheInterfaceItsKeysBack) {
  NewTextInput* field = Place();
  manager->SetFocus(field);
  // The focus is not cleared beforehand, so "interface on" has to come from taking the field out
  // or destroying it.
  UI::InterfaceElement* gone = screen->m_rootElement->RemoveChildR(field);
  UI::InterfaceElement::Destroy(gone);
  EXPECT_EQ(log(), (std::vector<std::string>{"interface off", "interface on"}));
  EXPECT_EQ(UI::NewUIScreenManager::GetFocusedElement(), nullptr);
}

// ---- destination inputs ----------------------------------------------------------------------

class DestinationTest : public TextInputTest {
 protected:
  DestinationTextInput* PlaceDestination(const wchar_t* format) {
    auto* field = Place<DestinationTextInput>(", size = {300, 20}");
    // Prefix and suffix frame a name typed in full, as in "/Alpha>"; the format describes how a
    // completed name is shown.
    field->m_prefix = L"/";
    field->m_suffix = L">";
    field->m_destinationFormat = format;
    // The order of the pushes matters: m_destination is the index of the name, 0 for Alpha and 1
    // for Alpine.
    field->PushName(L"Alpha");
    field->PushName(L"Alpine");
    manager->SetFocus(field);
    return field;
  }
  static void Accepted(UI::InterfaceElement* e) {
    auto* field = static_cast<DestinationTextInput*>(e);
    log().push_back("accepted " + std::to_string(field->m_destination));
  }
};

// Types the "/" that serves as the prefix in these tests.
const Key kSlash{111};

TEST_F(DestinationTest, AUniquelyTypedNameCompletesAndAcceptingAddressesIt) {
  DestinationTextInput* field = PlaceDestination(L"<b>/%s></b>");
  field->ConnectOnAccept(Accepted);
  Press({kSlash});
  Type("al");
  EXPECT_EQ(field->m_input, L"/al");
  Type("p");
  EXPECT_EQ(field->m_input, L"/alp");
  // "alp" still fits both names, so nothing is completed until the h leaves only Alpha.
  EXPECT_TRUE(field->m_completedName.empty());
  Type("h");
  EXPECT_EQ(field->m_input, L"<b>/Alpha></b>");
  EXPECT_EQ(field->m_completedName, L"Alpha");
  // The cursor stands behind the whole filled format: 3 for "<b>", 7 for "/Alpha>" and 4 for
  // "</b>" make 14.
  EXPECT_EQ(field->m_cursorPosition, 14);
  Press({{32}});
  Type("go");
  Press({{13}});
  EXPECT_EQ(field->m_destination, 0);
  // Accepting cuts the completed part off the input and leaves the message, including the space
  // typed before it.
  EXPECT_EQ(field->m_input, L" go");
  EXPECT_TRUE(field->m_completedName.empty());
  EXPECT_EQ(log().back(), "accepted 0");
}

TEST_F(DestinationTest, ANameTypedOutIsAddressedTheLongestWinning) {
  DestinationTextInput* field = PlaceDestination(L"/%s>");
  // Index 2, and also the beginning of both other names, so a match on it must not win over a
  // longer name.
  field->PushName(L"Al");
  struct Case {
    const wchar_t* text;
    int destination;
    const wchar_t* rest;
  };
  // Names match in either case. The last three fail with -1 and keep their text: "Alp" is no name,
  // "Alpha>x" lacks the prefix, and "/Alpha x" lacks the suffix.
  for (const Case& c : {Case{L"/Alpine>go", 1, L"go"}, Case{L"/aLPHA>hi there", 0, L"hi there"},
                        Case{L"/Al>x", 2, L"x"}, Case{L"/Alp>x", -1, L"/Alp>x"}, Case{L"Alpha>x", -1, L"Alpha>x"},
                        Case{L"/Alpha x", -1, L"/Alpha x"}}) {
    field->SetText(c.text, true);
    // Every accept takes the focus away, so each round has to set it again.
    manager->SetFocus(field);
    Press({{13}});
    // Narrows the wide text character by character for the failure message, which is enough for
    // these ASCII cases.
    EXPECT_EQ(field->m_destination, c.destination) << std::string(c.text, c.text + wcslen(c.text));
    EXPECT_EQ(field->m_input, c.rest);
  }
}

TEST_F(DestinationTest, MovingBackIntoACompletionTurnsItIntoPlainText) {
  DestinationTextInput* field = PlaceDestination(L"<b>/%s></b>");
  Press({kSlash});
  Type("alph");
  ASSERT_EQ(field->m_completedName, L"Alpha");
  Press({kLeft});
  EXPECT_EQ(field->m_input, L"/Alpha>");
  // The markup goes and "/Alpha>" of 7 characters remains. The left press moves from 14 to 13, and
  // the 7 characters of markup come off, which leaves the cursor at 6, before the ">".
  EXPECT_EQ(field->m_cursorPosition, 13 - 7);
  EXPECT_TRUE(field->m_completedName.empty());
  // Plain text is addressed by its name.
  Press({{13}});
  EXPECT_EQ(field->m_destination, 0);
  // The whole text was the address, so no message is left.
  EXPECT_EQ(field->m_input, L"");
}

TEST_F(DestinationTest, TheFormatIsFilledAsTextAndTheCompletionMeasuredOnIt) {
  struct Case {
    const wchar_t* format;
    const wchar_t* completed;
  };
  // Per-cent sequences other than the one "%s" are text; a format without one shows as it is.
  for (const Case& c : {Case{L"%d:%s%%>", L"%d:Alpha%%>"}, Case{L"To someone: ", L"To someone: "}}) {
    DestinationTextInput* field = PlaceDestination(c.format);
    Press({kSlash});
    Type("alph");
    EXPECT_EQ(field->m_input, c.completed);
    Type("x");
    Press({{13}});
    EXPECT_EQ(field->m_destination, 0);
    // The part cut off is as long as the filled format, 11 characters for the first case and 12
    // for the second, so just the x typed behind it remains.
    EXPECT_EQ(field->m_input, L"x");
  }
}

}  // namespace
}  // namespace widgetstest
