#include "app/applua.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/appobj.h"
#include "lua/luaconfig.h"
#include "lua/lualibrary.h"
#include "lua/upcalls.h"
#include "base/cmdline.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"
#include "app/app_fixture.h"

namespace {

std::vector<std::string> s_events;

// A library that records its registration and removal under its name.
class RecordingLib : public LuaLibrary {
 public:
  // Construction adds the library to LuaLibMan and destruction removes it, so the object must live
  // from before Initialize until after Shutdown. Only the pointer to the name is kept, so the text
  // must outlive the object; the tests pass literals.
  explicit RecordingLib(const char* name) : m_name(name) { LuaLibMan::AddLibrary(name, this); }
  ~RecordingLib() override { LuaLibMan::RemLibrary(m_name, this); }
  bool Register(LuaConfig&) override { return s_events.push_back(std::string("+") + m_name), true; }
  bool DeRegister(LuaConfig&) override { return s_events.push_back(std::string("-") + m_name), true; }

 private:
  const char* m_name;
};

class AppLuaTest : public vr2test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    s_events.clear();
    // These hooks are not removed here: the base fixture's TearDown uninstalls them with all the
    // others.
    AppCall::LuaRuleSystemInit.install([](LuaConfig*) { s_events.push_back("rules"); });
    AppCall::LuaRuleSystemShutdown.install([] { s_events.push_back("no rules"); });
  }
  void TearDown() override {
    // The up-calls are global, so they are emptied before the base fixture destroys the
    // application.
    setLuaUpCalls({});
    AppFixture::TearDown();
  }
  LuaConfig& state() { return *m_app->GetGlobalLuaState(); }
  std::string global(const char* name) {
    std::string text;
    if (!state().GetString(name, text)) return "<none>";
    return text;
  }

};

TEST_F(AppLuaTest, PrintGoesNowhereWithoutLuatraceButErrorsAlwaysReachTheTrace) {
  AppInitNS::SetupLuaPrintFunction();
  vr2test::ReportCapture reports;
  state().RunString("print(\"quiet words\")", false);
  state().RunString("error(\"loud failure\")", false);
  EXPECT_FALSE(reports.contains("quiet words"));
  EXPECT_TRUE(reports.contains("loud failure"));

  setArgs({"-luatrace"});
  AppInitNS::SetupLuaPrintFunction();
  reports.clear();
  // The percent signs show that a printed text is passed on as it is and not taken for a format.
  state().RunString("print(\"100%s %d sure\")", false);
  EXPECT_TRUE(reports.contains("100%s %d sure"));
}

TEST_F(AppLuaTest, LibrariesRegisterInTheirOrderAfterTheStandardOnesAndTheRules) {
  RecordingLib debugRender("debugrender"), menu("LuaMenuSupport"), ui("luauserinterface");
  ASSERT_TRUE(AppLua::Initialize(&state()));
  EXPECT_EQ(s_events, (std::vector<std::string>{"rules", "+debugrender", "+LuaMenuSupport", "+luauserinterface"}));
  // The io library is there in its confined form, with base, string and math.
  EXPECT_EQ(state().GetType("readfrom"), LuaConfig::LT_FUNCTION);
  EXPECT_EQ(state().GetType("strlen"), LuaConfig::LT_FUNCTION);
  // In Lua's standard library execute runs a system command; the state must not offer it.
  EXPECT_EQ(state().GetType("execute"), LuaConfig::LT_NIL);
  EXPECT_EQ(state().GetType("GetVersionInfo"), LuaConfig::LT_FUNCTION);

  s_events.clear();
  ASSERT_TRUE(AppLua::Shutdown(&state()));
  // Shutdown goes through the libraries in the same order as Initialize, not in reverse.
  EXPECT_EQ(s_events, (std::vector<std::string>{"no rules", "-debugrender", "-LuaMenuSupport", "-luauserinterface"}));
  EXPECT_EQ(state().GetType("GetVersionInfo"), LuaConfig::LT_NIL);
}

TEST_F(AppLuaTest, GameLibrariesComeAndGoInTheirOrder) {
  // Created in the opposite order to the one expected below, so the events show the game's own
  // order and not that of AddLibrary.
  RecordingLib camera("luacamera"), campaign("luacampaign");
  ASSERT_TRUE(GameLua::Initialize());
  EXPECT_EQ(s_events, (std::vector<std::string>{"+luacampaign", "+luacamera"}));
  ASSERT_TRUE(state().RunString("a = GR_CAMPAIGN b = GR_SKIRMISH c = GR_MULTIPLAYER "
                                "s = GetGameSettingAsString(\"x\") n = GetGameSettingAsNumber(\"x\") "
                                "r = GetGameRubric()",
                                false));
  EXPECT_EQ(global("a"), "1");
  EXPECT_EQ(global("b"), "2");
  EXPECT_EQ(global("c"), "3");
  EXPECT_EQ(state().GetType("s"), LuaConfig::LT_NIL);
  EXPECT_EQ(global("n"), "0");
  EXPECT_EQ(global("r"), "0");
  // Cleared first, so that true can only come from the script's call.
  g_enableBuiltInBadges = false;
  ASSERT_TRUE(state().RunString("EnableBuildInBadges()", false));
  EXPECT_TRUE(g_enableBuiltInBadges);
  g_enableBuiltInBadges = false;

  s_events.clear();
  ASSERT_TRUE(GameLua::Shutdown());
  EXPECT_EQ(s_events, (std::vector<std::string>{"-luacampaign", "-luacamera"}));
  EXPECT_EQ(state().GetType("GetGameSettingAsNumber"), LuaConfig::LT_NIL);
}

TEST_F(AppLuaTest, VersionInfoTheMovieRecorderAndTheScreenshotCalls) {
  std::string started;
  // The cast drops the decimals, so a rate of 30 is recorded as "clip30".
  AppCall::MovieRecorderStart.install([&](const char* name, float rate) { started = name + std::to_string(int(rate)); });
  int screenshotBindings = 0;
  AppCall::ScreenShotBindToLua.install([&](LuaLibrary&, LuaConfig& config) {
    EXPECT_EQ(&config, &state());
    ++screenshotBindings;
  });
  ASSERT_TRUE(AppLua::Initialize(&state()));
  EXPECT_EQ(screenshotBindings, 1);
  ASSERT_TRUE(state().RunString("v = GetVersionInfo() movieRecorderStart(\"clip\", 30)", false));
  EXPECT_EQ(global("v"), "Version: 1.1 (Patch Build November 2003)  Net: 65537");
  EXPECT_EQ(started, "clip30");
  AppLua::Shutdown(&state());
}

TEST_F(AppLuaTest, TheCampaignManagerLivesBetweenItsRows) {
  std::vector<std::string> calls;
  AppCall::CampaignInitialize.install([&] { calls.push_back("init"); });
  AppCall::CampaignClose.install([&] { calls.push_back("close"); });
  AppCall::CampaignStart.install([&](const char* name) { calls.push_back(std::string("start ") + name); });
  AppCall::CampaignShutdown.install([&] { calls.push_back("shutdown"); });
  EXPECT_EQ(CampaignMan::Instance(), nullptr);
  ASSERT_TRUE(CampaignMan::Initialize());
  EXPECT_NE(CampaignMan::Instance(), nullptr);
  EXPECT_TRUE(CampaignMan::SetCampaign("rudererov"));
  ASSERT_TRUE(CampaignMan::Shutdown());
  EXPECT_EQ(CampaignMan::Instance(), nullptr);
  // A close is expected between init and start even though no campaign was started before.
  EXPECT_EQ(calls, (std::vector<std::string>{"init", "close", "start rudererov", "shutdown"}));
}

}  // namespace
