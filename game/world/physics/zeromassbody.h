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
static_assert(sizeof(ZeroMassState) == 76, "a saved state record is 76 bytes of 32-bit fields");

class ZeroMassBody : public PhysicsObject {
 public:
  /// At rest at the origin with the identity orientation.
  explicit ZeroMassBody(bool listed) : PhysicsObject(listed) {}
  /// For a load: the same defaults, listed.
  explicit ZeroMassBody(SaveGameData*) : PhysicsObject(true) {}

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

  /// The chunk "ZeroMassBody" (both records and which one is current), then "PhysicsObject".
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  /// Takes the roles of the records from the saved flag.
  void postRestore() override { m_states.select(m_states.currentIsZero()); }
  const char* saveToken() override { return "ZeroMassBody"; }

 private:
  BodyStatePair<ZeroMassState> m_states;

  static const SaveData kSaveRows[2];
};

class PointMass;

/// Drives a point mass; no controller kind exists in the game. Listed for saving like the
/// rigid bodies' controllers, so that a point mass's saved list can name it.
class PointMassController : public SaveObject {
 public:
  PointMassController() : SaveObject(true) {}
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
static_assert(sizeof(PointMassState) == 36, "a saved state record is 36 bytes of 32-bit fields");

class PointMass : public PhysicsObject {
 public:
  /// A point at rest with inverse mass 0, as built before its saved state is read.
  explicit PointMass(SaveGameData*) : PhysicsObject(true) {}
  /// Detaches every controller.
  ~PointMass() override;

  /// The chunk "PointMass" (inverse mass, both records, which one is current, controllers),
  /// then "PhysicsObject". A restored controller entry that is not one fails the load.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  /// Takes the roles of the records from the saved flag and points every listed controller
  /// at this point mass.
  void postRestore() override;
  const char* saveToken() override { return "PointMass"; }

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

  static const SaveData kSaveRows[4];
};
