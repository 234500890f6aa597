/*
 * Gives space objects a place and motion in three ways: from a simulated rigid body, from a fixed
 * position and orientation, or from a massless body. The two kinds with bodies own them and
 * register them with the PhysicsEngine; RemoveFromSimulation() copies the body's place before
 * freeing it, and that copy answers from then on. Setters change the state first and call
 * jumpedPosition() last, while update() calls changedPosition() for ordinary motion, so that the
 * bounds and proxies follow. Matrices and quaternions are converted from one another and cached,
 * so a change of orientation has to renew or drop the cached form.
 */
#include "game/world/sob/sobrigidbody.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "app/savegame/savegamedata.h"
#include "game/world/physics/zeromassbody.h"

namespace {

SobRigidBody::SpinStream* s_spinStream = nullptr;

// A draw of the spin stream as a fraction in [0, 1).
double Draw() { return s_spinStream != nullptr ? s_spinStream->hashRandom() / 4294967296.0 : 0.0; }

}  // namespace

// The stream is only pointed at, not owned, so it must outlive its use here. With null each draw
// is 0.
void SobRigidBody::setSpinStreamForTests(SpinStream* stream) { s_spinStream = stream; }

SobRigidBody::SobRigidBody(SobType type, const char* name, bool listed)
    : Sob(type, name, listed), m_rigidBody(std::make_unique<RigidBody>(name, listed)) {
  // The engine gets a plain pointer, so the body must be removed from it before it is freed, as
  // the destructor and RemoveFromSimulation() do.
  PhysicsEngine::i().addPhysicsObject(m_rigidBody.get());
}

// No body is made here: restore() fills m_rigidBody through its row in kSaveRows, and the setters,
// which use the body unchecked, have to wait for that.
SobRigidBody::SobRigidBody(SobType type, SaveGameData* data) : Sob(type, data) {}

SobRigidBody::~SobRigidBody() {
  if (m_rigidBody) {
    PhysicsEngine::i().removePhysicsObject(m_rigidBody.get());
    releaseOwnedPart(m_rigidBody.get());
  }
}

// The conversion is a function of the quaternion's bits alone, so the matrix kept beside
// the bits it came from is the one a fresh conversion would give.
const matrix3& SobRigidBody::refreshCoordSys() const {
  // Without a frame source the body's own matrix answers, or, once the body is gone, a conversion
  // of the place it left. With one, the quaternion is converted once per frame number, so a change
  // within a frame shows only after invalidateCoordSys().
  if (s_frameSource == nullptr) {
    if (m_rigidBody) return m_rigidBody->getOrientationMatrix();
    const quat& q = m_leftPlace.orientation;
    // Bits are compared, not values: 0.0 and -0.0 are equal as floats but count as a change here,
    // and a NaN does not force a conversion at every call. The flag covers the first use, when no
    // quaternion has been kept.
    if (!m_coordSysConverted || std::memcmp(&m_coordSysQuat, &q, sizeof(quat)) != 0) {
      q.quatToMatrix3(&m_cachedCoordSys);
      m_coordSysQuat = q;
      m_coordSysConverted = true;
    }
  } else {
    const quat& q = getCoordSysQuat();
    const uint32_t frame = s_frameSource();
    if (m_coordSysFrame != frame) {
      q.quatToMatrix3(&m_cachedCoordSys);
      // Kept here too, so that the comparison of bits above still fits the matrix if the frame
      // source is taken away.
      m_coordSysQuat = q;
      m_coordSysConverted = true;
      m_coordSysFrame = frame;
    }
  }
  return m_cachedCoordSys;
}

void SobRigidBody::setPosition(const vector3& p) {
  m_rigidBody->setPosition(p);
  jumpedPosition();
}

void SobRigidBody::setCoordSys(const quat& q) {
  // The cached matrix is dropped before jumpedPosition(), so that nothing reached from there reads
  // the old orientation.
  invalidateCoordSys();
  m_rigidBody->setOrientation(q);
  jumpedPosition();
}

void SobRigidBody::setCoordSys(const matrix3& m) {
  invalidateCoordSys();
  m_rigidBody->setOrientation(m);
  jumpedPosition();
}

// Both parts are in place before the single jump; calling the two setters in turn would report a
// place with the new position and the old orientation in between.
void SobRigidBody::setTransform(const vector3& p, const matrix3& m) {
  m_rigidBody->setPosition(p);
  invalidateCoordSys();
  m_rigidBody->setOrientation(m);
  jumpedPosition();
}

void SobRigidBody::setVelocity(const vector3& v) { m_rigidBody->setVelocity(v); }
void SobRigidBody::setAngularVelocity(const vector3& w) { m_rigidBody->setAngularVelocity(w); }

// Three draws give a direction with components in [-1, 1), the fourth a speed from 0 up to
// maxSpeed. Draws of 0.75, 0.5, 0.5 and 0.5 with a maxSpeed of 2 give (0.5, 0, 0), normalised to
// (1, 0, 0), at speed 1. Without a stream the speed is 0 and the object does not spin.
void SobRigidBody::setRandomAngularVelocity(float maxSpeed) {
  // Four draws always, even for a zero speed: the stream stays in step on every copy.
  const float x = static_cast<float>(2.0 * Draw() - 1.0);
  // One statement per draw fixes their order; as arguments of one call they could be evaluated in
  // any order.
  const float y = static_cast<float>(2.0 * Draw() - 1.0);
  const float z = static_cast<float>(2.0 * Draw() - 1.0);
  vector3 direction(x, y, z);
  direction.Normalize();
  const float speed = static_cast<float>(0.0 + (maxSpeed - 0.0) * Draw());
  setAngularVelocity(direction * speed);
}

// A latched object counts as moving even while its own body stands still, since its simulation is
// switched off.
bool SobRigidBody::isMoving() const { return m_rigidBody && (m_bLatched || m_rigidBody->hasMoved()); }
bool SobRigidBody::isRotating() const { return m_rigidBody && m_rigidBody->hasMoved(); }

int SobRigidBody::update(float dt) {
  // A body that stands still keeps the box its last move swept back over (for one placed in
  // the world, back to where its body was made) until it takes its own box again here.
  if (m_rigidBody->hasMoved() || collisionProxySwept()) changedPosition();
  if (m_bLatched) {
    invalidateCoordSys();
    // The carrier's death clears the record its handles share, so the handle answers null and the
    // body returns to its own simulation. A latch onto the null handle ends here in the same way.
    if (!m_rigidBody->m_simulationEnabled && m_latchedObjectID.getSobPtr() == nullptr) unSetLatched();
  }
  return Sob::update(dt);
}

// Tells whether the proxy's box differs from the object's own. A step of +5 along x makes
// UpdateCollisionProxies() lower the box's min.x by 5, so the two differ; once the old and current
// positions are equal, it passes the world box on as it is. Without a proxy there is nothing to
// renew.
bool SobRigidBody::collisionProxySwept() const {
  const Collision::Internal::Span::Proxy* proxy = getCollisionProxy();
  return proxy != nullptr && !(proxy->bounds.min == getWorldAABB().min && proxy->bounds.max == getWorldAABB().max);
}

void SobRigidBody::RemoveFromSimulation() {
  if (m_rigidBody) {
    // Copied while the body still exists. A second call finds no body and leaves this place as it
    // was.
    m_leftPlace = {m_rigidBody->getCurrentState().position, m_rigidBody->getCurrentState().orientation};
    PhysicsEngine::i().removePhysicsObject(m_rigidBody.get());
    releaseOwnedPart(m_rigidBody.get());
    m_rigidBody.reset();
    // The body answered; from here on the kept matrix, checked by the quaternion.
    m_coordSysConverted = false;
  }
  Sob::RemoveFromSimulation();
}

void SobRigidBody::setLatched(const SobID& carrier) {
  m_latchedObjectID = carrier;
  invalidateCoordSys();
  if (m_rigidBody) m_rigidBody->m_simulationEnabled = false;
  m_bLatched = true;
}

void SobRigidBody::unSetLatched() {
  // The null handle also gives up the reference to the carrier's record.
  m_latchedObjectID = SobID();
  invalidateCoordSys();
  if (m_rigidBody) m_rigidBody->m_simulationEnabled = true;
  m_bLatched = false;
}

// The matrix is the source and the quaternion is derived from it again when the frame number
// changes. Without a frame source the number stays 0, so after one match only the setters renew
// it.
const quat& SobUnmoveable::getCoordSysQuat() const {
  const uint32_t frame = SobRigidBody::frameSource() != nullptr ? SobRigidBody::frameSource()() : 0;
  if (m_lastFrame != frame) {
    m_cachedQuat.FromMatrix(m_orientation);
    m_lastFrame = frame;
  }
  return m_cachedQuat;
}

void SobUnmoveable::setPosition(const vector3& p) {
  m_position = p;
  jumpedPosition();
}

// A new orientation takes its quaternion at once: within the frame of the change the cached one
// would still answer the old orientation.
void SobUnmoveable::setCoordSys(const matrix3& m) {
  m_orientation = m;
  m_cachedQuat.FromMatrix(m_orientation);
  jumpedPosition();
}

void SobUnmoveable::setCoordSys(const quat& q) {
  q.quatToMatrix3(&m_orientation);
  // Taken back from the matrix instead of copied from q, so it is the same quaternion
  // getCoordSysQuat() derives at the next frame; q itself may differ in sign or in the last bits.
  m_cachedQuat.FromMatrix(m_orientation);
  jumpedPosition();
}

void SobUnmoveable::setTransform(const vector3& p, const matrix3& m) {
  m_position = p;
  m_orientation = m;
  m_cachedQuat.FromMatrix(m_orientation);
  jumpedPosition();
}

SobZeroMassBody::SobZeroMassBody(SobType type, const char* name, bool listed)
    : Sob(type, name, listed), m_zeroMassBody(new ZeroMassBody(listed)) {
  m_zeroMassBody->setPosition(vector3::zero);
  PhysicsEngine::i().addPhysicsObject(m_zeroMassBody.get());
  // The base was constructed before the body existed, so the position is reported only now.
  jumpedPosition();
}

// Until restore() brings the body, the getters answer the left place at rest.
SobZeroMassBody::SobZeroMassBody(SobType type, SaveGameData* data) : Sob(type, data) {}

SobZeroMassBody::~SobZeroMassBody() { dropBody(); }

void SobZeroMassBody::unlistWithBodyAfterLoad() {
  unlistAfterLoad();
  if (m_zeroMassBody) m_zeroMassBody->unlistAfterLoad();
}

// Shared by the destructor and RemoveFromSimulation(), and harmless when repeated. The body leaves
// the engine before it is freed.
void SobZeroMassBody::dropBody() {
  if (!m_zeroMassBody) return;
  PhysicsEngine::i().removePhysicsObject(m_zeroMassBody.get());
  releaseOwnedPart(m_zeroMassBody.get());
  m_zeroMassBody.reset();
}

// As for rigid bodies: without a body the kept place answers, at rest.
const vector3& SobZeroMassBody::getPosition() const {
  return m_zeroMassBody ? m_zeroMassBody->getCurrentState().position : m_leftPlace.position;
}
const quat& SobZeroMassBody::getCoordSysQuat() const {
  return m_zeroMassBody ? m_zeroMassBody->getCurrentState().orientation : m_leftPlace.orientation;
}
const vector3& SobZeroMassBody::getVelocity() const {
  return m_zeroMassBody ? m_zeroMassBody->getCurrentState().velocity : vector3::zero;
}
const vector3& SobZeroMassBody::getAngularVelocity() const {
  return m_zeroMassBody ? m_zeroMassBody->getCurrentState().angularVelocity : vector3::zero;
}
const vector3& SobZeroMassBody::getOldPosition() const {
  // Without a body the old and current positions are the same, so the collision proxy's box is not
  // swept.
  return m_zeroMassBody ? m_zeroMassBody->getPreviousState().position : m_leftPlace.position;
}
const quat& SobZeroMassBody::getOldCoordSysQuat() const {
  return m_zeroMassBody ? m_zeroMassBody->getPreviousState().orientation : m_leftPlace.orientation;
}
const vector3& SobZeroMassBody::getOldVelocity() const {
  return m_zeroMassBody ? m_zeroMassBody->getPreviousState().velocity : vector3::zero;
}
const vector3& SobZeroMassBody::getOldAngularVelocity() const {
  return m_zeroMassBody ? m_zeroMassBody->getPreviousState().angularVelocity : vector3::zero;
}

// Converted anew at each call, so no setter has to invalidate it. The next call on the same object
// overwrites the matrix behind the returned reference.
const matrix3& SobZeroMassBody::getCoordSys() const {
  getCoordSysQuat().quatToMatrix3(&m_cachedCoordSys);
  return m_cachedCoordSys;
}

void SobZeroMassBody::setPosition(const vector3& p) {
  m_zeroMassBody->setPosition(p);
  jumpedPosition();
}

void SobZeroMassBody::setCoordSys(const quat& q) {
  m_zeroMassBody->setOrientation(q);
  jumpedPosition();
}

void SobZeroMassBody::setCoordSys(const matrix3& m) {
  m_zeroMassBody->setOrientation(m);
  jumpedPosition();
}

void SobZeroMassBody::setTransform(const vector3& p, const matrix3& m) {
  m_zeroMassBody->setPosition(p);
  m_zeroMassBody->setOrientation(m);
  jumpedPosition();
}

void SobZeroMassBody::setVelocity(const vector3& v) { m_zeroMassBody->setVelocity(v); }
void SobZeroMassBody::setAngularVelocity(const vector3& w) { m_zeroMassBody->setAngularVelocity(w); }

bool SobZeroMassBody::isMoving() const { return !(getVelocity() == vector3::zero); }
bool SobZeroMassBody::isRotating() const { return !(getAngularVelocity() == vector3::zero); }

int SobZeroMassBody::update(float) {
  // Only motion by velocity is followed here; the setters report their own jumps. Without a body
  // both tests are false.
  if (isMoving() || isRotating()) changedPosition();
  return 0;
}

void SobZeroMassBody::RemoveFromSimulation() {
  if (m_zeroMassBody)
    m_leftPlace = {m_zeroMassBody->getCurrentState().position, m_zeroMassBody->getCurrentState().orientation};
  // Only after the copy above: the getters switch to m_leftPlace as soon as the body is gone.
  dropBody();
  Sob::RemoveFromSimulation();
}

// The body is an owned object behind a pointer, so its row goes through callbacks that receive the
// address of the unique_ptr. The row count is repeated in save() and restore() and must follow
// this table.
const SaveData SobRigidBody::kSaveRows[3] = {
    VR2_SAVE_ROW(SobRigidBody, m_rigidBody, 1, 0, SK_Callback, SDF_Deterministic,
       [](void* field, SaveGameData* data, SaveType) {
         return saveOwnedPart(data, "m_rigidBody", static_cast<std::unique_ptr<RigidBody>*>(field)->get());
       },
       [](void* field, SaveGameData* data) {
         return restoreOwnedPart(data, "m_rigidBody", "RigidBody", false,
                                 *static_cast<std::unique_ptr<RigidBody>*>(field));
       }),
    VR2_SAVE_ROW(SobRigidBody, m_latchedObjectID, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(SobRigidBody, m_bLatched, 1, 1, SK_Records, SDF_Deterministic),
};

bool SobRigidBody::save(SaveGameData* data, SaveType type) {
  // This layer comes before the base, and restore() reads in the same order. A failure here stops
  // the base from being saved.
  return saveDescribed(data, type, "SobRigidBody", kSaveRows, 3) && Sob::save(data, type);
}

bool SobRigidBody::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "SobRigidBody", kSaveRows, 3)) return false;
  // The flag is read as a raw byte, and a bool must not hold anything but 0 or 1.
  SaveNormaliseBool(m_bLatched);
  return Sob::restore(data);
}

void SobRigidBody::postRestore() {
  // The base places the bounds from the position, so the body's records must have their
  // saved roles first; the body's own step after this one does the same again.
  if (m_rigidBody) m_rigidBody->postRestore();
  Sob::postRestore();
  // The cached matrix is not among the saved rows, so the next reader has to convert the restored
  // orientation.
  invalidateCoordSys();
}

// The quaternion is saved with the frame it was derived in, so within that frame a loaded object
// answers the very same bits.
const SaveData SobUnmoveable::kSaveRows[4] = {
    VR2_SAVE_ROW(SobUnmoveable, m_position, 3, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(SobUnmoveable, m_orientation, 9, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(SobUnmoveable, m_cachedQuat, 4, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(SobUnmoveable, m_lastFrame, 1, 4, SK_Records, SDF_Deterministic),
};
// The rows count 4-byte fields: 3, 9 and 4 of them make 12, 36 and 16 bytes, so padding or wider
// members would break the saved layout.
static_assert(sizeof(vector3) == 12 && sizeof(matrix3) == 36 && sizeof(quat) == 16, "saved as 32-bit fields");

bool SobUnmoveable::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "SobUnmoveable", kSaveRows, 4) && Sob::save(data, type);
}

bool SobUnmoveable::restore(SaveGameData* data) {
  return restoreDescribed(data, "SobUnmoveable", kSaveRows, 4) && Sob::restore(data);
}

const SaveData SobZeroMassBody::kSaveRows[1] = {
    VR2_SAVE_ROW(SobZeroMassBody, m_zeroMassBody, 1, 0, SK_Callback, SDF_Deterministic,
       [](void* field, SaveGameData* data, SaveType) {
         return saveOwnedPart(data, "m_zeroMassBody", static_cast<std::unique_ptr<ZeroMassBody>*>(field)->get());
       },
       [](void* field, SaveGameData* data) {
         return restoreOwnedPart(data, "m_zeroMassBody", "ZeroMassBody", false,
                                 *static_cast<std::unique_ptr<ZeroMassBody>*>(field));
       }),
};

bool SobZeroMassBody::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "SobZeroMassBody", kSaveRows, 1) && Sob::save(data, type);
}

bool SobZeroMassBody::restore(SaveGameData* data) {
  return restoreDescribed(data, "SobZeroMassBody", kSaveRows, 1) && Sob::restore(data);
}

void SobZeroMassBody::postRestore() {
  // As for rigid bodies: the records take their saved roles before the base places the bounds.
  if (m_zeroMassBody) m_zeroMassBody->postRestore();
  Sob::postRestore();
}
