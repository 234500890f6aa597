#pragma once
// RetireCommand sends a squadron home to be retired: it suspends itself under a dock with the
// nearest ship that has a path leading inside its hold (the hold retires a squadron that enters
// it with a retire command), or, with no such ship, reports that the order could not be
// carried out and ends. Saved as the chunk "RetireCommand" (its one empty entry "Nothing")
// before "Command".

#include "game/squadrons/command.h"

class RetireCommand : public Command {
 public:
  RetireCommand(Squadron* squadron, CommandOrigin origin) : Command(squadron, origin) {}
  explicit RetireCommand(SaveGameData* data) : Command(data) {}
  /// The load's factories of "RetireCommand" and "SalvageCommand".
  static bool install();

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "RetireCommand"; }

  bool update(float dt) override;
  bool canBeInterrupted(CommandType, Command*) override { return true; }
  CommandType getCommandType() const override { return COMMAND_Retire; }
  const char* getName() const override { return "COMMAND_Retire"; }
};
