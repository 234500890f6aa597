// The main game screen with the in-game screens it opens and closes, loaded from a small screen
// file by the screen manager: the in-game menu, the exit dialog and the screens Escape closes.

#include <gtest/gtest.h>

#include <string>

#include "app/appcalls.h"
#include "game/hud/mainscreen.h"
#include "game/hud/mainui.h"
#include "game/hud/mainuiimpl.h"
#include "game/world/universe.h"
#include "support/ui/fake_ui.h"
#include "ui/elements/stringtable.h"
#include "ui/screens/dialog.h"
#include "ui/screens/screens_fixture.h"
#include "ui/widgets/text.h"
#include "ui/widgets/widgetsinstall.h"

namespace {

// Builds the screens from files written to a temporary directory, then a world and the interface.
// The rubric is answered by a static variable, so a test can change the kind of game between two
// calls.
class MainScreenScreens : public screenstest::ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    widgetsInstall();
    // The label starts with the text 'old', so the exit test can tell that the message was really
    // replaced.
    dir.write("ui/ingame.lua",
              "InGameMenu = { size = {0, 0, 800, 600} }\n"
              "YesNoDialog = { size = {200, 200, 400, 200},\n"
              "  [1] = { type = 'TextLabel', name = 'm_lblMessage', size = {300, 20}, text = 'old' } }\n"
              "Plain = { size = {0, 0, 100, 100} }\n");
    dir.write("UI/NewUI/UIStringTable.lua", "StringTable = { { name = 'ExitMsg', string = 'Leave the game?' } }\n");
    UI::StringTable::i()->Load(UI::STRINGTABLE_FILENAME, "StringTable");
    for (const char* name : {"InGameMenu", "NewResearchMenu", "EventsScreen", "Somewhere"})
      ASSERT_NE(manager->LoadScreen("data:ui\\ingame.lua", name, "UIScreen", true), nullptr) << name;
    // The cast gives null both when the loading fails and when the screen isn't a dialog; the
    // ASSERT below catches either case.
    dialog = dynamic_cast<UI::UIDialog*>(manager->LoadScreen("data:ui\\ingame.lua", "YesNoDialog", "UIDialog", true));
    manager->Flush();
    ASSERT_NE(dialog, nullptr);
    universe = new Universe();
    // The lambda captures nothing and reads the static s_rubric when it is called, so a later
    // change to the variable takes effect at once.
    AppCall::GetRubric.install([] { return s_rubric; });
    s_rubric = 2;
    ui = MainUI::i();
  }
  void TearDown() override {
    // The interface is released while the world still exists, and the global world pointer is set
    // to null after the delete so that it doesn't dangle.
    MainUI::release();
    AppCall::GetRubric.uninstall();
    delete universe;
    universe = nullptr;
    ScreensTest::TearDown();
  }
  bool Active(const char* name) const { return manager->IsActive(name); }

  static inline int s_rubric = 2;
  vr2test::FakeFont font;
  UI::UIDialog* dialog = nullptr;
  MainUI* ui = nullptr;
};

TEST_F(MainScreenScreens, TheMenuOpensPausedAndClosesWithPauseAndPanningAsTheyWere) {
  struct Case {
    int rubric;
    bool pausedBefore;
    bool pausedWhileOpen;
  };
  // With rubric 2 the open menu pauses the world, and closing it brings back the earlier state,
  // paused or not. With rubric 3 the world keeps running while the menu is open.
  for (const Case& c : {Case{2, false, true}, Case{2, true, true}, Case{3, false, false}}) {
    s_rubric = c.rubric;
    universe->pauseUniverse(c.pausedBefore);
    ui->enablePanning(true);
    ui->enableMouseOver(true);
    msInGameMenu(0);
    EXPECT_TRUE(Active("InGameMenu")) << c.rubric << c.pausedBefore;
    EXPECT_EQ(universe->isPaused(), c.pausedWhileOpen) << c.rubric << c.pausedBefore;
    EXPECT_FALSE(ui->impl().panningEnabled);
    EXPECT_FALSE(ui->impl().mouseOverEnabled);
    // Panning is off while the menu is open; its earlier value is held in this flag until the menu
    // closes.
    EXPECT_TRUE(ui->getSavedPanningFlag());
    // Escape closes the open menu through its game event.
    ui->uiCommand(MUI_CancelCommand, 0, 0);
    EXPECT_FALSE(Active("InGameMenu")) << c.rubric << c.pausedBefore;
    EXPECT_EQ(universe->isPaused(), c.pausedBefore) << c.rubric << c.pausedBefore;
    EXPECT_TRUE(ui->impl().panningEnabled);
    EXPECT_TRUE(ui->impl().mouseOverEnabled);
  }
  // Panning that was off before the menu stays off after it.
  s_rubric = 2;
  ui->enablePanning(false);
  // The same function opens the menu and, when called again, closes it.
  msInGameMenu(0);
  msInGameMenu(0);
  EXPECT_FALSE(ui->impl().panningEnabled);
}

TEST_F(MainScreenScreens, ExitAsksWithTheStringTablesMessageAndCancelRestoresThePause) {
  // Guard mode is entered first so that the return to normal mode on exit can be seen.
  ui->impl().commandModeTransition(MUI_CM_Guard, true, false);
  MainScreen::MainRegionUserEvent(MainScreen::eExit, 0, 0);
  manager->Flush();
  EXPECT_TRUE(Active("YesNoDialog"));
  auto* label = dynamic_cast<UI::NewTextLabel*>(dialog->FindNamedElement("m_lblMessage"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->m_text.m_string, L"Leave the game?");
  EXPECT_TRUE(universe->isPaused());
  EXPECT_EQ(ui->impl().commandMode, MUI_CM_Normal);
  // The world was running before the dialog opened, so cancelling must start it again.
  dialog->Cancel();
  EXPECT_FALSE(universe->isPaused());
  // The dialog's slots are the exit's own, however often it opens; a world paused before stays
  // paused.
  universe->pauseUniverse(true);
  MainScreen::MainRegionUserEvent(MainScreen::eExit, 0, 0);
  // This is the second time the dialog opens. A size of 1 shows that the slots of the first
  // opening were replaced and not added to, so one click can't run the exit twice.
  EXPECT_EQ(dialog->m_acceptSignal.size(), 1u);
  EXPECT_EQ(dialog->m_cancelSignal.size(), 1u);
  dialog->Cancel();
  EXPECT_TRUE(universe->isPaused());
}

TEST_F(MainScreenScreens, EscapeWithNothingLeftClosesTheListedScreensOneAtATime) {
  // "Somewhere" is not one of the screens that Escape closes, so it serves as the control.
  for (const char* name : {"Somewhere", "NewResearchMenu", "EventsScreen"}) manager->ActivateScreen(name, UI::ePopup);
  manager->Flush();
  ui->uiCommand(MUI_CancelCommand, 0, 0);
  manager->Flush();
  // Counts the two listed screens together, so the test doesn't depend on which of them closes
  // first.
  const int openAfterOne = (Active("NewResearchMenu") ? 1 : 0) + (Active("EventsScreen") ? 1 : 0);
  EXPECT_EQ(openAfterOne, 1);
  ui->uiCommand(MUI_CancelCommand, 0, 0);
  manager->Flush();
  EXPECT_FALSE(Active("NewResearchMenu"));
  EXPECT_FALSE(Active("EventsScreen"));
  // With both listed screens gone, one more cancel must leave the other screen open.
  ui->uiCommand(MUI_CancelCommand, 0, 0);
  manager->Flush();
  EXPECT_TRUE(Active("Somewhere"));
}

}  // namespace
