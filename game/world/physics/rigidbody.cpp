#include "game/world/physics/rigidbody.h"

#include <cmath>
#include <iterator>

#include "app/savegame/savegamedata.h"

namespace {

// Each component times 0.5, then times dt.
quat HalfStep(const quat& q, float dt) {
  return {(q.w * 0.5f) * dt, (q.x * 0.5f) * dt, (q.y * 0.5f) * dt, (q.z * 0.5f) * dt};
}

quat Add(const quat& a, const quat& b) { return {a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z}; }

}  // namespace

RigidBody::RigidBody(const char* name, bool listed) : PhysicsObject(listed), m_name(name ? name : "") {
  m_states.current().orientation.quatToMatrix3(&m_matrix);
}

RigidBody::RigidBody(SaveGameData*) : PhysicsObject(true) { m_states.current().orientation.quatToMatrix3(&m_matrix); }

RigidBody::~RigidBody() {
  positionChanged();
  removeAllControllers();
}

const SaveData RigidBody::kSaveRows[9] = {
    {"m_bodystates", 2, sizeof(BodyState),
     VR2_SAVE_OFFSET(RigidBody, m_states) + BodyStatePair<BodyState>::recordsOffset(), SK_Records, SDF_Deterministic},
    {"m_currentIsZero", 1, 1, VR2_SAVE_OFFSET(RigidBody, m_states) + BodyStatePair<BodyState>::currentIsZeroOffset(),
     SK_Records, SDF_Deterministic},
    VR2_SAVE_ROW(RigidBody, m_controllers, 1, 0, SK_PtrList, SDF_Deterministic),
    VR2_SAVE_ROW(RigidBody, m_additionalVelocity, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(RigidBody, m_additionalAngularVelocity, 1, 12, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(RigidBody, m_linearDamping, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(RigidBody, m_angularDamping, 1, 1, SK_Records, SDF_Deterministic),
    // Forces given between two steps (a weapon's push) move the body in the next step, which
    // may be the first after a load.
    {"m_force", 1, 12, VR2_SAVE_OFFSET(RigidBody, m_given) + offsetof(Pushes, force), SK_Records, SDF_Deterministic},
    {"m_torque", 1, 12, VR2_SAVE_OFFSET(RigidBody, m_given) + offsetof(Pushes, torque), SK_Records,
     SDF_Deterministic},
};

bool RigidBody::save(SaveGameData* data, SaveType type) {
  return m_states.withRecordsInOrder([&] { return saveDescribed(data, type, "RigidBody", kSaveRows, 9); }) &&
         PhysicsObject::save(data, type);
}

bool RigidBody::restore(SaveGameData* data) {
  const bool restored = restoreDescribed(data, "RigidBody", kSaveRows, 9);
  m_states.recordsLoaded();
  // The loaded pushes and one-step velocities are read in the next step whatever they hold.
  m_stepFlags |= kExtras;
  if (!restored) {
    m_controllers.clear();  // may hold what the damaged image named
    controllersChanged();
    dampingChanged();
    positionChanged();
    statesChanged();
    return false;
  }
  SaveNormaliseBool(m_states.savedCurrentIsZero());
  SaveNormaliseBool(m_linearDamping);
  SaveNormaliseBool(m_angularDamping);
  dampingChanged();
  positionChanged();
  statesChanged();
  const bool kept = data->keepRefsOf<RigidBodyController>(m_controllers, "RigidBody", "a controller");
  controllersChanged();
  return kept && PhysicsObject::restore(data);
}

void RigidBody::postRestore() {
  m_states.select(m_states.currentIsZero());
  positionChanged();
  statesChanged();
  // A damaged image may name a controller that points elsewhere; only this body's
  // destruction detaches it, so it must point here.
  for (RigidBodyController* controller : m_controllers) controller->setRigidBody(this);
  controllersChanged();
}

const SaveData RigidBodyController::kSaveRows[1] = {
    VR2_SAVE_ROW(RigidBodyController, m_rigidBody, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
};

bool RigidBodyController::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "RigidBodyController", kSaveRows, 1);
}

bool RigidBodyController::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "RigidBodyController", kSaveRows, 1)) {
    m_rigidBody = nullptr;
    return false;
  }
  if (m_rigidBody != nullptr && SaveObjectAs<RigidBody>(m_rigidBody) == nullptr) {
    const char* kind = SaveObjectKind(m_rigidBody);
    m_rigidBody = nullptr;
    return data->fail("the chunk RigidBodyController refers to a %s as its body", kind);
  }
  return true;
}

void RigidBody::setOrientation(const matrix3& m) {
  m_states.current().orientation = quat().FromMatrix(m);
  statesChanged();
}

void RigidBody::addController(RigidBodyController* controller) {
  m_controllers.push_back(controller);
  controller->setRigidBody(this);
  controllersChanged();
}

void RigidBody::removeController(RigidBodyController* controller) {
  m_controllers.remove(controller);
  controller->setRigidBody(nullptr);
  controllersChanged();
}

void RigidBody::removeAllControllers() {
  for (RigidBodyController* controller : m_controllers) controller->setRigidBody(nullptr);
  m_controllers.clear();
  controllersChanged();
}

void RigidBody::applyForcesAndTorques(float dt, BodyState& nxt) {
  const BodyState& cur = m_states.current();
  // With kExtras clear the given ones are zeros of plus sign.
  if (m_stepFlags & kExtras) {
    nxt.force = m_given.force;
    nxt.torque = m_given.torque;
  } else {
    nxt.force = vector3::zero;
    nxt.torque = vector3::zero;
  }
  Pushes sums{vector3::zero, vector3::zero};
  m_pushes = &sums;
  // In list order; a controller appended during the step still runs in it.
  if (RigidBodyController* first = firstController()) {
    if (first->isControllingRigidBody()) first->applyForcesAndTorques(dt);
    if (m_stepReadsBefore != nullptr) {
      for (auto at = std::next(m_controllers.begin()); at != m_controllers.end(); ++at) {
        if ((*at)->isControllingRigidBody()) (*at)->applyForcesAndTorques(dt);
      }
    }
  }
  m_pushes = &m_given;
  // Damping only where no controller steered this step: any non-zero component turns it off.
  if ((m_stepFlags & kLinearDamping) && sums.force == vector3::zero) sums.force += (-cur.velocity) * 0.2f;
  if ((m_stepFlags & kAngularDamping) && sums.torque == vector3::zero) sums.torque += (-cur.angularVelocity) * 0.2f;
  nxt.force += sums.force;
  nxt.torque += sums.torque;
}

void RigidBody::simulateTimeStep(float dt) {
  // Built here and written once: the previous record takes the current one's contents.
  BodyState nxt;
  applyForcesAndTorques(dt, nxt);
  const BodyState& cur = m_states.current();

  nxt.velocity = cur.velocity + nxt.force * dt;
  if (nxt.velocity.lengthSquared() < 0.001f) nxt.velocity = vector3::zero;
  // Read after the controllers, which may have set them (or run a step of this body that
  // used them up); with kExtras clear they are zeros of plus sign, and the sums stay.
  const bool extras = (m_stepFlags & kExtras) != 0;
  const vector3 additionalVelocity = extras ? m_additionalVelocity : vector3::zero;
  const vector3 additionalAngularVelocity = extras ? m_additionalAngularVelocity : vector3::zero;
  if (extras) {
    m_additionalVelocity = vector3::zero;
    m_additionalAngularVelocity = vector3::zero;
    m_given.force = vector3::zero;
    m_given.torque = vector3::zero;
    m_stepFlags = static_cast<uint8_t>(m_stepFlags & ~kExtras);
  }
  nxt.position = (cur.position + nxt.velocity * dt) + additionalVelocity * dt;

  nxt.angularVelocity = cur.angularVelocity + nxt.torque * dt;
  if (nxt.angularVelocity.lengthSquared() < 1e-10f) nxt.angularVelocity = vector3::zero;

  const quat& q = cur.orientation;
  const quat a = HalfStep(physQuatTimesVector(q, additionalAngularVelocity), dt);
  const quat b = HalfStep(physQuatTimesVector(q, nxt.angularVelocity), dt);
  nxt.orientation = physNormalizeQuat(Add(Add(q, b), a));

  m_states.advance(nxt);
  positionChanged();
  statesChanged();
}
