/*
 * Starts the world's modules through their rows in the real game table, uses them once and shuts
 * them down. Rows are found by name, started with the statics first, and shut down with
 * PhysicsEngine before SobID.
 */
#include "game/world/worldmodules.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/appsystems.h"
#include "app/gamemodules.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/sobid.h"
#include "tests/game/world/test_sob.h"

namespace {

const InitItem& row(const char* name) {
  for (const InitItem* item = initGameModuleList; item->name != nullptr; ++item)
    if (std::strcmp(item->name, name) == 0) return *item;
  ADD_FAILURE() << "no row " << name;
  // ADD_FAILURE records the failure without stopping the test, so a reference must still be
  // returned.
  return initGameModuleList[GAME_MODULE_COUNT];
}

TEST(WorldModulesTest, TheGameTablesRowsStartAndEndTheWorld) {
  ASSERT_TRUE(WorldModulesInstall());
  ASSERT_TRUE(row("Sob Statics").startup());
  ASSERT_TRUE(row("SobID").startup());
  ASSERT_TRUE(row("PhysicsEngine").startup());
  vr2test::InstallPlainStatics();
  {
    // The inner block destroys this object before the statics are removed and before LiveCount is
    // expected to be 0.
    vr2test::TestSob first;
    EXPECT_EQ(first.getSobID().getID(), 16u);
    PhysicsEngine::i();
  }
  vr2test::RemovePlainStatics();
  EXPECT_TRUE(row("PhysicsEngine").shutdown());
  EXPECT_TRUE(row("SobID").shutdown());
  EXPECT_EQ(SobID::LiveCount(), 0u);
  for (const char* name : {"Selection::saveStatics", "Selection::restoreStatics", "Selection::save", "SobID::getID",
                           "UniverseInterp::Startup", "UniverseInterp::Shutdown"})
    EXPECT_TRUE(AppSystemFind(name)->installed()) << name;
  AppSystemUninstallAll();
}

}  // namespace
