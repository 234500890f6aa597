#include "app/frontend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/appcalls.h"
#include "app/frontendstandin.h"
#include "app/gameoptions.h"
#include "app/gamesettings.h"
#include "app/playerprofileman.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/localizer.h"
#include "lua/luaconfig.h"
#include "support/report_capture.h"

namespace {

using Log = std::vector<std::string>;

// Hashes that differ just in their first byte, enough to tell one level or rule set from another.
MD5Hash frontEndHashOf(uint8_t n) {
  uint8_t digest[16] = {};
  digest[0] = n;
  return MD5Hash(digest);
}

class FrontEndFlow : public vr2test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(m_dir.path().c_str(), SM_ReadWrite)));
    // The alias above must exist before this file can be loaded by its data: name. Text 1146 is
    // the message expected for result code 9.
    m_dir.write("texts.dat", "filerange 1000 1999\r\nrangestart 1100 1199\r\n1146 The game could not be loaded\r\nrangeend\r\n");
    Localizer::Initialize();
    ASSERT_TRUE(Localizer::TxtLoad("data:texts.dat"));
    PlayerProfileMan::Initialize();
    FrontEndInstall();
    FrontEndInstallStandIns();
    FrontEndStandInClear();
    // A global, so a value left by another test would suppress the intro here.
    g_skipIntroMovie = false;
  }
  void TearDown() override {
    // SetUp does not start these two; QuickSkirmish restarts the settings and leaves the shutdown
    // to this fixture.
    GameSettings::Shutdown();
    GameOptions::Shutdown();
    PlayerProfileMan::Shutdown();
    Localizer::Shutdown();
    FilePath::RemoveAllAliases();
    FrontEndStandInClear();
    AppFixture::TearDown();
  }
  // The application's own object: fields set for one return keep their values for the next one in
  // the same test.
  GameResult& result() { return m_app->GetGameResult(); }
  // The log after a return from a game with the result set up by the caller.
  Log afterGame() {
    FrontEndStandInClear();
    VidedududFrontEnd::StartupFrontend(FrontEnd::FE_GameReturn);
    Log log = FrontEndStandInLog();
    // The front end's own map is loaded first on every start.
    if (!log.empty() && log.front().rfind("load map", 0) == 0) log.erase(log.begin());
    return log;
  }
};

const Log kMenu = {"activate Background", "activate NewMainMenu"};

TEST_F(FrontEndFlow, FirstStartWithoutProfileOpensNewProfileWithoutCancelThenTheIntro) {
  VidedududFrontEnd::StartupFrontend(FrontEnd::FE_AppStart);
  // The temporary directory holds no UISettings.lua, hence 0 screens. The profile screen opens
  // after the main menu and returns to it, and the intro is asked for after that.
  const Log expected = {"load map of 0 screens",
                        "activate Background",
                        "activate NewMainMenu",
                        "return NewProfile -> NewMainMenu",
                        "NewProfile cancel off",
                        "activate NewProfile",
                        "animatic data:animatics/pellu.lua",
                        "front-end music"};
  EXPECT_EQ(FrontEndStandInLog(), expected);
}

TEST_F(FrontEndFlow, WithProfilesTheFirstBecomesCurrentAndNoProfileScreenOpens) {
  ASSERT_TRUE(PlayerProfileMan::Instance()->ProfileCreate(L"Pilot"));
  VidedududFrontEnd::StartupFrontend(FrontEnd::FE_AppStart);
  EXPECT_TRUE(PlayerProfileMan::Instance()->ProfileIsValid());
  // The missing name rules out all three NewProfile lines of the first start: return, cancel and
  // activate.
  for (const std::string& line : FrontEndStandInLog()) EXPECT_EQ(line.find("NewProfile"), std::string::npos) << line;
}

TEST_F(FrontEndFlow, AfterARestartForANewResolutionTheIntroIsSkippedOnce) {
  g_skipIntroMovie = true;
  VidedududFrontEnd::FELogic_AppStart();
  EXPECT_EQ(FrontEndStandInLog().back(), "front-end music");
  for (const std::string& line : FrontEndStandInLog()) EXPECT_EQ(line.rfind("animatic", 0), std::string::npos);
  // The start uses the flag up, so the next one plays the intro again.
  EXPECT_FALSE(g_skipIntroMovie);
  FrontEndStandInClear();
  VidedududFrontEnd::FELogic_AppStart();
  const Log& log = FrontEndStandInLog();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "animatic data:animatics/pellu.lua");
}

TEST_F(FrontEndFlow, FailedOrEndedGamesReturnToTheMenuWithTheirMessage) {
  result().resultCode = 9;
  Log expected = kMenu;
  expected.push_back("error 3 (none): The game could not be loaded");
  EXPECT_EQ(afterGame(), expected);

  result().resultCode = 5;
  // Code 5 shows the text of the result itself, where code 9 took the localized one.
  result().text = L"Connection lost";
  expected = kMenu;
  expected.push_back("error 3 (none): Connection lost");
  EXPECT_EQ(afterGame(), expected);

  // The text of the previous result is still set, yet nothing is shown: code 1 gives no message.
  result().resultCode = 1;
  EXPECT_EQ(afterGame(), kMenu);
}

TEST_F(FrontEndFlow, AMultiplayerGameThatEndedLeavesTheLobbyChat) {
  bool left = false;
  AppCall::LobbyChatDisconnect.install([&] { left = true; });
  result().resultCode = 7;
  result().gameType = 3;
  // No Stats line is expected: code 7 goes straight to the menu.
  EXPECT_EQ(afterGame(), kMenu);
  EXPECT_TRUE(left);
}

TEST_F(FrontEndFlow, AFinishedCampaignMissionGoesOnUnlessItFailedWasTheLastOrTheTutorial) {
  struct Case {
    const char* campaign;
    bool success;
    int level;
    bool resumes;
  };
  // With 15 levels, a current level of 15 still resumes and 16 does not: the bound is inclusive.
  // The tutorial stops even at level 1 of 15.
  const Case cases[] = {
      {"rudererov", true, 3, true},  {"rudererov", true, 15, true},  {"rudererov", true, 16, false},
      {"rudererov", false, 3, false}, {"tutorial", true, 1, false},
  };
  for (const Case& c : cases) {
    int resumed = 0;
    AppCall::ResumeCampaign.install([&] { ++resumed; });
    AppCall::CampaignName.install([&] { return std::string(c.campaign); });
    AppCall::CampaignCurrentLevel.install([&] { return c.level; });
    AppCall::CampaignNumLevels.install([] { return 15; });
    result().resultCode = 2;
    result().gameType = 1;
    result().SetScenarioSuccess(c.success);
    Log expected = {"return Stats -> NewMainMenu"};
    if (!c.resumes) expected.insert(expected.end(), kMenu.begin(), kMenu.end());
    EXPECT_EQ(afterGame(), expected) << c.campaign << " " << c.level;
    EXPECT_EQ(resumed, c.resumes ? 1 : 0) << c.campaign << " " << c.level;
  }
}

TEST_F(FrontEndFlow, FinishedSkirmishAndMultiplayerGamesShowTheStatistics) {
  result().resultCode = 2;
  result().gameType = 2;
  EXPECT_EQ(afterGame(), (Log{"return Stats -> NewMainMenu", "activate Background", "stats last game type 0", "activate Stats"}));

  // Outcomes 1, 2 and 3 give types 3, 2 and 4, so the type is mapped and not copied.
  const std::pair<int, const char*> outcomes[] = {{1, "3"}, {2, "2"}, {3, "4"}};
  for (const auto& [outcome, type] : outcomes) {
    result().gameType = 3;
    result().multiplayerOutcome = outcome;
    EXPECT_EQ(afterGame(), (Log{"return Stats -> NewMainMenu", "activate Background",
                                std::string("stats last game type ") + type, "activate Stats"}))
        << outcome;
  }
  // Outcome 0 has no type: the statistics open without that line.
  result().multiplayerOutcome = 0;
  EXPECT_EQ(afterGame(), (Log{"return Stats -> NewMainMenu", "activate Background", "activate Stats"}));
}

TEST_F(FrontEndFlow, AnEndedGameOfNoKnownTypeIsTracedAndReturnsToTheMenu) {
  vr2test::ReportCapture reports;
  result().resultCode = 2;
  result().gameType = 7;
  // The return screen is logged ahead of the menu even for an unknown type, so it does not depend
  // on the type being valid.
  Log expected = {"return Stats -> NewMainMenu"};
  expected.insert(expected.end(), kMenu.begin(), kMenu.end());
  EXPECT_EQ(afterGame(), expected);
  EXPECT_TRUE(reports.contains("FELogic_GameOver: Error: No game type specified."));
}

TEST_F(FrontEndFlow, AtMostOneCapabilityWarningIsShown) {
  struct Case {
    bool contexts, shadows, hqHyperspace;
    const char* warning;  // null: none
  };
  // Missing contexts win over everything else. After that, lacking both shadows and high-quality
  // hyperspace gives the combined glhqhsshad, and lacking one of them gives glhqhs or glshadow.
  const Case cases[] = {
      {false, false, false, "glmultiplecontexts"}, {false, true, true, "glmultiplecontexts"},
      {true, false, false, "glhqhsshad"},          {true, true, false, "glhqhs"},
      {true, false, true, "glshadow"},             {true, true, true, nullptr},
  };
  for (const Case& c : cases) {
    // Capabilities other than 60 and 68 are answered with true, so they cannot raise a warning of
    // their own.
    AppCall::RndCanUse.install([&](int cap) { return cap == 60 ? c.contexts : cap == 68 ? c.shadows : true; });
    AppCall::RndHighQualityHS.install([&] { return c.hqHyperspace; });
    int disconnects = 0;
    AppCall::ErrorMessageDisconnectSlots.install([&] { ++disconnects; });
    FrontEndStandInClear();
    VidedududFrontEnd::FELogic_AppStart();
    std::vector<std::string> warnings;
    for (const std::string& line : FrontEndStandInLog()) {
      if (line.rfind("error ", 0) == 0) warnings.push_back(line);
    }
    if (!c.warning) {
      EXPECT_TRUE(warnings.empty());
      EXPECT_EQ(disconnects, 0);
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u) << c.warning;
    EXPECT_EQ(warnings[0].rfind(std::string("error 27 ") + c.warning + ": VR2 has detected", 0), 0u) << warnings[0];
    EXPECT_EQ(disconnects, 1);
  }
}

TEST_F(FrontEndFlow, ScreenMapsComeFromTheSettingsFile) {
  // Entries 3 and 4 are skipped, one for its missing filename and one for being no table. The walk
  // ends at the first gap, position 6, so entry 7 is not reached: A, A and D remain.
  m_dir.write("UI/NewUI/UISettings.lua", R"(
FrontEndScreens = {
  { name = "A", filename = "a.lua", activated = 1 },
  { filename = "b.lua", type = "MovieScreen" },
  { name = "C" },
  "not a table",
  { name = "D", filename = "d.lua" };
  [7] = { name = "Unreached", filename = "u.lua" },
}
TransientScreens = { { name = "Loading", filename = "l.lua", activated = 1 } }
)");
  VidedududFrontEnd::LoadScreenMaps();
  const ScreenMap& app = VidedududFrontEnd::AppScreens();
  ASSERT_EQ(app.size(), 3u) << (app.empty() ? "" : app[0].name);
  EXPECT_EQ(app[0].name, "A");
  EXPECT_TRUE(app[0].activated);
  EXPECT_EQ(app[0].type, "UIScreen");
  // A name left out is the entry before it's.
  EXPECT_EQ(app[1].name, "A");
  EXPECT_EQ(app[1].filename, "b.lua");
  EXPECT_EQ(app[1].type, "MovieScreen");
  EXPECT_FALSE(app[1].activated);
  EXPECT_EQ(app[2].name, "D");
  // A section that is left out gives an empty map.
  EXPECT_TRUE(VidedududFrontEnd::GameScreens().empty());
  ASSERT_EQ(VidedududFrontEnd::TransScreens().size(), 1u);

  FrontEndStandInClear();
  // The transient map is loaded and its activated screen opened before the level is shown; with
  // both texts null, nothing follows the path.
  VidedududFrontEnd::ShowLoadingScreen("data:levels\\one.level", nullptr, nullptr);
  EXPECT_EQ(FrontEndStandInLog(), (Log{"load map of 1 screens", "activate Loading", "loading screen data:levels\\one.level"}));
  FrontEndStandInClear();
  // With a title, both texts are logged, the null one as empty quotes, and the null path as
  // (none).
  VidedududFrontEnd::ShowLoadingScreen(nullptr, L"Mission 1", nullptr);
  EXPECT_EQ(FrontEndStandInLog().back(), "loading screen (none) 'Mission 1' ''");

  // A file that does not run leaves every map empty.
  m_dir.write("UI/NewUI/UISettings.lua", "FrontEndScreens = {");
  // The maps held three entries and one before, so this shows that old contents are dropped too.
  VidedududFrontEnd::LoadScreenMaps();
  EXPECT_TRUE(VidedududFrontEnd::AppScreens().empty());
  EXPECT_TRUE(VidedududFrontEnd::TransScreens().empty());
}

// Without the fixture: the file is read from the tree, by its real path.
TEST(FrontEndSettings, TheBundledSettingsFileHasTheThreeMaps) {
  LuaConfig settings("");
  ASSERT_TRUE(settings.LoadFile(VR2_SOURCE_DIR "/data/UI/NewUI/UISettings.lua"));
  for (const char* section : {"FrontEndScreens", "GameScreens", "TransientScreens"}) {
    ScreenMap map;
    ASSERT_TRUE(LoadScreenMapFromSection(settings, map, section)) << section;
    EXPECT_FALSE(map.empty()) << section;
  }
  ScreenMap app;
  LoadScreenMapFromSection(settings, app, "FrontEndScreens");
  // The first four names also occur in the logs expected above, which come from tests that run
  // without this file.
  for (const char* name : {"Background", "NewMainMenu", "NewProfile", "Stats", "DirectConnection", "IPConnect"}) {
    EXPECT_TRUE(std::any_of(app.begin(), app.end(), [&](const ScreenMapEntry& e) { return e.name == name; })) << name;
  }
}

class QuickSkirmish : public FrontEndFlow {
 protected:
  void SetUp() override {
    FrontEndFlow::SetUp();
    // Comes after the base set-up, which provides the calls and aliases. The instance belongs to
    // GameSettings, so the pointer kept here is not to be deleted.
    GameSettings::Restart(frontEndHashOf(1));
    m_settings = GameSettings::Instance();
    ASSERT_NE(m_settings, nullptr);
  }
  GameSettings* m_settings = nullptr;
};

TEST_F(QuickSkirmish, SlotZeroIsTheProfilesHumanAndMissingSlotsBecomeComputerPlayers) {
  ASSERT_TRUE(PlayerProfileMan::Instance()->ProfileCreate(L"Pilot"));
  ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(L"Pilot"));
  m_settings->setMaxPlayers(4);
  m_settings->addPlayer(0, 77, PST_Human, L"NoName");
  // Closed by hand to show that the fill passes over it.
  m_settings->GetGPInfoFromPlayerID(2)->slotType = PST_Closed;
  Lobby_AutoFillGameSettings();
  const GamePlayerInfo& human = *m_settings->GetGPInfoFromPlayerID(0);
  EXPECT_EQ(human.slotType, PST_Human);
  EXPECT_EQ(human.team, 0);
  EXPECT_EQ(human.GetName(), L"Pilot");
  const GamePlayerInfo& cpu1 = *m_settings->GetGPInfoFromPlayerID(1);
  const GamePlayerInfo& cpu3 = *m_settings->GetGPInfoFromPlayerID(3);
  EXPECT_EQ(cpu1.slotType, PST_Computer);
  EXPECT_EQ(cpu1.GetName(), L"CPU1");
  // Named by slot, not by count: the second computer player is CPU3, as slot 2 is closed. Both
  // take the network id of slot 0.
  EXPECT_EQ(cpu3.GetName(), L"CPU3");
  EXPECT_EQ(cpu1.networkId, 77u);
  EXPECT_EQ(cpu3.networkId, 77u);
  // Free teams: none shared with a player set before.
  EXPECT_NE(cpu1.team, 0);
  EXPECT_NE(cpu3.team, 0);
  EXPECT_NE(cpu1.team, cpu3.team);
  EXPECT_EQ(m_settings->GetGPInfoFromPlayerID(2)->slotType, PST_Closed);
  EXPECT_NE(m_settings->GetGPInfoFromPlayerID(2)->networkId, 77u);
}

TEST_F(QuickSkirmish, RacesComeFromTheLevelForHumanAndComputerSlots) {
  m_settings->setMaxPlayers(4);
  m_settings->GetGPInfoFromPlayerID(0)->slotType = PST_Human;
  m_settings->GetGPInfoFromPlayerID(1)->slotType = PST_Computer;
  m_settings->GetGPInfoFromPlayerID(2)->slotType = PST_Closed;
  m_settings->GetGPInfoFromPlayerID(3)->slotType = PST_Computer;
  AppCall::LevelManagerSummary.install([](const MD5Hash&, LevelSummary* level) {
    level->playerCount = 4;
    // Slot 2 has a race in this list, but is closed and stays at 1. Slot 3 is a computer player
    // without an entry and ends with 1 as well.
    level->races = {2, 2, 2};  // the fourth position names no race
    return true;
  });
  Lobby_AutoSetRaceFromLevel();
  EXPECT_EQ(m_settings->GetGPInfoFromPlayerID(0)->race, 2);
  EXPECT_EQ(m_settings->GetGPInfoFromPlayerID(1)->race, 2);
  EXPECT_EQ(m_settings->GetGPInfoFromPlayerID(2)->race, 1);
  EXPECT_EQ(m_settings->GetGPInfoFromPlayerID(3)->race, 1);
}

TEST_F(QuickSkirmish, TheDefaultLevelIsTheFirstMultiplayerLevel) {
  AppCall::SetRubric.install([this](int rubric) { m_settings->setGameRubric(rubric); });
  // Without any levels the rubric is still set to 2 and the level stays empty.
  VidedududFrontEnd::SetDefaultLevel();
  EXPECT_EQ(m_settings->getGameRubric(), 2);
  EXPECT_TRUE(m_settings->getLevel().IsEmpty());

  AppCall::LevelManagerMultiplayerLevels.install([] {
    return std::vector<LevelListEntry>{{"First", frontEndHashOf(5)}, {"Second", frontEndHashOf(6)}};
  });
  AppCall::LevelManagerSummary.install([](const MD5Hash& id, LevelSummary* level) {
    // Echoes the id asked for, so the level that ends up in the settings tells which one was
    // chosen.
    level->hash = id;
    level->playerCount = 3;
    return true;
  });
  VidedududFrontEnd::SetDefaultLevel();
  EXPECT_TRUE(m_settings->getLevel() == frontEndHashOf(5));
  EXPECT_EQ(m_settings->getMaxPlayers(), 3u);
}

}  // namespace
