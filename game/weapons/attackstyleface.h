#pragma once
// The face-target style, for formations whose guns point forward: it keeps the formation at an
// ideal range from its target, turned so that the target lies at a set angle off the bow; it
// follows a target that moves away, climbs above it when the script asks, sidesteps a blocked
// line of fire, takes the player's moves while it attacks, and sweeps its aim point across the
// target as the ships turn.
//
// Main thread only, inside the world step. A missing target, lead ship or tuning record drops
// the style (result 0); nothing here is fatal.

#include "game/weapons/attackstyle.h"

class FormationTargetInfo;

class FaceTargetStatic : public AttackStyleStatic {
 public:
  static constexpr int kNumStates = 13;

  /// Angles arrive in degrees and are converted on every load, read or not.
  bool loadData(LuaConfig& config, std::string& error) override;

  float inRangeFactor = 0.9f;
  float slideDistanceMultiplier = 2.0f;
  float tooSlowSpeed = 3.0f;
  float tooFastMultiplier = 1.2f;
  /// Radians off the bow at which the target is held.
  float facingAngle = 0.0f;
  bool tryToMatchHeight = false;
  bool tryToGetAboveTarget = false;
  /// The cosine of the cone about the target's up that counts as above it (70 degrees).
  float angleFromUp = 0.34202015f;
  float maxTimeToSpendFlyingToAbove = 10.0f;
  /// Seconds of requests before each state is entered (1, 3, 5 and 7 from the script).
  float stateDelays[kNumStates] = {};
};

class FaceTargetAttackStyle : public AttackStyle {
 public:
  enum State : int32_t {
    Decide = 0,
    StartFlyToTarget = 1,
    FlyingToTarget = 2,
    StartFiringPosition = 3,
    MovingToFiringPosition = 4,
    StartFaceTarget = 5,
    FacingTarget = 6,
    StartFlyAbove = 7,
    FlyingAbove = 8,
    MovingOnRequest = 9,
    Sweeping = 10,
    StartClearLine = 11,
    MovingForClearLine = 12,
  };

  FaceTargetAttackStyle(FormationAttackCommand* command, Formation* attackers, const Selection& targets, int32_t family)
      : AttackStyle(command, attackers, targets, family) {}
  explicit FaceTargetAttackStyle(SaveGameData* data) : AttackStyle(data) {}

  /// The chunk "FaceTargetAttackStyle", then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "FaceTargetAttackStyle"; }

  /// In a requested move the move is issued again; otherwise back to deciding.
  void SetStateToStart() override;
  bool doesAttackStyleDictateTargetPoint() override { return true; }
  int32_t update(float dt) override;
  AttackStyleType GetType() const override { return FaceTarget; }
  /// None: the formation avoids its target.
  Sob* getSobToNotAvoid() const override { return nullptr; }
  bool namesSobToNotAvoid() const override { return false; }
  bool canHandleMoveRequests() const override;
  /// Slides to destination still facing the target; false when moves cannot be taken now.
  bool handleMoveRequest(const vector3& destination) override;
  /// Picks a new aim point and moves to its firing position to sweep the aim across it; false
  /// when the ship type does not choose firing positions.
  bool chooseInterpolationTarget() override;
  /// Moves the aim point to where the first ship's heading meets the target's distance; false
  /// once the sweep is over (another state or another target).
  bool interpolateTarget(float time) override;

  /// The range to hold from target (0 without a record).
  float getIdealRangeFromTarget(Ship* lead, const WeaponTargetInfo& target) const;
  /// The aim point plus the way back to lead, no longer than the ideal range.
  vector3 getBestFiringPosition(Ship* lead, const WeaponTargetInfo& target) const;
  /// The facing angle signed by the side of lead's heading on which the target lies.
  float signedFacingAngle(Ship* lead, Sob* target) const;
  /// Completes goal to face target at the facing angle and gives it to the formation.
  void pointTo(Ship* lead, const WeaponTargetInfo& target, FormationTargetInfo& goal);
  void flyToTarget(Ship* lead, const WeaponTargetInfo& target);
  void flyToAboveTarget(Ship* lead, const WeaponTargetInfo& target);

  int32_t getState() const { return m_State; }
  int32_t getDesiredState() const { return m_desiredState; }
  const WeaponTargetInfo& getInterpolationTarget() const { return m_interpolationTarget; }

 private:
  const FaceTargetStatic* info() const;
  void requestState(int32_t state);
  void enterState(int32_t state);

  int32_t m_State = Decide;
  vector3 m_moveDestination;
  WeaponTargetInfo m_interpolationTarget;
  float m_stateTransitionTime = -0.1f;
  int32_t m_desiredState = Decide;
  float m_timeToSucceed = -0.1f;
  bool m_canHandleMoveRequests = true;

  static const SaveData kSaveRows[7];
};
