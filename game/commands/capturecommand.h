#pragma once
// CaptureCommand sends a squadron of capture-capable ships to an enemy ship: it closes in, each
// ship takes a free latch point from the target's capture manager, the formation latches on,
// boarding starts and the latched ships fire their capture weapons; the capture itself (its
// progress and the change of owner) is the target's capture manager's. It gives up when the
// target dies, is lost from sight and not found where it was last seen, or turns friendly.
//
// Runs inside the world step on every copy of a game. Saved as the chunk "CaptureCommand"
// before "Command"; a saved state outside 0 to 6 fails the load.

#include <cstdint>

#include "core/math/vector.h"
#include "game/squadrons/command.h"
#include "game/world/sob/sobid.h"

class CaptureCommand : public Command {
 public:
  enum CaptureState : int32_t {
    CaptureApproach = 0,
    CaptureClosing = 1,
    CaptureSearching = 2,
    CaptureTakingPoint = 3,
    CaptureLatching = 4,
    CaptureLatched = 5,
    CaptureReleased = 6,
  };

  CaptureCommand(Squadron* squadron, const SobID& target, CommandOrigin origin);
  explicit CaptureCommand(SaveGameData* data) : Command(data) {}
  /// The load's factories of "CaptureCommand", "GuardCommand" and "RepairByLatchingCommand".
  static bool install();

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "CaptureCommand"; }

  bool update(float dt) override;
  /// The same capture again is refused; anything else may interrupt.
  bool canBeInterrupted(CommandType type, Command* command) override;
  CommandType getCommandType() const override { return COMMAND_Capture; }
  const char* getName() const override { return "COMMAND_Capture"; }
  /// Only the dropped-weapon activation: the capture weapons.
  uint32_t getWeaponActivation() const override { return 4; }
  Sob* getSobToNotAvoid() const override;
  Sob* getSobToNotCollideWith() const override;
  const vector3& getDestinationDtrm() const override;
  const vector3& getDestinationVis() const override;
  void resetCommand() override;
  void cleanUpCommand() override;
  /// Lets go of the target: boarding stops, latched ships unlatch, the first formation stops
  /// where it is; state Released.
  void unLatch();

  int32_t getState() const { return m_State; }
  const SobID& getTargetID() const { return m_Target; }
  const vector3& getLastKnownPosition() const { return m_lastKnownPosition; }

 private:
  void trackTarget(Sob* target);
  void failed(Sob* target);

  int32_t m_State = CaptureApproach;
  SobID m_Target;
  vector3 m_lastKnownPosition;

  static const SaveData kSaveRows[3];
};
