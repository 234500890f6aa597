#pragma once
// LaunchCommand takes a docked squadron out of its carrier: it chooses one of the carrier's
// launch paths (a latched ship the nearest latch path, any other the first path that leads
// inside), waits in the path's queue, reserves the path, opens an animated path's door, places
// the squadron's ships formation by formation at the path's first point (each flown out by a
// FormationLaunchCommand), hands control back once the ships are clear and finally sends the
// squadron to parade beside the carrier unless another command waits for it.
//
// Runs inside the world step on every copy of a game. A carrier without hold or launch paths
// releases the squadron where it is, as a lost carrier does, with a trace; "Can't find a
// launch path!" is written once per command. A saved state outside 0 to 7 fails the load.

#include <cstdint>

#include "game/squadrons/command.h"
#include "game/world/sob/sobid.h"

class DockPath;
class Formation;
class Ship;
class ShipHold;

class LaunchCommand : public Command {
 public:
  enum LaunchState : int32_t {
    StartLaunching = 0,
    FindingLaunchPath,
    JoiningLaunchQueue,
    WaitingInLaunchQueue,
    SettingUpLaunch,
    LaunchingFormations,
    FinishingLaunch,
    Launched,
    Uninitialized,
    NumLaunchStates,
  };
  /// Whether the ships still collide with and avoid the carrier, by state.
  static const bool launchCollideStates[NumLaunchStates];
  static const bool launchAvoidStates[NumLaunchStates];
  static constexpr uint32_t kNoPath = 0xFFFFFFFFu;

  LaunchCommand(Squadron* squadron, const SobID& launchFrom, CommandOrigin origin);
  explicit LaunchCommand(SaveGameData* data);
  static bool install();

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "LaunchCommand"; }

  bool update(float dt) override;
  /// A launch from the same carrier is refused; others wait until the player has control.
  bool canBeInterrupted(CommandType type, Command* command) override;
  bool allowPassiveActions() override { return m_launchState >= FinishingLaunch; }
  CommandType getCommandType() const override { return COMMAND_Launch; }
  const char* getName() const override { return "COMMAND_Launch"; }
  void cleanUpCommand() override;
  void emergencyCleanUp() override;
  Sob* getSobToNotCollideWith() const override;
  Sob* getSobToNotAvoid() const override;

  /// The carrier hold's path m_launchPathID; null without carrier, hold or path.
  DockPath* getDockPath() const;
  /// Whether the ships are clear of the path's controlled part (the player may order them).
  bool isPlayerInControl() const;
  bool getBestLaunchPath();
  /// True when every formation has been launched and flown out.
  bool LaunchFormations();
  void launchFormation(Formation* formation);

  LaunchState getLaunchState() const { return m_launchState; }
  uint32_t getLaunchPathID() const { return m_launchPathID; }
  Ship* getLaunchFrom() const;
  float getLaunchTime() const { return m_launchTime; }

 private:
  ShipHold* hold() const;
  /// Re-forms the squadron around the lead ship of its second formation (or its only one).
  void reform();
  /// Every ship's "_Launched" on and its engine trails back to normal.
  void markLaunched();
  void setTrails(int32_t state);
  /// The carrier cannot launch (no hold, no paths): the squadron comes out where it is.
  void release(const char* format);
  bool anyLaunchBelow(int32_t point, bool orSleeping) const;

  SobID m_launchFrom;
  LaunchState m_launchState = StartLaunching;
  uint32_t m_launchPathID = kNoPath;
  uint32_t m_currentLaunchPointID = 0;
  int32_t m_movementState = 0;
  bool m_launchingMainFormation = false;
  float m_launchTime = 0.0f;
  float m_mainFormationLaunchTime = 0.0f;
  bool m_IReservedPath = false;
  // Not saved: the missing-path trace is written once per command.
  bool m_tracedNoPath = false;

  static const SaveData kSaveRows[9];
};
