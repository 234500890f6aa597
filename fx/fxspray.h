#pragma once
// The particle emitter (STYLE_SPRAY): draws nothing itself and, while it lives, creates its
// particles (any effect type, named by "Particle_Fx") as linked children, each moving by its own
// copy of one of the manager's dynamics. Particles are laid evenly along the path the emission
// point travelled since the last update and start at staggered offsets within the step, so a
// moving or fast spray leaves an even stream rather than clumps.
//
// Random numbers come from the effects' own generator (fx/fxrandom.h), drawn per particle in
// this order: the volume jitter for x, y and z (only for non-zero extents), then the polar and
// the azimuth angle of the emission direction.
//
// Main thread only. A particle that cannot be created is skipped; a dynamics index without an
// entry gives particles without motion. An emitter duration of 0 finishes the spray at its
// first update, looping or not, without emitting.

#include <memory>
#include <string>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "fx/fxmanager.h"
#include "fx/fxprop.h"

namespace FXSpray {

class Type final : public FXPropertyType {
 public:
  /// Every property at its default.
  explicit Type(const char* name);

  FXManager::Style GetStyle() const override { return FXManager::STYLE_SPRAY; }
  bool IsVisible() const override { return false; }
  /// The emitter's own life (the largest float when it loops); the particles' lives not included.
  float GetMaximumDuration() const override;
  void CreateObject(void* place, FXManager::Handle own, FXManager::Handle parent, int argument) const override;
  /// Precaches the particle type.
  void Precache() override;
  void Flush() override {}
  void RenderBegin() const override {}
  void RenderEnd() const override {}
  /// The particle type.
  void LinkedFx(std::vector<std::string>& names) const override;

  float m_duration = 5.0f;
  bool m_loop = false;
  bool m_scaleSpeed = false;
  int32_t m_direction = 0;
  float m_inheritVelocity = 0.0f;
  float m_drag = 1.0f;
  std::vector<FXTimeFloat> m_rate;
  std::vector<FXTimeFloat> m_rateLOD;
  std::vector<FXTimeFloat> m_deviation;
  std::vector<FXTimeVector3> m_volume;
  std::vector<FXTimeVector3> m_offset;
  std::vector<FXTimeFloat> m_speed;
  std::vector<FXTimeFloat> m_rotRate;
  std::string m_particleFx;
  int32_t m_dynamics = 0;
  std::vector<FXTimeFloat> m_gravwell;
  std::vector<FXTimeFloat> m_particleScale;
  bool m_forceFirst = false;

 private:
  void SetDefaults();
  void SetProperties();
};

class Obj final : public FXManager::Object {
 public:
  Obj(const Type* type, FXManager::Handle own, FXManager::Handle parent, int argument);

  /// Emits the particles due in dt; true once the emitter has ended or was stopped.
  bool Update(float dt) override;
  void Display(float) override {}
  float GetGravwellStrength() const override { return m_gravwellStrength; }

  float GetAge() const { return m_age; }
  float GetRemainder() const { return m_remainder; }
  const vector3& GetPreviousEmission() const { return m_previousEmission; }

 private:
  const Type& SprayType() const { return *static_cast<const Type*>(m_type); }
  void GenerateParticles(float dt, float f, bool forceFirst);

  float m_age = 0.0f;
  float m_remainder = 0.0f;
  float m_gravwellStrength = 0.0f;
  vector3 m_previousEmission;
};

/// A unit direction within the cone (full opening cone radians) about direction, times speed;
/// draws the polar, then the azimuth angle.
vector3 GetInitialVelocity(const vector3& direction, float cone, float speed);

/// The style's maker.
std::unique_ptr<FXManager::Type> Make(const char* name);

}  // namespace FXSpray
