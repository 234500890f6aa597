/*
 * Gives a position, an orientation and a velocity that are either fixed or follow a space object,
 * an intercept course or a squadron. The Use methods choose the source and store IDs rather than
 * pointers, so a source that has disappeared is noticed at the next lookup. The getters work
 * lazily: each compares its own stamp with the universe's frame count and recomputes only when the
 * frame has changed. Whatever changes the definition must therefore end with invalidate(), or a
 * value already read in this frame would be returned again. When a source can't be resolved,
 * position and velocity fall back to the cached value, which is why both are also saved.
 */
#include "game/world/dynamicpoint.h"

#include <cstddef>

#include "app/savegame/savegamedata.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

namespace {

// Closer than 30 units to its destination, a squadron's direction of travel is unreliable.
constexpr float kNearDestinationSquared = 900.0f;
// Longer than the 30-unit threshold, so adding it to a close destination still leaves a point
// ahead: 10 units behind becomes 90 in front.
constexpr float kLookAhead = 100.0f;

}  // namespace

// Cached values and stamps are not copied. A new field that defines the point belongs here and in
// operator=, and in kSaveRows if it has to survive a save.
DynamicPoint::DynamicPoint(const DynamicPoint& other)
    : Saveable(other),
      m_Type(other.m_Type),
      m_forceZeroVelocity(other.m_forceZeroVelocity),
      m_OffsetInBodySpace(other.m_OffsetInBodySpace),
      m_noHandles(other.m_noHandles),
      m_Position(other.m_Position),
      m_velocity(other.m_velocity),
      m_orientation(other.m_orientation),
      m_Offset(other.m_Offset),
      m_squadronID(other.m_squadronID),
      m_SobID(other.m_SobID),
      m_SobIDForTracking(other.m_SobIDForTracking) {}

DynamicPoint& DynamicPoint::operator=(const DynamicPoint& other) {
  if (this == &other) return *this;
  m_Position = other.m_Position;
  m_Offset = other.m_Offset;
  m_orientation = other.m_orientation;
  m_velocity = other.m_velocity;
  // Empty handles onto empty handles would change nothing.
  if (!(m_noHandles && other.m_noHandles)) {
    m_SobID = other.m_SobID;
    m_SobIDForTracking = other.m_SobIDForTracking;
    m_noHandles = other.m_noHandles;
  }
  m_squadronID = other.m_squadronID;
  m_Type = other.m_Type;
  m_forceZeroVelocity = other.m_forceZeroVelocity;
  m_OffsetInBodySpace = other.m_OffsetInBodySpace;
  invalidate();
  return *this;
}

void DynamicPoint::UseVector(const vector3& position) {
  m_Type = Fixed;
  m_SobID = SobID();
  m_SobIDForTracking = SobID();
  // True promises that both handles are empty, which lets operator= skip copying them. False
  // promises nothing, so it is the value to choose in doubt.
  m_noHandles = true;
  m_Position = position;
  invalidate();
}

void DynamicPoint::UseSpaceObject(Sob* object) {
  m_Type = SpaceObject;
  // A null object gives an empty handle; the type still changes. Offset and orientation keep their
  // earlier values and apply to the new source.
  m_SobID = object != nullptr ? object->getSobID() : SobID();
  m_SobIDForTracking = SobID();
  m_noHandles = object == nullptr;
  invalidate();
}

void DynamicPoint::UseInterceptPoint(Sob* object, Sob* target) {
  m_Type = InterceptPoint;
  m_SobID = object != nullptr ? object->getSobID() : SobID();
  m_SobIDForTracking = target != nullptr ? target->getSobID() : SobID();
  m_noHandles = object == nullptr && target == nullptr;
  invalidate();
}

void DynamicPoint::UseSquadron(Squadron* squadron) {
  m_Type = SquadronFrame;
  m_squadronID = squadron != nullptr ? worldUpCalls().squadronId(squadron) : 0;
  Sob* lead = squadron != nullptr ? worldUpCalls().squadronLeadShip(squadron) : nullptr;
  // This is the lead ship at the time of the call. Reads of a SquadronFrame point go through
  // squadronAndLead() instead, so they follow a later change of lead.
  m_SobID = lead != nullptr ? lead->getSobID() : SobID();
  // m_SobIDForTracking is left untouched here, so the flag may stay true only if it was true
  // before and there is no lead either.
  m_noHandles = m_noHandles && lead == nullptr;
  invalidate();
}

bool DynamicPoint::due(uint32_t& stamp) {
  // Without a universe there is no frame to compare with, so every read recomputes and the stamp
  // stays as it was.
  if (universe == nullptr) return true;
  const uint32_t step = universe->getFrameCount();
  if (stamp == step) return false;
  stamp = step;
  return true;
}

Squadron* DynamicPoint::getSquadron() const { return universe != nullptr ? universe->findSquadron(m_squadronID) : nullptr; }

// Returns true only if both were found; on false, lead is null, though squadron may still be set.
bool DynamicPoint::squadronAndLead(const Squadron*& squadron, Sob*& lead) const {
  squadron = getSquadron();
  lead = squadron != nullptr ? worldUpCalls().squadronLeadShip(squadron) : nullptr;
  return lead != nullptr;
}

// Builds axes from the direction of travel, with world Y as the reference for up. For a forward of
// (0, 0, 1), side becomes (1, 0, 0) and up (0, 1, 0).
matrix3 DynamicPoint::squadronFrame(const Squadron* squadron, const Sob* lead) {
  vector3 destination = worldUpCalls().squadronDestination(squadron);
  const vector3 position = worldUpCalls().squadronPosition(squadron);
  if ((destination - position).lengthSquared() < kNearDestinationSquared)
    destination += lead->getCoordSys().GetRow(2) * kLookAhead;
  vector3 forward = destination - position;
  forward.Normalize();
  vector3 side = cross(vector3(0.0f, 1.0f, 0.0f), forward);
  side.Normalize();
  vector3 up = cross(forward, side);
  up.Normalize();
  matrix3 frame;
  frame.MakeRotationToFace(forward, up);
  // positionNow() uses the rows of this inverted matrix as the axes for the x, y and z of the
  // offset.
  return frame.invert();
}

const vector3& DynamicPoint::getPosition() const {
  // The old cached value goes in as the fallback, so an unresolved source leaves the point where
  // it was last computed.
  if (due(m_positionStamp)) m_cachedPosition = positionNow(m_cachedPosition);
  return m_cachedPosition;
}

const matrix3& DynamicPoint::getMatrix() const {
  if (due(m_matrixStamp)) m_cachedMatrix = matrixNow(static_cast<Kind>(m_Type), m_cachedMatrix);
  return m_cachedMatrix;
}

const vector3& DynamicPoint::getVelocity() const {
  if (due(m_velocityStamp)) m_cachedVelocity = velocityNow(static_cast<Kind>(m_Type), m_cachedVelocity);
  return m_cachedVelocity;
}

vector3 DynamicPoint::positionNow(const vector3& last) const {
  switch (m_Type) {
    case Fixed:
      return m_Position;
    case SpaceObject:
      if (Sob* object = m_SobID.getSobPtr()) {
        // The offset turns with the object only if it is a rigid body and the offset is in body
        // space; otherwise it is added along the world axes.
        return object->HasRigidBody() && m_OffsetInBodySpace ? object->getPositionOfBSPosition(m_Offset)
                                                              : object->getPosition() + m_Offset;
      }
      break;
    case InterceptPoint: {
      Sob* object = m_SobID.getSobPtr();
      Sob* target = m_SobIDForTracking.getSobPtr();
      if (object != nullptr && target != nullptr) return object->predictIntersectionPointWithTarget(target);
      break;
    }
    case SquadronFrame: {
      const Squadron* squadron = nullptr;
      Sob* lead = nullptr;
      if (!squadronAndLead(squadron, lead)) break;
      // A world-space offset starts from the lead ship, while a body-space offset below starts
      // from the squadron's own position.
      if (!m_OffsetInBodySpace) return lead->getPosition() + m_Offset;
      const matrix3 frame = squadronFrame(squadron, lead);
      return worldUpCalls().squadronPosition(squadron) + frame.GetRow(0) * m_Offset.x + frame.GetRow(1) * m_Offset.y +
             frame.GetRow(2) * m_Offset.z;
    }
    default:
      break;
  }
  return last;
}

// Unlike position and velocity, a missing source yields plain m_orientation here, not the last
// matrix, so no cached matrix needs saving. Only an unknown kind returns last.
matrix3 DynamicPoint::matrixNow(Kind as, const matrix3& last) const {
  switch (as) {
    case Fixed:
    case InterceptPoint:
      return m_orientation;
    case SpaceObject: {
      Sob* object = m_SobID.getSobPtr();
      return object != nullptr && object->HasRigidBody() ? object->getCoordSys() * m_orientation : m_orientation;
    }
    case SquadronFrame: {
      const Squadron* squadron = nullptr;
      Sob* lead = nullptr;
      return squadronAndLead(squadron, lead) ? squadronFrame(squadron, lead) * m_orientation : m_orientation;
    }
    default:
      return last;
  }
}

vector3 DynamicPoint::velocityNow(Kind as, const vector3& last) const {
  // Comes before any lookup, so it holds for every kind and also overwrites the cached velocity
  // with zero.
  if (m_forceZeroVelocity) return vector3::zero;
  switch (as) {
    case Fixed:
      return m_velocity;
    case SpaceObject:
    case InterceptPoint: {
      // The meeting point moves with the object that heads for it.
      Sob* object = m_SobID.getSobPtr();
      if (object != nullptr && object->HasRigidBody()) return object->getVelocityOfBSPosition(m_Offset);
      break;
    }
    case SquadronFrame: {
      const Squadron* squadron = nullptr;
      Sob* lead = nullptr;
      if (squadronAndLead(squadron, lead)) return lead->getVelocityOfBSPosition(m_Offset);
      break;
    }
    default:
      break;
  }
  return last;
}

// The row count is repeated in save() and restore(), so adding or removing a row means changing
// all three.
const SaveData DynamicPoint::kSaveRows[12] = {
    VR2_SAVE_ROW(DynamicPoint, m_Position, 3, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DynamicPoint, m_Offset, 3, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DynamicPoint, m_orientation, 9, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DynamicPoint, m_velocity, 3, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DynamicPoint, m_SobID, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(DynamicPoint, m_SobIDForTracking, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(DynamicPoint, m_squadronID, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DynamicPoint, m_Type, 1, 4, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DynamicPoint, m_forceZeroVelocity, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DynamicPoint, m_OffsetInBodySpace, 1, 1, SK_Records, SDF_Deterministic),
    // A point whose object is gone goes on with the position and velocity it had last: they are
    // part of the game, not only a cache.
    {"m_lastPosition", 3, 4, VR2_SAVE_OFFSET(DynamicPoint, m_cachedPosition), SK_Records, SDF_Deterministic},
    {"m_lastVelocity", 3, 4, VR2_SAVE_OFFSET(DynamicPoint, m_cachedVelocity), SK_Records, SDF_Deterministic},
};

bool DynamicPoint::save(SaveGameData* data, SaveType type) { return saveDescribed(data, type, "DynamicPoint", kSaveRows, 12); }

bool DynamicPoint::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "DynamicPoint", kSaveRows, 12)) return false;
  // In C++ a bool holding anything but 0 or 1 is undefined behaviour, so the loaded flags are
  // normalised before they are tested.
  SaveNormaliseBool(m_forceZeroVelocity);
  SaveNormaliseBool(m_OffsetInBodySpace);
  // The flag isn't saved, and the loaded handles may be in use; false makes operator= copy them.
  m_noHandles = false;
  invalidate();
  return true;
}
