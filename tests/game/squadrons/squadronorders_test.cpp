// The squadrons' move, idle and move-to-object builders: which orders make a command, what the
// active command is told afterwards, and which events they publish.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/players/gameevents.h"
#include "game/squadrons/formation.h"
#include "game/commands/movecommand.h"
#include "game/commands/movetosobcommand.h"
#include "game/squadrons/formationcommand.h"
#include "game/squadrons/upcalls.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace {

Probe g_probe;

// The active command as a move, or null.
MoveCommand* ActiveMove(const Squadron* squadron) { return dynamic_cast<MoveCommand*>(squadron->getActiveCommand()); }

// A formation command that takes every move request (an attack re-routing itself).
class ReroutingCommand : public FormationCommand {
 public:
  using FormationCommand::FormationCommand;
  bool update(float) override { return false; }
  FormationCommandType getType() const override { return FC_Attack; }
  bool handleMoveRequest(const vector3&) override { return true; }
  bool canHandleMoveRequests() const override { return true; }
};

class OrderTest : public SquadronTest {
 protected:
  void SetUp() override {
    SquadronTest::SetUp();
    g_probe = Probe();
    DefineShip("Mover", "s.SquadronSize = 3\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                        "s.passiveFormation = 'delta'\naddAbility(s, 'MoveCommand', 1, 0)");
    DefineFighter("Fixed", 3);
  }
  void TearDown() override {
    setSquadronsUpCalls({});
    SquadronTest::TearDown();
  }
  Squadron* Mover() {
    return NewSquadron("Mover");
  }
};

// Only a player's orders that become active publish; the game's and scripts' never do.
TEST_F(OrderTest, OnlyPlayersOrdersPublishCommandEvents) {
  for (Command::CommandOrigin origin : {Command::CO_Player, Command::CO_Game, Command::CO_Script}) {
    SCOPED_TRACE(origin);
    Squadron* squadron = Mover();
    Squadron* target = Mover();
    CommandEvents events;
    squadron->orderMoveCommand(vector3(0, 0, 500), 0, false, origin);
    squadron->orderIdleCommand(0, origin);
    squadron->orderMoveToSobCommand(target->getFirstShip()->getSobID(), vector3::zero, 0, origin);
    ASSERT_NE(dynamic_cast<MoveToSobCommand*>(squadron->getActiveCommand()), nullptr);
    if (origin == Command::CO_Player) {
      EXPECT_EQ(events.given, (std::vector<int32_t>{COMMAND_Move, COMMAND_MoveToSob}));
      EXPECT_EQ(events.cancelled, std::vector<int32_t>{COMMAND_Move});
    } else {
      EXPECT_TRUE(events.given.empty());
      EXPECT_TRUE(events.cancelled.empty());
    }
  }
}

// A player's idle cancels a move or an attack by name and anything else as 0, and clears the
// ships' attackers; a refused idle publishes nothing and clears nothing.
TEST_F(OrderTest, IdleCancelsWhatWasActive) {
  const struct {
    CommandType active;
    bool interruptible;
    std::vector<int32_t> cancelled;
  } cases[] = {
      {COMMAND_Move, true, {COMMAND_Move}},
      {COMMAND_Attack, true, {COMMAND_Attack}},
      {COMMAND_Guard, true, {0}},
      {COMMAND_Idle, true, {0}},
      {COMMAND_Attack, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.active);
    Squadron* squadron = Mover();
    auto* active = new TestCommand(squadron, c.active, Command::CO_Player, g_probe, "active");
    active->interruptible = c.interruptible;
    ASSERT_TRUE(squadron->addCommand(active));
    Ship* ship = squadron->getFirstShip();
    ship->m_shipsAttacking.push_back(squadron->getShips()[1]);
    CommandEvents events;
    squadron->orderIdleCommand(0, Command::CO_Player);
    EXPECT_EQ(events.cancelled, c.cancelled);
    EXPECT_TRUE(events.given.empty());
    EXPECT_EQ(ship->isBeingAttacked(), !c.interruptible);
    squadron->killAllCommands();
  }
}

// Ships that cannot carry out the order get nothing; ships that can get a new move each time
// (an attack-move is a move until the move command tells them apart).
TEST_F(OrderTest, TheFirstShipDecidesWhatIsMade) {
  Squadron* fixed = NewSquadron("Fixed");
  Squadron* mover = Mover();
  fixed->orderMoveCommand(vector3(0, 0, 500), 0, true, Command::CO_Player);
  fixed->orderMoveToSobCommand(mover->getFirstShip()->getSobID(), vector3::zero, 0, Command::CO_Player);
  EXPECT_EQ(fixed->orderMoveToSobCommand(mover->getFirstShip()->getSobID(), vector3::zero, vector3(0, 0, 10), 0,
                                         Command::CO_Player),
            nullptr);
  EXPECT_EQ(fixed->getActiveCommand()->getCommandType(), COMMAND_Idle);

  const struct {
    bool canAttack, attackMove;
    float z;
  } orders[] = {{false, true, 500}, {true, true, 600}, {true, false, 700}};
  for (const auto& order : orders) {
    s_shipsCanAttack = order.canAttack;
    mover->orderMoveCommand(vector3(0, 0, order.z), 0, order.attackMove, Command::CO_Player);
    ASSERT_NE(ActiveMove(mover), nullptr);
    EXPECT_EQ(ActiveMove(mover)->getDestinationDtrm(), vector3(0, 0, order.z));
  }

  // A squadron without ships carries out nothing, not even an idle order.
  Squadron empty(Selection(), "empty");
  empty.orderIdleCommand(0, Command::CO_Player);
  EXPECT_EQ(empty.getActiveCommand(), nullptr);
}

// The longer forms adjust the active command afterwards when it is a move; the move to an
// object answers the active one or null.
TEST_F(OrderTest, TheLongerFormsAdjustTheActiveCommand) {
  Squadron* squadron = Mover();
  squadron->orderMoveCommand(vector3(0, 0, 100), vector3(0, 0, 500), vector3(1, 0, 0), 0, false,
                             Command::CO_Player);
  MoveCommand* move = ActiveMove(squadron);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->getDestinationDtrm(), vector3(0, 0, 500));
  EXPECT_TRUE(move->usesHeading());
  EXPECT_EQ(move->getHeading(), vector3(1, 0, 0));
  EXPECT_TRUE(move->usesSubDestination());
  EXPECT_EQ(move->getSubDestination(), vector3(0, 0, 100));
  // A move refused by an active command that is no move leaves it as it was.
  auto* held = new TestCommand(squadron, COMMAND_Move, Command::CO_Player, g_probe, "held");
  ASSERT_TRUE(squadron->addCommand(held));
  held->interruptible = false;
  squadron->orderMoveCommand(vector3(0, 0, 900), vector3(0, 1, 0), 0, false, Command::CO_Player);
  // The refused move of the same kind is dropped; the one active stays.
  EXPECT_EQ(squadron->getActiveCommand(), held);
  EXPECT_EQ(squadron->getFrustratedCommand(), nullptr);
  squadron->killAllCommands();

  const SobID target = Mover()->getFirstShip()->getSobID();
  Command* made = squadron->orderMoveToSobCommand(target, vector3::zero, vector3(0, 0, 10), 0, Command::CO_Game);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made, squadron->getActiveCommand());
  auto* guard = new TestCommand(squadron, COMMAND_Guard, Command::CO_Game, g_probe, "guard");
  ASSERT_TRUE(squadron->addCommand(guard));
  guard->interruptible = false;
  EXPECT_EQ(squadron->orderMoveToSobCommand(target, vector3::zero, vector3(0, 0, 10), 0, Command::CO_Game), nullptr);
  squadron->killAllCommands();
}

// An active command whose formation commands take the move re-routes instead: nothing is
// made, and an attack tells of it with combat code 9.
TEST_F(OrderTest, AnActiveCommandThatTakesTheMoveKeepsIt) {
  SquadronsUpCalls calls;
  calls.makeFormationAttack = [](Formation& formation, const Selection&) -> FormationCommand* {
    return new ReroutingCommand(&formation);
  };
  setSquadronsUpCalls(calls);
  for (CommandType type : {COMMAND_Attack, COMMAND_Guard}) {
    SCOPED_TRACE(type);
    Squadron* squadron = Mover();
    Command* active = new TestCommand(squadron, type, Command::CO_Player, g_probe, "active");
    ASSERT_TRUE(squadron->addCommand(active));
    squadron->getMainFormation()->Attack(nullptr, Selection());
    CommandEvents events;
    squadron->orderMoveCommand(vector3(0, 0, 500), 0, false, Command::CO_Player);
    EXPECT_EQ(squadron->getActiveCommand(), active);
    EXPECT_TRUE(events.given.empty());
    EXPECT_EQ(events.combat, type == COMMAND_Attack ? std::vector<int32_t>{9} : std::vector<int32_t>{});
    squadron->killAllCommands();
  }
}

}  // namespace
}  // namespace squadtest
