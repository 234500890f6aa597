#pragma once
// The render-interpolation record of one space object: its positions, bounding-sphere centres
// and orientations at the last two simulation steps and the blend of them that a frame draws.
//
// Main thread only. Not part of the deterministic state: deterministic saves skip it.

#include "app/savegame/saveobject.h"
#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/math/vector.h"

class Sob;
struct SaveData;

/// The clocks that relate drawn frames to simulation steps (the record reads these two).
struct Interpolator {
  /// Seconds simulated, advanced by every step.
  static float m_totalTime;
  /// Blend factor between the previous step (0) and the latest (1).
  static float m_simulationFraction;
};

class InterpolSobData : public Saveable {
 public:
  /// A brand-new record of parent (may be null), drawn at the parent's position.
  explicit InterpolSobData(Sob* parent = nullptr);

  /// Takes the parent's current position and orientation as the latest step's.
  void setParent(Sob* parent);
  /// Places the record at rest at pos and m: old, new and drawn values agree.
  void resetTransform(const vector3& pos, const matrix3& m);
  /// Refresh for one drawn frame; a moving object within 15000 of the camera is blended.
  void update(bool moving, float squaredDistance);

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "InterpolSobData"; }
  bool isDeterministic() override { return false; }

  const vector3& getInterpolPosition() const { return m_interpolPosition; }
  const vector3& getInterpolGeometricPosition() const { return m_interpolGeometricPosition; }
  const matrix3& getInterpolCoordSys() const { return m_interpolCoordSys; }
  float getGeometricRadius() const { return m_geometricRadius; }
  bool isBrandNew() const { return m_brandNew; }

 private:
  static const SaveData kSaveRows[14];

  vector3 m_oldPosition;
  vector3 m_newPosition;
  vector3 m_interpolPosition;
  vector3 m_oldGeometricPosition;
  vector3 m_newGeometricPosition;
  vector3 m_interpolGeometricPosition;
  float m_geometricRadius = 0.0f;
  quat m_oldCoordSys;
  quat m_newCoordSys;
  matrix3 m_interpolCoordSys;
  Sob* m_parent = nullptr;
  float m_oldSimulationTime = -1.0f;
  bool m_bCloseEnough = false;
  bool m_brandNew = true;
};
