// A real text input's focus takes the command interface's keys and panning and gives them back,
// through the screens' slot the interface fills.
#include <gtest/gtest.h>

#include <memory>

#include "game/hud/mainui.h"
#include "game/hud/mainuiimpl.h"
#include "lua/luaconfig.h"
#include "ui/elements/element.h"
#include "ui/screens/upcalls.h"
#include "ui/widgets/textinput.h"

namespace {

// Fixture that puts the interface's functions into the screens' slots for one test and restores
// the saved set afterwards.
class TextInputFocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved = screensUpCalls();
    ScreensUpCalls screens = m_saved;
    // Filling a copy of the saved set keeps whatever the interface does not fill.
    mainUIFillScreensUpCalls(screens);
    setScreensUpCalls(screens);
    ASSERT_TRUE(state.RunString("Root = { name = 'chat', size = {100, 20} }", false));
  }
  void TearDown() override {
    // Released after each test because the last test expects to find no interface.
    MainUI::release();
    setScreensUpCalls(m_saved);
  }
  UI::NewTextInput* MakeInput() {
    // The constructor gets the Lua state with Root pushed, so the table is popped only after it
    // returns.
    state.PushTable("Root");
    auto* input = new UI::NewTextInput(state);
    state.PopTable();
    return input;
  }
  MainUI& ui() { return *MainUI::i(); }

  LuaConfig state{""};

 private:
  ScreensUpCalls m_saved;
};

TEST_F(TextInputFocusTest, FocusSwitchesTheInterfacesKeysAndPanningOffAndOn) {
  std::unique_ptr<UI::NewTextInput> input(MakeInput());
  // Called only so that the interface exists before the focus arrives.
  ui();
  input->HandleEvent(UI::eFocusGained, UI::EventInfo{});
  EXPECT_TRUE(ui().allCommandsDisabled());
  EXPECT_FALSE(ui().impl().panningEnabled);
  input->HandleEvent(UI::eFocusLost, UI::EventInfo{});
  EXPECT_FALSE(ui().allCommandsDisabled());
  EXPECT_TRUE(ui().impl().panningEnabled);
}

TEST_F(TextInputFocusTest, AnInputDestroyedWithTheFocusGivesThemBack) {
  UI::NewTextInput* input = MakeInput();
  ui();
  input->HandleEvent(UI::eFocusGained, UI::EventInfo{});
  ASSERT_FALSE(ui().impl().panningEnabled);
  // Destroy ends the input's life, hence the raw pointer; a unique_ptr would delete it again.
  UI::InterfaceElement::Destroy(input);
  EXPECT_FALSE(ui().allCommandsDisabled());
  EXPECT_TRUE(ui().impl().panningEnabled);
}

// ui() must stay out of this test, since calling it would create the interface.
TEST_F(TextInputFocusTest, WithoutTheInterfaceFocusMakesNone) {
  std::unique_ptr<UI::NewTextInput> input(MakeInput());
  input->HandleEvent(UI::eFocusGained, UI::EventInfo{});
  input->HandleEvent(UI::eFocusLost, UI::EventInfo{});
  EXPECT_FALSE(MainUI::isCreated());
}

}  // namespace
