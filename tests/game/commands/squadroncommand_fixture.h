#pragma once
// Squadrons under the real idle, move and move-to-object commands (and formation moves), with
// a short idle delay and scan period, a ship type that moves and one whose moves are plain.

#include <string>
#include <vector>

#include "game/commands/formationmovecommand.h"
#include "game/commands/idlecommand.h"
#include "game/commands/movecommand.h"
#include "game/commands/movetosobcommand.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {

// A command that runs until told to finish: a final command, or the attack of a scan.
class StubCommand : public Command {
 public:
  StubCommand(Squadron* squadron, CommandType type) : Command(squadron, CO_Game), m_type(type) {}
  bool update(float) override { return !finished; }
  bool canBeInterrupted(CommandType, Command*) override { return true; }
  CommandType getCommandType() const override { return m_type; }
  const char* getName() const override { return "COMMAND_Stub"; }
  bool finished = false;

 private:
  CommandType m_type;
};

class SquadronCommandTest : public SquadronTest {
 protected:
  std::string tuning() const override {
    return "Formation = { VelocityMultiplier = 0.5, TurnVelocityMultiplier = 0.7 }\n"
           "TimingInfo = { inactiveIdleTime = 1, idleScanningForRetaliationTargetsTiming = 4 }\n";
  }
  void SetUp() override {
    SquadronTest::SetUp();
    ASSERT_TRUE(FormationMoveCommand::install());
    ASSERT_TRUE(IdleCommand::install());
    Squadron::setIdleMakerForTests(nullptr);
    ASSERT_TRUE(MoveCommand::install());
    ASSERT_TRUE(MoveToSobCommand::install());
    // The last argument of the move ability asks for plain moves.
    DefineShip("Mover", "s.SquadronSize = 3\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                        "s.passiveFormation = 'delta'\naddAbility(s, 'MoveCommand', 1, 0)");
    DefineShip("Plain", "s.SquadronSize = 3\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                        "s.passiveFormation = 'delta'\naddAbility(s, 'MoveCommand', 1, 1)");
  }
  void TearDown() override {
    for (const char* name : {"FormationMoveCommand", "MoveCommand", "MoveToSobCommand"})
      SaveObjectRegistryInstall(name, nullptr);
    SquadronTest::TearDown();
  }
  /// An awake squadron of the type for the player.
  static Squadron* Squad(const char* type = "Mover", int player = 0) {
    Squadron* squadron = NewSquadron(type, player);
    squadron->rouse();
    return squadron;
  }
};

}  // namespace squadtest
