/*
 * Smooths the drawn motion of one space object between simulation steps. The first update after
 * the simulation clock moves shifts the latest sample into the old one and reads a new sample from
 * the parent; each update then blends the two by the step fraction, or takes the latest sample as
 * it is when the object is still or far away. The state is saved and restored through one table of
 * rows.
 */
#include "game/world/sob/interpolsobdata.h"

#include <cstddef>

#include "app/savegame/savegamedata.h"
#include "game/world/sob/sob.h"

namespace {

// A blend spans at most 15000 units from the camera.
constexpr float kBlendDistanceSquared = 2.25e8f;

quat QuatOf(const matrix3& m) {
  quat q;
  q.FromMatrix(m);
  return q;
}

}  // namespace

InterpolSobData::InterpolSobData(Sob* parent) : m_parent(parent) {
  if (parent) m_interpolGeometricPosition = parent->getPosition();
}

// The parent must not be null here, unlike in the constructor. The old and drawn values stay as
// they were until a later update.
void InterpolSobData::setParent(Sob* parent) {
  m_parent = parent;
  m_newPosition = parent->getPosition();
  m_newGeometricPosition = parent->getPosition();
  m_newCoordSys = QuatOf(parent->getCoordSys());
  m_geometricRadius = 0.0f;
}

void InterpolSobData::resetTransform(const vector3& pos, const matrix3& m) {
  m_oldPosition = m_newPosition = m_interpolPosition = pos;
  m_oldGeometricPosition = m_newGeometricPosition = pos;
  m_oldCoordSys = m_newCoordSys = QuatOf(m);
  m_interpolCoordSys = m;
  // Marks the current step as already sampled, so an update within the same step keeps these
  // values instead of shifting them.
  m_oldSimulationTime = Interpolator::m_totalTime;
}

void InterpolSobData::update(bool moving, float squaredDistance) {
  const bool blend = moving && squaredDistance <= kBlendDistanceSquared;
  // A zombie is drawn where it died: its position and orientation stop following.
  const bool follows = m_parent && !m_parent->isZombie();
  // Several frames may be drawn within one step; only the first of them samples the parent,
  // otherwise old and new would become equal and the blend would stand still.
  if (m_oldSimulationTime != Interpolator::m_totalTime) {
    m_brandNew = false;
    m_oldSimulationTime = Interpolator::m_totalTime;
    // Shifted even for a zombie, whose new position no longer changes, so old and new agree after
    // one step and the drawing comes to rest.
    m_oldPosition = m_newPosition;
    if (follows) m_newPosition = m_parent->getPosition();
    m_oldGeometricPosition = m_newGeometricPosition;
    if (m_parent) {
      // The bounding sphere is still read for a zombie; only its position and orientation are
      // frozen.
      m_newGeometricPosition = m_parent->GetBoundingSphere().center;
      m_geometricRadius = m_parent->GetBoundingSphere().radius;
    }
    if (blend) {
      m_oldCoordSys = m_newCoordSys;
      if (follows) m_newCoordSys = QuatOf(m_parent->getCoordSys());
    } else {
      // The orientations are not sampled while there is no blend, so they go stale; clearing the
      // flag makes the next blend start from the parent's current one.
      m_bCloseEnough = false;
    }
  }
  if (blend) {
    // Coming into range or starting to move must not swing from a stale orientation.
    if (!m_bCloseEnough) {
      m_bCloseEnough = true;
      if (follows) m_newCoordSys = m_oldCoordSys = QuatOf(m_parent->getCoordSys());
    }
    // With an old x of 100, a new x of 200 and a fraction of 0.25, the object is drawn at 125.
    const float t = Interpolator::m_simulationFraction;
    m_interpolPosition.VectorsBlend(m_oldPosition, m_newPosition, t);
    m_interpolGeometricPosition.VectorsBlend(m_oldGeometricPosition, m_newGeometricPosition, t);
    quat(m_oldCoordSys, m_newCoordSys, t).quatToMatrix3(&m_interpolCoordSys);
  } else {
    m_interpolPosition = m_newPosition;
    m_interpolGeometricPosition = m_newGeometricPosition;
    if (follows) m_interpolCoordSys = m_parent->getCoordSys();
  }
}

// The size here must agree with the 14 passed in save and restore and with the declaration; a new
// member that should survive a load needs a row and all of these raised.
const SaveData InterpolSobData::kSaveRows[14] = {
    VR2_SAVE_ROW(InterpolSobData, m_oldPosition, 1, sizeof(InterpolSobData::m_oldPosition), SK_Records, 0),
    VR2_SAVE_ROW(InterpolSobData, m_newPosition, 1, sizeof(InterpolSobData::m_newPosition), SK_Records, 0),
    VR2_SAVE_ROW(InterpolSobData, m_interpolPosition, 1, sizeof(InterpolSobData::m_interpolPosition), SK_Records, 0),
    VR2_SAVE_ROW(InterpolSobData, m_oldGeometricPosition, 1, sizeof(InterpolSobData::m_oldGeometricPosition),
                 SK_Records, 0),
    VR2_SAVE_ROW(InterpolSobData, m_newGeometricPosition, 1, sizeof(InterpolSobData::m_newGeometricPosition),
                 SK_Records, 0),
    VR2_SAVE_ROW(InterpolSobData, m_interpolGeometricPosition, 1, sizeof(InterpolSobData::m_interpolGeometricPosition),
                 SK_Records, 0),
    VR2_SAVE_ROW(InterpolSobData, m_geometricRadius, 1, sizeof(InterpolSobData::m_geometricRadius), SK_Records, 0),
    VR2_SAVE_ROW(InterpolSobData, m_oldCoordSys, 1, sizeof(InterpolSobData::m_oldCoordSys), SK_Records, 0),
    VR2_SAVE_ROW(InterpolSobData, m_newCoordSys, 1, sizeof(InterpolSobData::m_newCoordSys), SK_Records, 0),
    VR2_SAVE_ROW(InterpolSobData, m_interpolCoordSys, 1, sizeof(InterpolSobData::m_interpolCoordSys), SK_Records, 0),
    VR2_SAVE_ROW(InterpolSobData, m_parent, 1, sizeof(Sob*), SK_Ptrs, 0),
    VR2_SAVE_ROW(InterpolSobData, m_oldSimulationTime, 1, sizeof(InterpolSobData::m_oldSimulationTime), SK_Records, 0),
    VR2_SAVE_ROW(InterpolSobData, m_bCloseEnough, 1, sizeof(InterpolSobData::m_bCloseEnough), SK_Records, 0),
    VR2_SAVE_ROW(InterpolSobData, m_brandNew, 1, sizeof(InterpolSobData::m_brandNew), SK_Records, 0),
};

bool InterpolSobData::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "InterpolSobData", kSaveRows, 14);
}

bool InterpolSobData::restore(SaveGameData* data) { return restoreDescribed(data, "InterpolSobData", kSaveRows, 14); }
