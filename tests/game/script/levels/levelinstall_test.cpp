// The level manager and the game rules library reached through the application's named calls.

#include "game/script/levels/levelinstall.h"

#include <gtest/gtest.h>

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "app/gamesettings.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/script/levels/levelmanager.h"
#include "game/script/rules/gameruleslibrary.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

// Drives the start of a game load through the AppCall table, with a temporary folder behind the
// "data" alias. SetUp adds the alias and installs the level calls. A test then writes its files,
// starts the rules library and restarts the settings, in that order, because the settings take
// their default rule set from the library. TearDown shuts down the three singletons first, then
// uninstalls the systems and drops the aliases.
class LevelCallsInstalled : public testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "fixture", 10, FilePathHD::Create(m_data.path().c_str(), SM_Read)));
    ASSERT_TRUE(LevelsInstall());
  }
  void TearDown() override {
    GameSettings::Shutdown();
    LevelManager::Shutdown();
    GameRulesLibrary::Shutdown();
    AppSystemUninstallAll();
    FilePath::RemoveAllAliases();
  }
  vr2test::TempDir m_data;
};

TEST_F(LevelCallsInstalled, TheLoadStartFindsTheDefaultRulesAndTheLevelByName) {
  // The four backslashes are two in the file and one once Lua has read the string, so the rules
  // name "data:maps\" as their levels folder. That is why the level below goes into maps.
  m_data.write("LevelData/Multiplayer/Skirmish.lua",
               "GameRulesName = \"Skirmish\"\nGameSetupOptions = {}\nDirectories = { Levels = \"data:maps\\\\\" }\n");
  m_data.write("maps/Crater.level", "maxPlayers = 3\nplayer = {}\nplayer[0] = { raceID = 2 }\nplayer[1] = { raceID = 1 }\n");
  ASSERT_TRUE(AppSystemFind("GameRulesLibrary::Startup")->installed());
  GameRulesLibrary::Startup();
  AppCall::RestartSettings();
  ASSERT_TRUE(GameSettings::Started());
  std::string name, path, archive;
  ASSERT_TRUE(AppCall::GameRulesGetDescription(GameSettings::Instance()->getGameRules(), &name, &path, &archive));
  EXPECT_EQ(name, "SKIRMISH");
  LevelSummary level;
  ASSERT_TRUE(AppCall::LevelManagerFind(LevelDesc::SourceMultiplayer, "crater", &level));
  EXPECT_EQ(level.playerCount, 3u);
  EXPECT_EQ(level.races[0], 2);
  EXPECT_EQ(level.races[1], 1);
  const std::vector<LevelListEntry> listed = AppCall::LevelManagerMultiplayerLevels();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].first, "crater");
  EXPECT_TRUE(listed[0].second == level.hash);
  GameSettings::Instance()->setLevel(level.hash, level.playerCount);
  // The folder part is as the rule set wrote it; the file part is the upper-case name from the
  // folder listing.
  EXPECT_EQ(AppCall::GetLevelFile(), "data:maps\\CRATER.LEVEL");
  EXPECT_EQ(LevelChosenMaxPlayers(), 3);
  MD5Hash guid;
  EXPECT_TRUE(AppCall::GameRulesGetGuid("skirmish", &guid));
  EXPECT_FALSE(AppCall::LevelManagerFind(LevelDesc::SourceMultiplayer, "nowhere", &level));
}

TEST_F(LevelCallsInstalled, WithoutRuleSetsTheLoadStartFailsWithAMessage) {
  GameRulesLibrary::Startup();
  vr2test::ReportCapture capture;
  AppCall::RestartSettings();
  // A failed restart leaves no settings instance, so the level load below has to refuse as well.
  EXPECT_FALSE(GameSettings::Started());
  EXPECT_TRUE(capture.contains("there is no game rule set to start a game with"));
  EXPECT_FALSE(LevelLoadChosen(true));
}

}  // namespace
