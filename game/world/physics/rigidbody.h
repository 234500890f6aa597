#pragma once
// Rigid bodies: position, velocity, orientation and angular velocity moved by accelerations
// that steering controllers and other code add during a step; and the controllers' base.
//
// Forces and torques are accelerations (no mass or inertia): forces in world axes, torques
// and the angular velocity about the body's own axes. Each step writes the new state into the
// record that held the state before last and swaps, so the previous state stays readable.
// The order of operations in simulateTimeStep is part of the behaviour: every copy of a game
// must compute the same bits. Main thread only.
//
// Saved form: a state record is 76 bytes (position, velocity, orientation w x y z, angular
// velocity, force, torque; 32-bit floats), both records are saved with which one is current.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/math/vector.h"
#include "game/world/physics/bodystates.h"
#include "game/world/physics/physicsengine.h"

class RigidBody;

/// One state of a rigid body.
struct BodyState {
  vector3 position;
  /// World velocity per second.
  vector3 velocity;
  quat orientation;
  /// Radians per second about the body's own axes.
  vector3 angularVelocity;
  /// The acceleration that produced this state.
  vector3 force;
  /// The angular acceleration that produced this state.
  vector3 torque;
};
static_assert(sizeof(BodyState) == 76, "a saved state record is 76 bytes of 32-bit fields");

/// Adds forces and torques to its body once per step, before the body integrates. Always
/// listed for saving; the chunk "RigidBodyController" holds the body it drives.
class RigidBodyController : public SaveObject {
 public:
  RigidBodyController() : SaveObject(true) {}
  /// For a load: detached until restore reads the body.
  explicit RigidBodyController(SaveGameData*) : SaveObject(true) {}
  /// Does not leave its body's list: the owner removes it first.
  ~RigidBodyController() override = default;

  bool isControllingRigidBody() const { return m_rigidBody != nullptr; }
  void setRigidBody(RigidBody* body) { m_rigidBody = body; }
  RigidBody* getRigidBody() const { return m_rigidBody; }
  /// Adds this step's accelerations to the body with addForce and addTorque.
  virtual void applyForcesAndTorques(float dt) = 0;

  /// Writes and reads the chunk "RigidBodyController"; a restored reference to anything but
  /// a rigid body fails the load.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "RigidBodyController"; }

 protected:
  /// The body driven, null when detached.
  RigidBody* m_rigidBody = nullptr;

 private:
  static const SaveData kSaveRows[1];
};

class alignas(64) RigidBody : public PhysicsObject {
 public:
  /// A body at rest at the origin with the identity orientation.
  RigidBody(const char* name, bool listed);
  /// For a load: the same defaults, listed, no name.
  explicit RigidBody(SaveGameData* data);
  /// Detaches every controller.
  ~RigidBody() override;

  /// The chunk "RigidBody" (states, controllers, one-step extras, damping switches, the forces
  /// and torques given for the next step), then
  /// "PhysicsObject". A restored controller entry that is not a controller fails the load.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  /// Takes the roles of the records from the saved flag and points every listed controller
  /// at this body (the body's list decides which controllers it runs).
  void postRestore() override;
  const char* saveToken() override { return "RigidBody"; }

  void setPosition(const vector3& p) {
    m_states.current().position = p;
    positionChanged();
    statesChanged();
  }
  void setVelocity(const vector3& v) { m_states.current().velocity = v; }
  void setAngularVelocity(const vector3& w) { m_states.current().angularVelocity = w; }
  void setOrientation(const quat& q) {
    m_states.current().orientation = q;
    statesChanged();
  }
  /// The orientation of a rotation matrix (rows right, up, forward).
  void setOrientation(const matrix3& m);

  /// Adds to this step's controller sums inside a step, else to the next step's force.
  /// Inline: each controller's step adds up to six.
  void addForce(const vector3& f) {
    m_pushes->force += f;
    if (m_pushes == &m_given) m_stepFlags |= kExtras;
  }
  void addTorque(const vector3& t) {
    m_pushes->torque += t;
    if (m_pushes == &m_given) m_stepFlags |= kExtras;
  }
  /// Extra velocity applied to the position in the next step only (replaces, not adds).
  void setAdditionalVelocity(const vector3& v) {
    m_additionalVelocity = v;
    m_stepFlags |= kExtras;
  }
  void setAdditionalAngularVelocity(const vector3& w) {
    m_additionalAngularVelocity = w;
    m_stepFlags |= kExtras;
  }
  const vector3& getAdditionalVelocity() const { return m_additionalVelocity; }
  /// The automatic damping switches.
  void setDamping(bool linear, bool angular) {
    m_linearDamping = linear;
    m_angularDamping = angular;
    dampingChanged();
  }

  /// False while simulation is disabled; else whether position or orientation differ
  /// (exactly) between the current and the previous state.
  bool hasMoved() const { return m_simulationEnabled && m_moved; }
  /// Copies the current state over the previous one.
  void copyBodyStates() {
    m_states.previous() = m_states.current();
    statesChanged();
  }
  /// Swaps the current and the previous state.
  void swapBodyStates() {
    m_states.swap();
    positionChanged();
    statesChanged();
  }

  /// Appends a controller and points it at this body.
  void addController(RigidBodyController* controller);
  /// Removes every entry of the controller and detaches it.
  void removeController(RigidBodyController* controller);
  /// Detaches every controller and empties the list.
  void removeAllControllers();

  /// One semi-implicit Euler step of dt seconds.
  void simulateTimeStep(float dt) override;

  const BodyState& getCurrentState() const { return m_states.current(); }
  /// The current orientation as a matrix, converted whenever the quaternion may have changed
  /// (the conversion is a function of its bits alone): the steering controller and the
  /// object's many askers read the kept one without a check, on the line of the current
  /// position and velocity, which most of them read too.
  const matrix3& getOrientationMatrix() const { return m_matrix; }
  const BodyState& getPreviousState() const { return m_states.previous(); }
  bool currentIsZero() const { return m_states.currentIsZero(); }
  const std::list<RigidBodyController*>& getControllers() const { return m_controllers; }
  const std::string& getName() const { return m_name; }

  /// Marks the body as one whose position a cache keeps: from here on every change of its
  /// current position, and its destruction, count in watchedChanges.
  void watchPosition() { m_watched = true; }
  /// The number of such changes so far: while it stays the same, every watched body is where
  /// it was and still exists.
  static uint64_t watchedChanges() { return s_watchedChanges; }

  /// The bytes from the body's start that hold everything its step reads or writes (but the
  /// list of controllers, read only when there are several, and the given pushes and one-step
  /// velocities, read only when some were given).
  static constexpr std::size_t stepBytes();

 private:
  /// Accelerations added up.
  struct Pushes {
    vector3 force;
    vector3 torque;
  };

  void positionChanged() {
    if (m_watched) ++s_watchedChanges;
  }
  /// Sets nxt's force and torque: the given ones plus what the controllers add.
  void applyForcesAndTorques(float dt, BodyState& nxt);
  // Every change of a record's position or orientation, or of the records' roles, ends here:
  // the world asks every step whether each body moved, and the answer then waits in the
  // body's first cache line instead of in three others.
  void statesChanged() {
    const BodyState& cur = m_states.current();
    const BodyState& old = m_states.previous();
    m_moved = !(cur.position == old.position) || !(cur.orientation == old.orientation);
    cur.orientation.quatToMatrix3(&m_matrix);
  }
  /// The controller list changed: the step reaches the first controller through the copy
  /// of it here, and the list's first entry only when more follow.
  void controllersChanged() {
    m_stepReadsFirst = m_controllers.empty() ? nullptr : m_controllers.front();
    m_stepReadsBefore = m_controllers.size() > 1 ? &m_controllers.front() : nullptr;
  }
  /// The first controller, which the engine's hint already names.
  RigidBodyController* firstController() const {
    return static_cast<RigidBodyController*>(const_cast<void*>(m_stepReadsFirst));
  }
  void dampingChanged() {
    m_stepFlags = static_cast<uint8_t>((m_stepFlags & kExtras) | (m_linearDamping ? kLinearDamping : 0) |
                                       (m_angularDamping ? kAngularDamping : 0));
  }

  static constexpr uint8_t kLinearDamping = 1;
  static constexpr uint8_t kAngularDamping = 2;
  /// A given force or torque, or a one-step velocity, may not be zero.
  static constexpr uint8_t kExtras = 4;

  // First, so that it sits beside the simulation switch.
  bool m_moved = false;
  bool m_watched = false;
  /// The step's switches (kLinearDamping, kAngularDamping, kExtras).
  uint8_t m_stepFlags = 0;
  /// Where addForce and addTorque add: the given ones, or inside a step the step's controller
  /// sums, which the step keeps on its stack (the body's step lines are one fewer).
  Pushes* m_pushes = &m_given;
  /// The current quaternion's matrix (see getOrientationMatrix): a line begins with it, and
  /// the current record's position and velocity, which follow, end it.
  alignas(64) matrix3 m_matrix;
  BodyStatePair<BodyState> m_states;
  // After every member a step reads or writes: the step's lines end before them.
  std::list<RigidBodyController*> m_controllers;
  std::string m_name;
  // Read by a step only when kExtras says some may not be zero: most steps of most bodies
  // have none, and leave this line alone.
  /// The accelerations given for the next step.
  Pushes m_given;
  vector3 m_additionalVelocity;
  vector3 m_additionalAngularVelocity;
  // The saved switches; the step reads their copy in m_stepFlags.
  bool m_linearDamping = false;
  bool m_angularDamping = false;

  friend struct RigidBodyLayout;

  static const SaveData kSaveRows[9];
  inline static uint64_t s_watchedChanges = 0;
};

// The matrix and the current record's position and velocity share one line.
struct RigidBodyLayout {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  static constexpr std::size_t kMatrix = offsetof(RigidBody, m_matrix);
  static constexpr std::size_t kVelocityEnd =
      offsetof(RigidBody, m_states) + BodyStatePair<BodyState>::recordsOffset() + offsetof(BodyState, velocity) +
      sizeof(vector3);
#pragma GCC diagnostic pop
  static_assert(kMatrix % 64 == 0 && kVelocityEnd <= kMatrix + 64, "the matrix, position and velocity share a line");
};

constexpr std::size_t RigidBody::stepBytes() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  return offsetof(RigidBody, m_controllers);
#pragma GCC diagnostic pop
}
static_assert(RigidBody::stepBytes() <= 4 * 64, "a body's step touches four lines");

// Inline: every body's step calls both, and the zero-mass bodies' steps too.

/// q ⊗ (0, v): the Hamilton product with a pure quaternion, in the operation order every
/// copy of a game uses.
inline quat physQuatTimesVector(const quat& q, const vector3& v) {
  return {0.0f * q.w - ((q.x * v.x + q.y * v.y) + q.z * v.z), q.w * v.x + q.y * v.z - q.z * v.y,
          q.w * v.y + q.z * v.x - q.x * v.z, q.w * v.z + q.x * v.y - q.y * v.x};
}
/// Normalises q: the single-precision sum ((w² + x²) + y²) + z², its square root in double
/// precision rounded to single, each component times 1 / length; the identity when the length
/// is not above 0.
inline quat physNormalizeQuat(const quat& q) {
  const float sum = ((q.w * q.w + q.x * q.x) + q.y * q.y) + q.z * q.z;
  // The single-precision root is that rounding: a double carries more than twice a float's
  // digits plus two, so rounding its correctly rounded root again cannot differ.
  const float length = std::sqrt(sum);
  if (!(length > 0.0f)) return quat::identity;
  const float inv = 1.0f / length;
  return {q.w * inv, q.x * inv, q.y * inv, q.z * inv};
}
