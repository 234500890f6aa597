// The waypoint move: the walk along its points (forward, backward, looped; slowing only at the
// end of an unlooped path), the clamped start, the command offered before the first step that
// becomes the final command, the attack-move that suspends the walk for an attack and resumes
// it, and the builder's refusal of an empty path; and the plain attack-move to one point, which
// suspends itself the same way.

#include "game/commands/waypointmovecommand.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/commands/attackmovecommand.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/squadrons/retaliation.h"
#include "game/squadrons/upcalls.h"
#include "tests/game/commands/squadroncommand_fixture.h"
#include "tests/support/report_capture.h"

namespace squadtest {
namespace {

int g_attacks = 0;

class WaypointMoveTest : public SquadronCommandTest {
 protected:
  std::string tuning() const override {
    return "Formation = { VelocityMultiplier = 0.5, TurnVelocityMultiplier = 0.7 }\n"
           "TimingInfo = { inactiveIdleTime = 1, idleScanningForRetaliationTargetsTiming = 4,\n"
           "               moveScanningForRetaliationTargetsTiming = 4 }\n";
  }
  void SetUp() override {
    SquadronCommandTest::SetUp();
    ASSERT_TRUE(WaypointMoveCommand::install());
    SquadronsUpCalls squadrons = squadronsUpCalls();
    WaypointMoveCommand::fillUpCalls(squadrons);
    setSquadronsUpCalls(squadrons);
    // The ships may follow paths as they may move.
    ShipsUpCalls ships = shipsUpCalls();
    ships.orderRule = [](int32_t order) {
      if (order == 7) return Ship::OrderRule{Ship::OrderRule::ByAbility, AB_Move};
      if (order == 2) return Ship::OrderRule{s_shipsCanAttack ? Ship::OrderRule::Always : Ship::OrderRule::Never, 0};
      if (order == 1 || order == 26) return Ship::OrderRule{Ship::OrderRule::ByAbility, AB_Move};
      if (order == 6) return Ship::OrderRule{Ship::OrderRule::Always, 0};
      return Ship::OrderRule{};
    };
    setShipsUpCalls(ships);
    g_attacks = 0;
  }
  void TearDown() override {
    Squadron::setAttackMakerForTests(nullptr);
    setAttackableForTests(nullptr);
    SaveObjectRegistryInstall("WaypointMoveCommand", nullptr);
    SquadronCommandTest::TearDown();
  }

  static WaypointMoveCommand* Active(Squadron* squadron) {
    return dynamic_cast<WaypointMoveCommand*>(squadron->getActiveCommand());
  }
  // Points 10 units apart from the squadron's formation: each is reached at once.
  static std::vector<vector3> Near(Squadron* squadron, int count) {
    std::vector<vector3> points;
    const vector3 at = squadron->getMainFormation()->getPosition();
    for (int i = 0; i < count; ++i) points.push_back(at + vector3(0, 0, 10.0f * static_cast<float>(i + 1)));
    return points;
  }
};

struct Leg {
  int index;
  bool slows;
};

// Each update issues one move; the goals run through the path in the walk's order.
TEST_F(WaypointMoveTest, TheWalksVisitThePointsAndSlowOnlyAtTheEndOfAnUnloopedPath) {
  const struct {
    const char* name;
    int points;
    bool forward;
    uint32_t start;
    bool looped;
    std::vector<Leg> legs;
    bool finishes;
  } cases[] = {
      {"one point", 1, true, 0, false, {{0, false}}, true},
      {"three forward", 3, true, 0, false, {{0, false}, {1, false}, {2, true}}, true},
      {"three backward", 3, false, 2, false, {{2, false}, {1, false}, {0, true}}, true},
      {"backward looped", 3, false, 2, true, {{2, false}, {1, false}, {0, false}, {2, false}, {1, false}, {0, false}},
       false},
      {"forward looped", 2, true, 0, true, {{0, false}, {1, false}, {0, false}, {1, false}}, false},
      {"start past the end", 3, true, 7, false, {{2, false}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Squadron* squadron = Squad();
    const std::vector<vector3> path = Near(squadron, c.points);
    squadron->orderWaypointMoveCommand(0, path, c.forward, c.start, c.looped, false, SobID(), Command::CO_Player);
    WaypointMoveCommand* move = Active(squadron);
    ASSERT_NE(move, nullptr);
    const FormationTargetInfo& goal = squadron->getMainFormation()->getOriginalGoal();
    // A new leg starts when the index moves on; a leg takes a few steps of the formations.
    std::vector<Leg> legs;
    for (int step = 0; step < 200 && legs.size() < c.legs.size() && Active(squadron) == move; ++step) {
      squadron->update(0.1f);  // the formations step first, then the command
      if (Active(squadron) != move || (!legs.empty() && legs.back().index == move->getCurrentIndex())) continue;
      legs.push_back({move->getCurrentIndex(), goal.getSlowDownAtGoal()});
      EXPECT_EQ(goal.getDynamicPoint().getPosition(), path[static_cast<size_t>(move->getCurrentIndex())]);
      EXPECT_TRUE(goal.getDoPathFinding());
      EXPECT_FALSE(goal.getMatchGoalHeading());
    }
    ASSERT_EQ(legs.size(), c.legs.size());
    for (size_t i = 0; i < legs.size(); ++i) {
      EXPECT_EQ(legs[i].index, c.legs[i].index) << "leg " << i;
      EXPECT_EQ(legs[i].slows, c.legs[i].slows) << "leg " << i;
    }
    for (int step = 0; step < 20 && Active(squadron) == move; ++step) squadron->update(0.1f);
    EXPECT_EQ(Active(squadron) != move, c.finishes);
    squadron->orderIdleCommand(0, Command::CO_Game);
  }
}

// A command offered before the first step waits as the final command and takes over at the
// end; one offered after it interrupts the walk at once.
TEST_F(WaypointMoveTest, TheFirstOfferBecomesTheFinalCommand) {
  Squadron* squadron = Squad();
  squadron->orderWaypointMoveCommand(0, Near(squadron, 1), true, 0, false, false, SobID(), Command::CO_Player);
  WaypointMoveCommand* move = Active(squadron);
  ASSERT_NE(move, nullptr);
  auto* final = new StubCommand(squadron, COMMAND_Guard);
  EXPECT_TRUE(squadron->addCommand(final));
  EXPECT_EQ(squadron->getActiveCommand(), move);
  EXPECT_EQ(move->getFinalCommand(), final);
  // Arriving at the point, the final command takes over and the move is gone.
  for (int step = 0; step < 20 && squadron->getActiveCommand() == move; ++step) squadron->update(0.1f);
  EXPECT_EQ(squadron->getActiveCommand(), final);
  EXPECT_EQ(squadron->getInactiveCommand(), nullptr);

  squadron->orderWaypointMoveCommand(0, Near(squadron, 2), true, 0, false, false, SobID(), Command::CO_Player);
  move = Active(squadron);
  ASSERT_NE(move, nullptr);
  squadron->update(0.1f);
  auto* later = new StubCommand(squadron, COMMAND_Guard);
  EXPECT_TRUE(squadron->addCommand(later));
  EXPECT_EQ(squadron->getActiveCommand(), later);
}

// On a scan step the enemies found suspend the walk for an attack; when the attack ends the
// squadron flies to the same point again.
TEST_F(WaypointMoveTest, AnAttackMoveSuspendsForTheAttackAndResumes) {
  s_shipsCanAttack = true;
  setAttackableForTests([](Command*, Sob*) { return true; });
  Squadron::setAttackMakerForTests([](Squadron* squadron, const Selection& targets, Command::CommandOrigin origin,
                                      bool retaliating, bool, const vector3&) -> Command* {
    EXPECT_EQ(targets.size(), 1u);
    EXPECT_EQ(origin, Command::CO_Game);
    EXPECT_TRUE(retaliating);
    ++g_attacks;
    return new StubCommand(squadron, COMMAND_Attack);
  });
  Squadron* squadron = Squad();
  std::vector<vector3> path = Near(squadron, 1);
  path.push_back(path[0] + vector3(0, 0, 5000));
  squadron->orderWaypointMoveCommand(0, path, true, 0, false, true, SobID(), Command::CO_Player);
  WaypointMoveCommand* move = Active(squadron);
  ASSERT_NE(move, nullptr);
  ASSERT_TRUE(move->isAttackMove());
  for (int step = 0; step < 20 && move->getCurrentIndex() == 0; ++step) squadron->update(0.1f);
  ASSERT_EQ(move->getCurrentIndex(), 1);
  squadron->getFirstShip()->m_shipsAttacking.push_back(Squad("Mover", 1)->getFirstShip());
  for (int step = 0; step < 8 && g_attacks == 0; ++step) {
    universe->incrementFrameCount();
    squadron->update(0.1f);
  }
  ASSERT_EQ(g_attacks, 1);
  auto* attack = dynamic_cast<StubCommand*>(squadron->getActiveCommand());
  ASSERT_NE(attack, nullptr);
  EXPECT_EQ(squadron->getInactiveCommand(), move);
  EXPECT_EQ(move->getMoveState(), 0);

  squadron->getFirstShip()->m_shipsAttacking.clear();
  attack->finished = true;
  squadron->update(0.1f);  // the attack ends and the move is active again
  EXPECT_EQ(squadron->getActiveCommand(), move);
  squadron->update(0.1f);
  EXPECT_EQ(move->getCurrentIndex(), 1);
  EXPECT_EQ(squadron->getMainFormation()->getOriginalGoal().getDynamicPoint().getPosition(), path[1]);
}

// The move to one point scans on the steps its first ship's serial gives, and starts over from
// the beginning once the attack is over.
TEST_F(WaypointMoveTest, AnAttackMoveCommandScansOnItsStepsAndStartsOverAfterTheAttack) {
  ASSERT_TRUE(AttackMoveCommand::install());
  s_shipsCanAttack = true;
  setAttackableForTests([](Command*, Sob*) { return true; });
  Squadron::setAttackMakerForTests([](Squadron* squadron, const Selection&, Command::CommandOrigin, bool retaliating,
                                      bool special, const vector3&) -> Command* {
    EXPECT_TRUE(retaliating);
    EXPECT_FALSE(special);
    ++g_attacks;
    return new StubCommand(squadron, COMMAND_Attack);
  });
  Squadron* squadron = Squad();
  const vector3 to = squadron->getMainFormation()->getPosition() + vector3(0, 0, 5000);
  squadron->orderMoveCommand(to, 0, true, Command::CO_Player);
  auto* move = dynamic_cast<AttackMoveCommand*>(squadron->getActiveCommand());
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->getCommandType(), COMMAND_AttackMove);
  squadron->update(0.1f);
  ASSERT_EQ(move->getMoveState(), 1);
  squadron->getFirstShip()->m_shipsAttacking.push_back(Squad("Mover", 1)->getFirstShip());
  const uint32_t serial = squadron->getFirstShip()->getSobID().getNumberPartOfID();
  uint32_t frame = 0;
  for (int step = 0; step < 8 && g_attacks == 0; ++step) {
    universe->incrementFrameCount();
    frame = universe->getFrameCount();
    squadron->update(0.1f);
    // The period is 4 steps in this tuning.
    EXPECT_EQ(g_attacks, (frame + serial) % 4 == 0 ? 1 : 0) << frame;
  }
  ASSERT_EQ(g_attacks, 1);
  auto* attack = dynamic_cast<StubCommand*>(squadron->getActiveCommand());
  ASSERT_NE(attack, nullptr);
  EXPECT_EQ(squadron->getInactiveCommand(), move);
  EXPECT_EQ(move->getMoveState(), 0);
  squadron->getFirstShip()->m_shipsAttacking.clear();
  attack->finished = true;
  squadron->update(0.1f);
  EXPECT_EQ(squadron->getActiveCommand(), move);
  squadron->update(0.1f);
  EXPECT_EQ(move->getMoveState(), 1);
  EXPECT_EQ(squadron->getMainFormation()->getOriginalGoal().getDynamicPoint().getPosition(), to);
  // Ships that cannot attack make a plain move.
  s_shipsCanAttack = false;
  squadron->orderMoveCommand(to, 0, true, Command::CO_Player);
  EXPECT_EQ(dynamic_cast<AttackMoveCommand*>(squadron->getActiveCommand()), nullptr);
  SaveObjectRegistryInstall("AttackMoveCommand", nullptr);
}

TEST_F(WaypointMoveTest, AnAttackMoveOfShipsThatCannotAttackIsAPlainWalk) {
  Squadron* squadron = Squad();
  squadron->orderWaypointMoveCommand(0, Near(squadron, 1), true, 0, false, true, SobID(), Command::CO_Player);
  ASSERT_NE(Active(squadron), nullptr);
  EXPECT_FALSE(Active(squadron)->isAttackMove());
}

TEST_F(WaypointMoveTest, AnEmptyPathIsRefusedWithATrace) {
  Squadron* squadron = Squad();
  Command* before = squadron->getActiveCommand();
  vr2test::ReportCapture capture;
  squadron->orderWaypointMoveCommand(0, {}, true, 0, false, false, SobID(), Command::CO_Player);
  EXPECT_EQ(squadron->getActiveCommand(), before);
  EXPECT_TRUE(capture.contains("a waypoint move without points is refused"));
}

}  // namespace
}  // namespace squadtest
