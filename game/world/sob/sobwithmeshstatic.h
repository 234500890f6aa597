#pragma once
// The static data of the point-mass and mesh-carrying space objects. Mesh statics hold the
// definition values their objects' bodies and flight read (acceleration and brake times, top
// speeds, tumbling, the dot appearance; defaults are those a type has when its definition
// script leaves a value alone), and their steering and tumbling tuning, the latch
// and salvage frames read from joints of the model, the dot appearance, and the model data
// shared between types of one model file (kept in the StaticModelRegistry beside the base
// model). The animation, navigation-light and engine-trail data of the shared model join with
// their subsystems. Main thread only.

#include <memory>
#include <string>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/world/sob/sobrigidbody.h"

/// The static data of point-mass types: the mass (definition key "mass").
class SobPointMassStatic : public SobStatic {
 public:
  SobPointMassStatic(const std::string& name, SobType type) : SobStatic(name, type) {}

  float m_mass = 0.0f;
};

class MadHeader;
class MadStateStatic;

/// The model data shared by the mesh statics of one model file: the animation file (null when
/// the type has none) and the animation-state handlers (attached by the definition loader).
class SobWithMeshStaticModel {
 public:
  SobWithMeshStaticModel();
  ~SobWithMeshStaticModel();
  std::unique_ptr<MadHeader> animation;
  std::unique_ptr<MadStateStatic> madStatic;
};

class SobWithMeshStatic : public SobRigidBodyStatic {
 public:
  using Model = SobWithMeshStaticModel;

  /// The rigid-body static (mass 10) with the defaults below.
  SobWithMeshStatic(const std::string& name, SobType type);
  ~SobWithMeshStatic() override;

  bool LoadModelBegin(SobType type, const char* name) override;
  /// The base's; then the bounding radius grows by the sphere centre's distance from the
  /// origin, so a sphere about the model origin encloses the model.
  /// Ships, missiles and subsystems also load the animation file beside the model; one that
  /// exists but is malformed fails the load.
  bool LoadModelExecute() override;
  void LoadModelEnd(const char* key) override;
  bool LoadModelFromCache(const char* key) override;
  /// The base's; a trace line for each brake time above its acceleration time; then the latch
  /// and salvage frames from the joints "LatchOrientation" and "SalvageOrientation".
  void postStaticLoad() override;

  /// From joint name (with its "Heading" and "Left" joints): the position, and the inverted
  /// frame (rows right, up, heading). Without the joint nothing changes; without one of the
  /// others only the position.
  void loadOrientation(const char* name, matrix3& orientation, vector3& position) const;
  /// The frame whose heading points from position to heading and whose left side to left:
  /// rows right, up, heading (each normalised, (0, 0, 1) when zero).
  static void frameFromJoints(const vector3& position, const vector3& heading, const vector3& left, matrix3& out);

  // Seconds to reach top speed and to stop again; always above 0 (they are divisors).
  float m_thrusterAccelTime = 1.0f, m_mainEngineAccelTime = 1.0f, m_rotationAccelTime = 1.0f;
  float m_thrusterBrakeTime = 0.5f, m_mainEngineBrakeTime = 0.5f, m_rotationBrakeTime = 0.5f;
  /// Metres per second, already divided by the formation speed tuning.
  float m_thrusterMaxSpeed = 5.0f, m_mainEngineMaxSpeed = 10.0f;
  /// Radians per second, already divided by the formation turn tuning.
  float m_rotationMaxSpeed = 0.1f;
  /// Radians.
  float m_descendPitch = 0.0f, m_maxBankingAmount = 0.0f;
  float m_thrusterUsage = 0.0f;
  /// The cosine of the largest angle off the heading at which the main engine pushes.
  float m_accelerationAngle = 0.0f;
  float m_goalReachEpsilon = 5.0f;
  // Radians per second.
  float m_tumbleStaticX = 0.0f, m_tumbleStaticY = 0.0f, m_tumbleStaticZ = 0.0f;
  float m_tumbleDynamicX = 0.0f, m_tumbleDynamicY = 0.0f, m_tumbleDynamicZ = 0.0f;
  float m_tumbleSpecialDynamicX = 0.0f, m_tumbleSpecialDynamicY = 0.0f, m_tumbleSpecialDynamicZ = 0.0f;
  vector3 m_latchPosition;
  matrix3 m_latchOrientation;
  vector3 m_salvagePosition;
  matrix3 m_salvageOrientation;
  float m_pixelSize = 1.0f;
  vector4 m_pixelColour{1.0f, 1.0f, 1.0f, 1.0f};
  vector4 m_pixelColourDepleted{1.0f, 1.0f, 1.0f, 1.0f};
  std::shared_ptr<Model> m_meshModel;

 private:
  std::unique_ptr<Model> m_loadingModel;
  SobType m_loadingType = SobType::Ship;
  std::string m_loadingName;
};
