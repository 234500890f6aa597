#pragma once
// The two attack styles that shoot from where the formation is: JustShootAttackStyle holds
// the formation in place turned towards the target; MoveToTargetAndShootAttackStyle closes to
// weapon range and keeps station there, climbing, matching height or sidestepping for a
// clear line of fire as its script asks, and takes the player's moves while it attacks.
//
// Main thread only, inside the world step. A missing target, lead ship or tuning record drops
// the style (result 0); nothing here is fatal.

#include "game/weapons/attackstyle.h"

class MoveToTargetAndShootStatic;

class JustShootAttackStyle : public AttackStyle {
 public:
  JustShootAttackStyle(FormationAttackCommand* command, Formation* attackers, const Selection& targets, int32_t family)
      : AttackStyle(command, attackers, targets, family) {}
  explicit JustShootAttackStyle(SaveGameData* data) : AttackStyle(data) {}

  /// The chunk "JustShootAttackStyle", then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "JustShootAttackStyle"; }

  void SetStateToStart() override { m_State = 0; }
  bool doesAttackStyleDictateTargetPoint() override { return true; }
  /// Faces the target every other step (when a face flag is set), performs actions, fires.
  int32_t update(float dt) override;
  AttackStyleType GetType() const override { return JustShoot; }

  int32_t getState() const { return m_State; }

 private:
  /// 0: set the goal; 1: goal set.
  int32_t m_State = 0;

  static const SaveData kSaveRows[1];
};

class MoveToTargetAndShootAttackStyle : public AttackStyle {
 public:
  /// Hold and shoot, start and fly to the target, start and match its height, start and fly
  /// above it, a requested move, start and move for a clear line of fire.
  enum State : int32_t {
    Hold = 0,
    StartFlyToTarget = 1,
    FlyingToTarget = 2,
    StartMatchHeight = 3,
    MatchingHeight = 4,
    StartFlyAbove = 5,
    FlyingAbove = 6,
    MovingOnRequest = 7,
    StartClearLine = 8,
    MovingForClearLine = 9,
  };

  MoveToTargetAndShootAttackStyle(FormationAttackCommand* command, Formation* attackers, const Selection& targets,
                                  int32_t family);
  explicit MoveToTargetAndShootAttackStyle(SaveGameData* data) : AttackStyle(data) {}

  /// The chunk "MoveToTargetAndShootAttackStyle", then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "MoveToTargetAndShootAttackStyle"; }

  /// In a requested move the move is issued again; otherwise back to holding.
  void SetStateToStart() override;
  bool doesAttackStyleDictateTargetPoint() override { return true; }
  int32_t update(float dt) override;
  AttackStyleType GetType() const override { return MoveToTargetAndShoot; }
  /// None: the formation avoids its target.
  Sob* getSobToNotAvoid() const override { return nullptr; }
  bool namesSobToNotAvoid() const override { return false; }
  /// Flies to destination while attacking and enters the requested move; false when the
  /// style cannot take moves now.
  bool handleMoveRequest(const vector3& destination) override;
  /// While the target lies within the tuning's multiple of the lead ship's weapon range, and
  /// until the style gave the attack up for a move.
  bool canHandleMoveRequests() const override;

  int32_t getState() const { return m_nState; }
  int32_t getDesiredState() const { return m_desiredState; }
  float getOutOfRangeTime() const { return m_outOfRangeTime; }

 private:
  /// Asks for state; it is entered once it has been asked for its delay in a row.
  void requestState(int32_t state, const MoveToTargetAndShootStatic* info);
  void enterState(int32_t state);

  int32_t m_nState = Hold;
  vector3 m_moveDestination;
  float m_outOfRangeTime = 0.0f;
  float m_stateTransitionTime = -0.1f;
  int32_t m_desiredState = Hold;
  float m_timeToSucceed = -0.1f;
  bool m_canHandleMoveRequests = true;

  static const SaveData kSaveRows[7];
};
