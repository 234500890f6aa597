#pragma once
// The flight tests' bodies: body i of a fleet starts at its own place, turn and damping, and its
// controller gets limits that differ a little from body to body.

#include "game/ships/advrigidbodycontroller.h"
#include "game/world/physics/rigidbody.h"

namespace vr2test {

inline void SetUpFlight(RigidBody& body, AdvRigidBodyController& c, int i) {
  const float f = static_cast<float>(i);
  body.setPosition({f * 10.0f, f * -3.0f, f * 7.0f});
  body.setOrientation(quat(0.1f * f, vector3(0.0f, 1.0f, 0.0f)));
  body.setDamping(i % 2 == 0, i % 3 == 0);
  c.m_mainEngineMaxSpeed = 50.0f + f;
  c.m_mainEngineAccel = 5.0f + 0.1f * f;
  c.m_mainEngineBrake = 8.0f;
  c.m_thrusterMaxSpeed = 10.0f;
  c.m_thrusterAccel = 2.0f;
  c.m_thrusterBrake = 3.0f;
  c.m_rotationMaxSpeed = 1.0f;
  c.m_rotationAccel = 0.5f;
  c.m_rotationBrake = 0.7f;
  c.m_descendPitch = 0.6f;
  c.m_maxBankingAmount = 0.4f;
}

}  // namespace vr2test
