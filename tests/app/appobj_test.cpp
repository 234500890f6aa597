/*
 * Drives the application object through its start-up table, its requests and state changes, and
 * its shutdown, with outside systems replaced by recorders. The recorders append their names to
 * one shared list, and tests judge a run by which names are there and in what order. The fixture
 * installs the general recorders first, so a test can then replace single ones with answers of its
 * own. Whole runs mostly go through a helper that calls a script once per frame; other tests make
 * a request and carry out the transition themselves.
 */
#include "app/appobj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/appinit.h"
#include "app/keybinding.h"
#include "app/playerprofile.h"
#include "app/playerprofileman.h"
#include "app/task.h"
#include "core/archive/archivemanager.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/initlist/appseam.h"
#include "core/localizer.h"
#include "lua/luaconfig.h"
#include "base/cmdline.h"
#include "platform/console.h"
#include "platform/platinterface.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> s_calls;

// Every named call records itself and gives its stand-in's answer, until a test installs
// something more particular.
void recordEveryCall() {
  for (AppSystemBase* entry : AppSystemList()) {
    const std::string name = entry->name();
    // The entry's signature tells which AppSystem type it really is, so each cast below is valid
    // only after its comparison has matched. An entry whose signature is not listed is left as it
    // is.
    const std::type_info& sig = entry->signature();
    if (sig == typeid(bool())) {
      auto* call = static_cast<AppSystem<bool()>*>(entry);
      const bool answer = call->standIn();
      call->install([name, answer] { return s_calls.push_back(name), answer; });
    } else if (sig == typeid(void())) {
      static_cast<AppSystem<void()>*>(entry)->install([name] { s_calls.push_back(name); });
    } else if (sig == typeid(void(int))) {
      // The argument becomes part of the recorded name, as in
      // "VidedududFrontEnd::ShutdownFrontend(1)", so tests can tell the codes apart.
      static_cast<AppSystem<void(int)>*>(entry)->install(
          [name](int code) { s_calls.push_back(name + "(" + std::to_string(code) + ")"); });
    } else if (sig == typeid(bool(const char*))) {
      static_cast<AppSystem<bool(const char*)>*>(entry)->install(
          [name](const char* text) { return s_calls.push_back(name + "(" + text + ")"), true; });
    }
  }
}

bool called(const std::string& name) { return std::find(s_calls.begin(), s_calls.end(), name) != s_calls.end(); }

// Gives the place of the first entry of that name, or s_calls.size() when there is none. A missing
// name therefore counts as later than every recorded one, which is why tests also compare the last
// index of a chain with the size.
size_t indexOf(const std::string& name) {
  return static_cast<size_t>(std::find(s_calls.begin(), s_calls.end(), name) - s_calls.begin());
}

class AppObjTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The working folder belongs to the whole process; it is noted here and put back in TearDown.
    m_cwd = std::filesystem::current_path();
    std::filesystem::create_directories(m_dir.path() / "data" / "locale" / "English");
    // Only the address of a plain int is registered under this name; TearDown takes it back while
    // the member still exists.
    NamedInterface::i()->interfaceRegister("image", &m_image);
    setArgs({});
    s_calls.clear();
    // Installed before the AppObj is made, so that calls from its constructor would be recorded
    // too.
    recordEveryCall();
    std::filesystem::create_directories(m_dir.path() / "bin" / "release");
    m_app = std::make_unique<AppObj>((m_dir.path() / "bin" / "release").c_str());
    // Saved games are found through their alias.
    FilePath::AddAlias("player", "hd", 0, std::shared_ptr<FilePathHD>(FilePathHD::Create(m_dir.path().c_str(), SM_Read)));
  }
  void TearDown() override {
    FilePath::RemoveAllAliases();
    NamedInterface::i()->interfaceUnregister("image");
    m_app.reset();
    AppSystemUninstallAll();
    std::filesystem::current_path(m_cwd);
    setArgs({});
  }
  void setArgs(std::vector<std::string> args) {
    m_args = std::move(args);
    // Every command line starts with the program's name and the temporary data folder, so a test
    // gives only its own options.
    m_args.insert(m_args.begin(), {"vr2", "-datapath", (m_dir.path() / "data").string()});
    m_argv.clear();
    // The pointers refer to the strings in m_args, so they are collected only after the insert,
    // which may move them. Both vectors are members and so outlive this call.
    for (const std::string& arg : m_args) m_argv.push_back(arg.c_str());
    CmdLine::Setup(static_cast<int>(m_argv.size()), m_argv.data());
  }
  // Runs the application; script(frame) is called once per frame from the Lua rules' step.
  const char* run(std::function<void(int)> script) {
    int frame = 0;
    // The counter is raised before the call, so the first frame is 1. A script has to call Quit at
    // some frame, or a started application keeps running.
    AppCall::AppLuaRun.install([&](float) { script(++frame); });
    // A fixed step makes the run independent of the real clock. The setting is global, so it goes
    // back to 0 after the run.
    taskSetFixedTimeElapsed(1.0f / 60.0f);
    const char* result = m_app->Run();
    taskSetFixedTimeElapsed(0.0f);
    return result;
  }

  std::filesystem::path m_cwd;
  vr2test::TempDir m_dir;
  std::vector<std::string> m_args;
  std::vector<const char*> m_argv;
  std::unique_ptr<AppObj> m_app;
  int m_image = 0;
};

TEST_F(AppObjTest, TheTableHasItsSeventyFiveRowsInOrder) {
  const std::vector<std::string> golden = {
      "Start AppSystems", "LogFile", "Command line", "App Instance", "ArchiveManager", "Data path", "AppMem",
      "TestMem", "LuaPrintFunction", "Localizer", "LocalizerData", "RandomStream", "PlayerProfile", "KeyBindings",
      "LevelManager", "CampaignMan", "GameOptions", "GameSettings", "GameRules", "SobFactory", "SaveGameIO",
      "ScreenShot", "Start App", "TimerMap", "Task Manager", "osMainCallback", "Scripting", "Renderer", "Profiling",
      "Open Window", "Sound Engine", "DebugRender", "Input", "System Input", "Region", "BuildInfo", "Lobby",
      "Game Renderer", "imageInterface", "LoadFont", "Cursor", "CommandIcons", "TacticsIcons", "Console Input",
      "Basic Tasks", "MeshAnimation", "MadState", "movieRecorder", "StatLogging", "video interface", "Game Renderer",
      "Subtitle", "user interface", "front end", "Recorder", "ChatMsg", "Vr2Identify", "SpecialAttackStore",
      "ITweak", "FamilyListMrg", "FX", "DecalRefMeshRegistry", "formationPatternManager",
      "strikeGroupFormationManager", "flightManeuvers", "LodFX", "NavLight", "DotManager", "ParadeManager",
      "TacticalOverlay", "Sob Statics", "dockQueue", "StaticModelReg", "ApplyProfileGameOptions",
      "mem memory tracking"};
  std::vector<std::string> names;
  // A row with a null name ends the table. The names are compared as one list because they are not
  // unique: "Game Renderer" stands in it twice.
  for (const InitItem* row = initModuleList; row->name; ++row) {
    names.push_back(row->name);
    EXPECT_EQ(row->save, nullptr);
    EXPECT_EQ(row->restore, nullptr);
  }
  EXPECT_EQ(names, golden);
}

TEST_F(AppObjTest, AFailingLocalizerShutsRowsNineToOneDownAndEndsRun) {
  // Localizer is the tenth row, so nine rows are up when it fails and must come down again, while
  // the rows after it are never started.
  AppCall::LocalizerInitialize.install([] { return false; });
  const char* error = m_app->Run();
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error, "Error starting up Localizer. ");
  EXPECT_FALSE(called("LocalizerDirectory::Restart"));
  EXPECT_TRUE(called("VR2Box::Shutdown"));
  EXPECT_FALSE(FilePath::ContainsAlias("data:x")) << "the data path row removed its aliases";
  EXPECT_EQ(ArchiveManager::Instance(), nullptr);
  EXPECT_EQ(initModule.count, 0);
  // The removal answers false when the handler is not registered, so a second attempt shows that
  // it is already gone.
  EXPECT_FALSE(dbOutputHandlerRmv(consoleWriteFile)) << "the log-file row removed its handler";
}

TEST_F(AppObjTest, ARestartInGameExitsTheGameAndStartsTheListAgain) {
  vr2test::ReportCapture reports;
  int startups = 0;
  // The real localiser replaces the recorder, wrapped to count its start-ups: one for the first
  // start and one for the restart.
  AppCall::LocalizerInitialize.install([&] { return ++startups, Localizer::Initialize(); });
  AppCall::LocalizerShutdown.install(Localizer::Shutdown);
  const char* error = run([&](int frame) {
    if (frame == 1) {
      EXPECT_EQ(m_app->GetAppState(), AppObj::StateFrontEnd);
      // The start-up runners read localised texts from the localiser once its row is up.
      EXPECT_EQ(AppGetLocText(1209), Localizer::GetString(1209));
      m_app->Request(AppObj::RequestStartGame);
    }
    // A request is carried out between frames: the start requested in frame 1 shows as the in-game
    // state in frame 2. The frame count lives in run, so it goes on across the restart.
    if (frame == 2) {
      EXPECT_EQ(m_app->GetAppState(), AppObj::StateInGame);
      // A marker among the recorded calls, to separate what came before the restart from what
      // follows it.
      s_calls.push_back("-- restart --");
      m_app->Request(AppObj::RequestRestart);
    }
    if (frame == 4) {
      EXPECT_EQ(m_app->GetAppState(), AppObj::StateFrontEnd);
      m_app->Quit();
    }
  });
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(startups, 2);
  EXPECT_TRUE(reports.contains("CmdLine:"));
  // After the restart request: the game ends, the list goes down and up, the front end returns.
  const size_t restart = indexOf("-- restart --");
  const size_t exit = indexOf("GameObj::ExitGame");
  const size_t down = indexOf("VidedududFrontEnd::ShutdownFrontend(0)");
  ASSERT_LT(restart, s_calls.size());
  EXPECT_LT(restart, exit);
  EXPECT_LT(exit, down);
  EXPECT_LT(down, s_calls.size());
  // The search starts at the shutdown's place, because the front end was also started before the
  // game and a search from the beginning would find that entry.
  EXPECT_TRUE(std::find(s_calls.begin() + static_cast<std::ptrdiff_t>(down), s_calls.end(),
                        "VidedududFrontEnd::StartupFrontend(0)") != s_calls.end());
  // Once, for the restart; quitting from the front end must not exit a game again.
  EXPECT_EQ(std::count(s_calls.begin(), s_calls.end(), "GameObj::ExitGame"), 1);
  // Nothing of either run is left behind.
  EXPECT_EQ(initModule.count, 0);
  EXPECT_FALSE(taskStarted());
  EXPECT_FALSE(dbOutputHandlerRmv(consoleWriteFile));
  EXPECT_EQ(LuaGetGlobalState(), m_app->GetGlobalLuaState());
  // The text that was there in frame 1 is empty now that the localiser is down.
  EXPECT_EQ(AppGetLocText(1209), L"");
}

TEST_F(AppObjTest, OnlyTheLastRequestOfAFrameRuns) {
  // The file has to exist, since a load request for a missing one is ignored.
  m_dir.write("game.sav", "save");
  std::string loaded;
  // An answer of 0 counts as a successful load; the test of the failed load answers 1.
  AppCall::LoadGame.install([&](const char* file) { return loaded = file, 0; });
  m_app->Request(AppObj::RequestStartGame);
  m_app->Request(AppObj::RequestLoadGame, "player:game.sav");
  m_app->DoTransition();
  EXPECT_EQ(loaded, "player:game.sav");
  EXPECT_FALSE(called("GameObj::StartGame"));
  EXPECT_EQ(m_app->GetAppState(), AppObj::StateInGame);
  EXPECT_EQ(m_app->GetPendingRequest(), AppObj::RequestNone);
  EXPECT_STREQ(m_app->GetRequestFile(), "");
}

TEST_F(AppObjTest, ALoadRequestForAMissingOrOverlongFileIsIgnored) {
  // A valid request goes first, to show that the ignored ones leave it in place and do not clear
  // it.
  m_app->Request(AppObj::RequestStartGame);
  m_app->Request(AppObj::RequestLoadGame, "player:missing.sav");
  m_app->Request(AppObj::RequestLoadGame, nullptr);
  std::string relative;
#if defined(__GNUC__) && !defined(__clang__)
  // GCC 12 reads the inlined concatenation of a long string and a literal as copying past the
  // temporary inside libstdc++'s char_traits (a known false positive).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
  // Six folder names of 200 letters, each with a slash, make 1206 characters; with "player:" and
  // "game.sav" the whole is 1221. Each single name stays below the usual limit of 255, so the
  // folders can be created and only the full path is too long.
  for (int k = 0; k < 6; ++k) relative += std::string(200, static_cast<char>('a' + k)) + "/";
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  // The file is really written, so the request is refused for its length and not because the file
  // is missing.
  m_dir.write(relative + "game.sav", "save");
  const std::string deep = "player:" + relative + "game.sav";
  m_app->Request(AppObj::RequestLoadGame, deep.c_str());
  EXPECT_EQ(m_app->GetPendingRequest(), AppObj::RequestStartGame);
  EXPECT_STREQ(m_app->GetRequestFile(), "");
}

TEST_F(AppObjTest, AFailedLoadReturnsToTheFrontEndWithResultNine) {
  m_dir.write("broken.sav", "x");
  std::string loaded;
  AppCall::LoadGame.install([&](const char* file) { return loaded = file, 1; });
  // Brings the application to the front end first, so that the failed load has one to leave and
  // return to.
  m_app->Request(AppObj::RequestAppStart);
  m_app->DoTransition();
  m_app->Request(AppObj::RequestLoadGame, "player:broken.sav");
  m_app->DoTransition();
  EXPECT_EQ(loaded, "player:broken.sav");
  EXPECT_EQ(m_app->GetGameResult().resultCode, 9);
  EXPECT_EQ(m_app->GetAppState(), AppObj::StateFrontEnd);
  const size_t hide = indexOf("LoadingScreenRenderer::HideScreen");
  // The expected order is front end down, loading screen hidden, front end up again. The last
  // comparison with the size proves that the final call was made at all.
  EXPECT_LT(indexOf("VidedududFrontEnd::ShutdownFrontend(1)"), hide);
  EXPECT_LT(hide, indexOf("VidedududFrontEnd::StartupFrontend(1)"));
  EXPECT_LT(indexOf("VidedududFrontEnd::StartupFrontend(1)"), s_calls.size());
}

TEST_F(AppObjTest, ASkirmishFromTheCommandLineCreatesAProfileAndStartsOnTheFirstFrame) {
  setArgs({"-load", "Tutorial1"});
  std::string level;
  AppCall::SetLevelByName.install([&](const char* name) { return level = name, true; });
  int rubric = 0;
  AppCall::SetRubric.install([&](int value) { rubric = value; });
  // A value that no check expects, so the test can't pass if no frame ever runs.
  AppObj::AppState firstFrame = AppObj::StateNothing;
  run([&](int frame) {
    if (frame == 1) firstFrame = m_app->GetAppState();
    m_app->Quit();
  });
  EXPECT_EQ(firstFrame, AppObj::StateInGame);
  EXPECT_EQ(level, "Tutorial1");
  // The same value that the Lua constant GR_SKIRMISH has in applua_test.cpp.
  EXPECT_EQ(rubric, 2);
  // With no profile at all, one is created before the front end is asked to choose it.
  EXPECT_TRUE(std::filesystem::exists(m_dir.path() / "bin" / "Profiles" / "Profile1" / "name.dat"));
  EXPECT_TRUE(called("MenuSupport::SetCurrentProfile"));
  EXPECT_TRUE(called("GameObj::StartGame"));
  // The game starts directly, without the front end coming up first.
  EXPECT_FALSE(called("VidedududFrontEnd::StartupFrontend(0)"));
}

TEST_F(AppObjTest, ASkirmishOfALevelThatDoesNotExistSaysSoByName) {
  setArgs({"-load", "Nowhere"});
  AppCall::SetLevelByName.install([](const char*) { return false; });
  vr2test::ReportCapture reports;
  run([&](int) { m_app->Quit(); });
  EXPECT_TRUE(reports.contains("GAME -- -load Nowhere: there is no skirmish level of that name"));
}

TEST_F(AppObjTest, KeyBinderCallBackFormatsTheKeyTextOrNone) {
  const int keys[] = {17, 9};
  // The last argument, 7, is the id that the callback looks up; the keys 17 and 9 give the text
  // "Command+Tab".
  m_app->GetKeyBindingList().bind(13, INKE_KeyDown, 0, L"Focus", 2, keys, 7);
  wchar_t out[64];
  AppObj::KeyBinderCallBack(7, L"Press %s (100%%)", out, 64);
  EXPECT_STREQ(out, L"Press Command+Tab (100%)");
  // No binding has the id 8, so nothing takes the place of %s and the spaces on both sides of it
  // stay.
  AppObj::KeyBinderCallBack(8, L"Press %s now", out, 64);
  EXPECT_STREQ(out, L"Press  now");
  // The format is never read for arguments it does not have, and the output is bounded.
  AppObj::KeyBinderCallBack(7, L"%d %n %s", out, 64);
  EXPECT_STREQ(out, L"%d %n Command+Tab");
  // Room for 8 characters means 7 and the terminating zero, so the text ends after the first
  // letter of the key's name.
  AppObj::KeyBinderCallBack(7, L"Press %s", out, 8);
  EXPECT_STREQ(out, L"Press C");
}

TEST_F(AppObjTest, RestoringTheDefaultsReplacesTheBindingsInUse) {
  const int a[] = {65};
  const int b[] = {66};
  m_app->GetDefaultKeyBindingList().bind(13, INKE_KeyDown, 0, L"Focus", 1, a, 1);
  m_app->GetKeyBindingList().bind(14, INKE_KeyDown, 0, L"Select", 1, b, 2);
  m_app->RestoreDefaultKeyBindings();
  ASSERT_EQ(m_app->GetKeyBindingList().size(), 1u);
  EXPECT_EQ(m_app->GetKeyBindingList().bindings()[0]->id, 1);
  // The default list still holds its binding, so restoring copies the defaults and does not move
  // them.
  EXPECT_EQ(m_app->GetDefaultKeyBindingList().size(), 1u);
}

TEST_F(AppObjTest, TheProfileFolderIsKeptAcrossARunInTheLocalSettings) {
  // No start-up list runs in this test, so the profile manager is started by hand, each time
  // before the application needs it.
  ASSERT_TRUE(PlayerProfileMan::Initialize());
  ASSERT_TRUE(PlayerProfileMan::Instance()->ProfileCreate(L"Pilot"));
  ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(L"Pilot"));
  EXPECT_TRUE(m_app->Cleanup());
  EXPECT_TRUE(m_app->CleanupSystems());
  PlayerProfileMan::Shutdown();
  // Destroyed before the next one is made; assigning the new object directly would build it while
  // the old one still existed.
  m_app.reset();
  m_app = std::make_unique<AppObj>((m_dir.path() / "bin" / "release").c_str());
  ASSERT_TRUE(PlayerProfileMan::Initialize());
  // Nothing selects a profile after the restart, so Pilot can only be current through what the
  // first application left behind.
  EXPECT_TRUE(m_app->Setup());
  const PlayerProfile* current = PlayerProfileMan::Instance()->GetCurrentProfile();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->GetPlayerName(), L"Pilot");
  PlayerProfileMan::Shutdown();
}

}  // namespace
