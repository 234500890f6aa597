// The squadrons' move, idle and move-to-object builders over stand-in commands: which orders
// make a command, what the active command is told afterwards, and which events they publish.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/players/gameevents.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationcommand.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace {

// What the stand-in makers were asked, in order.
std::vector<std::string> g_asked;
Probe g_probe;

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
    g_asked.clear();
    g_probe = Probe();
    DefineShip("Mover", "s.SquadronSize = 3\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                        "s.passiveFormation = 'delta'\naddAbility(s, 'MoveCommand', 1, 0)");
    DefineFighter("Fixed", 3);
    Squadron::Services services;
    services.makeIdleCommand = [](Squadron* squadron, Command::CommandOrigin origin) -> Command* {
      return new TestCommand(squadron, COMMAND_Idle, origin, g_probe, "idle");
    };
    services.makeMoveCommand = [](Squadron* squadron, const vector3&, bool attackMove,
                                  Command::CommandOrigin origin) -> Command* {
      g_asked.push_back(attackMove ? "attack-move" : "move");
      return new TestCommand(squadron, COMMAND_Move, origin, g_probe, "move");
    };
    services.moveUseHeading = [](Command* command, const vector3&) {
      g_asked.push_back("heading for " + static_cast<TestCommand*>(command)->name());
    };
    services.moveUseSubDestination = [](Command* command, const vector3&) {
      g_asked.push_back("sub-destination for " + static_cast<TestCommand*>(command)->name());
    };
    services.makeMoveToSobCommand = [](Squadron* squadron, const SobID&, const vector3&,
                                       Command::CommandOrigin origin) -> Command* {
      g_asked.push_back("move to");
      return new TestCommand(squadron, COMMAND_MoveToSob, origin, g_probe, "move to");
    };
    services.moveToSobUseSubDestination = [](Command* command, const vector3&) {
      return command->getCommandType() == COMMAND_MoveToSob;
    };
    Squadron::setServices(services);
  }
  void TearDown() override {
    Formation::setCommandMakers({});
    SquadronTest::TearDown();
  }
  Squadron* Mover() {
    Squadron* squadron = NewSquadron("Mover");
    g_asked.clear();
    return squadron;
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
    EXPECT_EQ(g_asked, (std::vector<std::string>{"move", "move to"}));
    EXPECT_EQ(squadron->getActiveCommand()->getCommandType(), COMMAND_MoveToSob);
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

// Ships that cannot carry out the order get nothing; an attack-move needs ships that can attack.
TEST_F(OrderTest, TheFirstShipDecidesWhatIsMade) {
  Squadron* fixed = NewSquadron("Fixed");
  Squadron* mover = Mover();
  g_asked.clear();
  fixed->orderMoveCommand(vector3(0, 0, 500), 0, true, Command::CO_Player);
  fixed->orderMoveToSobCommand(mover->getFirstShip()->getSobID(), vector3::zero, 0, Command::CO_Player);
  EXPECT_EQ(fixed->orderMoveToSobCommand(mover->getFirstShip()->getSobID(), vector3::zero, vector3(0, 0, 10), 0,
                                         Command::CO_Player),
            nullptr);
  EXPECT_TRUE(g_asked.empty());
  EXPECT_EQ(fixed->getActiveCommand()->getCommandType(), COMMAND_Idle);

  mover->orderMoveCommand(vector3(0, 0, 500), 0, true, Command::CO_Player);
  s_shipsCanAttack = true;
  mover->orderMoveCommand(vector3(0, 0, 500), 0, true, Command::CO_Player);
  mover->orderMoveCommand(vector3(0, 0, 500), 0, false, Command::CO_Player);
  EXPECT_EQ(g_asked, (std::vector<std::string>{"move", "attack-move", "move"}));

  // A squadron without ships carries out nothing, not even an idle order.
  Squadron empty(Selection(), "empty");
  empty.orderIdleCommand(0, Command::CO_Player);
  EXPECT_EQ(empty.getActiveCommand(), nullptr);
}

// The longer forms adjust whatever command is active afterwards (the services decide whether
// it is the kind they adjust); the move to an object answers the active one or null.
TEST_F(OrderTest, TheLongerFormsAdjustTheActiveCommand) {
  Squadron* squadron = Mover();
  squadron->orderMoveCommand(vector3(0, 0, 100), vector3(0, 0, 500), vector3(1, 0, 0), 0, false,
                             Command::CO_Player);
  EXPECT_EQ(g_asked, (std::vector<std::string>{"move", "heading for move", "sub-destination for move"}));
  g_asked.clear();
  static_cast<TestCommand*>(squadron->getActiveCommand())->interruptible = false;
  squadron->orderMoveCommand(vector3(0, 0, 500), vector3(1, 0, 0), 0, false, Command::CO_Player);
  // The refused move of the same kind is dropped; the old one, still active, takes the heading.
  EXPECT_EQ(g_asked, (std::vector<std::string>{"move", "heading for move"}));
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
  Formation::CommandMakers makers;
  makers.attack = [](Formation& formation, const Selection&) -> FormationCommand* {
    return new ReroutingCommand(&formation);
  };
  Formation::setCommandMakers(makers);
  for (CommandType type : {COMMAND_Attack, COMMAND_Guard}) {
    SCOPED_TRACE(type);
    Squadron* squadron = Mover();
    Command* active = new TestCommand(squadron, type, Command::CO_Player, g_probe, "active");
    ASSERT_TRUE(squadron->addCommand(active));
    squadron->getMainFormation()->Attack(nullptr, Selection());
    CommandEvents events;
    squadron->orderMoveCommand(vector3(0, 0, 500), 0, false, Command::CO_Player);
    EXPECT_TRUE(g_asked.empty());
    EXPECT_EQ(squadron->getActiveCommand(), active);
    EXPECT_TRUE(events.given.empty());
    EXPECT_EQ(events.combat, type == COMMAND_Attack ? std::vector<int32_t>{9} : std::vector<int32_t>{});
    squadron->killAllCommands();
  }
}

}  // namespace
}  // namespace squadtest
