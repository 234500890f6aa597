#pragma once
// The styles that fly at the target. AttackRunAttackStyle makes passes: it lines up on a side
// of the target, runs in firing, breaks away at a set range in a randomised direction, runs out
// for a while and turns in again. DogFightAttackStyle chases the target's aim point at no less
// than a set fraction of full speed, firing, with scripted actions between chases.
// KamikazeAttackStyle flies the formation into its target without slowing and never fires.
//
// Main thread only, inside the world step; the draws come from the attack-style stream in a
// fixed order. A missing target, lead ship or tuning record drops the style (result 0); an
// unknown dog-fight state is a broken invariant.

#include "game/weapons/attackstyle.h"

class AttackRunStatic : public AttackStyleStatic {
 public:
  /// The frame that gives the approach side and the break direction.
  enum CoordSysChoice : int32_t {
    TargetPoint = 0,  ///< the aim point's normal is up
    Target = 1,       ///< the target's up
    Attacker = 2,     ///< the lead ship's own axes
  };
  /// The choice's name; "" for any other value.
  static const char* getStringForCoordSysChoice(int32_t choice);

  bool loadData(LuaConfig& config, std::string& error) override;

  int32_t coordSysToUse = Target;
  float maxBreakDistance = 0.7f;
  float distanceFromTargetToBreak = 1000.0f;
  float safeDistanceFromTargetToDoActions = 1400.0f;
  float horizontalMin = 0.3f;
  float horizontalMax = 0.8f;
  bool horizontalFlip = true;
  float verticalMin = 0.2f;
  float verticalMax = 0.6f;
  bool verticalFlip = true;
};

class AttackRunAttackStyle : public AttackStyle {
 public:
  enum State : int32_t {
    ChooseStart = 0,
    MovingToUpSide = 1,
    StartApproach = 2,
    Approaching = 3,
    StartRun = 4,
    Running = 5,
    StartBreak = 6,
    Breaking = 7,
    WaitingForAction = 8,
    Reaim = 9,
  };

  AttackRunAttackStyle(FormationAttackCommand* command, Formation* attackers, const Selection& targets, int32_t family)
      : AttackStyle(command, attackers, targets, family) {}
  explicit AttackRunAttackStyle(SaveGameData* data) : AttackStyle(data) {}

  /// The chunk "AttackRunAttackStyle", then the base's (which holds the break timer).
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "AttackRunAttackStyle"; }

  void SetStateToStart() override { m_State = ChooseStart; }
  bool doesAttackStyleDictateTargetPoint() override { return true; }
  int32_t update(float dt) override;
  AttackStyleType GetType() const override { return AttackRun; }
  /// The target during the approach and the run; null (avoided) while lining up and breaking.
  Sob* getSobToNotAvoid() const override;

  /// Far out along a randomised direction of the chosen frame (four draws); the world origin
  /// for an unknown frame.
  vector3 determineBreakDestination();

  int32_t getState() const { return m_State; }

 private:
  const AttackRunStatic* info() const;
  /// Whether the current target is a ship latched to something.
  bool targetIsLatchedShip() const;
  /// Straight at the current aim point (path finding, no slowing, no heading match).
  void flyAtAimPoint(bool moveInfinitelyClose);

  int32_t m_State = ChooseStart;

  static const SaveData kSaveRows[1];
};

class DogFightStatic : public AttackStyleStatic {
 public:
  bool loadData(LuaConfig& config, std::string& error) override;

  /// The chase's least speed as a fraction of the lead ship's top speed in formation.
  float minSpeedFraction = 0.8f;
};

class KamikazeStatic : public AttackStyleStatic {};

class DogFightAttackStyle : public AttackStyle {
 public:
  DogFightAttackStyle(FormationAttackCommand* command, Formation* attackers, const Selection& targets, int32_t family)
      : AttackStyle(command, attackers, targets, family) {}
  explicit DogFightAttackStyle(SaveGameData* data) : AttackStyle(data) {}

  /// The chunk "DogFightAttackStyle", then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "DogFightAttackStyle"; }

  void SetStateToStart() override { m_State = 0; }
  bool doesAttackStyleDictateTargetPoint() override { return true; }
  /// 0 give the chase goal, 1 chasing (actions may start), 2 waiting for an action.
  int32_t update(float dt) override;
  AttackStyleType GetType() const override { return DogFight; }

  int32_t getState() const { return m_State; }
  void setState(int32_t state) { m_State = state; }

 private:
  int32_t m_State = 0;

  static const SaveData kSaveRows[1];
};

class KamikazeAttackStyle : public AttackStyle {
 public:
  KamikazeAttackStyle(FormationAttackCommand* command, Formation* attackers, const Selection& targets, int32_t family)
      : AttackStyle(command, attackers, targets, family) {}
  explicit KamikazeAttackStyle(SaveGameData* data) : AttackStyle(data) {}

  /// The chunk "KamikazeAttackStyle", then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "KamikazeAttackStyle"; }

  void SetStateToStart() override { m_State = 0; }
  bool doesAttackStyleDictateTargetPoint() override { return true; }
  /// 0 give the ramming goal, 1 ramming (actions may start), 2 waiting for an action.
  int32_t update(float dt) override;
  AttackStyleType GetType() const override { return Kamikaze; }

  int32_t getState() const { return m_State; }

 private:
  int32_t m_State = 0;

  static const SaveData kSaveRows[1];
};
