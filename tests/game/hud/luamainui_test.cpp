// The main game screen's script libraries in a Lua state of their own: the enable functions and
// their stack, the user events, and the debug key bindings on the application's key bindings
// and the main region.

#include "game/hud/luamainui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/appobj.h"
#include "app/appsystems.h"
#include "app/keybinding.h"
#include "lua/luaconfig.h"
#include "lua/luaerror.h"
#include "support/temp_dir.h"
#include "tests/game/hud/hud_fixture.h"
#include "ui/region/region.h"
#include "ui/region/regioninstall.h"

namespace hudtest {
namespace {

// The scripts below write this key as the literal 65, so the constant and the scripts must change
// together.
constexpr int kAKey = 65;

// GoogleTest builds a new fixture object for each test, so `state` starts empty each time and a
// global that one test's script sets can't reach another test.
class LuaMainUITest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // The install comes before the registrations, which refer to the libraries by name alone. A
    // failed ASSERT here skips the test body, but TearDown still runs.
    mainUILibrariesInstall();
    state.RegisterDefaultLibs(LuaConfig::kLibBase);
    ASSERT_TRUE(state.RegisterLibrary(LuaAppMainUILib::kName));
    ASSERT_TRUE(state.RegisterLibrary(LuaGameMainUILib::kName));
  }
  void TearDown() override {
    // The libraries leave in the reverse of the order they came in, and before HudTest takes down
    // the world they act on.
    state.DeRegisterLibrary(LuaGameMainUILib::kName);
    state.DeRegisterLibrary(LuaAppMainUILib::kName);
    HudTest::TearDown();
  }
  bool Run(const std::string& script) { return state.RunString(script.c_str(), false); }
  /// The Lua error of script, which must fail.
  std::string Error(const std::string& script) {
    // The capture must exist before the script runs, because it collects the error of the failing
    // call.
    const LuaErrorCapture capture(state.GetState());
    // EXPECT is used because the fatal ASSERT macros return without a value and so don't compile
    // in a function that returns a string.
    EXPECT_FALSE(Run(script)) << script;
    return capture.Message();
  }
  int Number(const char* name) {
    // None of the expected constants is -1, so a global that GetInt leaves unread fails the
    // comparison.
    int value = -1;
    state.GetInt(name, value);
    return value;
  }

  LuaConfig state{"mainui"};
};

TEST_F(LuaMainUITest, RegistrationSetsTheEventAndKeyConstants) {
  EXPECT_EQ(Number("eCancel"), 1);
  EXPECT_EQ(Number("ePause"), 44);
  EXPECT_EQ(Number("eCameraDump"), 75);
  EXPECT_EQ(Number("SHIFTKEY"), 16);
  // Joining the three type names checks three functions with one string; a function that isn't
  // registered would put "nil" in its place.
  ASSERT_TRUE(Run("kinds = type(MainUI_DisableCommand) .. type(bind3) .. type(MainUI_UserEventData2)"));
  std::string kinds;
  state.GetString("kinds", kinds);
  EXPECT_EQ(kinds, "functionfunctionfunction");
  // Deregistering takes the functions away.
  EXPECT_EQ(LuaLibMan::GetRegisterCount(&LuaGameMainUILib::instance(), state), 1);
  // SetUp made the single registration counted above, so one deregistration is enough to make the
  // function nil again.
  EXPECT_TRUE(state.DeRegisterLibrary(LuaGameMainUILib::kName));
  ASSERT_TRUE(Run("kinds = type(MainUI_UserEvent)"));
  state.GetString("kinds", kinds);
  EXPECT_EQ(kinds, "nil");
  // Registers the library again so that TearDown finds the state it expects.
  ASSERT_TRUE(state.RegisterLibrary(LuaGameMainUILib::kName));
}

TEST_F(LuaMainUITest, DisablingPauseStopsItFromKeysAndFromScripts) {
  // With rubric 2 an enabled pause stops the world itself, while rubric 3 would only send an
  // order. The world's pause flag therefore shows whether the direct event, the key message or the
  // script got through.
  s_rubric = 2;
  ASSERT_TRUE(Run("MainUI_DisableCommand(ePause, 1)"));
  MainScreen::MainRegionUserEvent(MainScreen::ePause, 0, 0);
  mainRegProcess(nullptr, MainScreen::kUserID, RPE_KeyDown, MainScreen::ePause, 0);
  ASSERT_TRUE(Run("MainUI_UserEvent(44)"));
  EXPECT_FALSE(universe->isPaused());
  // The flag is required: leaving it out fails the call. The event is still disabled here, and the
  // next line enables it.
  EXPECT_FALSE(Run("MainUI_DisableCommand(ePause)"));
  // The second argument means "disable", so 0 enables the event. This is the reverse of the flag
  // that MainScreen::EnableGameEvent takes.
  ASSERT_TRUE(Run("MainUI_DisableCommand(ePause, 0)"));
  ASSERT_TRUE(Run("MainUI_UserEvent(44)"));
  EXPECT_TRUE(universe->isPaused());
  // All at once, and the stack.
  ASSERT_TRUE(Run("MainUI_PushEnabledCommandState() MainUI_DisableAllCommands(1)"));
  EXPECT_FALSE(MainScreen::IsGameEventEnabled(MainScreen::eCancel));
  ASSERT_TRUE(Run("MainUI_PopEnabledCommandState()"));
  EXPECT_TRUE(MainScreen::IsGameEventEnabled(MainScreen::eCancel));
  // Two saved states are on the stack when the last function runs, so a size of 0 shows that it
  // removes more than the top one.
  ASSERT_TRUE(Run("MainUI_PushEnabledCommandState() MainUI_PushEnabledCommandState() MainUI_PopAllEnabledCommandStates()"));
  EXPECT_EQ(MainScreen::SavedEnableStates(), 0u);
}

TEST_F(LuaMainUITest, WithoutTheCommandInterfaceTheEnableFunctionsDoNothing) {
  // The five functions called below still succeed without an interface. The checks after them show
  // that they don't create one through MainUI::i(), and that neither the enable flags nor the
  // stack change.
  MainUI::release();
  ASSERT_TRUE(Run("MainUI_DisableCommand(44, 1) MainUI_DisableAllCommands(1) MainUI_PushEnabledCommandState()"));
  ASSERT_TRUE(Run("MainUI_PopEnabledCommandState() MainUI_PopAllEnabledCommandStates()"));
  EXPECT_FALSE(MainUI::isCreated());
  EXPECT_TRUE(MainScreen::IsGameEventEnabled(44));
  EXPECT_TRUE(MainScreen::IsGameEventEnabled(1));
  EXPECT_EQ(MainScreen::SavedEnableStates(), 0u);
}

TEST_F(LuaMainUITest, UserEventsRunAsTheirKeysWould) {
  Squadron* wing = Wing("Fighter", 0, 3);
  Select({wing});
  // A key action receives data1 only.
  ASSERT_TRUE(Run("MainUI_UserEventData2(45, 2, 1)"));
  ASSERT_EQ(senders.sent.size(), 1u);
  EXPECT_EQ(senders.sent[0].value, 2);
  ASSERT_TRUE(Run("MainUI_UserEventData(45, 1)"));
  ASSERT_EQ(senders.sent.size(), 2u);
  EXPECT_EQ(senders.sent[1].value, 1);
  // Cancel with its second argument only returns to normal.
  impl().commandModeTransition(MUI_CM_Attack, true, false);
  ASSERT_TRUE(Run("MainUI_UserEventData2(1, 0, 1)"));
  EXPECT_EQ(impl().commandMode, MUI_CM_Normal);
  EXPECT_EQ(ui->selector().getSelected().size(), 3u);
  // Without it, cancel clears the selection.
  ASSERT_TRUE(Run("MainUI_UserEvent(eCancel)"));
  EXPECT_TRUE(ui->selector().getSelected().empty());
}

TEST_F(LuaMainUITest, BadEventsAndArgumentsFailTheScriptsCall) {
  struct Case {
    const char* script;
    const char* message;
  };
  // The numbers 76 and -1 lie just outside the range at either end. The third row leaves out the
  // last argument, and the last two pass a value of the wrong type.
  const Case cases[] = {
      {"MainUI_UserEvent(76)", "MainUI_UserEvent: game event 76 is not one of 0 to 75"},
      {"MainUI_UserEventData(-1, 0)", "MainUI_UserEventData: game event -1 is not one of 0 to 75"},
      {"MainUI_UserEventData2(1, 0)", "MainUI_UserEventData2: argument 3 must be a number"},
      {"MainUI_DisableCommand(80, 1)", "MainUI_DisableCommand: game event 80 is not one of 0 to 75"},
      {"MainUI_UserEvent('x')", "MainUI_UserEvent: argument 1 must be a number"},
      {"bind1(nil, 65)", "bind1: argument 1 must be a string"},
  };
  // The message is searched for within the error, so text that Lua puts around it doesn't matter.
  for (const Case& c : cases) EXPECT_NE(Error(c.script).find(c.message), std::string::npos) << c.script;
  EXPECT_FALSE(universe->isPaused());
}

TEST_F(LuaMainUITest, BindReplacesTheCommandOfABoundKeyAndReachesTheMainRegion) {
  // Kept so that the working directory can be set back after the AppObj is made and again at the
  // end, before the next test runs.
  const std::filesystem::path cwd = std::filesystem::current_path();
  const vr2test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "bin" / "release");
  auto app = std::make_unique<AppObj>((dir.path() / "bin" / "release").c_str());
  std::filesystem::current_path(cwd);
  // The regions are installed and started before the main screen initializes, and the end of the
  // test undoes these steps in reverse.
  regionInstall();
  ASSERT_TRUE(regStartup());
  ASSERT_EQ(MainScreen::Initialize(), 1);
  ASSERT_NE(MainScreen::m_pMainReg, nullptr);
  KeyBindingList& bindings = app->GetKeyBindingList();
  const int keys[1] = {kAKey};
  // Puts a binding on the A key's press beforehand. The bind1 call below uses the same key and
  // event, so the list must stay at one entry with the new action and name.
  bindings.bind(MainScreen::eCancel, INKE_KeyDown, 0, L"cancel", 1, keys, 7);

  ASSERT_TRUE(Run("bind1('x = 1', 65)"));
  ASSERT_EQ(bindings.size(), 1u);
  EXPECT_EQ(bindings.bindings()[0]->action, "x = 1");
  EXPECT_EQ(bindings.bindings()[0]->name, L"debugbind1");
  ASSERT_EQ(MainScreen::m_pMainReg->accelerators.size(), 1u);
  EXPECT_EQ(MainScreen::m_pMainReg->accelerators[0].luaCommand, "x = 1");
  // Up is another binding; two and three keys make their own combinations.
  ASSERT_TRUE(Run("bindup('y = 2', 65) bind2('z = 3', SHIFTKEY, 65) bind3('w = 4', SHIFTKEY, CONTROLKEY, 65)"));
  ASSERT_EQ(bindings.size(), 4u);
  EXPECT_EQ(bindings.bindings()[1]->event, INKE_KeyUp);
  EXPECT_EQ(bindings.bindings()[3]->keys.size(), 3u);
  EXPECT_EQ(MainScreen::m_pMainReg->accelerators.size(), 4u);
  // The region runs a bound command in the application's global state.
  mainRegLuaProcess(MainScreen::m_pMainReg, "boundRan = 1");
  int ran = 0;
  ASSERT_NE(app->GetGlobalLuaState(), nullptr);
  app->GetGlobalLuaState()->GetInt("boundRan", ran);
  EXPECT_EQ(ran, 1);

  // The screen goes first, then the regions, the application and its systems, so nothing is taken
  // down while a later layer still uses it.
  EXPECT_EQ(MainScreen::Denitialize(), 1);
  EXPECT_EQ(MainScreen::m_pMainReg, nullptr);
  regShutdown();
  app.reset();
  AppSystemUninstallAll();
  std::filesystem::current_path(cwd);
}

}  // namespace
}  // namespace hudtest
