// Buttons: the look of each state, toggles with their sounds and handlers, flashing, styles
// that keep the handlers, keys that stop at the button, and maps of buttons destroyed.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>

#include "ui/elements/stylesheet.h"
#include "ui/elements/upcalls.h"
#include "ui/render/uisound.h"
#include "ui/widgets/button.h"
#include "ui/widgets/textbutton.h"
#include "widgets_fixture.h"

namespace widgetstest {
namespace {

using UI::NewButton;

// Passed as the second argument to each Draw2 call in these button tests. At 800 by 600 it fully
// covers the small buttons, which are drawn at (0, 0).
constexpr Rect_i kScreen{0, 0, 800, 600};

/// The red byte of the first filled quad of the last draw, or -1 when nothing was filled.
int DrawnRed(vr2test::RecordingProxy& proxy, NewButton& button) {
  // The loop takes the first quad it meets, so calls left from an earlier draw would give the
  // wrong colour.
  proxy.calls.clear();
  button.Draw2({0, 0}, kScreen);
  // The recorded colour is a float fraction of 255, so it is rounded, not truncated: a red byte of
  // 3 may come back as 2.9999 and must still read as 3.
  for (const auto& call : proxy.calls)
    if (call.op == "quad") return static_cast<int>(std::lround(call.v[0].colour[0] * 255.0f));
  return -1;
}

// One row of the look table: the description keys, the state forced onto the button, and the red
// byte that tells which colour was drawn.
struct LookCase {
  const char* name;
  const char* keys;   ///< the button's description keys
  // These go straight into m_mouseOver, m_mouseDown (as 1 or 0), m_pressed and m_flashOn.
  bool over, held, toggled, flashOn;
  int flashCount;
  int red;  ///< the fill's red byte
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failures instead of the raw bytes of the struct.
void PrintTo(const LookCase& c, std::ostream* out) { *out << c.name; }

class ButtonLook : public WidgetsTest, public ::testing::WithParamInterface<LookCase> {};

// The expected order, strongest first: a lit flash, then held under the mouse, then toggled. The
// over colour shows when none of these applies and no flashes are pending; otherwise the
// background colour is drawn.
TEST_P(ButtonLook, FirstStateThatAppliesPicksTheColours) {
  const LookCase& c = GetParam();
  // The case's keys follow a comma inside the Root table. With no keys the table ends in a
  // trailing comma, which Lua accepts.
  std::unique_ptr<NewButton> button(
      Make<NewButton>(std::string("Root = { size = {40, 20}, backgroundColor = {1, 0, 0, 255}, ") + c.keys + " }"));
  // The state is written into the members rather than reached through events, so a row can combine
  // flags freely and no click handler or sound takes part.
  button->m_mouseOver = c.over;
  button->m_mouseDown = c.held ? 1 : 0;
  button->m_pressed = c.toggled;
  button->m_flashOn = c.flashOn;
  button->m_flashCount = c.flashCount;
  EXPECT_EQ(DrawnRed(proxy, *button), c.red);
  // The look lasts one draw: the element's own colour is back afterwards.
  EXPECT_EQ(button->m_backgroundColor.r, 1);
}

// Each colour has its own red byte, so one number identifies the look: 1 background, 2 over, 3
// pressed, 4 clicked, 5 flash.
constexpr const char* kAll =
    "overColor = {2, 0, 0, 255}, pressedColor = {3, 0, 0, 255}, clickedColor = {4, 0, 0, 255}, "
    "flashColor = {5, 0, 0, 255}";

// The last argument turns each row's name into the test's suffix, so names must be unique and made
// of characters GoogleTest allows in test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonLook,
    ::testing::Values(LookCase{"Normal", kAll, false, false, false, false, 0, 1},
                      LookCase{"Over", kAll, true, false, false, false, 0, 2},
                      // Counting flashes: the dark phase shows the normal look, under the mouse too.
                      LookCase{"OverWhileFlashesPending", kAll, true, false, false, false, 2, 1},
                      LookCase{"Toggled", kAll, false, false, true, false, 0, 3},
                      LookCase{"HeldUnderTheMouse", kAll, true, true, true, false, 0, 4},
                      // Held but away from the button: the toggled look, not the held one.
                      LookCase{"HeldAway", kAll, false, true, true, false, 0, 3},
                      LookCase{"Flashing", kAll, true, true, true, true, 1, 5},
                      // "pressedColor" alone colours the held and the toggled state.
                      LookCase{"PressedAloneHeld", "pressedColor = {3, 0, 0, 255}", true, true, false, false, 0, 3},
                      LookCase{"PressedAloneToggled", "pressedColor = {3, 0, 0, 255}", false, false, true, false, 0, 3},
                      // "clickedColor" given as well colours the held state only.
                      LookCase{"ClickedToo", "pressedColor = {3, 0, 0, 255}, clickedColor = {4, 0, 0, 255}", false,
                               false, true, false, 0, 3},
                      // Without state colours every state takes the background colour.
                      LookCase{"NoStateColours", "", true, true, true, true, 1, 1}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

TEST_F(WidgetsTest, PressedGraphicServesHeldAndToggledUntilClickedGraphicIsGiven) {
  std::unique_ptr<NewButton> pressedOnly(Make<NewButton>("Root = { PressedGraphic = { texture = 'data:p.tga' } }"));
  ASSERT_NE(pressedOnly->m_pressedGraphic, nullptr);
  // Equality means both states share one graphic, because no ClickedGraphic key was given.
  EXPECT_EQ(pressedOnly->m_clickedGraphic, pressedOnly->m_pressedGraphic);
  std::unique_ptr<NewButton> both(Make<NewButton>(
      "Root = { PressedGraphic = { texture = 'data:p.tga' }, ClickedGraphic = { texture = 'data:c.tga' } }"));
  ASSERT_NE(both->m_clickedGraphic, nullptr);
  EXPECT_NE(both->m_clickedGraphic, both->m_pressedGraphic);
  EXPECT_NE(both->m_pressedGraphic, nullptr);
}

// Two buttons are compared: one that starts pressed but has no graphic for the disabled pressed
// state, and one that has both graphics.
TEST_F(WidgetsTest, DisabledButtonShowsTheDisabledGraphicOfItsPressedState) {
  std::unique_ptr<NewButton> plain(Make<NewButton>("Root = { pressed = 1, enabled = 0, size = {10, 10}, "
                                                   "DisabledGraphic = { texture = 'data:d.tga' } }"));
  // Read before the draw, so the comparison below would notice a draw that replaced the graphic
  // although there is no pressed variant to show.
  const auto ordinary = plain->GetDisabledGraphic();
  plain->Draw2({0, 0}, kScreen);
  EXPECT_EQ(plain->GetDisabledGraphic(), ordinary);

  std::unique_ptr<NewButton> button(Make<NewButton>("Root = { enabled = 0, size = {10, 10}, "
                                                    "DisabledGraphic = { texture = 'data:d.tga' }, "
                                                    "DisabledPressedGraphic = { texture = 'data:dp.tga' } }"));
  // Kept from before the first draw: the pressed draw swaps the graphic, and the draw after
  // SetPressed(false) has to bring this one back.
  const auto unpressed = button->GetDisabledGraphic();
  button->SetPressed(true);
  button->Draw2({0, 0}, kScreen);
  EXPECT_EQ(button->GetDisabledGraphic(), button->m_disabledPressedGraphic);
  button->SetPressed(false);
  button->Draw2({0, 0}, kScreen);
  EXPECT_EQ(button->GetDisabledGraphic(), unpressed);
}

TEST_F(WidgetsTest, ToggleClickedTwicePlaysBothSoundsAndCallsItsHandlersTwice) {
  // The map has to be on disk before LoadSoundMap reads it; the button refers to its sounds by the
  // keys Down and Up, not by file name.
  dir.write("ui/newui/uisound.lua", "Down = { filename = 'down.wav' }\nUp = { filename = 'up.wav' }\n");
  UI::UISoundManager::Instance()->LoadSoundMap(UI::UISoundManager::kSoundMap);
  std::unique_ptr<NewButton> button(
      Make<NewButton>("Root = { name = 'tog', toggleButton = 1, soundOnButtonPressed = 'Down', "
                      "soundOnButtonUnpressed = 'Up' }"));
  button->m_clickSignal.push_back(&WidgetsTest::Record);
  const UI::MouseButton left{1, 0};
  // The button starts up, so the first click puts it down and plays down.wav; the second releases
  // it and plays up.wav. The handler runs on both.
  button->Click({1, 1}, left);
  EXPECT_TRUE(button->m_pressed);
  button->Click({1, 1}, left);
  EXPECT_FALSE(button->m_pressed);
  EXPECT_EQ(sound.played, (std::vector<std::string>{"down.wav", "up.wav"}));
  EXPECT_EQ(clicks(), (std::vector<std::string>{"tog", "tog"}));
  // SetPressed changes the state only.
  button->SetPressed(true);
  EXPECT_EQ(sound.played.size(), 2u);
  EXPECT_EQ(clicks().size(), 2u);
}

// Both buttons get the same events: enter, press, exit, enter. The toggle that starts down still
// counts as held at the end, while the plain button lost its hold on exit.
TEST_F(WidgetsTest, LeavingWhileHeldKeepsTheHeldLookOnlyOnAToggleThatIsDown) {
  std::unique_ptr<NewButton> toggle(Make<NewButton>("Root = { toggleButton = 1, pressed = 1 }"));
  std::unique_ptr<NewButton> plain(Make<NewButton>("Root = { }"));
  UI::EventInfo info;
  info.m_button.m_buttons = 1;
  for (NewButton* button : {toggle.get(), plain.get()}) {
    button->HandleEvent(UI::eMouseEnter, info);
    button->HandleEvent(UI::eMousePressed, info);
    EXPECT_EQ(button->m_mouseDown, 1);
    button->HandleEvent(UI::eMouseExit, info);
    // Coming back with the left button still set in the event does not restore the plain button's
    // hold, so the results below are decided by the exit.
    button->HandleEvent(UI::eMouseEnter, info);
  }
  EXPECT_EQ(toggle->m_mouseDown, 1);
  EXPECT_EQ(plain->m_mouseDown, 0);
  // Only the left button holds a button down.
  std::unique_ptr<NewButton> right(Make<NewButton>("Root = { }"));
  info.m_button.m_buttons = 2;
  right->HandleEvent(UI::eMousePressed, info);
  EXPECT_EQ(right->m_mouseDown, 0);
}

// A flash is a lit phase followed by a dark one, each lasting m_flashSpeed. With the default of
// 500 and updates of 100, each phase spans five updates.
TEST_F(WidgetsTest, FlashingCountsLitPhasesAndEndsDark) {
  std::unique_ptr<NewButton> button(Make<NewButton>("Root = { }"));
  EXPECT_EQ(button->m_flashSpeed, 500u);
  button->m_flashCount = 2;
  // With the timer at 0 the very first update lights the button, which is why the recorded string
  // starts with L.
  button->m_flashTimer = 0;
  std::string phases;
  for (int update = 0; update < 20; ++update) {
    button->OnUpdate(100);
    phases += button->m_flashOn ? 'L' : '.';
  }
  // Two flashes take 2 * (5 + 5) = 20 updates, exactly the length of the loop, so the button has
  // ended dark and the count has run down to 0.
  EXPECT_EQ(phases, "LLLLL.....LLLLL.....");
  EXPECT_EQ(button->m_flashCount, 0);
  // -1 flashes until stopped: the count never comes back to 0.
  button->m_flashCount = -1;
  int lit = 0;
  for (int update = 0; update < 100; ++update) {
    button->OnUpdate(100);
    lit += button->m_flashOn ? 1 : 0;
  }
  EXPECT_LT(button->m_flashCount, 0);
  // A hundred updates make ten full cycles of ten, and half of each cycle is lit: 10 * 5 = 50.
  EXPECT_EQ(lit, 50);
}

// A style can arrive twice: the sheet's default when the button is constructed, and a named one
// from a loaded description. The second must not drop handlers connected in between.
TEST_F(WidgetsTest, AssigningAStyleKeepsTheConnectedHandlers) {
  dir.write("ui/sheet.lua",
            "Sheet = { defaultButtonStyle = 'Plain', Plain = { type = 'Button', overColor = {9, 9, 9, 255} },\n"
            "          Big = { type = 'Button', size = {120, 40}, toggleButton = 1 } }\n");
  // The four backslashes become two in the Lua file and one in the string Lua reads, so the sheet
  // is named with a backslash but was written with a forward slash.
  dir.write("UI/NewUI/UISettings.lua", "StyleSheets = { Sheet = { filename = 'data:ui\\\\sheet.lua' } }\n");
  // Both files must exist by now, since the settings name the sheet and the sheet holds the
  // styles.
  ASSERT_TRUE(UI::StyleSheet::Create());
  UI::NewFrame parent(nullptr, "parent");
  auto* button = new NewButton(&parent, "mine");
  EXPECT_EQ(button->m_name, "mine");
  // Nothing has been loaded into this button yet, so the 9 can only come from the sheet's default
  // style, Plain.
  EXPECT_EQ(button->m_overColor.r, 9);
  button->m_clickSignal.push_back(&WidgetsTest::Record);
  LuaConfig state("");
  ASSERT_TRUE(state.RunString("Root = { buttonStyle = 'Big' }", false));
  state.PushTable("Root");
  button->Load(state, false);
  state.PopTable();
  EXPECT_EQ(button->GetWidth(), 120);
  EXPECT_TRUE(button->m_toggleButton);
  ASSERT_EQ(button->m_clickSignal.size(), 1u);
  button->Click({1, 1}, UI::MouseButton{1, 0});
  // The handler records Big, not mine: taking over the style replaced the button's name as well,
  // while the handler list stayed.
  EXPECT_EQ(clicks(), (std::vector<std::string>{"Big"}));
  // A copy shares the look but not the handlers' list.
  NewButton copy(*button);
  EXPECT_EQ(copy.m_clickSignal.size(), 0u);
  // Assignment is checked apart from copy construction, since the two are separate operations and
  // either could bring the source's one handler along.
  copy = *button;
  EXPECT_EQ(copy.m_clickSignal.size(), 0u);
}

TEST_F(WidgetsTest, KeysStopAtTheButton) {
  elementstest::FakeScreen screen;
  UI::NewFrame root(nullptr, "root");
  // This link lets keys the root does not use reach the screen, whose keys list logs them.
  root.SetParentNewUIScreen(&screen);
  screen.root = &root;
  auto* button = new NewButton(&root, "b");
  UI::EventInfo info;
  info.m_key = 65;
  EXPECT_TRUE(button->HandleEvent(UI::eKeyPressed, info));
  EXPECT_TRUE(button->HandleEvent(UI::eKeyReleased, info));
  // The button's parent is the root, so a key it let through could climb to the screen. The root's
  // own key below shows that this route works, so an empty list here is meaningful.
  EXPECT_TRUE(screen.keys.empty());
  // A frame passes its keys on; the button does not.
  root.HandleEvent(UI::eKeyPressed, info);
  EXPECT_EQ(screen.keys, (std::vector<std::string>{"pressed 65"}));
}

TEST_F(WidgetsTest, DeleteMapDestroysTheButtonsAndEmptiesTheMap) {
  // Starting from the current set of up-calls changes the destruction hook alone and leaves the
  // other hooks as they were.
  ElementsUpCalls calls = elementsUpCalls();
  calls.onElementDestruction = [](UI::InterfaceElement* element) { destroyed().push_back(element); };
  setElementsUpCalls(calls);
  std::unordered_map<int, NewButton*> map;
  map[1] = new NewButton(nullptr, "one");
  map[7] = new NewButton(nullptr, "seven");
  // Cleared after the buttons are made, so that the two entries counted below come from DeleteMap.
  destroyed().clear();
  UI::DeleteMap(map);
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(destroyed().size(), 2u);
}

}  // namespace
}  // namespace widgetstest
