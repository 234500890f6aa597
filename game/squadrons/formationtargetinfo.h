#pragma once
// FormationTargetInfo: one movement goal of a formation: where to go (a DynamicPoint, which may
// be fixed, on a space object, beside a squadron or an intercept point), how fast, how to
// arrive, whether to plan a path, and what the ships and the formation face on the way.
// Commands and attack styles build one, usually through the named subclasses below, and hand
// it to the formation, which keeps a copy (as a plain FormationTargetInfo).
//
// A value type saved by its holder as the chunk "FormationTargetInfo". Main thread only;
// nothing here fails.

#include <cstdint>

#include "app/savegame/saveobject.h"
#include "core/math/vector.h"
#include "game/world/dynamicpoint.h"

class Sob;
class Squadron;
struct SaveData;

/// Which steering behaviour the formation controller runs for a goal.
enum ForceBehaviour : int32_t {
  FB_ByDistance = 0,  ///< close within the stopping distance, far beyond it
  FB_Close = 1,       ///< always slide onto the goal
  FB_Far = 2,         ///< always fly straight at the goal at full speed
  // Any other value steers not at all.
};

class FormationTargetInfo : public Saveable {
 public:
  /// What faces m_pointToTarget on the way.
  enum PointToTargetState : int32_t {
    PTT_None = 0,       ///< nobody: the formation faces its flight, ships their slot heading
    PTT_Ships = 1,      ///< the ships face the point
    PTT_Formation = 2,  ///< the ships and the formation body face the point
  };

  /// The initial values: slow down at the goal, enforce the maximum angles, plan a path; no
  /// speed limits, no heading match, nothing pointed at.
  FormationTargetInfo() = default;
  FormationTargetInfo(const FormationTargetInfo& other) = default;
  FormationTargetInfo& operator=(const FormationTargetInfo& other) = default;
  ~FormationTargetInfo() override = default;

  void setDynamicPoint(const DynamicPoint& point) { m_position = point; }
  const DynamicPoint& getDynamicPoint() const { return m_position; }
  /// Minimum forward speed; 0 for none.
  void setMinVelocity(float v) { m_minVelocity = v; }
  float getMinVelocity() const { return m_minVelocity; }
  /// Speed cap; 0 for none but the formation's own.
  void setMaxVelocity(float v) { m_maxVelocity = v; }
  float getMaxVelocity() const { return m_maxVelocity; }
  void setSlowDownAtGoal(bool on) { m_slowDownAtGoal = on; }
  bool getSlowDownAtGoal() const { return m_slowDownAtGoal; }
  /// The controller never reports such a goal reached and keeps steering at it.
  void setMoveInfinitelyClose(bool on) { m_infinitelyClose = on; }
  bool getMoveInfinitelyClose() const { return m_infinitelyClose; }
  void setEnforceMaxAngles(bool on) { m_enforceMaximumAngles = on; }
  bool getEnforceMaxAngles() const { return m_enforceMaximumAngles; }
  void setForceBehaviour(const ForceBehaviour& behaviour) { m_forceBehaviour = behaviour; }
  ForceBehaviour getForceBehaviour() const { return m_forceBehaviour; }
  void setPointToTargetState(PointToTargetState state) { m_pointToTargetState = state; }
  PointToTargetState getPointToTargetState() const { return m_pointToTargetState; }
  void setPointToTarget(const DynamicPoint& point) { m_pointToTarget = point; }
  const DynamicPoint& getPointToTarget() const { return m_pointToTarget; }
  /// Radians the facing direction is turned about up away from the point (0: head on).
  void setAngleToTarget(float radians) { m_angleToTarget = radians; }
  float getAngleToTarget() const { return m_angleToTarget; }
  void setMatchGoalHeading(bool on) { m_matchGoalHeading = on; }
  bool getMatchGoalHeading() const { return m_matchGoalHeading; }
  /// A strike-group member's station goal: mirrored with the group's slots.
  void setFollowStrikeGroup(bool on) { m_followStrikeGroup = on; }
  bool getFollowStrikeGroup() const { return m_followStrikeGroup; }
  void setDoPathFinding(bool on) { m_doPathFinding = on; }
  bool getDoPathFinding() const { return m_doPathFinding; }
  void setDisableFlightManeuvers(bool on) { m_disableFlightManeuvers = on; }
  bool getDisableFlightManeuvers() const { return m_disableFlightManeuvers; }

  /// The chunk "FormationTargetInfo" (no base chunk); a subclass saves as this class.
  bool save(SaveGameData* data, SaveType type) override;
  /// Reads it back; a damaged chunk fails the load.
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "FormationTargetInfo"; }
  bool isDeterministic() override { return true; }

 protected:
  // The small fields first, next to the object's head: a formation asks its goal for them every
  // step, and the two points behind them would push them onto a line of their own.
  float m_minVelocity = 0.0f;
  float m_maxVelocity = 0.0f;
  float m_angleToTarget = 0.0f;
  ForceBehaviour m_forceBehaviour = FB_ByDistance;
  PointToTargetState m_pointToTargetState = PTT_None;
  bool m_slowDownAtGoal = true;
  bool m_infinitelyClose = false;
  bool m_enforceMaximumAngles = true;
  bool m_matchGoalHeading = false;
  bool m_doPathFinding = true;
  bool m_followStrikeGroup = false;
  bool m_disableFlightManeuvers = false;
  DynamicPoint m_position;
  DynamicPoint m_pointToTarget;

 private:
  static const SaveData kSaveRows[14];
};

/// A fixed point.
class FlyToPoint : public FormationTargetInfo {
 public:
  explicit FlyToPoint(const vector3& position);
};

/// Straight at a space object at full speed, offset in its body space, never finished.
class FlyAtSpaceObject : public FormationTargetInfo {
 public:
  FlyAtSpaceObject(Sob* object, const vector3& offset);
};

/// Beside a squadron (offset in its frame of travel), matching its heading, never finished.
class FlyToSquadron : public FormationTargetInfo {
 public:
  FlyToSquadron(Squadron* squadron, const vector3& offset);
};

/// Onto a space object: with an offset in its body space, and with a heading and up to match.
class FlyToSpaceObject : public FormationTargetInfo {
 public:
  FlyToSpaceObject(Sob* object, const vector3& offset, const vector3& heading, const vector3& up);
  FlyToSpaceObject(Sob* object, const vector3& offset);
  explicit FlyToSpaceObject(Sob* object);
};

/// The point where object meets target, at full speed, never finished.
class IntersectTarget : public FormationTargetInfo {
 public:
  IntersectTarget(Sob* object, Sob* target);
};
