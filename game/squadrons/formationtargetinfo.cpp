/*
 * Saves and restores a formation's movement goal and builds the ready-made kinds of goal. Saving
 * and restoring walk one shared table of fields; restoring then cleans the flags and checks the
 * two enums, since their raw values come straight from the saved data. Each constructor first
 * attaches the point to its source, then sets just the fields that differ from the defaults in the
 * class.
 */
#include "game/squadrons/formationtargetinfo.h"

#include <cstddef>

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "game/world/sob/sob.h"

// Rows name their members, so their order need not match the class, which puts the small fields
// first. Floats and the int32_t enums take 4 bytes, flags 1, and the two points save themselves as
// objects. A new field needs a row here and a new count in the class and in both calls below.
const SaveData FormationTargetInfo::kSaveRows[14] = {
    VR2_SAVE_ROW(FormationTargetInfo, m_position, 1, sizeof(DynamicPoint), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(FormationTargetInfo, m_minVelocity, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationTargetInfo, m_maxVelocity, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationTargetInfo, m_slowDownAtGoal, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationTargetInfo, m_infinitelyClose, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationTargetInfo, m_enforceMaximumAngles, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationTargetInfo, m_forceBehaviour, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationTargetInfo, m_pointToTargetState, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationTargetInfo, m_pointToTarget, 1, sizeof(DynamicPoint), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(FormationTargetInfo, m_angleToTarget, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationTargetInfo, m_matchGoalHeading, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationTargetInfo, m_doPathFinding, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationTargetInfo, m_followStrikeGroup, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(FormationTargetInfo, m_disableFlightManeuvers, 1, 1, SK_Records, SDF_Deterministic),
};

bool FormationTargetInfo::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "FormationTargetInfo", kSaveRows, 14);
}

bool FormationTargetInfo::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "FormationTargetInfo", kSaveRows, 14)) return false;
  // A bool holding a byte other than 0 or 1 is undefined to read, so each of the seven one-byte
  // rows is normalised before use. A new flag belongs in this list too.
  for (bool* flag : {&m_slowDownAtGoal, &m_infinitelyClose, &m_enforceMaximumAngles, &m_matchGoalHeading,
                     &m_doPathFinding, &m_followStrikeGroup, &m_disableFlightManeuvers}) {
    SaveNormaliseBool(*flag);
  }
  // Both enums run from 0 to 2. The second check is skipped once the first has failed.
  return SaveCheckRange(data, "FormationTargetInfo", "m_forceBehaviour", "a goal's steering", m_forceBehaviour,
                        FB_ByDistance, FB_Far) &&
         SaveCheckRange(data, "FormationTargetInfo", "m_pointToTargetState", "a goal's pointing", m_pointToTargetState,
                        PTT_None, PTT_Formation);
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
  // Row 1 of the frame is up and row 2 is the heading, so this goal faces straight along the
  // squadron's own frame.
  frame.PutVector3InRow(1, vector3(0.0f, 1.0f, 0.0f));
  frame.PutVector3InRow(2, vector3(0.0f, 0.0f, 1.0f));
  m_position.setOrientation(frame);
  m_matchGoalHeading = true;
  m_infinitelyClose = true;
}

// Delegates first, so the point already sits on the object with its offset when the orientation is
// added. Unlike the squadron goal it leaves m_infinitelyClose off, so the goal can be reached.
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
