/*
 * Moves two kinds of body by fixed time steps and carries them through saved games: one coasts at
 * constant linear and angular velocity, the other is a point pushed by a list of controllers. Both
 * keep a pair of state records; a step reads the current record, and its result becomes the
 * current one while the state it started from becomes the previous. On a load, restore fills the
 * records and the flag naming the current one, and postRestore must then run to assign their
 * roles.
 */
#include "game/world/physics/zeromassbody.h"

#include <new>

#include "app/savegame/savegamedata.h"
#include "core/fixedalloc.h"
#include "game/world/physics/rigidbody.h"

namespace {

using ZeroMassBodyAllocator = FixedSizeObjAllocator<ZeroMassBody, 1000>;

}  // namespace

// Made at program start with its first block and never destroyed, so bodies owned by
// objects of static lifetime can still be freed at exit.
static ZeroMassBodyAllocator& s_ZeroMassBodyAllocator = *new ZeroMassBodyAllocator;

void* ZeroMassBody::operator new(std::size_t size) noexcept {
  // A larger derived class would not fit a block slot, so it takes the general heap, also yielding
  // null on failure; because this operator is noexcept, a new-expression then skips the
  // constructor.
  if (size != sizeof(ZeroMassBody)) return ::operator new(size, std::nothrow);
  return s_ZeroMassBodyAllocator.Allocate();
}

void ZeroMassBody::operator delete(void* body, std::size_t size) {
  // The same size test as in operator new, so memory goes back to the allocator it came from.
  if (size != sizeof(ZeroMassBody)) {
    ::operator delete(body);
    return;
  }
  s_ZeroMassBodyAllocator.Deallocate(body);
}

int32_t ZeroMassBody::LiveCount() { return s_ZeroMassBodyAllocator.GetLiveCount(); }

void ZeroMassBody::setPosition(const vector3& p) { m_states.record(0).position = m_states.record(1).position = p; }
void ZeroMassBody::setVelocity(const vector3& v) { m_states.record(0).velocity = m_states.record(1).velocity = v; }
void ZeroMassBody::setAngularVelocity(const vector3& w) {
  m_states.record(0).angularVelocity = m_states.record(1).angularVelocity = w;
}
void ZeroMassBody::setOrientation(const quat& q) {
  m_states.record(0).orientation = m_states.record(1).orientation = q;
}
void ZeroMassBody::setOrientation(const matrix3& m) { setOrientation(quat().FromMatrix(m)); }

void ZeroMassBody::simulateTimeStep(float dt) {
  // Built here and written once: the previous record takes the current one's contents, rather
  // than the new state being written into it and the two records exchanged. The reserved
  // vectors are those of the record the new state used to overwrite.
  const ZeroMassState& cur = m_states.current();
  const ZeroMassState& old = m_states.previous();
  ZeroMassState nxt;
  nxt.reserved0 = old.reserved0;
  nxt.reserved1 = old.reserved1;
  nxt.velocity = cur.velocity;
  nxt.position = cur.position + nxt.velocity * dt;
  nxt.angularVelocity = cur.angularVelocity;
  const quat b = physQuatTimesVector(cur.orientation, nxt.angularVelocity);
  const quat& q = cur.orientation;
  // The new orientation is q + (b / 2) * dt, scaled back to unit length because the straight step
  // lengthens it. From the identity with angular velocity (0, 0, 2) and dt 0.1, b is (0, 0, 0, 2),
  // the sum (1, 0, 0, 0.1) and the result about (0.995, 0, 0, 0.0995). Keep the grouping:
  // regrouping can change the rounded bits.
  nxt.orientation = physNormalizeQuat({q.w + (b.w * 0.5f) * dt, q.x + (b.x * 0.5f) * dt,
                                       q.y + (b.y * 0.5f) * dt, q.z + (b.z * 0.5f) * dt});
  m_states.advance(nxt);
}

const SaveData ZeroMassBody::kSaveRows[2] = {
    {"m_bodystates", 2, sizeof(ZeroMassState),
     VR2_SAVE_OFFSET(ZeroMassBody, m_states) + BodyStatePair<ZeroMassState>::recordsOffset(), SK_Records,
     SDF_Deterministic},
    {"m_currentIsZero", 1, 1,
     VR2_SAVE_OFFSET(ZeroMassBody, m_states) + BodyStatePair<ZeroMassState>::currentIsZeroOffset(), SK_Records,
     SDF_Deterministic},
};

bool ZeroMassBody::save(SaveGameData* data, SaveType type) {
  return m_states.withRecordsInOrder([&] { return saveDescribed(data, type, "ZeroMassBody", kSaveRows, 2); }) &&
         PhysicsObject::save(data, type);
}

bool ZeroMassBody::restore(SaveGameData* data) {
  const bool restored = restoreDescribed(data, "ZeroMassBody", kSaveRows, 2);
  m_states.recordsLoaded();
  if (!restored) return false;
  // The flag is loaded as a raw byte, and a bool holding anything but 0 or 1 is undefined to read,
  // so it is normalised before postRestore selects by it.
  SaveNormaliseBool(m_states.savedCurrentIsZero());
  return PhysicsObject::restore(data);
}

const SaveData PointMass::kSaveRows[4] = {
    VR2_SAVE_ROW(PointMass, m_massInv, 1, 4, SK_Records, SDF_Deterministic),
    {"m_bodystates", 2, sizeof(PointMassState),
     VR2_SAVE_OFFSET(PointMass, m_states) + BodyStatePair<PointMassState>::recordsOffset(), SK_Records,
     SDF_Deterministic},
    {"m_currentIsZero", 1, 1,
     VR2_SAVE_OFFSET(PointMass, m_states) + BodyStatePair<PointMassState>::currentIsZeroOffset(), SK_Records,
     SDF_Deterministic},
    VR2_SAVE_ROW(PointMass, m_controllers, 1, 0, SK_PtrList, SDF_Deterministic),
};

bool PointMass::save(SaveGameData* data, SaveType type) {
  return m_states.withRecordsInOrder([&] { return saveDescribed(data, type, "PointMass", kSaveRows, 4); }) &&
         PhysicsObject::save(data, type);
}

bool PointMass::restore(SaveGameData* data) {
  const bool restored = restoreDescribed(data, "PointMass", kSaveRows, 4);
  m_states.recordsLoaded();
  if (!restored) {
    m_controllers.clear();  // may hold what the damaged image named
    return false;
  }
  SaveNormaliseBool(m_states.savedCurrentIsZero());
  return data->keepRefsOf<PointMassController>(m_controllers, "PointMass", "a controller") && PhysicsObject::restore(data);
}

void PointMass::postRestore() {
  m_states.select(m_states.currentIsZero());
  for (PointMassController* controller : m_controllers) controller->setPointMass(this);
}

PointMass::~PointMass() {
  for (PointMassController* controller : m_controllers) controller->setPointMass(nullptr);
  m_controllers.clear();
}

void PointMass::addForce(const vector3& f) {
  // A step has already copied m_force when its controllers run and zeroes it at the end, so a
  // controller's push added there would be lost; it goes to a separate sum.
  if (m_inStep) {
    m_controllerForce += f;
  } else {
    m_force += f;
  }
}

void PointMass::addController(PointMassController* controller) {
  // Duplicates are not filtered: a controller added twice is applied twice per step.
  m_controllers.push_back(controller);
  controller->setPointMass(this);
}

void PointMass::simulateTimeStep(float dt) {
  m_inStep = true;
  const PointMassState& cur = m_states.current();
  PointMassState& nxt = m_states.previous();
  nxt.force = m_force;
  m_controllerForce = vector3::zero;
  for (PointMassController* controller : m_controllers) {
    if (controller->isControllingPointMass()) controller->applyForces(dt);
  }
  nxt.force += m_controllerForce;
  // Velocity first, then position from the new velocity: from rest with force 4, inverse mass 0.5
  // and dt 0.5, velocity becomes 1 and position moves 0.5.
  nxt.velocity = cur.velocity + (nxt.force * m_massInv) * dt;
  nxt.position = cur.position + nxt.velocity * dt;
  m_states.swap();
  m_force = vector3::zero;
  m_inStep = false;
}
