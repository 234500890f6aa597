#pragma once
// DockCommand: brings one squadron into the hold of a ship that accepts docking. It chooses the
// carrier when none was named, flies close to it, chooses one of its dock paths, waits in the
// path's queue, reserves the path, flies to the path's first point, opens an animated path's
// dock door, sends the ships along the path formation by formation (each under a
// FormationDockCommand) and hands the squadron to the carrier's ShipHold, where it stays, in
// the state Docked, until a launch or another command replaces it.
//
// Its two static queries decide where a ship can dock (canReceiveShip) and where it should
// (getClosestShipToDockWith): every automatic choice of a carrier or drop-off ship follows them.
//
// Runs inside the world step on every copy of a game and reads only simulation state: ties go
// to the earlier path or the lower id, re-choosing runs on steps picked by the step count and
// the ship's id. A carrier whose hold has no dock paths ends the command with a trace; a saved
// state outside 0 to 14 fails the load. Main thread only.

#include <cstdint>

#include "game/squadrons/command.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"

class DockPath;
class Formation;
class Ship;
class ShipHold;
class Sob;

class DockCommand : public Command {
 public:
  enum DockState : int32_t {
    StartDocking = 0,
    FindingDockShip,
    FlyingToDockShip,
    ChoosingDockPath,
    JoiningQueue,
    FlyingBehindQueue,
    WaitingInQueue,
    ReservingPath,
    FlyingToPathStart,
    OpeningDockPath,
    SettingShipsDocked,
    DockingFormations,
    EnteringHold,
    Docked,
    Uninitialized,
    NumDockStates,
  };
  /// Which of a carrier's dock paths count for canReceiveShip.
  enum DockQueryOption : int32_t {
    AnyPath = 0,
    InsidePath = 1,
    InsidePathOnly = 2,
    LatchPathOnly = 3,
    LatchPath = 4,
  };
  /// Whether the ships still collide with and avoid the carrier, by state.
  static const bool dockCollideStates[NumDockStates];
  static const bool dockAvoidStates[NumDockStates];

  /// A dock with target (null: the command chooses) for squadron.
  DockCommand(Squadron* squadron, const SobID& target, bool stayDocked, CommandOrigin origin);
  /// For a load.
  explicit DockCommand(SaveGameData* data);
  ~DockCommand() override;

  /// The load's factory of "DockCommand" objects.
  static bool install();

  /// The chunk "DockCommand", then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  /// Fails the load for a state outside 0 to 14, and for state 14 itself.
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "DockCommand"; }

  bool update(float dt) override;
  /// A dock with the same carrier merges into this one (false); a launch only when docked; any
  /// other command up to OpeningDockPath.
  bool canBeInterrupted(CommandType type, Command* command) override;
  bool allowPassiveActions() override { return m_dockState < ReservingPath; }
  CommandType getCommandType() const override { return COMMAND_Dock; }
  const char* getName() const override { return "COMMAND_Dock"; }
  /// Back to StartDocking without a carrier, in states 0 to 9 only.
  void resetCommand() override;
  void cleanUpCommand() override;
  void emergencyCleanUp() override;
  const vector3& getDestinationDtrm() const override;
  const vector3& getDestinationVis() const override;
  Sob* getSobToNotCollideWith() const override;
  Sob* getSobToNotAvoid() const override;

  /// For a squadron placed straight into a carrier: from StartDocking to Docked at once.
  void setAsDocked();
  /// For a docked squadron placed straight onto the carrier's latch path path: the command holds
  /// the path as one that flew in does (until its clean-up), so that no later docker flies onto
  /// the occupied point; a path another squadron holds is left to it.
  void holdLatchPath(uint32_t path);
  /// The carrier's path m_dockPathID; null without carrier, hold or path.
  DockPath* getDockPath() const;
  Ship* getDockWith() const;

  /// Whether carrier's hold can take object through one of its dock paths.
  static bool canReceiveShip(const Ship* carrier, const Sob* object, DockQueryOption option);
  /// The best carrier for ship to dock with, or null.
  static Ship* getClosestShipToDockWith(Ship* ship, DockQueryOption option);

  DockState getDockState() const { return m_dockState; }
  float getLaunchTime() const { return m_launchTime; }
  void setLaunchTime(float seconds) { m_launchTime = seconds; }
  bool getStayDocked() const { return m_stayDocked; }
  void setDockLatchOverride(int32_t preference) { m_dockLatchOverride = preference; }
  int32_t getDockPathID() const { return static_cast<int32_t>(m_dockPathID); }
  float getApproachDistance() const { return m_approachDistance; }

 private:
  static constexpr uint32_t kNoPath = 0xFFFFFFFFu;

  ShipHold* hold() const;
  /// The larger dock family of the first ship and of what it carries; -1 without ships.
  int32_t dockingFamily() const;
  /// Whether the carrier has paths; traces and ends the command's carrier when it has none.
  bool carrierHasPaths(const char* where);
  bool calculateApproachDistance();
  bool GetAndReserveBestDockingPath();
  void flyFormationToStartOfPath(Formation* formation);
  /// The queue point in the carrier's body space for the queue position.
  vector3 queuePoint(const vector3& position) const;
  void flyToQueuePoint(bool behind);
  bool DockFormations();
  void takeCarrier(Ship* carrier);
  void setShipsDocked();
  /// Carrier present and allied (or the squadron's own owner's).
  bool carrierValid(Ship* carrier) const;

  bool m_dockingMainFormation = false;
  float m_dockTime = 0.0f;
  SobID m_dockWith;
  uint32_t m_dockWithLastID = 0;
  DockState m_dockState = StartDocking;
  uint32_t m_dockPathID = kNoPath;
  bool m_IReservedPath = false;
  int32_t m_movementState = 0;
  bool m_orderedToDockWithSpecificShip = false;
  vector3 m_queuePosition;
  float m_approachDistance = 0.0f;
  float m_launchTime = 0.0f;
  bool m_stayDocked = false;
  int32_t m_dockLatchOverride = 0;

  static const SaveData kSaveRows[14];
};

/// The squadron comes out of carrier (null: lost) where it is: it leaves the path's queue, the
/// reservation it holds (reservedPath) and the hold's lists, its ships are unlatched from the
/// carrier or woken, and its formations and itself are woken.
void releaseFromCarrier(Squadron* squadron, Ship* carrier, DockPath* path, bool& reservedPath);

/// Where object, flying at its formation's top speed, meets target.
vector3 predictIntersectionPointWithTarget(const Sob* object, const Sob* target);

/// Orders carriers for a docking object: a carrier guarding it first, then the lower score of
/// distance band and queue pressure, then (harvesting) the higher drop-off rate, then the lower id.
class CompareDockTargets : public Selection::MinElementCompare {
 public:
  CompareDockTargets(const Sob* object, bool harvesting) : m_object(object), m_harvesting(harvesting) {}
  bool Compare(Sob* a, Sob* b) override;

 private:
  uint32_t score(const Ship* carrier) const;
  // Whether the carrier's squadron is guarding the docking object.
  bool guards(const Ship* carrier) const;

  const Sob* m_object;
  bool m_harvesting;
};
