// The interface's script library driven by Lua 4.0 scripts in the global state against two
// loaded screens and a dialog: each call's effect, result and trace.
#include <gtest/gtest.h>

#include <cwchar>
#include <ostream>
#include <string>
#include <vector>

#include "lua/lualibrary.h"
#include "support/report_capture.h"
#include "support/upcall_slots.h"
#include "ui/screens/dialog.h"
#include "ui/widgets/luauserinterface.h"
#include "ui/widgets/progressbar.h"
#include "ui/widgets/text.h"
#include "ui/widgets/textbutton.h"
#include "ui/widgets/upcalls.h"
#include "widgets_fixture.h"

namespace widgetstest {
namespace {

// Loads the dialog D and the screens A and B from one file and puts the script library into the
// global Lua state. No screen is open at the start of a test, so the stack holds just what the
// test's scripts and calls open.
class LibraryTest : public WidgetsTest {
 protected:
  void SetUp() override {
    // The base goes first, because the directory, the manager and the Lua state used below come
    // from it.
    WidgetsTest::SetUp();
    dir.write("ui/a.lua",
              "A = { size = {0, 0, 800, 600},\n"
              "  [1] = { type = 'TextLabel', name = 'lbl', size = {200, 20}, text = 'old' },\n"
              "  [2] = { type = 'TextButton', name = 'btn', size = {80, 20}, text = 'go' },\n"
              "  [3] = { type = 'Button', name = 'plain', size = {80, 20} },\n"
              "  [4] = { type = 'Frame', name = 'box', size = {10, 10} } }\n"
              "B = { size = {0, 0, 800, 600}, nextScreen = 'A', [1] = { type = 'Frame', name = 'box', size = {10, 10} } }\n"
              "D = { size = {100, 100, 200, 100}, [1] = { type = 'Frame', name = 'ok', size = {10, 10} } }\n");
    // The dialog's root has id 0, the id a missing current screen answers.
    UI::InterfaceElement::ms_count = 0;
    // Ids are handed out in loading order, so the dialog has to be loaded before A and B to get id
    // 0.
    dialog = dynamic_cast<UI::UIDialog*>(manager->LoadScreen("data:ui\\a.lua", "D", "UIDialog", true));
    a = manager->LoadScreen("data:ui\\a.lua", "A", "UIScreen", true);
    b = manager->LoadScreen("data:ui\\a.lua", "B", "UIScreen", true);
    manager->Flush();
    ASSERT_TRUE(dialog && a && b);
    // Checks the premise of the dialog test. A fatal failure in SetUp keeps the test body from
    // running, so the bodies can use the three pointers unchecked.
    ASSERT_EQ(dialog->m_rootElement->m_id, 0u);
    ASSERT_TRUE(LuaLibMan::RegisterLibrary(global, "luauserinterface"));
    // The log is static and may still hold the entries of an earlier test.
    events().clear();
  }
  void TearDown() override {
    // The up-calls are global, so a test that filled them must not pass them on to the next one.
    setWidgetsUpCalls(WidgetsUpCalls{});
    WidgetsTest::TearDown();
  }

  /// Runs script in the global state; false when Lua reported an error.
  bool Run(const std::string& script) { return global.RunString(script.c_str(), false); }
  // Gives null when the screen has no element of that name or when the element is of another
  // class. The callers use the result directly, so they name elements that SetUp created.
  template <class T>
  T* In(UI::NewUIScreen* screen, const char* name) {
    return dynamic_cast<T*>(screen->FindNamedElement(name));
  }
  // Static because the up-call lambdas capture nothing and can reach it by name.
  static std::vector<std::string>& events() {
    static std::vector<std::string> log;
    return log;
  }

  UI::UIDialog* dialog = nullptr;
  UI::NewUIScreen* a = nullptr;
  UI::NewUIScreen* b = nullptr;
  // As a member it exists before SetUp runs, so it also collects what loading the screens reports.
  vr2test::ReportCapture reports;
};

// One script with its expected answer. The trace texts are looked for as parts of a report, so
// "not found" is enough where the id in the message is not known beforehand.
struct CallCase {
  const char* name;
  const char* script;  ///< sets r
  double r;            ///< -1: r is nil
  const char* trace;   ///< a line that must be traced, or ""
  const char* quiet;   ///< a line that must not be, or ""
};

// GoogleTest finds this by argument lookup and prints the case's name; without it a failure would
// show the bytes of the struct, which are mostly pointers.
void PrintTo(const CallCase& c, std::ostream* out) { *out << c.name; }

class LibraryCall : public LibraryTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(LibraryCall, AnswersAndTraces) {
  const CallCase& c = GetParam();
  // Drops the reports made while loading, so that the quiet check judges the script alone.
  reports.clear();
  // Fatal, because after a Lua error r was not set and the comparison below would say nothing
  // about the call.
  ASSERT_TRUE(Run(c.script)) << c.script;
  EXPECT_EQ(number("r"), c.r);
  if (c.trace[0] != '\0') {
    EXPECT_TRUE(reports.contains(c.trace)) << c.trace;
  }
  if (c.quiet[0] != '\0') {
    EXPECT_FALSE(reports.contains(c.quiet)) << c.quiet;
  }
}

// The first row packs two constants into one number: 1 means ePopup 0 and eTransition 1. The
// failing calls expect 0 and not -1, so they still return a number to the script. Pairs of rows
// mark which lookups trace: UI_ScreenIsActive warns about an unknown screen, while
// UI_IsScreenActive and UI_GetScreenID stay silent.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryCall,
    ::testing::Values(
        CallCase{"Globals", "r = ePopup * 10 + eTransition", 1, "", ""},
        CallCase{"MissingScreenIdIsSilent", "r = UI_GetScreenID('Missing')", 0, "", "Missing"},
        CallCase{"MissingScreenIsNotActive", "r = UI_ScreenIsActive('Missing')", 0,
                 "Warning, screen with name Missing does not exist", ""},
        CallCase{"StackQueryIsSilent", "r = UI_IsScreenActive('Missing')", 0, "", "Missing"},
        CallCase{"ShowDialogOnAScreen", "r = UI_ShowDialog('A', '', '', '', ePopup)", 0, "Dialog with name A not found",
                 ""},
        CallCase{"AcceptWithoutCurrentScreen", "r = UI_DialogAccept()", 0,
                 "There is no current screen to get an id, returning 0", ""},
        CallCase{"CancelWithoutCurrentScreen", "r = UI_DialogCancel()", 0,
                 "There is no current screen to get an id, returning 0", ""},
        CallCase{"NextWithoutCurrentScreen", "r = UI_NextScreen(ePopup)", 0,
                 "There is no current screen to get an id, returning 0", ""},
        CallCase{"CurrentIdWithoutCurrentScreen", "r = UI_GetCurrentScreenID()", 0,
                 "There is no current screen to get an id, returning 0", ""},
        CallCase{"AcceptMissingId", "r = UI_DialogAcceptID(4242)", 0, "Dialog with id 4242 not found", ""},
        CallCase{"CancelAScreenThatIsNoDialog", "r = UI_DialogCancelID(UI_GetScreenID('A'))", 0, "not found", ""},
        CallCase{"FlashMissingElement", "r = UI_FlashButton('A', 'nope', 2)", 0,
                 "Child element with name nope does not exist in screen A", ""},
        CallCase{"FlashAFrame", "r = UI_FlashButton('A', 'box', 2)", 0, "", ""},
        CallCase{"EnableMissingElement", "r = UI_SetElementEnabled('A', 'nope', 1)", 0,
                 "Child element with name nope does not exist in screen A", ""},
        CallCase{"SizeOfMissingElement", "r = UI_SetElementSize('A', 'nope', 1, 1)", 0, "", "Child element"},
        CallCase{"LabelTextOnAButton", "r = UI_SetTextLabelText('A', 'btn', 'x')", 0, "", ""},
        CallCase{"HotkeyOnAFrame", "r = UI_SetButtonTextHotkey('A', 'box', 'x', 3)", 0, "", ""},
        CallCase{"VisibleOnCurrentScreenWithoutOne", "r = UI_SetElementVisible('', 'box', 0)", 0, "", ""},
        CallCase{"ElementVisibility", "r = UI_IsNamedElementVisible('A', 'box')", 1, "", ""},
        CallCase{"NextScreenName", "r = UI_SetNextScreen('Missing', 'A')", 0, "Missing does not exist", ""}),
    [](const ::testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

TEST_F(LibraryTest, GiveFocusTakesTheElementFirst) {
  // The element comes first here, unlike in the other element calls, which start with the screen.
  // So ('A', 'btn') looks for a screen named btn, and the warning names that one.
  ASSERT_TRUE(Run("UI_GiveFocus('A', 'btn')"));
  EXPECT_TRUE(reports.contains("screen with name btn does not exist"));
  EXPECT_EQ(UI::NewUIScreenManager::GetFocusedElement(), nullptr);
  ASSERT_TRUE(Run("UI_GiveFocus('nope', 'A')"));
  EXPECT_TRUE(reports.contains("element with name nope does not exist"));
  ASSERT_TRUE(Run("UI_GiveFocus('btn', 'A')"));
  EXPECT_EQ(UI::NewUIScreenManager::GetFocusedElement(), a->FindNamedElement("btn"));
}

TEST_F(LibraryTest, ToggleScreenOpensAsPopUpWhateverTheTransition) {
  ASSERT_TRUE(Run("UI_ShowScreen('B', ePopup)"));
  // eTransition is asked for, yet B stays in the stack below A, which shows that A was opened as a
  // pop-up.
  ASSERT_TRUE(Run("UI_ToggleScreen('A', eTransition)"));
  EXPECT_EQ(Stack(), (std::vector<std::string>{"B", "A"}));
  ASSERT_TRUE(Run("UI_ToggleScreen('A', ePopup)"));
  EXPECT_EQ(Stack(), (std::vector<std::string>{"B"}));
  ASSERT_TRUE(Run("r = UI_IsScreenActive('A')"));
  EXPECT_EQ(number("r"), 0);
  // UI_SetScreenVisible with 1 opens a closed screen. Both statements stand in one chunk; Lua
  // needs no separator between them.
  ASSERT_TRUE(Run("UI_SetScreenVisible('A', 1) r = UI_ScreenIsActive('A')"));
  EXPECT_EQ(number("r"), 1);
  ASSERT_TRUE(Run("UI_HideScreen('A') UI_HideScreen('B')"));
  EXPECT_TRUE(Stack().empty());
  ASSERT_TRUE(Run("r = UI_IsScreenActive('B')"));
  EXPECT_EQ(number("r"), 0);
}

TEST_F(LibraryTest, ToggleScreenElementSwapsOnlyWhileTheGuardIsClosed) {
  UI::InterfaceElement* label = a->FindNamedElement("lbl");
  UI::InterfaceElement* box = b->FindNamedElement("box");
  // One element starts shown and the other hidden, so a swap can be seen on both sides.
  box->m_visible = false;
  const char* swap = "UI_ToggleScreenElement('D', 'A', 'lbl', 'B', 'box')";
  // Both screens closed: nothing.
  ASSERT_TRUE(Run(swap));
  EXPECT_TRUE(label->m_visible);
  // One of the two screens being open is enough: B stays closed, yet its box is switched together
  // with A's label.
  manager->ActivateScreen(a, UI::ePopup);
  ASSERT_TRUE(Run(swap));
  EXPECT_FALSE(label->m_visible);
  EXPECT_TRUE(box->m_visible);
  ASSERT_TRUE(Run(swap));
  EXPECT_TRUE(label->m_visible);
  EXPECT_FALSE(box->m_visible);
  // A missing element or an open guard: nothing.
  ASSERT_TRUE(Run("UI_ToggleScreenElement('D', 'A', 'lbl', 'B', 'nope')"));
  // The label exists but is not switched either, so a swap is done on both elements or not at all.
  EXPECT_TRUE(label->m_visible);
  manager->ActivateScreen(dialog, UI::ePopup);
  ASSERT_TRUE(Run(swap));
  EXPECT_TRUE(label->m_visible);
  EXPECT_FALSE(box->m_visible);
}

TEST_F(LibraryTest, ScriptsOfTheCurrentScreenActOnIt) {
  // An element's update script runs with its screen as the current one. The empty screen name then
  // means A, and the calls that answer 0 from outside a screen succeed here.
  a->FindNamedElement("box")->m_onUpdate =
      "r = UI_SetElementVisible('', 'lbl', 0) id = UI_GetCurrentScreenID() ok = UI_NextScreen(ePopup)";
  // With B's own next screen removed, A's is the one left to follow.
  b->m_nextScreen.clear();
  a->m_nextScreen = "B";
  manager->ActivateScreen(a, UI::ePopup);
  // One update runs the script. B opens above A because the script passes ePopup.
  manager->UpdateFunction(0.016f);
  EXPECT_EQ(number("r"), 1);
  EXPECT_FALSE(a->FindNamedElement("lbl")->m_visible);
  EXPECT_EQ(number("id"), static_cast<double>(a->m_rootElement->m_id));
  EXPECT_EQ(number("ok"), 1);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(LibraryTest, DialogsTakeTheirScriptsAndCloseByIdOrAsTheCurrentScreen) {
  // With no current screen no dialog is accepted, even the one whose root has id 0.
  ASSERT_TRUE(Run("UI_ShowDialog('D', 'accepted = 1', 'cancelled = 1', 'unused', ePopup)"));
  ASSERT_TRUE(Run("r = UI_DialogAccept()"));
  EXPECT_EQ(number("r"), 0);
  // number() gives -1 for nil, so the accept script has not run and the dialog is still open.
  EXPECT_EQ(number("accepted"), -1);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"D"}));
  // UI_GetScreenID answers 0 for this dialog, the same number it gives for an unknown name. Passed
  // as an explicit id, 0 does find the dialog, and accepting it runs the first script and closes
  // it.
  ASSERT_TRUE(Run("r = UI_DialogAcceptID(UI_GetScreenID('D'))"));
  EXPECT_EQ(number("r"), 1);
  EXPECT_EQ(number("accepted"), 1);
  EXPECT_TRUE(Stack().empty());
  // From a script of the dialog itself it is the current screen.
  ASSERT_TRUE(Run("UI_ShowDialog('D', 'accepted = 2', 'cancelled = 2', '', ePopup)"));
  // The script sits on an element inside the dialog, so UI_DialogCancel finds the dialog as the
  // current screen. It sets cancelled to 2, which shows that the second UI_ShowDialog replaced the
  // scripts of the first.
  dialog->FindNamedElement("ok")->m_onUpdate = "r = UI_DialogCancel()";
  manager->UpdateFunction(0.016f);
  EXPECT_EQ(number("cancelled"), 2);
  EXPECT_TRUE(Stack().empty());
}

TEST_F(LibraryTest, HotkeyTextsFillOnlyTheirKey) {
  // Stands in for the application's key binder and names key 5 "F5", so the expected texts do not
  // depend on a real key map.
  UI::InterfaceElement::ms_keybinder = [](int id, const wchar_t* format, wchar_t* out, unsigned long capacity) {
    // Prints as the application's binder does: "%s" takes the key's name, "%%" is one sign.
    const std::wstring key = L"F" + std::to_wstring(id);
    std::wstring text;
    for (const wchar_t* p = format; *p != L'\0'; ++p) {
      // At a per-cent sign that ends the text, p[1] is the closing zero; neither pair matches and
      // the sign is copied as it is.
      if (p[0] == L'%' && p[1] == L's') {
        text += key;
        ++p;
      } else if (p[0] == L'%' && p[1] == L'%') {
        text += L'%';
        ++p;
      } else {
        text += *p;
      }
    }
    std::wcsncpy(out, text.c_str(), capacity);
  };
  // The rows run in order on the same screen. The last two expect "Fire F7" because the third row
  // left it there. In the first row the binder would replace both "%s" marks if it saw them, so
  // the call itself has to keep the second one from it.
  const struct {
    const char* script;
    double r;
    const char* element;
    const wchar_t* text;
  } cases[] = {
      // Only the one "%s" takes the key; other per-cent signs stay text.
      {"r = UI_SetLabelTextHotkey('A', 'lbl', 'Press %s for %d%, %s', 5)", 1, "lbl", L"Press F5 for %d%, %s"},
      // Hot key 0 shows the text as it is.
      {"r = UI_SetLabelTextHotkey('A', 'lbl', 'No key %s', 0)", 1, "lbl", L"No key %s"},
      {"r = UI_SetButtonTextHotkey('A', 'btn', 'Fire %s', 7)", 1, "btn", L"Fire F7"},
      {"r = UI_SetTextLabelText('A', 'lbl', 'plain %s')", 1, "lbl", L"plain %s"},
      // The wrong class answers false and changes nothing.
      {"r = UI_SetLabelTextHotkey('A', 'btn', 'x', 5)", 0, "btn", L"Fire F7"},
      {"r = UI_SetButtonTextHotkey('Missing', 'btn', 'x', 5)", 0, "btn", L"Fire F7"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Run(c.script)) << c.script;
    EXPECT_EQ(number("r"), c.r) << c.script;
    UI::InterfaceElement* element = a->FindNamedElement(c.element);
    // Buttons and labels have no common way to their text here, so the button cast is tried first
    // and whatever else the table names must be a label.
    const UI::NewText& text = dynamic_cast<UI::TextButton*>(element) != nullptr
                                  ? dynamic_cast<UI::TextButton*>(element)->m_text
                                  : dynamic_cast<UI::NewTextLabel*>(element)->m_text;
    EXPECT_EQ(text.m_string, c.text) << c.script;
  }
}

TEST_F(LibraryTest, ElementsAreFlashedPressedMovedAndResized) {
  auto* plain = In<UI::NewButton>(a, "plain");
  // A leftover timer with no flash running. Starting a flash has to set it back to 0, whereas the
  // later call finds a count of 3 and leaves the timer at 300.
  plain->m_flashTimer = 300;
  ASSERT_TRUE(Run("r = UI_FlashButton('A', 'plain', 3)"));
  EXPECT_EQ(number("r"), 1);
  EXPECT_EQ(plain->m_flashCount, 3);
  EXPECT_EQ(plain->m_flashTimer, 0u);
  // A flash under way keeps its timer.
  plain->m_flashTimer = 300;
  ASSERT_TRUE(Run("UI_FlashButton('A', 'plain', -1)"));
  EXPECT_EQ(plain->m_flashCount, -1);
  EXPECT_EQ(plain->m_flashTimer, 300u);
  // Stopping in the lit phase must also put the light out, not just clear the count.
  plain->m_flashOn = true;
  ASSERT_TRUE(Run("r = UI_StopFlashButton('A', 'plain')"));
  EXPECT_FALSE(plain->m_flashOn);
  EXPECT_EQ(plain->m_flashCount, 0);
  ASSERT_TRUE(Run("UI_SetButtonPressed('A', 'btn', 1)"));
  EXPECT_TRUE(In<UI::NewButton>(a, "btn")->m_pressed);
  // The two literals join into one chunk; the space at the end of the first keeps the calls apart.
  ASSERT_TRUE(Run("UI_SetElementPosition('A', 'box', 30, 40) UI_SetElementSize('A', 'box', 50, 60) "
                  "UI_SetElementEnabled('A', 'box', 0)"));
  UI::InterfaceElement* box = a->FindNamedElement("box");
  EXPECT_EQ(box->GetPosition(), (Vector_2i{30, 40}));
  EXPECT_EQ(box->GetWidth(), 50);
  EXPECT_EQ(box->GetHeight(), 60);
  EXPECT_FALSE(box->m_enabled);
}

TEST_F(LibraryTest, InterfaceWideSwitchesKeepTheSubtitleScreenEnabled) {
  WidgetsUpCalls calls;
  // Names B as the subtitle screen, which disabling the whole interface has to spare.
  calls.subtitleScreenName = [] { return "B"; };
  calls.clearEventScreen = [] { events().push_back("clear"); };
  calls.addToEventScreen = [](const char* text) { events().push_back(text); };
  setWidgetsUpCalls(calls);
  ASSERT_TRUE(Run("UI_SetInterfaceEnabled(0)"));
  EXPECT_FALSE(a->m_rootElement->m_enabled);
  EXPECT_FALSE(dialog->m_rootElement->m_enabled);
  EXPECT_TRUE(b->m_rootElement->m_enabled);
  // None of the screens was open, so a stack of 3 shows that switching the interface visible opens
  // A, B and the dialog.
  ASSERT_TRUE(Run("UI_SetInterfaceEnabled(1) UI_SetInterfaceVisible(1)"));
  EXPECT_EQ(Stack().size(), 3u);
  // Between push and pop the interface is hidden and A alone is shown. The stack of 3 afterwards
  // comes from the saved state; without the restore it would be 1.
  ASSERT_TRUE(Run("UI_PushState() UI_SetInterfaceVisible(0) UI_ShowScreen('A', ePopup) UI_PopState()"));
  EXPECT_EQ(Stack().size(), 3u);
  ASSERT_TRUE(Run("UI_ClearEventScreen() UI_AddToEventScreen('Enemy sighted')"));
  EXPECT_EQ(events(), (std::vector<std::string>{"clear", "Enemy sighted"}));
  ASSERT_TRUE(Run("r = UI_SetScreenEnabled('A', 0)"));
  EXPECT_FALSE(a->m_rootElement->m_enabled);
}

TEST_F(LibraryTest, WithoutASubtitleScreenDisablingReachesEveryScreen) {
  // Disabling the interface without a subtitle screen disables every screen.
  ASSERT_TRUE(Run("UI_SetInterfaceEnabled(0)"));
  // An unfilled subtitleScreenName answers null, so B is not spared this time.
  EXPECT_FALSE(b->m_rootElement->m_enabled);
}

// Needs no screens or Lua state, so it is a plain test without the fixture.
TEST(WidgetsUpCalls, TheNamedScreenCallsAnswerNothingUntilTheScreensExist) {
  using Slot = vr2test::UpCallSlot<WidgetsUpCalls>;
  // A slot has a name, a call and the expected answer as text. Calls without a result count as
  // "done". The screen name is cast to a plain pointer, so that null is compared as an address and
  // not read as a string.
  const Slot slots[] = {
      {"clearEventScreen", vr2test::UpCallDone<WidgetsUpCalls>([](const WidgetsUpCalls& c) { c.clearEventScreen(); }),
       "done"},
      {"addToEventScreen", vr2test::UpCallDone<WidgetsUpCalls>([](const WidgetsUpCalls& c) { c.addToEventScreen("x"); }),
       "done"},
      {"subtitleScreenName",
       [](const WidgetsUpCalls& c) { return vr2test::UpCallText(static_cast<const void*>(c.subtitleScreenName())); },
       "null"},
      {"nisPlaying", [](const WidgetsUpCalls& c) { return vr2test::UpCallText(c.nisPlaying(3)); }, "false"},
      {"nisPlay", vr2test::UpCallDone<WidgetsUpCalls>([](const WidgetsUpCalls& c) { c.nisPlay(3); }), "done"},
  };
  vr2test::ExpectUnfilledSlotsAnswerNeutralAndTraceOnce("WidgetsUpCalls", slots);
}

TEST_F(LibraryTest, WrongArgumentsFailTheScriptAndTheProgramGoesOn) {
  // The calls fail for different reasons: too few arguments, one too many, nil where a value is
  // needed, and a word where a number is needed.
  EXPECT_FALSE(Run("UI_HideScreen()"));
  EXPECT_FALSE(Run("UI_ShowScreen('A')"));
  EXPECT_FALSE(Run("UI_ShowScreen('A', ePopup, 1)"));
  EXPECT_FALSE(Run("UI_SetElementVisible('A', 'box', nil)"));
  EXPECT_FALSE(Run("UI_FlashButton('A', 'plain', 'many')"));
  // The same Lua state still works after five errors, and the box is still visible, so the refused
  // UI_SetElementVisible changed nothing.
  EXPECT_TRUE(Run("r = UI_IsNamedElementVisible('A', 'box')"));
  EXPECT_EQ(number("r"), 1);
  // Quitting without an application does nothing, and leaves the state's tables balanced.
  EXPECT_TRUE(Run("UI_ExitApp() after = 1"));
  // The assignment stands behind UI_ExitApp in the chunk, so it shows that the script ran on past
  // the call.
  EXPECT_EQ(number("after"), 1);
}

TEST_F(LibraryTest, ReloadsAndDeregistration) {
  // A's description has no nextScreen, so a value changed in memory must be gone once the screen
  // is read from the file again.
  a->m_nextScreen = "changed";
  ASSERT_TRUE(Run("UI_ShowScreen('A', ePopup) UI_ReloadScreen('A')"));
  manager->Flush();
  // The screen is looked up by name, because the pointer a belongs to the screen from before the
  // reload.
  UI::NewUIScreen* reloaded = manager->FindScreen("A", false);
  ASSERT_NE(reloaded, nullptr);
  EXPECT_TRUE(reloaded->m_nextScreen.empty());
  // The reload keeps the screen open, although its contents were read anew.
  EXPECT_TRUE(manager->IsActive("A"));
  ASSERT_TRUE(LuaLibMan::DeRegisterLibrary(global, "luauserinterface"));
  EXPECT_FALSE(Run("UI_ShowScreen('A', ePopup)"));
  // Deregistering takes the functions out of this Lua state; the library itself stays known to the
  // manager under its name.
  EXPECT_EQ(LuaLibMan::GetLibrary("luauserinterface"), &UI::LuaUserInterfaceLib::instance());
}

}  // namespace
}  // namespace widgetstest
