#include "game/squadrons/formationtargetinfo.h"

#include <cstddef>

#include "app/savegame/savegamedata.h"
#include "game/world/sob/sob.h"

// The save table names members of a class with virtual functions, whose offsets the
// compiler gives reliably for this single-inheritance layout.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

#define FTI_ROW(field, size) \
  { #field, 1, size, offsetof(FormationTargetInfo, field), SK_Records, SDF_Deterministic, nullptr, nullptr }
#define FTI_POINT(field)                                                                                    \
  {                                                                                                         \
    #field, 1, sizeof(DynamicPoint), offsetof(FormationTargetInfo, field), SK_Saveables, SDF_Deterministic, \
        nullptr, nullptr                                                                                    \
  }
const SaveData FormationTargetInfo::kSaveRows[14] = {
    FTI_POINT(m_position),
    FTI_ROW(m_minVelocity, 4),
    FTI_ROW(m_maxVelocity, 4),
    FTI_ROW(m_slowDownAtGoal, 1),
    FTI_ROW(m_infinitelyClose, 1),
    FTI_ROW(m_enforceMaximumAngles, 1),
    FTI_ROW(m_forceBehaviour, 4),
    FTI_ROW(m_pointToTargetState, 4),
    FTI_POINT(m_pointToTarget),
    FTI_ROW(m_angleToTarget, 4),
    FTI_ROW(m_matchGoalHeading, 1),
    FTI_ROW(m_doPathFinding, 1),
    FTI_ROW(m_followStrikeGroup, 1),
    FTI_ROW(m_disableFlightManeuvers, 1),
};
#undef FTI_POINT
#undef FTI_ROW

bool FormationTargetInfo::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "FormationTargetInfo", kSaveRows, 14);
}

bool FormationTargetInfo::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "FormationTargetInfo", kSaveRows, 14)) return false;
  for (bool* flag : {&m_slowDownAtGoal, &m_infinitelyClose, &m_enforceMaximumAngles, &m_matchGoalHeading,
                     &m_doPathFinding, &m_followStrikeGroup, &m_disableFlightManeuvers}) {
    SaveNormaliseBool(*flag);
  }
  return true;
}

FlyToPoint::FlyToPoint(const vector3& position) { m_position.UseVector(position); }

FlyAtSpaceObject::FlyAtSpaceObject(Sob* object, const vector3& offset) {
  m_position.UseSpaceObject(object);
  m_position.setOffset(offset, true);
  m_position.setForceZeroVelocity(true);
  m_infinitelyClose = true;
  m_forceBehaviour = FB_Far;
}

FlyToSquadron::FlyToSquadron(Squadron* squadron, const vector3& offset) {
  // The point's velocity follows the squadron's lead ship at the offset.
  m_position.UseSquadron(squadron);
  m_position.setOffset(offset, true);
  matrix3 frame = matrix3::ident;
  frame.PutVector3InRow(1, vector3(0.0f, 1.0f, 0.0f));
  frame.PutVector3InRow(2, vector3(0.0f, 0.0f, 1.0f));
  m_position.setOrientation(frame);
  m_matchGoalHeading = true;
  m_infinitelyClose = true;
}

FlyToSpaceObject::FlyToSpaceObject(Sob* object, const vector3& offset, const vector3& heading, const vector3& up)
    : FlyToSpaceObject(object, offset) {
  matrix3 frame = matrix3::ident;
  frame.PutVector3InRow(1, up);
  frame.PutVector3InRow(2, heading);
  m_position.setOrientation(frame);
  m_matchGoalHeading = true;
}

FlyToSpaceObject::FlyToSpaceObject(Sob* object, const vector3& offset) {
  m_position.UseSpaceObject(object);
  m_position.setOffset(offset, true);
  // Only a ship's motion is fed forward.
  m_position.setForceZeroVelocity(object == nullptr || object->getShipPtr() == nullptr);
}

FlyToSpaceObject::FlyToSpaceObject(Sob* object) : FlyToSpaceObject(object, vector3::zero) {}

IntersectTarget::IntersectTarget(Sob* object, Sob* target) {
  m_position.UseInterceptPoint(object, target);
  m_infinitelyClose = true;
  m_forceBehaviour = FB_Far;
}
