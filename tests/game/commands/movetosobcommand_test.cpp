// A squadron's move to a space object: it follows the object (plus a world-space offset) and
// ends when the object dies, when the formation's move has ended, or when the object is a ship
// whose own command does not avoid this squadron's ships; plain moves aim once.

#include "game/commands/movetosobcommand.h"

#include <gtest/gtest.h>

#include "game/squadrons/formationtargetinfo.h"
#include "tests/game/commands/squadroncommand_fixture.h"

namespace squadtest {
namespace {

using MoveToSobTest = SquadronCommandTest;

// A command that does not avoid the given object.
class BrushingCommand : public TestCommand {
 public:
  BrushingCommand(Squadron* squadron, Probe& probe, Sob* brushed)
      : TestCommand(squadron, COMMAND_Guard, CO_Game, probe, "brushing"), m_brushed(brushed) {}
  Sob* getSobToNotAvoid() const override { return m_brushed; }

 private:
  Sob* m_brushed;
};

MoveToSobCommand* ActiveMoveTo(Squadron* squadron) {
  return dynamic_cast<MoveToSobCommand*>(squadron->getActiveCommand());
}

TEST_F(MoveToSobTest, AMoveToAnObjectWhoseTargetDiesFinishesNextUpdate) {
  Squadron* squadron = Squad();
  Ship* target = Squad("Mover", 1)->getFirstShip();
  const vector3 offset(0, 100, 0);
  squadron->orderMoveToSobCommand(target->getSobID(), offset, 0, Command::CO_Player);
  MoveToSobCommand* move = ActiveMoveTo(squadron);
  ASSERT_NE(move, nullptr);
  ASSERT_TRUE(move->update(0.1f));
  const DynamicPoint& point = squadron->getMainFormation()->getOriginalGoal().getDynamicPoint();
  EXPECT_EQ(point.getKind(), DynamicPoint::SpaceObject);
  EXPECT_EQ(point.getSobID().getID(), target->getSobID().getID());
  EXPECT_EQ(move->getDestinationDtrm(), target->getPosition() + offset);
  EXPECT_TRUE(move->update(0.1f));

  target->makeDead(Sob::Retired, 0);
  EXPECT_EQ(move->getDestinationDtrm(), squadron->getPositionDtrm());
  EXPECT_FALSE(move->update(0.1f));
}

// A sub-destination comes first; a plain move aims once where the object was.
TEST_F(MoveToSobTest, SubDestinationsAndPlainMoves) {
  Squadron* squadron = Squad();
  Ship* target = Squad("Mover", 1)->getFirstShip();
  const vector3 sub = squadron->getPositionDtrm() + vector3(0, 0, 50);
  ASSERT_NE(squadron->orderMoveToSobCommand(target->getSobID(), vector3::zero, sub, 0, Command::CO_Game), nullptr);
  MoveToSobCommand* move = ActiveMoveTo(squadron);
  ASSERT_TRUE(move->usesSubDestination());
  ASSERT_TRUE(move->update(0.1f));
  const FormationTargetInfo& goal = squadron->getMainFormation()->getOriginalGoal();
  EXPECT_EQ(goal.getDynamicPoint().getKind(), DynamicPoint::Fixed);
  EXPECT_EQ(goal.getDynamicPoint().getPosition(), sub);
  ASSERT_TRUE(move->update(0.1f));  // within 100 units of it
  EXPECT_FALSE(move->usesSubDestination());
  ASSERT_TRUE(move->update(0.1f));
  EXPECT_EQ(goal.getDynamicPoint().getKind(), DynamicPoint::SpaceObject);

  Squadron* plain = Squad("Plain");
  Command* made = plain->orderMoveToSobCommand(target->getSobID(), vector3::zero, sub, 0, Command::CO_Game);
  MoveToSobCommand* aimed = ActiveMoveTo(plain);
  EXPECT_EQ(made, aimed);
  ASSERT_NE(aimed, nullptr);
  EXPECT_FALSE(aimed->usesSubDestination());
  const vector3 where = target->getPosition();
  ASSERT_TRUE(aimed->update(0.1f));
  EXPECT_EQ(plain->getMainFormation()->getOriginalGoal().getDynamicPoint().getKind(), DynamicPoint::Fixed);
  target->getRigidBody()->setPosition(where + vector3(500, 0, 0));
  target->changedPosition();
  EXPECT_EQ(aimed->getDestinationDtrm(), where);
  EXPECT_FALSE(plain->canExecuteOrder(26));
}

// Every eighth step, staggered by the squadron's id, the goal is issued again, matching the
// target's heading.
TEST_F(MoveToSobTest, TheMoveFollowsItsTargetEveryEighthStep) {
  Squadron* squadron = Squad();
  Ship* target = Squad("Mover", 1)->getFirstShip();
  squadron->orderMoveToSobCommand(target->getSobID(), vector3::zero, 0, Command::CO_Game);
  MoveToSobCommand* move = ActiveMoveTo(squadron);
  ASSERT_TRUE(move->update(0.1f));
  const FormationTargetInfo& goal = squadron->getMainFormation()->getOriginalGoal();
  int followed = 0;
  for (int step = 0; step < 8; ++step) {
    universe->incrementFrameCount();
    const bool due = (squadron->getID() + universe->getFrameCount()) % 8 == 0;
    ASSERT_TRUE(move->update(0.1f));
    EXPECT_EQ(goal.getMatchGoalHeading(), due || followed > 0);
    followed += due ? 1 : 0;
  }
  EXPECT_EQ(followed, 1);
}

// A target ship whose squadron's command does not avoid one of this squadron's ships ends the
// move on its next moving step.
TEST_F(MoveToSobTest, ATargetThatDoesNotAvoidUsEndsTheMove) {
  Squadron* squadron = Squad();
  Squadron* other = Squad("Mover", 1);
  squadron->orderMoveToSobCommand(other->getFirstShip()->getSobID(), vector3::zero, 0, Command::CO_Game);
  MoveToSobCommand* move = ActiveMoveTo(squadron);
  ASSERT_TRUE(move->update(0.1f));
  ASSERT_TRUE(move->update(0.1f));
  other->addCommand(new BrushingCommand(other, probe, squadron->getShips()[2]));
  EXPECT_FALSE(move->update(0.1f));
  other->killAllCommands();
}

}  // namespace
}  // namespace squadtest
