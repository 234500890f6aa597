#include "app/scriptedfe.h"

#include <gtest/gtest.h>

#include <string>

#include "app/app_fixture.h"
#include "app/appcalls.h"
#include "app/frontendstandin.h"
#include "app/gameoptions.h"
#include "app/gamesettings.h"
#include "app/playerprofileman.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "lua/luaconfig.h"
#include "lua/luaerror.h"
#include "support/report_capture.h"

namespace {

// Only the first byte differs, so different numbers give different hashes. The tests use 1 for the
// game rules and 7 and 8 for the two levels.
MD5Hash scriptedHashOf(uint8_t n) {
  uint8_t digest[16] = {};
  digest[0] = n;
  return MD5Hash(digest);
}

// Keeps the singletons the front end needs alive for one test. SetUp builds on the base fixture,
// whose m_dir it needs for the alias, and TearDown takes the front end down before the settings,
// options and profiles.
class ScriptedRun : public vr2test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // "bin" is the folder above the working folder, where the script lies.
    ASSERT_TRUE(FilePath::AddAlias("bin", "hd", 10, FilePathHD::Create((m_dir.path() / "bin").c_str(), SM_Read)));
    PlayerProfileMan::Initialize();
    FrontEndInstall();
    FrontEndInstallStandIns();
    // Knows a single rule set; another name is refused and leaves id untouched.
    AppCall::GameRulesGetGuid.install([](const char* name, MD5Hash* id) {
      if (std::string(name) != "Deathmatch") return false;
      *id = scriptedHashOf(1);
      return true;
    });
    // The order matters to the scripts: index 0 is 2P_Rings and index 1, the last one, is 4P_Belt.
    AppCall::LevelManagerMultiplayerLevels.install([] {
      return std::vector<LevelListEntry>{{"2P_Rings", scriptedHashOf(7)}, {"4P_Belt", scriptedHashOf(8)}};
    });
    // Only 4P_Belt can be looked up, although two levels are listed. Its player count of 4 becomes
    // the slot limit that later tests run into.
    AppCall::LevelManagerFind.install([](int, const char* name, LevelSummary* level) {
      if (std::string(name) != "4P_Belt") return false;
      level->hash = scriptedHashOf(8);
      level->playerCount = 4;
      return true;
    });
  }
  void TearDown() override {
    ScriptedFE::shutdown();
    GameSettings::Shutdown();
    GameOptions::Shutdown();
    PlayerProfileMan::Shutdown();
    FilePath::RemoveAllAliases();
    AppFixture::TearDown();
  }
  // Starts a scripted front end on script and runs its first start.
  ScriptedFE& run(const std::string& script) {
    // The file has to be on disk before the front end is started on it. A further call in the same
    // test overwrites the script, which the failure cases depend on.
    m_dir.write("bin/run.lua", script);
    ScriptedFE::startup("run.lua");
    ScriptedFE::i()->StartFrontEnd(FrontEnd::FE_AppStart);
    return *ScriptedFE::i();
  }
  // The value starts at 0, so a global that the read doesn't fill in also gives 0. Scripts
  // therefore set a counter to 0 themselves when a test expects it to stay there.
  double global(const char* name) {
    double value = 0;
    ScriptedFE::i()->GetLuaState()->GetDouble(name, value);
    return value;
  }

  // As a member it is built before SetUp runs, so it also holds the reports made during the first
  // start.
  vr2test::ReportCapture m_reports;
};

// A cycle that counts its callbacks and sets up a skirmish.
const char* kCycle = R"(
before, connect, started, after = 0, 0, 0, 0
function SCRIPT_Before()
  before = before + 1
  SetGameType("Deathmatch")
  SetSkirmishLevel(GetMPScenarioName(GetMPScenarioCount() - 1))
  SetPlayerToHuman(0)
  SetPlayerToAI(1)
  SetPlayerRaceID(1, Race_Droth)
  SetPlayerName(1, strrep("x", 40))
  return 1
end
function SCRIPT_Connect() connect = connect + 1 end
function SCRIPT_GameStart() started = started + 1 end
function SCRIPT_After()
  after = after + 1
  if after < 2 then return 1 end
  return 0
end
)";

// The script picks level GetMPScenarioCount() - 1 = 2 - 1 = 1, which is 4P_Belt, so the settings
// must end up with hash 8 and 4 players. Both counters and settings are checked, since a callback
// could run without its calls reaching GameSettings.
TEST_F(ScriptedRun, ACycleSetsTheGameUpAndAsksForItsStart) {
  ScriptedFE& fe = run(kCycle);
  EXPECT_TRUE(m_reports.contains("GAME -- Beginning FE"));
  EXPECT_EQ(fe.GetScriptPath(), "..\\run.lua");
  EXPECT_EQ(global("before"), 1);
  EXPECT_EQ(global("connect"), 1);
  EXPECT_EQ(global("started"), 1);
  EXPECT_EQ(fe.GetPhase(), ScriptedFE::PhaseGame);
  EXPECT_EQ(m_app->GetPendingRequest(), AppObj::RequestStartGame);
  EXPECT_FALSE(m_app->QuitPosted());
  // A profile was made for the run.
  ASSERT_TRUE(PlayerProfileMan::Instance()->ProfileIsValid());
  EXPECT_EQ(PlayerProfileMan::Instance()->ProfileGetAt(0), L"ScriptedFE");

  GameSettings& settings = *GameSettings::Instance();
  EXPECT_TRUE(settings.getGameRules() == scriptedHashOf(1));
  EXPECT_EQ(settings.getGameRubric(), 2);
  EXPECT_TRUE(settings.getLevel() == scriptedHashOf(8));
  EXPECT_EQ(settings.getMaxPlayers(), 4u);
  EXPECT_EQ(settings.getPlayerType(0), PST_Human);
  // The script gives slot 0 no name, so this is the name a human player has by default.
  EXPECT_EQ(settings.GetGPInfoFromPlayerID(0)->GetName(), L"NoName");
  const GamePlayerInfo& ai = *settings.GetGPInfoFromPlayerID(1);
  EXPECT_EQ(ai.slotType, PST_Computer);
  EXPECT_EQ(ai.race, 2);
  // The script assigns no teams, so turning slots into players has to put them on different ones.
  EXPECT_NE(ai.team, settings.GetGPInfoFromPlayerID(0)->team);
  // All 32 characters, without a terminator.
  EXPECT_EQ(ai.GetName(), std::wstring(32, L'x'));
  // The script passes 40 characters, of which 32 are kept. The last element holds a letter, so
  // readers of the raw array must stop at its length and not look for a zero.
  EXPECT_EQ(ai.name[31], L'x');
}

TEST_F(ScriptedRun, SCRIPT_AfterAnswering1StartsTheNextCycleAnd0EndsTheRun) {
  run(kCycle);
  // Clears the request left by the first cycle, so that the one found below can only come from the
  // second.
  m_app->Request(AppObj::RequestNone);
  ScriptedFE::i()->StartFrontEnd(FrontEnd::FE_GameReturn);
  EXPECT_EQ(global("after"), 1);
  EXPECT_EQ(global("before"), 2);
  EXPECT_EQ(m_app->GetPendingRequest(), AppObj::RequestStartGame);
  EXPECT_FALSE(m_app->QuitPosted());

  // SCRIPT_After counts to 2 here and its test after < 2 fails, so it answers 0: SCRIPT_Before
  // stays at two calls and the run quits without a failing status.
  ScriptedFE::i()->StartFrontEnd(FrontEnd::FE_GameReturn);
  EXPECT_EQ(global("after"), 2);
  EXPECT_EQ(global("before"), 2);
  EXPECT_TRUE(m_app->QuitPosted());
  EXPECT_FALSE(m_app->QuitFailed());
}

TEST_F(ScriptedRun, ABeforeAnswering0EndsTheRunWithoutFailure) {
  ScriptedFE& fe = run("function SCRIPT_Before() return 0 end");
  EXPECT_EQ(fe.GetPhase(), ScriptedFE::PhaseBefore);
  EXPECT_TRUE(m_app->QuitPosted());
  EXPECT_FALSE(m_app->QuitFailed());
  // No game start was asked for, so the request is still the one the application began with.
  EXPECT_EQ(m_app->GetPendingRequest(), AppObj::RequestAppStart);
}

TEST_F(ScriptedRun, ALoadInsideBeforeSkipsConnectAndGameStart) {
  std::string loaded;
  // The comma expression stores the file name and then returns 0 as the result of the load.
  AppCall::LoadGame.install([&](const char* file) { return loaded = file, 0; });
  ScriptedFE& fe = run(R"(
connect = 0
function SCRIPT_Before() ok = SetCampaignLoad("campaign\\save1.vr2save") return 1 end
function SCRIPT_Connect() connect = 1 end
function SCRIPT_GameStart() connect = 2 end
)");
  EXPECT_EQ(loaded, "campaign\\save1.vr2save");
  EXPECT_EQ(global("ok"), 1);
  EXPECT_EQ(global("connect"), 0);
  EXPECT_EQ(fe.GetPhase(), ScriptedFE::PhaseGame);
  // The phase has moved on to the game, but no RequestStartGame is made, because the load takes
  // the place of the normal start.
  EXPECT_EQ(m_app->GetPendingRequest(), AppObj::RequestAppStart);
  EXPECT_FALSE(m_app->QuitPosted());
}

TEST_F(ScriptedRun, ScriptFailuresAreTracedAndEndTheRunWithAFailingStatus) {
  struct Case {
    const char* script;
    const char* trace;
  };
  // In order: no SCRIPT_Before at all, an answer that isn't a number, an error raised by the
  // script, a missing SCRIPT_Connect after a good answer, and a syntax error that stops the script
  // from loading.
  const Case cases[] = {
      {"x = 1", "FE -- (script error) 'SCRIPT_Before' failure (..\\run.lua)"},
      {"function SCRIPT_Before() return 'yes' end", "FE -- (script error) 'SCRIPT_Before' failure (..\\run.lua)"},
      {"function SCRIPT_Before() error('bad') end", "FE -- (script error) 'SCRIPT_Before' failure (..\\run.lua)"},
      {"function SCRIPT_Before() return 1 end", "FE -- (script error) 'SCRIPT_Connect' failure (..\\run.lua)"},
      {"function SCRIPT_Before( return 1 end", "FE -- (script error) failed to initialize"},
      // A slot out of range fails the callback that used it.
      {"function SCRIPT_Before() SetGameType('Deathmatch') SetPlayerTeam(6, 1) return 1 end",
       "FE -- (script error) 'SCRIPT_Before' failure (..\\run.lua)"},
  };
  for (const Case& c : cases) {
    // Several cases expect the same text, so a trace left from the case before would let the next
    // one pass wrongly.
    m_reports.clear();
    // The failing quit status lives in the application object, so each case needs a new one. The
    // script's folder bin is the parent of this working folder, which is why the traces show
    // ..\run.lua.
    m_app = std::make_unique<AppObj>((m_dir.path() / "bin" / "release").c_str());
    run(c.script);
    EXPECT_TRUE(m_reports.contains(c.trace)) << c.script;
    EXPECT_TRUE(m_app->QuitFailed()) << c.script;
  }
}

TEST_F(ScriptedRun, AMissingScriptFailsToInitialise) {
  ScriptedFE::startup("absent.lua");
  ScriptedFE::i()->StartFrontEnd(FrontEnd::FE_AppStart);
  EXPECT_TRUE(m_reports.contains("FE -- (script error) failed to initialize"));
  EXPECT_TRUE(m_app->QuitFailed());
}

TEST_F(ScriptedRun, WithoutAValidProfileTheRunFails) {
  // Undoes the Initialize of SetUp; TearDown then shuts the manager down a second time. The script
  // also lacks SCRIPT_Connect, so the trace is what tells this failure from that one.
  PlayerProfileMan::Shutdown();
  run("function SCRIPT_Before() return 1 end");
  EXPECT_TRUE(m_reports.contains("FE -- (script error) started with no valid player profile"));
  EXPECT_TRUE(m_app->QuitFailed());
}

TEST_F(ScriptedRun, SlotsAreCheckedAndTheLibrariesAndGlobalsAreThere) {
  run("function SCRIPT_Before() return 0 end");
  LuaConfig& lua = *ScriptedFE::i()->GetLuaState();
  // Choosing the four-player level first gives the slot checks below their upper bound: 0 to 3 are
  // valid, and 4 is the first to fail.
  EXPECT_TRUE(lua.RunString("SetGameType('Deathmatch') SetSkirmishLevel('4P_Belt')", false));
  struct Case {
    const char* call;
    const char* function;
  };
  const Case bad[] = {
      {"SetPlayerTeam(6, 1)", "SetPlayerTeam"},     {"SetPlayerTeam(-1, 1)", "SetPlayerTeam"},
      {"SetPlayerName(4, 'x')", "SetPlayerName"},   {"SetPlayerRaceID(100, 2)", "SetPlayerRaceID"},
      {"SetPlayerToAI(5)", "SetPlayerToAI"},        {"SetPlayerToHuman(6)", "SetPlayerToHuman"},
      {"GetMPScenarioName(2)", "GetMPScenarioName"},
  };
  for (const Case& c : bad) {
    // A new capture for each call keeps the message of one bad call from being taken for that of
    // the next.
    LuaErrorCapture capture(lua.GetState());
    EXPECT_FALSE(lua.RunString(c.call, false)) << c.call;
    EXPECT_NE(capture.Message().find(c.function), std::string::npos) << capture.Message();
  }
  EXPECT_TRUE(lua.RunString("SetPlayerTeam(3, 5)", false));
  EXPECT_EQ(GameSettings::Instance()->GetGPInfoFromPlayerID(3)->team, 5);
  // Each constant gets a decimal digit of its own: 0 + 1 * 10 + 2 * 100 + 3 * 1000 = 3210, and a
  // race value of 1 adds 10000. One comparison thus covers all five.
  EXPECT_TRUE(lua.RunString("n = PT_HUMAN + PT_AI * 10 + PT_MISSING * 100 + PT_CLOSED * 1000 + Race_Ulmoreth * 10000", false));
  EXPECT_EQ(global("n"), 3210 + 10000);
  EXPECT_TRUE(lua.RunString("s = strupper('a') .. floor(2.5)", false));
  // The function is only assigned, not called, so the check finds the library without touching a
  // file.
  EXPECT_TRUE(lua.RunString("f = readfrom", false));
  EXPECT_EQ(lua.GetType("f"), LuaConfig::LT_FUNCTION);
}

TEST_F(ScriptedRun, StartCodesOfANewGameQuit) {
  run("function SCRIPT_Before() return 1 end function SCRIPT_Connect() end");
  // The script has no SCRIPT_GameStart and the run still goes on, so that callback is optional,
  // unlike SCRIPT_Connect.
  EXPECT_FALSE(m_app->QuitPosted());
  ScriptedFE::i()->StartFrontEnd(static_cast<FrontEnd::FEStartupCode>(2));
  EXPECT_TRUE(m_app->QuitPosted());
  EXPECT_FALSE(m_app->QuitFailed());
}

}  // namespace
