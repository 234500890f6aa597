#pragma once
// The styles that fly the formation round its target. CircleStrafeBase closes to weapon range
// and hands the formation one continuous circling manoeuvre, firing while it circles; its
// subclasses choose the circle (CircleStrafeAttackStyle from its tuning and the attack-style
// stream). FlyRoundAttackStyle plans its own circle point by point, re-drawing its radius,
// tilt and step each time and now and then cutting across it.
//
// Main thread only, inside the world step; the draws come from the attack-style stream in a
// fixed order. A missing target, lead ship or tuning record drops the style (result 0).

#include "core/math/quat.h"
#include "game/weapons/attackstyle.h"
#include "game/world/sob/sobid.h"

class CircleStrafeBaseStatic : public AttackStyleStatic {};

class CircleStrafeStatic : public CircleStrafeBaseStatic {
 public:
  bool loadData(LuaConfig& config, std::string& error) override;

  float inRangeMultiplier = 0.9f;
  float optimumRangeMultiplier = 15.0f;
  float rangeMultiplierForHeight = 0.1f;
};

// Final: the style's update knows its record by its exact type.
class FlyRoundStatic final : public AttackStyleStatic {
 public:
  /// Angles arrive in degrees and are converted on every load, read or not; fewer most than
  /// fewest segments to cut fail the load.
  bool loadData(LuaConfig& config, std::string& error) override;

  /// Radians.
  float axisRotation = 0.06981317f;
  float circleSegmentAngle = 0.5235988f;
  /// The cosine of the largest tilt of the axis from vertical (30 degrees).
  float maxAxisRotation = 0.8660254f;
  float distanceFromTarget = 50.0f;
  float percentChanceOfCutting = 15.0f;
  float distanceVariation = 0.5f;
  /// The relative variation of the segment angle (read in degrees and converted like them).
  float angleVariation = 0.0034906585f;
  int32_t minSegmentsToCut = 2;
  int32_t maxSegmentsToCut = 4;
  float circleHeight = 0.0f;
};

class CircleStrafeBase : public AttackStyle {
 public:
  enum State : int32_t {
    Approach = 0,
    Intercepting = 1,
    StartCircling = 2,
    Circling = 3,
  };

  CircleStrafeBase(FormationAttackCommand* command, Formation* attackers, const Selection& targets, int32_t family)
      : AttackStyle(command, attackers, targets, family) {}
  explicit CircleStrafeBase(SaveGameData* data) : AttackStyle(data) {}

  /// The chunk "CircleStrafeBase", then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;

  void SetStateToStart() override { m_State = Approach; }
  int32_t update(float dt) override;

  virtual vector3 getAxisOfCircle() = 0;
  virtual float getHeightOfCircle() = 0;
  virtual float getRadiusOfCircle() = 0;
  virtual bool getClockwiseCircle() = 0;
  /// Called when circling starts.
  virtual void startingToCircle() {}
  /// Whether to plan a new circle now.
  virtual bool shouldWeStopCircling() { return false; }

  int32_t getState() const { return m_State; }

 protected:
  /// A new style waits for its first target choice, which starts the approach.
  int32_t m_State = Intercepting;

 private:
  static const SaveData kSaveRows[1];
};

class CircleStrafeAttackStyle : public CircleStrafeBase {
 public:
  CircleStrafeAttackStyle(FormationAttackCommand* command, Formation* attackers, const Selection& targets,
                          int32_t family)
      : CircleStrafeBase(command, attackers, targets, family) {}
  explicit CircleStrafeAttackStyle(SaveGameData* data) : CircleStrafeBase(data) {}

  /// The empty chunk "CircleStrafeAttackStyle", then the framework's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "CircleStrafeAttackStyle"; }

  bool doesAttackStyleDictateTargetPoint() override { return true; }
  AttackStyleType GetType() const override { return CircleStrafe; }

  /// Always vertical.
  vector3 getAxisOfCircle() override { return vector3(0.0f, 1.0f, 0.0f); }
  /// One draw: within the tuning's fraction of the radius above or below.
  float getHeightOfCircle() override;
  /// Outside both ships at the tuning's multiple, within weapon range.
  float getRadiusOfCircle() override;
  /// One draw: odd turns clockwise.
  bool getClockwiseCircle() override;
};

class FlyRoundAttackStyle : public AttackStyle {
 public:
  enum State : int32_t {
    PlanPoint = 0,
    FlyingToPoint = 1,
    WaitingForAction = 2,
  };

  /// Draws the direction from the attack-style stream.
  FlyRoundAttackStyle(FormationAttackCommand* command, Formation* attackers, const Selection& targets, int32_t family);
  /// For a load: the direction comes from the save.
  explicit FlyRoundAttackStyle(SaveGameData* data) : AttackStyle(data) {}

  /// The chunk "FlyRoundAttackStyle", then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "FlyRoundAttackStyle"; }

  void SetStateToStart() override { m_State = PlanPoint; }
  bool doesAttackStyleDictateTargetPoint() override { return true; }
  int32_t update(float dt) override;
  AttackStyleType GetType() const override { return FlyRound; }
  /// None: the formation avoids its target.
  Sob* getSobToNotAvoid() const override { return nullptr; }
  bool namesSobToNotAvoid() const override { return false; }

  /// Re-centres the circle on target and draws its tilt, radius and step (four draws), starting
  /// it on lead's side; nothing without a record.
  void recalculateCircle(Ship* lead, Sob* target);

  int32_t getState() const { return m_State; }
  const vector3& getAxis() const { return m_Axis; }
  float getRadius() const { return m_circlestrafeRadius; }
  const quat& getCurrent() const { return m_circleStrafeCurrent; }
  const quat& getAdder() const { return m_circleStrafeAdder; }
  bool isClockwise() const { return m_bClockWise; }

 private:
  int32_t m_State = PlanPoint;
  // Read every step beside the state; the circle's fields below only when a point is planned.
  SobID m_circleStrafeTarget;
  float m_circlestrafeRadius = 0.0f;
  quat m_circleStrafeAdder;
  quat m_circleStrafeCurrent;
  vector3 m_Axis{0.0f, 1.0f, 0.0f};
  bool m_bClockWise = false;

  static const SaveData kSaveRows[7];
};
