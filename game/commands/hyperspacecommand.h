#pragma once
// The hyperspace commands. HyperSpaceCommand jumps a squadron to a point of the map, paying
// resource units for the distance, or takes it off the map until a script or cinematic brings
// it back (bringOnMap). HyperSpaceViaGateCommand flies a squadron onto a gate ship of an open
// gate pair, pays the gate's use cost and brings it out beside the other end. Both, and the
// de-spawn command, derive from HyperSpaceBaseCommand, which answers the world's hyperspace
// manager: the manager holds the squadron in transit and calls exitHyperspace or
// dropOutOfHyperspace on the squadron's active command.
//
// Hyperspace status events (GameEvent_HyperspaceStatus): 0 an in-map jump was paid and starts,
// 1 a squadron enters a gate, 3 a gate vanished under a squadron not yet in transit, 6 not
// enough resource units. Costs are computed in float and converted once to 22.10 fixed point.
//
// Runs inside the world step on every copy of a game. A saved state outside a command's states
// fails the load with a message; a hyperspace command that meets such a state in play is a
// broken invariant and stops the program.

#include <cstdint>

#include "base/tkfixed.h"
#include "core/math/vector.h"
#include "game/commands/hyperspacemanager.h"
#include "game/squadrons/command.h"
#include "game/world/sob/sobid.h"

class HyperSpaceBaseCommand : public Command, public HyperspaceCommandCalls {
 public:
  using Command::Command;

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "HyperSpaceBaseCommand"; }

  /// Stops the squadron's hyperspace effects, then the base clean-up.
  void cleanUpCommand() override;
  /// A squadron in hyperspace is dropped out first.
  void emergencyCleanUp() override;

  float getTransitTime() const override { return 0.0f; }
  /// Skips the visual part of the jump; the base stops the effects.
  virtual void jumpEffectToEnd();
  void exitHyperspace() override {}
  void dropOutOfHyperspace() override {}

  /// No ship of the squadron has a hold with dock or launch activity in progress.
  bool ableToEnterHyperspace() const;

 protected:
  /// The free place nearest to centre for a sphere of half the main formation's width.
  vector3 freePlaceNear(const vector3& centre) const;
  /// The player of the squadron's owner for events (null without one).
  void publishStatus(int32_t status) const;
};

class HyperSpaceCommand final : public HyperSpaceBaseCommand {
 public:
  enum State : int32_t {
    PrepareInMap = 0,
    PrepareOffMap = 1,
    Entering = 2,
    InTransit = 3,
    Arriving = 4,
    Exiting = 5,
    Recovering = 6,
  };

  /// An in-map jump to destination, arriving with forward and up.
  HyperSpaceCommand(Squadron* squadron, const vector3& destination, const vector3& forward, const vector3& up,
                    CommandOrigin origin);
  /// An off-map jump; forward and up from the main formation's current orientation.
  HyperSpaceCommand(Squadron* squadron, CommandOrigin origin, bool useEffects);
  explicit HyperSpaceCommand(SaveGameData* data);
  /// The load's factory of "HyperSpaceCommand".
  static bool install();

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "HyperSpaceCommand"; }

  bool update(float dt) override;
  bool canBeInterrupted(CommandType, Command*) override { return false; }
  bool allowPassiveActions() override { return false; }
  CommandType getCommandType() const override { return COMMAND_Hyperspace; }
  const char* getName() const override { return "COMMAND_Hyperspace"; }
  const vector3& getDestinationDtrm() const override { return m_destination; }
  const vector3& getDestinationVis() const override { return m_destination; }

  /// The first ship's transit time; 0 without ships.
  float getTransitTime() const override;
  void jumpEffectToEnd() override;
  /// Arrival: the destination moves to the nearest free place; state 4.
  void exitHyperspace() override;
  /// Forced drop: out at the free place nearest to where the squadron is; state 4.
  void dropOutOfHyperspace() override;

  /// Brings an off-map squadron back at point (only while no destination is set).
  void bringOnMap(const vector3& point, bool useEffects);
  void setOrientation(const vector3& forward, const vector3& up);

  int32_t getState() const { return m_State; }
  float getTime() const { return m_Time; }
  bool isOffMap() const { return m_offMap; }
  bool usesEffects() const { return m_bUseEffects; }
  const vector3& getForward() const { return m_forward; }
  const vector3& getUp() const { return m_up; }

 private:
  /// Hands the squadron to the manager once the entry effect is over; state 3.
  void enterTransit();
  /// Starts the exit effects when the command uses them.
  void startExitEffects();

  vector3 m_destination;
  bool m_useForwardUp = true;
  vector3 m_forward{0.0f, 0.0f, 1.0f};
  vector3 m_up{0.0f, 1.0f, 0.0f};
  bool m_offMap = false;
  int32_t m_State = PrepareInMap;
  float m_Time = 0.0f;
  bool m_bUseEffects = true;

  static const SaveData kSaveRows[8];
};

class HyperSpaceViaGateCommand final : public HyperSpaceBaseCommand {
 public:
  enum State : int32_t {
    Start = 0,
    Approaching = 1,
    DockingIntoGate = 2,
    Entering = 3,
    InTransit = 4,
    Exiting = 5,
    OutOfGate = 6,
    Recovering = 7,
  };
  using RU = FixedNameSpace::Fixed<10>;

  /// A jump through the gate whose ship is gate.
  HyperSpaceViaGateCommand(Squadron* squadron, const SobID& gate, CommandOrigin origin);
  explicit HyperSpaceViaGateCommand(SaveGameData* data);
  static bool install();

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "HyperSpaceViaGateCommand"; }

  bool update(float dt) override;
  /// Before the squadron enters the gate, any command but another via-gate order for the same
  /// gate ship may replace it; afterwards none.
  bool canBeInterrupted(CommandType type, Command* command) override;
  bool allowPassiveActions() override { return m_State <= DockingIntoGate; }
  void resetCommand() override;
  void cleanUpCommand() override {}
  CommandType getCommandType() const override { return COMMAND_HyperspaceViaGate; }
  const char* getName() const override { return "COMMAND_HyperspaceViaGate"; }
  const vector3& getDestinationDtrm() const override;
  const vector3& getDestinationVis() const override;

  /// The first ship's gate transit time; 0 without ships.
  float getTransitTime() const override;
  void jumpEffectToEnd() override;
  void exitHyperspace() override;
  void dropOutOfHyperspace() override;

  /// The cost for user to pass through gate's gate: (use cost × 1024) × int(cost factor ×
  /// 1024) >> 10, multiplied in 64 bits and clamped to the 32-bit range; 0 when either lacks
  /// ships or its record.
  static RU getCostOfUsingGate(const Squadron* user, const Squadron* gate);

  int32_t getState() const { return m_State; }
  const SobID& getGateTarget() const { return m_gateTarget; }
  const vector3& getOffsetFromEndGate() const { return m_offestFromEndGate; }

 private:
  /// The update by state once the gate is known to hold.
  bool step(float dt, Sob* gate, class FormHyperspaceGateCommand* gateCommand);
  /// Puts the main formation at the free place nearest to centre.
  void placeAt(const vector3& centre);

  int32_t m_State = Start;
  SobID m_gateTarget;
  float m_Time = 0.0f;
  vector3 m_offestFromEndGate;

  static const SaveData kSaveRows[4];
};
