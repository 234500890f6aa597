#pragma once
// DeSpawnCommand: takes a squadron out of the world without a jump, holds it off the map (the
// hyperspace manager keeps it like a squadron that left the map) and puts it back where spawn
// says. Mission scripts keep squadrons in reserve with it, level loading and reactive fleets
// bring squadrons in from outside the map with it, and cinematics hide and reveal ships. It
// refuses every interruption, so orders given meanwhile wait until the squadron is back.
// Leaving stops the squadron's formations, so that it holds still where it comes back.
//
// Runs inside the world step on every copy of a game. A saved state outside 0 to 4 fails the
// load.

#include <cstdint>

#include "game/commands/hyperspacecommand.h"

class DeSpawnCommand final : public HyperSpaceBaseCommand {
 public:
  enum State : int32_t { Leaving = 0, Away = 1, Returning = 2, ExitEffect = 3, Done = 4 };

  DeSpawnCommand(Squadron* squadron, CommandOrigin origin);
  explicit DeSpawnCommand(SaveGameData* data);
  static bool install();

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "DeSpawnCommand"; }

  bool update(float dt) override;
  bool canBeInterrupted(CommandType, Command*) override { return false; }
  bool allowPassiveActions() override { return false; }
  void resetCommand() override {}
  /// The effects are left running.
  void cleanUpCommand() override {}
  CommandType getCommandType() const override { return COMMAND_Despawn; }
  const char* getName() const override { return "COMMAND_Despawn"; }

  /// No timed transit.
  float getTransitTime() const override { return -1.0f; }
  void jumpEffectToEnd() override;
  void exitHyperspace() override { m_State = Returning; }
  void dropOutOfHyperspace() override { m_State = Returning; }

  /// Brings the squadron back at point; the placing happens in the next update.
  void spawn(const vector3& point, bool useEffects, bool reposition);
  void setOrientation(const vector3& forward, const vector3& up);

  int32_t getState() const { return m_State; }
  const vector3& getDestination() const { return m_destination; }

 private:
  int32_t m_State = Leaving;
  vector3 m_destination;
  bool m_useHyperspaceEffects = false;
  vector3 m_forward{0.0f, 0.0f, 1.0f};
  vector3 m_up{0.0f, 1.0f, 0.0f};
  bool m_repositionForCollision = true;

  static const SaveData kSaveRows[6];
};
