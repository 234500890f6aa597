/*
 * Runs the start and end functions in the application's module tables for the random streams, the
 * event bus and the team colour registry, and checks the global objects they make and remove. Rows
 * are found by name in two tables, one for the application and one for a single game. The order
 * matters: the application row creates the streams before the game row resets them, and the
 * shutdowns run the other way round.
 */
#include "game/players/playersmodules.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/appinit.h"
#include "app/appsystems.h"
#include "app/gamemodules.h"
#include "game/players/gameeventsys.h"
#include "game/players/gamerandom.h"
#include "game/players/teamcolourregistry.h"

namespace {

// The table ends at a null name. An unknown name fails the test but still returns the first row,
// so the reference stays valid.
const InitItem& row(const InitItem* list, const char* name) {
  for (const InitItem* item = list; item->name != nullptr; ++item)
    if (std::strcmp(item->name, name) == 0) return *item;
  ADD_FAILURE() << "no row " << name;
  return *list;
}

TEST(PlayersModules, TheTablesRowsStartAndEndTheStreamsTheBusAndTheColours) {
  ASSERT_TRUE(PlayersModulesInstall());
  ASSERT_TRUE(row(initModuleList, "RandomStream").startup());
  ASSERT_NE(randomStreams, nullptr);
  // Draws one number to move the stream on, so the value below proves that the game row put the
  // state back.
  randomStreams->stream(RS_Game).hashRandom();
  ASSERT_TRUE(row(initGameModuleList, "RandomStream").startup());
  EXPECT_EQ(randomStreams->stream(RS_Game).hashRandom(), 2220841671u) << "a game starts from the fixed state";

  ASSERT_TRUE(row(initGameModuleList, "GameEventSys").startup());
  EXPECT_NE(GameEventSys::Instance(), nullptr);
  ASSERT_TRUE(row(initGameModuleList, "TeamColourRegistry").startup());
  EXPECT_NE(TeamColourRegistry::Instance(), nullptr);
  EXPECT_FALSE(row(initGameModuleList, "TeamColourRegistry").startup()) << "one registry at a time";

  EXPECT_TRUE(row(initGameModuleList, "TeamColourRegistry").shutdown());
  EXPECT_EQ(TeamColourRegistry::Instance(), nullptr);
  EXPECT_TRUE(row(initGameModuleList, "GameEventSys").shutdown());
  EXPECT_EQ(GameEventSys::Instance(), nullptr);
  EXPECT_TRUE(row(initGameModuleList, "RandomStream").shutdown());
  EXPECT_TRUE(row(initModuleList, "RandomStream").shutdown());
  EXPECT_EQ(randomStreams, nullptr);

  RaceModulesInstall();
  for (const char* name : {"RandomStream::parametersGet", "Race::Init", "Race::GetIdFromName"})
    EXPECT_TRUE(AppSystemFind(name)->installed()) << name;
  AppSystemUninstallAll();
}

}  // namespace
