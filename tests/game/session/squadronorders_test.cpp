// Squadron command orders: halting (with and without leaving strike groups) and whose
// squadrons an order may command.

#include "game/session/squadronorders.h"

#include <gtest/gtest.h>

#include "game/session/order.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace {

class SquadronOrders : public SquadronTest {
 protected:
  void SetUp() override {
    SquadronTest::SetUp();
    DefineFighter("Fighter", 3);
    ASSERT_NE(Type("Fighter"), nullptr);
    squadronOrdersInstall();
  }
  void TearDown() override {
    squadronOrdersUninstall();
    SquadronTest::TearDown();
  }

  // A squadron of the player moving under a test command.
  Squadron* Moving(int player) {
    Squadron* squadron = NewSquadron("Fighter", player);
    squadron->addCommand(new TestCommand(squadron, COMMAND_Move, Command::CO_Player, probe, "move"));
    EXPECT_EQ(squadron->getActiveCommand()->getCommandType(), COMMAND_Move);
    return squadron;
  }

  // Strike groups are opaque to squadrons: a marker object stands for one.
  int m_groupMarker = 0;
  StrikeGroup* Group() { return reinterpret_cast<StrikeGroup*>(&m_groupMarker); }
};

TEST_F(SquadronOrders, AHaltIdlesTheSquadronsAndLeavesStrikeGroupsOnlyWhenSplitting) {
  for (bool split : {false, true}) {
    Squadron* squadron = Moving(0);
    squadron->addToStrikeGroup(Group());
    HaltOrder(0, SquadronIDList{squadron->getID()}, split).Execute();
    EXPECT_EQ(squadron->getActiveCommand()->getCommandType(), COMMAND_Idle) << split;
    EXPECT_EQ(squadron->getStrikeGroup(), split ? nullptr : Group()) << split;
    squadron->unsetStrikeGroupPointer(Group());
  }
}

TEST_F(SquadronOrders, AnOrderSkipsTheSquadronsOfOtherPlayersAndDeadOnes) {
  Squadron* theirs = Moving(1);
  Squadron* mine = Moving(0);
  HaltOrder(0, SquadronIDList{theirs->getID(), 9999, mine->getID()}).Execute();
  EXPECT_EQ(theirs->getActiveCommand()->getCommandType(), COMMAND_Move);
  EXPECT_EQ(mine->getActiveCommand()->getCommandType(), COMMAND_Idle);
}

}  // namespace
}  // namespace squadtest
