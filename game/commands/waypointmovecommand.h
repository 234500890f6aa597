#pragma once
// WaypointMoveCommand: flies a squadron along a list of points, forward or backward, once or
// in a loop, optionally attacking the enemies it meets on the way, and optionally hands the
// squadron over to a final command when the path ends. Made by
// Squadron::orderWaypointMoveCommand for the waypoint-move orders and for scripts that send
// a group along a named path.
//
// The command is simulation state: it runs inside the fixed world step on every copy of a
// game and reads only deterministic state. Main thread only. The builder never gives it an
// empty path (it refuses one); an empty path would only keep the squadron where it is.

#include <cstdint>
#include <vector>

#include "core/math/vector.h"
#include "game/squadrons/command.h"
#include "game/world/sob/sobid.h"

struct SquadronsUpCalls;

class WaypointMoveCommand : public Command {
 public:
  /// The start index is clamped to the path (below 0 to 0, past the end to the last point);
  /// attackMove is dropped for a squadron that cannot attack.
  WaypointMoveCommand(Squadron* squadron, std::vector<vector3> path, bool forward, uint32_t startIndex, bool looped,
                      bool attackMove, const SobID& finalTarget, CommandOrigin origin);
  /// For a load: an empty path, no final command, the first-offer flag cleared.
  explicit WaypointMoveCommand(SaveGameData* data);
  /// Deletes a final command still held.
  ~WaypointMoveCommand() override;

  /// Registers the load's factory of "WaypointMoveCommand".
  static bool install();
  /// The squadrons' question whether an active waypoint move took a refused command over.
  static void fillUpCalls(SquadronsUpCalls& squadrons);

  /// The chunk "WaypointMoveCommand", then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "WaypointMoveCommand"; }

  /// True while running; false when an unlooped path is exhausted (after handing over to the
  /// final command, when one is held: this command is then deleted).
  bool update(float dt) override;
  /// The first command offered before the first update becomes the final command (answer
  /// false); any other may interrupt.
  bool canBeInterrupted(CommandType type, Command* command) override;
  CommandType getCommandType() const override { return COMMAND_WaypointMove; }
  /// Stops the formations; the next update flies to the current point again.
  void resetCommand() override;
  /// The point being flown to; the base's answer for an empty path.
  const vector3& getDestinationDtrm() const override;
  const vector3& getDestinationVis() const override;
  const char* getName() const override { return "COMMAND_WaypointMove"; }

  const std::vector<vector3>& getPath() const { return m_path; }
  int32_t getCurrentIndex() const { return m_current; }
  int32_t getMoveState() const { return m_moveState; }
  bool isForward() const { return m_forward; }
  bool isLooped() const { return m_looped; }
  bool isAttackMove() const { return m_attackMove; }
  Command* getFinalCommand() const { return m_finalCommand; }
  const SobID& getFinalTargetID() const { return m_finalTargetID; }

 private:
  /// Gives every formation a move to point, slowing at the goal only when slowDown is set.
  void moveToPoint(const vector3& point, bool slowDown);
  /// On a scan step, suspends the move for an attack on the enemies found; true when it did.
  bool scanForEnemies();

  int32_t m_moveState = 0;
  bool m_firstOffer = false;
  Command* m_finalCommand = nullptr;
  std::vector<vector3> m_path;
  int32_t m_current = 0;
  bool m_forward = true;
  bool m_looped = false;
  SobID m_finalTargetID;
  bool m_attackMove = false;

  static const SaveData kSaveRows[8];
};
