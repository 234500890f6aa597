// A formation's move: it flies its formation to the goal and ends on arrival or when the
// formation has lost its ships; it travels in a save.

#include "game/commands/formationmovecommand.h"

#include <gtest/gtest.h>

#include "game/squadrons/formationtargetinfo.h"
#include "game/world/physics/physicsengine.h"
#include "support/save_image.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace {

// Ships that fly (Base FlyingSquadronTest) or that stand still and save (SquadronTest).
template <class Base>
class FormationMoveFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    ASSERT_TRUE(FormationMoveCommand::install());
    this->DefineShip("Wing", "s.SquadronSize = 3\ns.controllerType = 'Ship'\ns.mainEngineMaxSpeed = 300\n"
                       "s.goalReachEpsilon = 40\ns.aggressiveFormation = 'delta'\n"
                       "s.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'");
  }
  void TearDown() override {
    Formation::setCommandMakers({});
    SaveObjectRegistryInstall("FormationMoveCommand", nullptr);
    Base::TearDown();
  }
  static Squadron* Wing() {
    Squadron* squadron = SquadronTest::NewSquadron("Wing");
    squadron->ReformFormation(squadron->getFirstShip());
    squadron->rouse();
    return squadron;
  }
  static void Step(Squadron* squadron) {
    PhysicsEngine::i().solve(0.1f);
    universe->incrementFrameCount();
    squadron->update(0.1f);
  }
};
using FormationMoveTest = FormationMoveFixture<FlyingSquadronTest>;
using FormationMoveSaveTest = FormationMoveFixture<SquadronTest>;

TEST_F(FormationMoveTest, AMoveFliesToItsGoalAndEndsOnArrival) {
  Squadron* squadron = Wing();
  Formation& f = *squadron->getMainFormation();
  FlyToPoint goal(vector3(0, 0, 1500));
  goal.setDoPathFinding(false);
  f.Move(goal);
  auto* move = dynamic_cast<FormationMoveCommand*>(f.getCommand());
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(FC_Move, move->getType());
  EXPECT_EQ(1500.0f, move->getDestinationDtrm().z);
  EXPECT_EQ(1500.0f, f.getOriginalGoal().getDynamicPoint().getPosition().z);
  int steps = 0;
  while (f.getCommand() != nullptr && steps < 3000) {
    Step(squadron);
    ++steps;
  }
  EXPECT_EQ(nullptr, f.getCommand());
  EXPECT_GT(steps, 10);
  EXPECT_TRUE(f.finishedMovementGoals(false, 0.0f, false));
}

TEST_F(FormationMoveTest, AFormationWithoutShipsEndsItsMoveAtOnce) {
  Squadron* squadron = Wing();
  Formation& f = *squadron->getMainFormation();
  f.Move(FlyToPoint(vector3(0, 0, 1500)));
  ASSERT_NE(nullptr, f.getCommand());
  f.removeShips(Selection(f.getShips()));
  EXPECT_TRUE(f.getCommand()->update(0.1f));
}

TEST_F(FormationMoveSaveTest, AMoveRoundTripsThroughASave) {
  Squadron* squadron = Wing();
  FlyToPoint goal(vector3(100, 200, 300));
  goal.setMatchGoalHeading(true);
  squadron->getMainFormation()->Move(goal);
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  NewGame();
  SaveGameData data(image, SSWM_Binary, "move.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  ASSERT_EQ(1u, PlayerAt(0)->getAwakeSquadrons()->size());
  Formation* formation = PlayerAt(0)->getAwakeSquadrons()->at(0)->getMainFormation();
  ASSERT_NE(formation, nullptr);
  auto* move = dynamic_cast<FormationMoveCommand*>(formation->getCommand());
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(vector3(100, 200, 300), move->getDestinationDtrm());
  EXPECT_EQ(formation, move->getFormation());
  EXPECT_EQ(image, vr2test::SaveGameImage(ST_Normal, SSWM_Binary));
}

}  // namespace
}  // namespace squadtest
