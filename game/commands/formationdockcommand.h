#pragma once
// The formation commands that move a formation relative to a ship: along one of a carrier's
// dock paths into it (FormationDockCommand), out along a launch path (FormationLaunchCommand),
// and above and down onto a latch point of a target, where its ships latch and stay
// (FormationLatchCommand). A carrier or target that is lost finishes the command on the next
// step; the squadron command that made it notices.
//
// Main thread only, inside the world step; simulation state only. A launch's path-finding
// rule reads the tuning's "familyDontAvoidOnLaunch" avoidance family: a name no family list
// defines falls back to "SmallRock" with one warning, and path finding stays on without that.

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/squadrons/formationcommand.h"
#include "game/world/sob/sobid.h"

class DockPathPoint;
struct DockPathPointStatic;
class DockPathStatic;
class Formation;
class Ship;
struct SquadronsUpCalls;

/// Fills the formations' dock, launch and latch makers, and what a docking formation's carrier
/// keeps its path finding from avoiding.
void formationDockFillUpCalls(SquadronsUpCalls& squadrons);

/// The path record and the carrier's point of carrier's path and point; false when any of
/// them is missing.
bool GetPathPoint(const Ship* carrier, uint32_t path, uint32_t point, const DockPathPointStatic** info,
                  DockPathPoint** instance);

class FormationDockCommand : public FormationCommand {
 public:
  FormationDockCommand(Formation* formation, Ship* carrier, uint32_t path);
  explicit FormationDockCommand(SaveGameData* data);
  static bool install();

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "FormationDockCommand"; }

  bool update(float dt) override;
  FormationCommandType getType() const override { return FC_Dock; }
  Sob* getSobToNotAvoid() const override { return m_dockWith.getSobPtr(); }
  Sob* getSobToNotCollideWith() const override { return m_dockWith.getSobPtr(); }

  /// The carrier while it lives; null once it is lost.
  Ship* getCarrier() const;
  int32_t getCurrentDockPointID() const { return m_currentDockPointID; }
  int32_t getMovementState() const { return m_movementState; }
  /// Latches the ships at the path's last point (a latch path) or puts them inside.
  void putFormationInsideDockShip();

 private:
  SobID m_dockWith;
  int32_t m_dockPathID = 0;
  int32_t m_currentDockPointID = 1;
  int32_t m_movementState = 0;
  vector3 m_referencePosition;

  static const SaveData kSaveRows[5];
};

class FormationLaunchCommand : public FormationCommand {
 public:
  FormationLaunchCommand(Formation* formation, Ship* carrier, uint32_t path);
  explicit FormationLaunchCommand(SaveGameData* data);
  static bool install();

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "FormationLaunchCommand"; }

  bool update(float dt) override;
  FormationCommandType getType() const override { return FC_Launch; }
  Sob* getSobToNotAvoid() const override { return m_launchFrom.getSobPtr(); }
  Sob* getSobToNotCollideWith() const override { return m_launchFrom.getSobPtr(); }

  int32_t getCurrentLaunchPointID() const { return m_currentLaunchPointID; }

 private:
  SobID m_launchFrom;
  int32_t m_launchPathID = 0;
  int32_t m_currentLaunchPointID = 1;
  int32_t m_movementState = 0;
  vector3 m_referencePosition;

  static const SaveData kSaveRows[5];
};

class FormationLatchCommand : public FormationCommand {
 public:
  FormationLatchCommand(Formation* formation, const SobID& target, const vector3& point, const matrix3& rotation,
                        bool salvage);
  explicit FormationLatchCommand(SaveGameData* data);
  static bool install();

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "FormationLatchCommand"; }

  /// Never finishes once latched.
  bool update(float dt) override;
  FormationCommandType getType() const override { return FC_Latch; }
  /// The target while flying down and latched.
  Sob* getSobToNotAvoid() const override;
  Sob* getSobToNotCollideWith() const override;
  const vector3& getDestinationDtrm() const override;
  const vector3& getDestinationVis() const override;
  /// Unlatches every ship of the formation from the target.
  void emergencyCleanUp() override;

  Sob* getSobTarget() const { return m_latchWith.getSobPtr(); }
  bool isLatched() const { return m_State == 3; }
  int32_t getState() const { return m_State; }

 private:
  /// Where ship latches in the target's body space at height above the point, and how it is
  /// turned there: by its type's latch frame (the salvage frame when salvaging).
  void latchPlacement(const Sob* ship, float height, vector3& position, matrix3& rotation) const;
  void flyToLatchPoint(float height, bool down);
  bool tooFar() const;

  SobID m_latchWith;
  vector3 m_latchPointInBS;
  matrix3 m_latchRotationInBS;
  bool m_salvage = false;
  int32_t m_State = 0;

  static const SaveData kSaveRows[5];
};
