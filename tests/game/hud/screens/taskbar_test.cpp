// The taskbar over the screen manager: its phases with the companion screens, the game rubric's
// rules over its menu buttons, and what the command interface reaches of it.

#include "game/hud/screens/taskbar.h"

#include <gtest/gtest.h>

#include <string>

#include "app/appcalls.h"
#include "game/hud/screens/hudscreensinstall.h"
#include "game/hud/upcalls.h"
#include "ui/screens/screens_fixture.h"
#include "ui/widgets/button.h"
#include "ui/widgets/widgetsinstall.h"

namespace {

// Loads a taskbar and three companion screens from one small layout and checks how they move and
// appear together. SetUp installs the command interface's calls and a rubric source that reads a
// static variable, so a test picks the kind of game by setting it before Load(). Load() activates
// the companions and then the taskbar. After that the tests change the phase directly, through the
// interface or through the hide buttons, and read the result from the manager and the elements.
const char* const kTaskbarScreens =
    "NewTaskbar = { size = {0, 500, 800, 100}, minimizedPos = {0, 560},\n"
    "  [1] = { type = 'Frame', name = 'blackBg', position = {0, 0}, size = {800, 100},"
    " backgroundColor = {0, 0, 0, 0} },\n"
    "  [2] = { type = 'Button', name = 'btnChat', position = {0, 0}, size = {20, 20} },\n"
    "  [3] = { type = 'Button', name = 'btnRecall', position = {20, 0}, size = {20, 20} },\n"
    "  [4] = { type = 'Button', name = 'btnDiplomacy', position = {40, 0}, size = {20, 20} },\n"
    "  [5] = { type = 'Button', name = 'btnObjectives', position = {60, 0}, size = {20, 20} },\n"
    "  [6] = { type = 'Button', name = 'btnEvents', position = {80, 0}, size = {20, 20} },\n"
    "  [7] = { type = 'Button', name = 'btnEvents_wide', position = {100, 0}, size = {20, 20} },\n"
    "  [8] = { type = 'Button', name = 'btnBuild', position = {120, 0}, size = {20, 20} },\n"
    "  [9] = { type = 'Button', name = 'btnHide1', position = {780, 0}, size = {20, 20} },\n"
    "  [10] = { type = 'Button', name = 'btnHide2', position = {780, 0}, size = {20, 20}, visible = 0 } }\n"
    "ResourceMenu = { size = {0, 0, 100, 20} }\n"
    "UnitsMenu = { size = {100, 0, 100, 20} }\n"
    "TacticsMenu = { size = {0, 400, 100, 100},\n"
    "  [1] = { type = 'Frame', name = 'rootFrame', position = {0, 0}, size = {100, 100} } }\n";

// Read by the installed GetRubric lambda, which captures nothing and so needs a static. SetUp puts
// 2 back, so a value left by one test does not reach the next.
int s_rubric = 2;

class TaskbarTest : public screenstest::ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    widgetsInstall();
    hudScreensInstall();
    // Filled as a local table and then installed as a whole, so the tests call the same entries
    // that other screens use.
    HudUpCalls hud;
    hudScreensFillHudUpCalls(hud);
    setHudUpCalls(hud);
    AppCall::GetRubric.install([] { return s_rubric; });
    s_rubric = 2;
    dir.write("ui/taskbar.lua", kTaskbarScreens);
  }
  // The hooks are taken out before the base fixture ends the screens, and the empty table leaves
  // no calls behind for other tests.
  void TearDown() override {
    AppCall::GetRubric.uninstall();
    setHudUpCalls({});
    ScreensTest::TearDown();
  }
  /// Loads the taskbar and its companions, all active as the game's screen map starts them.
  UI::NewTaskbar* Load() {
    // The companions are plain screens and are active before the taskbar is loaded, so its phases
    // have something to show and hide.
    for (const char* name : {"ResourceMenu", "UnitsMenu", "TacticsMenu"}) {
      manager->LoadScreen("data:ui\\taskbar.lua", name, "UIScreen", true);
      manager->ActivateScreen(name, UI::ePopup);
    }
    auto* taskbar =
        dynamic_cast<UI::NewTaskbar*>(manager->LoadScreen("data:ui\\taskbar.lua", "NewTaskbar", "NewTaskbar", true));
    manager->ActivateScreen("NewTaskbar", UI::ePopup);
    manager->Flush();
    // Null if the loaded screen is of another class, so callers assert on it first.
    return taskbar;
  }
  UI::InterfaceElement* Element(UI::NewTaskbar* taskbar, const char* name) { return taskbar->FindNamedElement(name); }
};

// The rows run in sequence on one taskbar, so their order matters. Phases 2 and 3 change neither
// the place nor the hide buttons, and the 500 they expect is what the phase 0 row left behind.
TEST_F(TaskbarTest, EachPhaseShowsItsScreensAndPlace) {
  UI::NewTaskbar* taskbar = Load();
  ASSERT_NE(taskbar, nullptr);
  EXPECT_EQ(UI::NewTaskbar::ms_taskbar, taskbar);
  struct Case {
    int32_t phase, stored;
    bool taskbar, resources, tactics;
    int y, tacticsRootY;
    bool hide1, hide2;
  };
  // Lowering moves the taskbar from y 500 to its minimized y of 560, and the root frame of the
  // tactics menu goes down by the same 60 pixels, from 0 to 60.
  const Case cases[] = {
      {1, 1, true, true, true, 560, 60, false, true},   // lowered; the order menus follow it down
      {0, 0, true, true, true, 500, 0, true, false},
      {2, 2, false, true, false, 500, 0, true, false},  // place and hide buttons left as they were
      {3, 3, false, false, false, 500, 0, true, false},
      {0, 0, true, true, true, 500, 0, true, false},
      {7, 0, true, true, true, 500, 0, true, false},  // above 3 is 0
  };
  for (const Case& c : cases) {
    taskbar->SetPhase(c.phase, false);
    manager->Flush();
    const std::string at = "phase " + std::to_string(c.phase);
    EXPECT_EQ(taskbar->GetPhase(), c.stored) << at;
    EXPECT_EQ(manager->IsActive("NewTaskbar"), c.taskbar) << at;
    EXPECT_EQ(manager->IsActive("ResourceMenu"), c.resources) << at;
    EXPECT_EQ(manager->IsActive("UnitsMenu"), c.resources) << at;
    EXPECT_EQ(manager->IsActive("TacticsMenu"), c.tactics) << at;
    EXPECT_EQ(taskbar->m_position.y, c.y) << at;
    // In phase 3 the tactics menu is inactive but still loaded, so its root frame can be found and
    // measured.
    EXPECT_EQ(manager->FindScreen("TacticsMenu", false)->FindNamedElement("rootFrame")->GetPosition().y,
              c.tacticsRootY)
        << at;
    EXPECT_EQ(Element(taskbar, "btnHide1")->m_visible, c.hide1) << at;
    EXPECT_EQ(Element(taskbar, "btnHide2")->m_visible, c.hide2) << at;
  }
}

TEST_F(TaskbarTest, TheKeyStepsThroughThePhasesAndTheHideButtonsLowerAndRaise) {
  UI::NewTaskbar* taskbar = Load();
  ASSERT_NE(taskbar, nullptr);
  // Five presses start from phase 0 and wrap after 3. They keep working in phases 2 and 3, where
  // the taskbar itself is not active.
  for (int32_t expected : {1, 2, 3, 0, 1}) {
    hudUpCalls().taskbarToggle();
    manager->Flush();
    EXPECT_EQ(taskbar->GetPhase(), expected);
  }
  // The presses ended in phase 1; going back to 0 makes btnHide1 the button that is showing.
  taskbar->SetPhase(0, false);
  UI::InterfaceElement* hide1 = Element(taskbar, "btnHide1");
  // Calls the connected handlers directly, with the button as sender, so no mouse event has to
  // find it on the screen.
  for (auto handler : hide1->m_mouseReleasedSignal) handler(hide1, 0, 0, 1);
  EXPECT_EQ(taskbar->GetPhase(), 1);
  UI::InterfaceElement* hide2 = Element(taskbar, "btnHide2");
  for (auto handler : hide2->m_mouseReleasedSignal) handler(hide2, 0, 0, 1);
  EXPECT_EQ(taskbar->GetPhase(), 0);
}

TEST_F(TaskbarTest, TheGameRubricChoosesTheButtons) {
  struct Case {
    int rubric;
    bool recall, diplomacy, objectives, chat, events, eventsWide;
  };
  const Case cases[] = {
      {1, true, false, true, false, true, false},   // campaign
      {2, false, false, false, false, false, true},  // skirmish
      {3, false, true, false, true, true, false},    // multiplayer
      {0, false, true, false, true, true, false},    // anything else
  };
  // Each round loads the screens anew, because the buttons are chosen while Load() runs. In each
  // row just one of the two events buttons is visible, the wide one in skirmish.
  for (const Case& c : cases) {
    s_rubric = c.rubric;
    UI::NewTaskbar* taskbar = Load();
    ASSERT_NE(taskbar, nullptr);
    const std::string at = "rubric " + std::to_string(c.rubric);
    EXPECT_EQ(Element(taskbar, "btnRecall")->m_visible, c.recall) << at;
    EXPECT_EQ(Element(taskbar, "btnDiplomacy")->m_visible, c.diplomacy) << at;
    EXPECT_EQ(Element(taskbar, "btnObjectives")->m_visible, c.objectives) << at;
    EXPECT_EQ(Element(taskbar, "btnChat")->m_visible, c.chat) << at;
    EXPECT_EQ(Element(taskbar, "btnEvents")->m_visible, c.events) << at;
    EXPECT_EQ(Element(taskbar, "btnEvents_wide")->m_visible, c.eventsWide) << at;
    manager->UnloadAllScreens();
    manager->Flush();
    // Unloading must clear the static pointer, or the interface would go on reaching a taskbar
    // that is gone.
    EXPECT_EQ(UI::NewTaskbar::ms_taskbar, nullptr) << at;
  }
}

TEST_F(TaskbarTest, OtherScreensReachItsButtonsAndBackdrop) {
  // Without a taskbar nothing is reached.
  EXPECT_EQ(hudUpCalls().taskbarChatButton(), nullptr);
  // Has no assertion of its own: with no taskbar loaded, the call simply has to return.
  hudUpCalls().taskbarToggle();
  UI::NewTaskbar* taskbar = Load();
  ASSERT_NE(taskbar, nullptr);
  EXPECT_EQ(hudUpCalls().taskbarChatButton(), Element(taskbar, "btnChat"));
  taskbar->SetMenuButtonPressed(UI::NewTaskbar::btnBuild, true);
  EXPECT_TRUE(taskbar->GetMenuButton(UI::NewTaskbar::btnBuild)->m_pressed);
  // Pressing a button that the layout does not hold is ignored, and looking it up gives null.
  taskbar->SetMenuButtonPressed(UI::NewTaskbar::btnLaunch, true);  // not in the layout
  EXPECT_EQ(taskbar->GetMenuButton(UI::NewTaskbar::btnLaunch), nullptr);
  // The alpha is limited to 1 and multiplied by 255 with the fraction cut off, so 0.5 gives 127.
  // Without the limit, 2.0 would give 510, which does not fit in a byte.
  for (auto [alpha, byte] : {std::pair{0.5f, 127}, std::pair{1.0f, 255}, std::pair{0.0f, 0}, std::pair{2.0f, 255}}) {
    taskbar->SetBlackBgAlpha(alpha);
    EXPECT_EQ(Element(taskbar, "blackBg")->m_backgroundColor.a, byte) << alpha;
  }
}

}  // namespace
