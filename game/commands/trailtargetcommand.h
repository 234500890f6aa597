#pragma once
// TrailTargetCommand: the abstract base of the commands that keep a squadron near a moving
// object (guarding, repairing by latching). A subclass names the object and the distance;
// trailTarget, called once per step from its update, decides whether the squadron is out of
// place and parks the first formation beside the object, follows it at an offset, or stops it.
//
// Runs inside the world step on every copy of a game: the follow re-issue is phased by the step
// count and the first ship's id. Saved as the chunk "TrailTargetCommand" before "Command".

#include <cstdint>

#include "core/math/vector.h"
#include "game/squadrons/command.h"

class Sob;
class Squadron;

class TrailTargetCommand : public Command {
 public:
  /// The trailing states, saved as their numbers.
  enum TrailState : int32_t { TrailDeciding = 1, TrailHolding = 2, TrailFollowing = 3 };

  TrailTargetCommand(Squadron* squadron, CommandOrigin origin, const vector3& offset);
  explicit TrailTargetCommand(SaveGameData* data);

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "TrailTargetCommand"; }

  /// The object to trail; null when there is none.
  virtual Sob* getTarget() const = 0;
  /// The trailing distance in world units.
  virtual float getDesiredDistance() const = 0;

  /// Whether a target at offset (target minus squadron) with velocity is out of place for
  /// distance: beyond 1.1 distance always, beyond 0.9 distance when not closing in.
  static bool outOfPlace(const vector3& offset, const vector3& velocity, float distance);
  /// Whether target is a ship whose active command avoids none of the squadron's ships or
  /// parades with one of them: chasing it would have it chase us in turn.
  static bool tiedTo(Sob* target, const Squadron* squadron);

  int32_t getMovementState() const { return m_movementState; }
  int32_t getAvoidanceWait() const { return m_timeForAvoidanceToWork; }
  const vector3& getOffsetFromTarget() const { return m_wsOffsetFromTarget; }

 protected:
  /// One trailing step (nothing without a target).
  void trailTarget();

 private:
  void holdBeside(Sob* target);

  vector3 m_wsOffsetFromTarget;
  int32_t m_timeForAvoidanceToWork = 0;
  int32_t m_movementState = TrailDeciding;

  static const SaveData kSaveRows[3];
};
