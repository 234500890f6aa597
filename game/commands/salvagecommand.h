#pragma once
// SalvageCommand sends a squadron of salvage ships to a ship that carries salvage points: the
// first ship latches to a free point, reverses the latch so that it carries the target, and
// docks the pair with the nearest ship that can take it (the command is suspended under the
// dock and, resumed after it, parades with that ship and ends). The target's salvage manager
// hands out the points and changes the target's owner once it is docked.
//
// Runs inside the world step on every copy of a game. Saved as the chunk "SalvageCommand"
// before "Command"; a saved state outside 0 to 3 fails the load.

#include <cstdint>

#include "game/squadrons/command.h"
#include "game/world/sob/sobid.h"

class Ship;

class SalvageCommand : public Command {
 public:
  enum SalvageState : int32_t { StartSalvage = 0, ApproachingTarget = 1, LatchingToTarget = 2, HaulingToDock = 3 };

  SalvageCommand(Squadron* squadron, const SobID& target, CommandOrigin origin);
  explicit SalvageCommand(SaveGameData* data) : Command(data) {}

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "SalvageCommand"; }

  bool update(float dt) override;
  /// The same salvage again is refused; anything else may interrupt.
  bool canBeInterrupted(CommandType type, Command* command) override;
  CommandType getCommandType() const override { return COMMAND_Salvage; }
  const char* getName() const override { return "COMMAND_Salvage"; }
  void resetCommand() override;
  void cleanUpCommand() override;
  Sob* getSobToNotCollideWith() const override;
  Sob* getSobToNotAvoid() const override;
  const vector3& getDestinationDtrm() const override;
  const vector3& getDestinationVis() const override;

  /// Moves the main formation towards target, short of it by 0.7 of the approach distance.
  void moveToTarget(Sob* target);

  int32_t getState() const { return m_State; }
  const SobID& getTargetID() const { return m_target; }

 private:
  int32_t m_State = StartSalvage;
  SobID m_target;

  static const SaveData kSaveRows[2];
};
