#pragma once
// The moving layers of the space-object tree: SobRigidBody owns a physics rigid body and
// answers every position, orientation and velocity question from its state records, and
// records what the object is latched to (the latch manager moves latched objects);
// SobUnmoveable keeps a position and orientation that only its setters change (map volumes,
// way points); SobZeroMassBody owns a zero-mass body that flies straight and spins at a set
// rate (weapon fire). Main thread only; all of it is simulation state.
//
// Each saves its chunk ("SobRigidBody", "SobUnmoveable", "SobZeroMassBody") before the chunk
// "Sob". A load hands each restored object its body back through the saved reference; a
// reference to no body, to another kind of object or to a body another object already took
// fails the load with a message naming the field.
//
// An object that has left the simulation (a zombie until the world deletes it) has no body,
// yet it is still drawn where it died: SobRigidBody and SobZeroMassBody then answer every
// position and orientation question from the place they kept when the body was dropped, at
// rest (no velocity, the previous state the same as the current one).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/math/vector.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/sobstatic.h"

class ZeroMassBody;

/// Where a moving object left the simulation: kept when its body is dropped.
struct SobLeftPlace {
  vector3 position;
  quat orientation;
};

/// The static data of rigid-body types: the mass (definition key "mass").
class SobRigidBodyStatic : public SobStatic {
 public:
  SobRigidBodyStatic(const std::string& name, SobType type) : SobStatic(name, type) {}
  /// A new static for the registry (used for formations).
  static SobStatic* Create(const std::string& name, SobType type) { return new SobRigidBodyStatic(name, type); }

  float m_mass = 10.0f;
};

class SobRigidBody : public Sob {
 public:
  /// The random stream the spins are drawn from (stream 7 of the game's streams).
  class SpinStream {
   public:
    virtual ~SpinStream() = default;
    /// The stream's next 32-bit number.
    virtual uint32_t hashRandom() = 0;
  };
  /// A frame counter that caches orientations per frame; none (the program's case): the
  /// orientation is converted on every call, and frame 0 holds for the unmoveable objects.
  using FrameSource = uint32_t (*)();
  /// Test seam: the frame counter (null: none).
  static void setFrameSourceForTests(FrameSource source) { s_frameSource = source; }
  static FrameSource frameSource() { return s_frameSource; }
  /// Test seam: the stream random spins draw from (not owned; null, the program's case, draws
  /// nothing and the spin is then zero).
  static void setSpinStreamForTests(SpinStream* stream);

  /// Makes the body (named after the object) and registers it with the physics engine;
  /// listed enters the object and its body in saves.
  SobRigidBody(SobType type, const char* name, bool listed = true);
  /// An object being loaded: restore gives it its body back.
  SobRigidBody(SobType type, SaveGameData* data);
  /// Unregisters and deletes the body when it still exists.
  ~SobRigidBody() override;

  /// The chunk "SobRigidBody" (body, latched-to id, latched flag), then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  /// The base's, with the body's records in their saved roles; the orientation converts anew.
  void postRestore() override;

  const SobRigidBodyStatic* getStatic() const { return static_cast<const SobRigidBodyStatic*>(Sob::getStatic()); }
  SobRigidBody* getSobRigidBodyPtr() override { return this; }
  bool HasRigidBody() override { return true; }
  const char* saveToken() override { return "SobRigidBody"; }

  // Final and inline: the steering, avoidance and weapon passes ask these of ships many times
  // per step, and through a ship or formation the call then needs no dispatch.
  const vector3& getPosition() const final {
    return m_rigidBody ? m_rigidBody->getCurrentState().position : m_leftPlace.position;
  }
  /// The orientation matrix, converted from the quaternion at most once per world frame with a
  /// frame counter; without one, the body's own, which it keeps current (without a body, again
  /// only when the quaternion's bits changed). Inline up to the body's answer, which answers
  /// nearly every ask: it lies on the line of the body's position, which most askers read too.
  const matrix3& getCoordSys() const override {
    if (s_frameSource == nullptr && m_rigidBody) return m_rigidBody->getOrientationMatrix();
    return refreshCoordSys();
  }
  vector3 getUp() const final { return getCoordSys().GetRow(1); }
  vector3 getHeading() const { return getCoordSys().GetRow(2); }
  const quat& getCoordSysQuat() const final {
    return m_rigidBody ? m_rigidBody->getCurrentState().orientation : m_leftPlace.orientation;
  }
  const vector3& getVelocity() const final {
    return m_rigidBody ? m_rigidBody->getCurrentState().velocity : vector3::zero;
  }
  const vector3& getAngularVelocity() const final {
    return m_rigidBody ? m_rigidBody->getCurrentState().angularVelocity : vector3::zero;
  }
  const vector3& getOldPosition() const final {
    return m_rigidBody ? m_rigidBody->getPreviousState().position : m_leftPlace.position;
  }
  const quat& getOldCoordSysQuat() const final {
    return m_rigidBody ? m_rigidBody->getPreviousState().orientation : m_leftPlace.orientation;
  }
  const vector3& getOldVelocity() const final {
    return m_rigidBody ? m_rigidBody->getPreviousState().velocity : vector3::zero;
  }
  const vector3& getOldAngularVelocity() const final {
    return m_rigidBody ? m_rigidBody->getPreviousState().angularVelocity : vector3::zero;
  }

  void setPosition(const vector3& p) override;
  void setCoordSys(const quat& q) override;
  void setCoordSys(const matrix3& m) override;
  void setTransform(const vector3& p, const matrix3& m) override;
  void setVelocity(const vector3& v) override;
  void setAngularVelocity(const vector3& w) override;
  /// A random direction and a speed up to maxSpeed: exactly four draws from the spin stream.
  void setRandomAngularVelocity(float maxSpeed) override;

  /// Latched, or the body moved in its last step; false once the body is gone.
  bool isMoving() const override;
  bool isRotating() const override;
  /// Moves the bounding volumes when the body moved or its collision box is still swept back
  /// over an earlier move; unlatches from a target that no longer
  /// exists while the body's simulation is off; then the base's update.
  int update(float dt) override;
  /// Keeps the body's place, unregisters and deletes the body, then the base's.
  void RemoveFromSimulation() override;

  bool isLatched() const { return m_bLatched; }
  /// The object latched to, null when none or no longer existing.
  Sob* getWhatWeAreLatchedTo() const { return m_latchedObjectID.getSobPtr(); }
  /// Latches to carrier: the body stops simulating (the latch manager moves the object).
  void setLatched(const SobID& carrier);
  void unSetLatched();
  RigidBody* getRigidBody() const { return m_rigidBody.get(); }
  /// Asks ahead for the line that holds the body's pointer (FetchPlacesAhead's middle stage).
  void prefetchBodyPointer() const { __builtin_prefetch(&m_rigidBody); }
  /// The next getCoordSys converts again.
  void invalidateCoordSys() {
    m_coordSysFrame = 0xFFFFFFFFu;
    m_coordSysConverted = false;
  }

 private:
  /// Whether the collision proxy holds more than the object's own box.
  bool collisionProxySwept() const;
  /// getCoordSys past its check: converts or copies as needed and returns the kept copy.
  const matrix3& refreshCoordSys() const;

  inline static FrameSource s_frameSource = nullptr;

  std::unique_ptr<RigidBody> m_rigidBody;
  // In one line with the body's pointer, which every question of the orientation reads first,
  // and with the latch flag every update reads.
  mutable matrix3 m_cachedCoordSys;
  mutable bool m_coordSysConverted = false;
  bool m_bLatched = false;
  /// Without a body: the quaternion m_cachedCoordSys was converted from.
  mutable quat m_coordSysQuat;
  mutable uint32_t m_coordSysFrame = 0xFFFFFFFFu;
  SobLeftPlace m_leftPlace;
  SobID m_latchedObjectID;

  static const SaveData kSaveRows[3];
};

class SobUnmoveable : public Sob {
 public:
  SobUnmoveable(SobType type, const char* name, bool listed = false) : Sob(type, name, listed) {}
  /// An object being loaded.
  SobUnmoveable(SobType type, SaveGameData* data) : Sob(type, data) {}
  const char* saveToken() override { return "SobUnmoveable"; }
  /// The chunk "SobUnmoveable" (position, orientation, cached quaternion and its frame), then
  /// the base's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  int update(float) override { return 0; }
  const vector3& getPosition() const override { return m_position; }
  const matrix3& getCoordSys() const override { return m_orientation; }
  /// The quaternion of the orientation, computed at most once per world frame; the setters of
  /// the orientation compute it at once.
  const quat& getCoordSysQuat() const override;
  void setPosition(const vector3& p) override;
  void setCoordSys(const matrix3& m) override;
  void setCoordSys(const quat& q) override;
  void setTransform(const vector3& p, const matrix3& m) override;
  bool isMoving() const override { return false; }
  bool isRotating() const override { return false; }

 private:
  vector3 m_position;
  matrix3 m_orientation;
  mutable quat m_cachedQuat;
  mutable uint32_t m_lastFrame = 0;

  static const SaveData kSaveRows[4];
};

class SobZeroMassBody : public Sob {
 public:
  /// Makes the body at the origin and registers it with the physics engine.
  SobZeroMassBody(SobType type, const char* name, bool listed = true);
  /// An object being loaded: restore gives it its body back.
  SobZeroMassBody(SobType type, SaveGameData* data);
  ~SobZeroMassBody() override;
  const char* saveToken() override { return "SobZeroMassBody"; }
  /// The chunk "SobZeroMassBody" (the body), then the base's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  /// The base's, with the body's records in their saved roles.
  void postRestore() override;
  /// unlistAfterLoad for the object and its body (for kinds made unlisted).
  void unlistWithBodyAfterLoad();

  const vector3& getPosition() const override;
  /// Converted from the quaternion on every call.
  const matrix3& getCoordSys() const override;
  const quat& getCoordSysQuat() const override;
  const vector3& getVelocity() const override;
  const vector3& getAngularVelocity() const override;
  const vector3& getOldPosition() const override;
  const quat& getOldCoordSysQuat() const override;
  const vector3& getOldVelocity() const override;
  const vector3& getOldAngularVelocity() const override;
  /// Each writes both state records.
  void setPosition(const vector3& p) override;
  void setCoordSys(const quat& q) override;
  void setCoordSys(const matrix3& m) override;
  void setTransform(const vector3& p, const matrix3& m) override;
  void setVelocity(const vector3& v) override;
  void setAngularVelocity(const vector3& w) override;
  bool isMoving() const override;
  bool isRotating() const override;
  /// Moves the bounding volumes while moving or rotating; never runs the base's update.
  int update(float dt) override;
  /// Keeps the body's place, unregisters and deletes the body, then the base's.
  void RemoveFromSimulation() override;

 private:
  void dropBody();

  std::unique_ptr<ZeroMassBody> m_zeroMassBody;
  SobLeftPlace m_leftPlace;
  mutable matrix3 m_cachedCoordSys;

  static const SaveData kSaveRows[1];
};

/// A walk over objects that lie apart in memory, reading each one's position, waits on three
/// fetches in a row for each: the object, the line of its body's pointer, the body's current
/// state. Called at member n of a walk over count members (member(k) the k-th, any kind of
/// object), this asks for member n + 8, for the body pointer of member n + 6 and for the state
/// of member n + 4, so the waits of several members overlap. A hint only: it changes no value.
template <class MemberAt>
inline void FetchPlacesAhead(MemberAt member, std::size_t count, std::size_t n) {
  constexpr std::size_t kObjectAhead = 8, kPointerAhead = 6, kStateAhead = 4;
  if (n + kObjectAhead < count) __builtin_prefetch(member(n + kObjectAhead));
  if (n + kPointerAhead < count)
    if (const SobRigidBody* owner = member(n + kPointerAhead)->getSobRigidBodyPtr()) owner->prefetchBodyPointer();
  if (n + kStateAhead < count)
    if (const SobRigidBody* owner = member(n + kStateAhead)->getSobRigidBodyPtr())
      if (const RigidBody* body = owner->getRigidBody()) __builtin_prefetch(&body->getCurrentState().position);
}
