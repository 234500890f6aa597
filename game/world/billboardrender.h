#pragma once
// The drawing of clouds, dust clouds and nebulae: a flat model turned to face the camera, spun
// slowly in the screen plane and drifting on a small circle, its two colours written into the
// model's shader variables. Spin and drift run on render time, so they are smooth between
// steps, stop while the game is paused and follow the game speed and the script slow-down.
//
// Not part of the simulation: the owner draws its motion from the render stream, and the
// record is left out of deterministic saves. Main thread only; nothing here fails.

#include "app/savegame/saveobject.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"

class Camera;
class HierarchyStatic;
class MeshInstance;
class MeshRenderProxy;

class BillboardRender : public Saveable {
 public:
  /// driftPeriod: seconds of render time per radian of drift (0 or less: no drift);
  /// driftRadius: world units.
  BillboardRender(float driftPeriod, float driftRadius) : m_driftPeriod(driftPeriod), m_driftRadius(driftRadius) {}

  /// Writes the colours into every entry of the instance's current shader list ("$diffuseColour",
  /// "$emissionColour"), advances the spin by the frame's real time × the game speed (0 while
  /// paused) × the script slow-down, and draws the hierarchy at BillboardTransform on the
  /// render clock. A null hierarchy draws nothing (the spin still advances).
  void Render(const Camera* camera, MeshRenderProxy& proxy, const vector4& diffuse, const vector4& emission,
              const HierarchyStatic* hierarchy, const vector3& position, float size, float sizeBonus,
              MeshInstance* instance);

  /// The chunk "BillboardRender": phase, rotation and spin (the drift is the owner's).
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "BillboardRender"; }
  bool isDeterministic() override { return false; }

  float m_phase = 0.0f;     ///< radians
  float m_rotation = 0.0f;  ///< radians
  float m_spin = 0.0f;      ///< radians per second
  float m_driftPeriod;
  float m_driftRadius;

 private:
  static const SaveData kSaveRows[3];
};

/// Writes value into the variable of name in every entry of the instance's current shader
/// list (null: nothing).
void SetInstanceVariable(MeshInstance* instance, const char* name, const vector4& value);

/// The transform of a billboard: the axes of the camera's view (columns 0 to 2 of cameraView)
/// turned by rotation about their own Z axis; at position plus the drift (cos a, sin a, 0) ×
/// driftRadius with a = phase + renderClock / driftPeriod (none for a period of 0 or less);
/// the axes scaled by size × (1 + sizeBonus).
matrix4 BillboardTransform(const matrix4& cameraView, float rotation, float phase, float driftPeriod,
                           float driftRadius, float renderClock, const vector3& position, float size, float sizeBonus);
