#include "game/world/sob/sobrigidbody.h"

#include <cmath>

#include "game/world/physics/rigidbody.h"
#include "game/world/physics/zeromassbody.h"

namespace {

SobRigidBody::FrameSource s_frameSource = nullptr;
SobRigidBody::SpinStream* s_spinStream = nullptr;

// A draw of the spin stream as a fraction in [0, 1).
double Draw() { return s_spinStream != nullptr ? s_spinStream->hashRandom() / 4294967296.0 : 0.0; }

}  // namespace

void SobRigidBody::setFrameSource(FrameSource source) { s_frameSource = source; }
void SobRigidBody::setSpinStream(SpinStream* stream) { s_spinStream = stream; }

SobRigidBody::SobRigidBody(SobType type, const char* name, bool listed)
    : Sob(type, name), m_rigidBody(std::make_unique<RigidBody>(name, listed)) {
  PhysicsEngine::i().addPhysicsObject(m_rigidBody.get());
}

SobRigidBody::~SobRigidBody() {
  if (m_rigidBody) PhysicsEngine::i().removePhysicsObject(m_rigidBody.get());
}

const vector3& SobRigidBody::getPosition() const { return m_rigidBody->getCurrentState().position; }
const quat& SobRigidBody::getCoordSysQuat() const { return m_rigidBody->getCurrentState().orientation; }
const vector3& SobRigidBody::getVelocity() const { return m_rigidBody->getCurrentState().velocity; }
const vector3& SobRigidBody::getAngularVelocity() const { return m_rigidBody->getCurrentState().angularVelocity; }
const vector3& SobRigidBody::getOldPosition() const { return m_rigidBody->getPreviousState().position; }
const quat& SobRigidBody::getOldCoordSysQuat() const { return m_rigidBody->getPreviousState().orientation; }
const vector3& SobRigidBody::getOldVelocity() const { return m_rigidBody->getPreviousState().velocity; }
const vector3& SobRigidBody::getOldAngularVelocity() const { return m_rigidBody->getPreviousState().angularVelocity; }

const matrix3& SobRigidBody::getCoordSys() const {
  if (s_frameSource == nullptr) {
    getCoordSysQuat().quatToMatrix3(&m_cachedCoordSys);
  } else {
    const uint32_t frame = s_frameSource();
    if (m_coordSysFrame != frame) {
      getCoordSysQuat().quatToMatrix3(&m_cachedCoordSys);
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
  invalidateCoordSys();
  m_rigidBody->setOrientation(q);
  jumpedPosition();
}

void SobRigidBody::setCoordSys(const matrix3& m) {
  invalidateCoordSys();
  m_rigidBody->setOrientation(m);
  jumpedPosition();
}

void SobRigidBody::setTransform(const vector3& p, const matrix3& m) {
  m_rigidBody->setPosition(p);
  invalidateCoordSys();
  m_rigidBody->setOrientation(m);
  jumpedPosition();
}

void SobRigidBody::setVelocity(const vector3& v) { m_rigidBody->setVelocity(v); }
void SobRigidBody::setAngularVelocity(const vector3& w) { m_rigidBody->setAngularVelocity(w); }

void SobRigidBody::setRandomAngularVelocity(float maxSpeed) {
  // Four draws always, even for a zero speed: the stream stays in step on every copy.
  const float x = static_cast<float>(2.0 * Draw() - 1.0);
  const float y = static_cast<float>(2.0 * Draw() - 1.0);
  const float z = static_cast<float>(2.0 * Draw() - 1.0);
  vector3 direction(x, y, z);
  direction.Normalize();
  const float speed = static_cast<float>(0.0 + (maxSpeed - 0.0) * Draw());
  setAngularVelocity(direction * speed);
}

bool SobRigidBody::isMoving() const { return m_bLatched || m_rigidBody->hasMoved(); }
bool SobRigidBody::isRotating() const { return m_rigidBody->hasMoved(); }

int SobRigidBody::update(float dt) {
  if (m_rigidBody->hasMoved()) changedPosition();
  if (m_bLatched) {
    invalidateCoordSys();
    if (!m_rigidBody->m_simulationEnabled && m_latchedObjectID.getSobPtr() == nullptr) unSetLatched();
  }
  return Sob::update(dt);
}

void SobRigidBody::RemoveFromSimulation() {
  if (m_rigidBody) {
    PhysicsEngine::i().removePhysicsObject(m_rigidBody.get());
    m_rigidBody.reset();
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
  m_latchedObjectID = SobID();
  invalidateCoordSys();
  if (m_rigidBody) m_rigidBody->m_simulationEnabled = true;
  m_bLatched = false;
}

const quat& SobUnmoveable::getCoordSysQuat() const {
  const uint32_t frame = s_frameSource != nullptr ? s_frameSource() : 0;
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

void SobUnmoveable::setCoordSys(const matrix3& m) {
  m_orientation = m;
  jumpedPosition();
}

void SobUnmoveable::setCoordSys(const quat& q) {
  q.quatToMatrix3(&m_orientation);
  jumpedPosition();
}

void SobUnmoveable::setTransform(const vector3& p, const matrix3& m) {
  m_position = p;
  m_orientation = m;
  jumpedPosition();
}

SobZeroMassBody::SobZeroMassBody(SobType type, const char* name, bool listed)
    : Sob(type, name), m_zeroMassBody(new ZeroMassBody(listed)) {
  m_zeroMassBody->setPosition(vector3::zero);
  PhysicsEngine::i().addPhysicsObject(m_zeroMassBody.get());
  jumpedPosition();
}

SobZeroMassBody::~SobZeroMassBody() { dropBody(); }

void SobZeroMassBody::dropBody() {
  if (!m_zeroMassBody) return;
  PhysicsEngine::i().removePhysicsObject(m_zeroMassBody.get());
  m_zeroMassBody.reset();
}

const vector3& SobZeroMassBody::getPosition() const { return m_zeroMassBody->getCurrentState().position; }
const quat& SobZeroMassBody::getCoordSysQuat() const { return m_zeroMassBody->getCurrentState().orientation; }
const vector3& SobZeroMassBody::getVelocity() const { return m_zeroMassBody->getCurrentState().velocity; }
const vector3& SobZeroMassBody::getAngularVelocity() const { return m_zeroMassBody->getCurrentState().angularVelocity; }
const vector3& SobZeroMassBody::getOldPosition() const { return m_zeroMassBody->getPreviousState().position; }
const quat& SobZeroMassBody::getOldCoordSysQuat() const { return m_zeroMassBody->getPreviousState().orientation; }
const vector3& SobZeroMassBody::getOldVelocity() const { return m_zeroMassBody->getPreviousState().velocity; }
const vector3& SobZeroMassBody::getOldAngularVelocity() const { return m_zeroMassBody->getPreviousState().angularVelocity; }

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
  if (isMoving() || isRotating()) changedPosition();
  return 0;
}

void SobZeroMassBody::RemoveFromSimulation() {
  dropBody();
  Sob::RemoveFromSimulation();
}
