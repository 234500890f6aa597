#pragma once
// The static data of the rigid-body, point-mass and mesh-carrying kinds of space object: the
// definition values their objects' bodies and flight read (mass, acceleration and brake times,
// top speeds, tumbling, the dot colour). Defaults are those a type has when its definition
// script leaves a value alone. Main thread only; filled by the definition loaders.

#include "core/math/vector.h"
#include "game/world/sob/sobstatic.h"

class SobRigidBodyStatic : public SobStatic {
 public:
  SobRigidBodyStatic(const std::string& name, SobType type) : SobStatic(name, type) {}

  float m_mass = 10.0f;
};

class SobPointMassStatic : public SobStatic {
 public:
  SobPointMassStatic(const std::string& name, SobType type) : SobStatic(name, type) {}

  float m_mass = 0.0f;
};

class SobWithMeshStatic : public SobRigidBodyStatic {
 public:
  SobWithMeshStatic(const std::string& name, SobType type) : SobRigidBodyStatic(name, type) {}

  // Seconds to reach top speed and to stop again; always above 0 (they are divisors).
  float m_thrusterAccelTime = 1.0f;
  float m_mainEngineAccelTime = 1.0f;
  float m_rotationAccelTime = 1.0f;
  float m_thrusterBrakeTime = 0.5f;
  float m_mainEngineBrakeTime = 0.5f;
  float m_rotationBrakeTime = 0.5f;
  /// Metres per second, already divided by the formation speed tuning.
  float m_thrusterMaxSpeed = 5.0f;
  float m_mainEngineMaxSpeed = 10.0f;
  /// Radians per second, already divided by the formation turn tuning.
  float m_rotationMaxSpeed = 0.1f;
  /// The cosine of the largest angle off the heading at which the main engine pushes.
  float m_accelerationAngle = 0.0f;
  float m_pixelSize = 1.0f;
  vector4 m_pixelColour{1.0f, 1.0f, 1.0f, 1.0f};
  vector4 m_pixelColourDepleted{1.0f, 1.0f, 1.0f, 1.0f};
  // Radians per second.
  float m_tumbleStaticX = 0.0f, m_tumbleStaticY = 0.0f, m_tumbleStaticZ = 0.0f;
  float m_tumbleDynamicX = 0.0f, m_tumbleDynamicY = 0.0f, m_tumbleDynamicZ = 0.0f;
  float m_tumbleSpecialDynamicX = 0.0f, m_tumbleSpecialDynamicY = 0.0f, m_tumbleSpecialDynamicZ = 0.0f;
  float m_goalReachEpsilon = 5.0f;
  float m_thrusterUsage = 0.0f;
  /// Radians.
  float m_descendPitch = 0.0f;
  float m_maxBankingAmount = 0.0f;
};
