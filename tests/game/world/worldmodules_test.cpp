#include "game/world/worldmodules.h"

#include <gtest/gtest.h>

#include "game/world/physics/physicsengine.h"
#include "game/world/sob/sobid.h"
#include "tests/game/world/test_sob.h"

namespace {

TEST(WorldModulesTest, RowsStartAndEndAGame) {
  const InitItem* rows = WorldModuleRows();
  InitList list{0, rows};
  ASSERT_EQ(initStartupSystems(list, nullptr), nullptr);
  EXPECT_EQ(list.count, 5);
  {
    vr2test::TestSob first;
    EXPECT_EQ(first.getSobID().getID(), 16u);
    PhysicsEngine::i();
  }
  ASSERT_EQ(initShutdownSystems(list), nullptr);
  EXPECT_EQ(SobID::LiveCount(), 0u);
  EXPECT_STREQ(rows[0].name, "Select Restore");
  EXPECT_STREQ(rows[3].name, "Sob Statics");
  EXPECT_STREQ(rows[4].name, "SobID");
  EXPECT_EQ(rows[5].name, nullptr);
}

}  // namespace
