#pragma once
// The two steering controllers of objects that do not fly like ships. MineController drifts
// a mine towards its goal without turning; MissileController flies a missile nose first at its
// goal while swaying around the line of sight (so that a volley does not fly in one line) and
// throttles back while the aim point lies outside its forward cone. Both keep every field and
// the save record of the ship controller (the owner sets the goal with setGoal) and use
// neither avoidance nor flight manoeuvres.
//
// Main thread only, inside the physics step. A missile controller draws exactly three values
// from the missiles' random stream (6) when it is made, whatever its arguments; nothing else
// here draws or allocates.

#include "game/ships/shipcontroller.h"

class MineController : public ShipController {
 public:
  MineController() = default;
  explicit MineController(SaveGameData* data) : ShipController(data) {}

  /// The load's factory of "MineController" records, and its registration.
  static SaveObject* saveGameConstruct(SaveGameData* data);
  static bool install();

  /// The chunk "MineController" (its one row carries nothing), then the ship controller's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "MineController"; }

 protected:
  /// Wishes the remaining offset per second when stopping at the goal, else m_maxSpeed
  /// towards it, in the body's axes; no rotation.
  void doBehaviour(float dt) override;
};

class MissileController : public ShipController {
 public:
  /// The sway of a missile: the tangent of its angle, the range of its rate (radians per
  /// second), the share of top speed used outside the cone and the cone's cosine. Draws the
  /// phase, the rate and the rate's sign from the missiles' stream.
  MissileController(float tanTargetAngle, float minAddedAngle, float maxAddedAngle, float slowdownFactor,
                    float cosAccelerationAngle);
  /// For a load: all five values 0 but the slowdown factor 0.5; no draw.
  explicit MissileController(SaveGameData* data);

  static SaveObject* saveGameConstruct(SaveGameData* data);
  static bool install();

  /// The chunk "MissileController" with the five values, then the ship controller's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "MissileController"; }

  /// The point aimed at in this step: the goal, moved round the sway circle of radius
  /// m_tanTargetAngle × distance; advances the phase (not with a sway of 0).
  vector3 getSwayingGoal(float dt);

  float m_tanTargetAngle = 0.0f;
  float m_angle = 0.0f;
  float m_addedAngle = 0.0f;
  float m_slowdownFactor = 0.5f;
  float m_cosAccelerationAngle = 0.0f;

 protected:
  void doBehaviour(float dt) override;

 private:
  static const SaveData kSaveRows[5];
};
