#pragma once
// An idle command for tests of squadron mechanics: it moves nothing.

#include "game/squadrons/command.h"

namespace squadtest {

/// The squadrons' idle command in these tests: it runs for ever, gives way to anything and
/// moves nothing, so a test's own moves and commands stand alone.
class QuietIdleCommand final : public Command {
 public:
  using Command::Command;
  bool update(float) override { return true; }
  bool canBeInterrupted(CommandType, Command*) override { return true; }
  CommandType getCommandType() const override { return COMMAND_Idle; }
  const char* getName() const override { return "COMMAND_Idle"; }
  // Saved as the idle command: the base chunk only.
  const char* saveToken() override { return "IdleCommand"; }
  static Command* make(Squadron* squadron, CommandOrigin origin) { return new QuietIdleCommand(squadron, origin); }
  static SaveObject* construct(SaveGameData* data) { return new QuietIdleCommand(data); }
};

}  // namespace squadtest
