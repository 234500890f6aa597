#pragma once
// Zero-mass bodies (weapon fire): they keep their velocity and angular velocity until those
// are set; nothing pushes them. Created and destroyed in large numbers, so their memory comes
// from blocks of 1000 bodies; allocation yields null when no block can be made.
//
// Point masses: points with an inverse mass moved by point-mass controllers. The game never
// creates one; the kind exists so that a saved game listing one restores.

#include <cstddef>
#include <list>

#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/math/vector.h"
#include "game/world/physics/bodystates.h"
#include "game/world/physics/physicsengine.h"

/// One state of a zero-mass body; the reserved vectors stay zero.
struct ZeroMassState {
  vector3 position;
  vector3 velocity;
  vector3 reserved0;
  quat orientation;
  vector3 angularVelocity;
  vector3 reserved1;
};

class ZeroMassBody : public PhysicsObject {
 public:
  /// At rest at the origin with the identity orientation.
  explicit ZeroMassBody(bool listed) : PhysicsObject(listed) {}

  /// Storage from the bodies' block allocator; null when no block can be made.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* body, std::size_t size);
  /// Bodies handed out by the block allocator and not yet returned.
  static int32_t LiveCount();

  // Each writes both states, so a set value shows no motion from the previous state.
  void setPosition(const vector3& p);
  void setVelocity(const vector3& v);
  void setAngularVelocity(const vector3& w);
  void setOrientation(const quat& q);
  void setOrientation(const matrix3& m);

  /// Moves by the velocity and turns by the angular velocity for dt seconds.
  void simulateTimeStep(float dt) override;

  const ZeroMassState& getCurrentState() const { return m_states.current(); }
  const ZeroMassState& getPreviousState() const { return m_states.previous(); }
  bool currentIsZero() const { return m_states.currentIsZero(); }

 private:
  BodyStatePair<ZeroMassState> m_states;
  bool m_inStep = false;
};

class PointMass;

/// Drives a point mass; no controller kind exists in the game.
class PointMassController {
 public:
  virtual ~PointMassController() = default;
  bool isControllingPointMass() const { return m_pointMass != nullptr; }
  void setPointMass(PointMass* pointMass) { m_pointMass = pointMass; }
  /// Adds this step's force to the point mass.
  virtual void applyForces(float dt) = 0;

 protected:
  PointMass* m_pointMass = nullptr;
};

/// One state of a point mass.
struct PointMassState {
  vector3 position;
  vector3 velocity;
  vector3 force;
};

class PointMass : public PhysicsObject {
 public:
  /// A point at rest with inverse mass 0, as built before its saved state is read.
  PointMass() : PhysicsObject(true) {}
  /// Detaches every controller.
  ~PointMass() override;

  /// Adds to this step's controller sum inside a step, else to the next step's force.
  void addForce(const vector3& f);
  void addController(PointMassController* controller);
  /// Moves by (force × inverse mass) for dt seconds.
  void simulateTimeStep(float dt) override;

  const PointMassState& getCurrentState() const { return m_states.current(); }
  float m_massInv = 0.0f;

 private:
  BodyStatePair<PointMassState> m_states;
  vector3 m_force;
  vector3 m_controllerForce;
  std::list<PointMassController*> m_controllers;
  bool m_inStep = false;
};
