#pragma once
// IdleCommand: a squadron's command when it has nothing to do. It stops the formations (a
// strike-group member other than the centre keeps station at its lead ship instead) and,
// once its delay has run out, scans for enemies to strike back at on the steps its
// stagger selects; found targets make it give way to an attack. It never ends by itself.
//
// Made by Squadron::orderIdleCommand. Main thread only, inside the world step.

#include <cstdint>

#include "game/squadrons/command.h"

class IdleCommand : public Command {
 public:
  /// A player's idle waits the tuning's inactiveIdleTime before it scans; the others scan at once.
  IdleCommand(Squadron* squadron, CommandOrigin origin);
  /// For a load: starting, no delay.
  explicit IdleCommand(SaveGameData* data);

  /// Registers the load's factory of "IdleCommand".
  static bool install();

  /// The chunk "IdleCommand", then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  /// Also reads records saved before the chunk existed (the base chunk alone).
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "IdleCommand"; }

  /// True: the command never finishes but without squadron or in a strike group without lead ship.
  bool update(float dt) override;
  bool canBeInterrupted(CommandType, Command*) override { return true; }
  CommandType getCommandType() const override { return COMMAND_Idle; }
  void resetCommand() override { m_State = 0; }
  const char* getName() const override { return "COMMAND_Idle"; }

  /// The scan may start at once (the squadron's tactics changed).
  void resetTimer() { m_Time = 0.0f; }
  /// 0 starting, 1 waiting, 2 scanning.
  int32_t getState() const { return m_State; }
  /// Seconds left before scanning.
  float getTime() const { return m_Time; }

 private:
  void scan();

  int32_t m_State = 0;
  float m_Time = 0.0f;

  static const SaveData kSaveRows[2];
};
