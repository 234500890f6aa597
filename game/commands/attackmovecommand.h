#pragma once
// AttackMoveCommand: a move that watches for enemies on its way. On its scan steps it looks for
// the squadron's retaliation targets; when it finds some, it (and every attack-moving squadron
// of the same strike group) is suspended behind an automatic attack on them, and the move
// starts over when that attack is over.
//
// Main thread only, inside the world step; the scan steps depend only on the step count and
// the first ship's id.

#include "game/commands/movecommand.h"

class AttackMoveCommand : public MoveCommand {
 public:
  AttackMoveCommand(Squadron* squadron, const vector3& destination, CommandOrigin origin)
      : MoveCommand(squadron, destination, origin) {}
  /// For a load.
  explicit AttackMoveCommand(SaveGameData* data) : MoveCommand(data) {}

  /// The empty chunk "AttackMoveCommand", then the move's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "AttackMoveCommand"; }
  CommandType getCommandType() const override { return COMMAND_AttackMove; }

  /// Installs the load's factory.
  static bool install();

 protected:
  void checkAttack() override;
};
