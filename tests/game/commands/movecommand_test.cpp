// A squadron's move: it gives every formation a move to its goal (a sub-destination first,
// then the destination with the heading), ends when the first formation's move has ended or
// the ships are gone, and plain moves switch the ships' abilities off and skip sub-destinations.

#include "game/commands/movecommand.h"

#include <gtest/gtest.h>

#include "game/squadrons/formationtargetinfo.h"
#include "tests/game/commands/squadroncommand_fixture.h"

namespace squadtest {
namespace {

using MoveTest = SquadronCommandTest;

MoveCommand* ActiveMove(Squadron* squadron) { return dynamic_cast<MoveCommand*>(squadron->getActiveCommand()); }

TEST(MoveHeading, TheRowsAreSideUpAndTheHeadingAsGiven) {
  const struct {
    vector3 heading, side, up;
  } cases[] = {
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},    // straight up: no side from the cross product
      {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},  // straight down
      {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
      {{0, 0, 2}, {-1, 0, 0}, {0, 1, 0}},   // the heading row is not normalised
      {{3, 0, 0}, {0, 0, 1}, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.heading.x << " " << c.heading.y << " " << c.heading.z);
    const matrix3 m = MoveCommand::headingOrientation(c.heading);
    EXPECT_EQ(m.GetRow(0), c.side);
    EXPECT_EQ(m.GetRow(1), c.up);
    EXPECT_EQ(m.GetRow(2), c.heading);
  }
}

TEST_F(MoveTest, AMoveWithoutShipsFinishesAtOnce) {
  auto* empty = new Squadron(Selection(), "empty");
  universe->addSquadron(empty);
  MoveCommand move(empty, vector3(0, 0, 500), Command::CO_Game);
  EXPECT_FALSE(move.update(0.1f));
}

// The sub-destination is flown to without the heading; once the first formation has got as far
// as its path goes, the move is issued again to the destination with the heading.
TEST_F(MoveTest, ASubDestinationComesFirstAndTheHeadingAfter) {
  Squadron* squadron = Squad();
  const vector3 start = squadron->getMainFormation()->getPosition();
  const vector3 sub = start + vector3(0, 0, 50);
  const vector3 destination = start + vector3(0, 0, 3000);
  squadron->orderMoveCommand(sub, destination, vector3(0, 1, 0), 0, false, Command::CO_Player);
  MoveCommand* move = ActiveMove(squadron);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->getDestinationDtrm(), destination);
  ASSERT_TRUE(move->usesSubDestination());
  ASSERT_TRUE(move->usesHeading());

  const FormationTargetInfo& goal = squadron->getMainFormation()->getOriginalGoal();
  ASSERT_TRUE(move->update(0.1f));
  EXPECT_EQ(goal.getDynamicPoint().getPosition(), sub);
  EXPECT_FALSE(goal.getMatchGoalHeading());
  EXPECT_TRUE(goal.getDoPathFinding());
  EXPECT_TRUE(goal.getMoveInfinitelyClose());

  ASSERT_TRUE(move->update(0.1f));  // within 100 units of the sub-destination
  EXPECT_FALSE(move->usesSubDestination());
  EXPECT_EQ(move->getMoveState(), 0);
  ASSERT_TRUE(move->update(0.1f));
  EXPECT_EQ(goal.getDynamicPoint().getPosition(), destination);
  EXPECT_TRUE(goal.getMatchGoalHeading());
  EXPECT_EQ(goal.getDynamicPoint().getMatrix(), MoveCommand::headingOrientation(vector3(0, 1, 0)));
}

// The move ends once the first formation has no formation command; a reset stops the
// formations and issues the move again.
TEST_F(MoveTest, TheMoveEndsWithTheFormationsMove) {
  Squadron* squadron = Squad();
  squadron->orderMoveCommand(vector3(0, 0, 3000), 0, false, Command::CO_Game);
  MoveCommand* move = ActiveMove(squadron);
  ASSERT_NE(move, nullptr);
  ASSERT_TRUE(move->update(0.1f));
  Formation* formation = squadron->getMainFormation();
  ASSERT_NE(formation->getCommand(), nullptr);
  EXPECT_TRUE(move->update(0.1f));

  move->resetCommand();
  EXPECT_EQ(move->getMoveState(), 0);
  ASSERT_TRUE(move->update(0.1f));
  ASSERT_NE(formation->getCommand(), nullptr);
  formation->Idle();
  EXPECT_FALSE(move->update(0.1f));
}

// A plain move ignores the sub-destination and switches the ships' abilities off when issued.
TEST_F(MoveTest, APlainMoveSkipsTheSubDestinationAndDisablesTheShips) {
  Squadron* squadron = Squad("Plain");
  squadron->orderMoveCommand(vector3(0, 0, 50), vector3(0, 0, 3000), vector3(1, 0, 0), 0, false, Command::CO_Game);
  MoveCommand* move = ActiveMove(squadron);
  ASSERT_NE(move, nullptr);
  EXPECT_FALSE(move->usesSubDestination());
  EXPECT_TRUE(squadron->canExecuteOrder(1));
  ASSERT_TRUE(move->update(0.1f));
  EXPECT_EQ(squadron->getMainFormation()->getOriginalGoal().getDynamicPoint().getPosition(), vector3(0, 0, 3000));
  EXPECT_FALSE(squadron->canExecuteOrder(1));
}

TEST_F(MoveTest, AnAttackMoveForShipsThatCannotAttackIsAPlainMove) {
  Squadron* squadron = Squad();
  squadron->orderMoveCommand(vector3(0, 0, 3000), 0, true, Command::CO_Player);
  ASSERT_NE(squadron->getActiveCommand(), nullptr);
  EXPECT_EQ(squadron->getActiveCommand()->getCommandType(), COMMAND_Move);
  EXPECT_NE(ActiveMove(squadron), nullptr);
}

}  // namespace
}  // namespace squadtest
