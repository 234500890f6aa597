#pragma once
// A reference point that commands, formations, cameras and scripts aim at without caring what
// it is attached to: a fixed point, a point on a space object, the predicted meeting point of
// one object with another, or a point held in a squadron's frame of travel. Its position,
// orientation and velocity are each computed at most once per world step and cached; when
// what it follows is gone it keeps its last position and velocity.
//
// A value type (copying resets the caches), saved by its holder as the chunk "DynamicPoint"
// in saves of both kinds, with the last position and velocity it kept. Main thread only; the getters read the world's step number and
// compute afresh on every call while there is no world. Nothing here reports failures.

#include <cstdint>

#include "app/savegame/saveobject.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/world/sob/sobid.h"

class Sob;
class Squadron;
struct SaveData;

class DynamicPoint : public Saveable {
 public:
  /// What the point follows.
  enum Kind : int32_t { Fixed = 0, SpaceObject = 1, InterceptPoint = 2, SquadronFrame = 3 };

  /// A fixed point at the origin, identity orientation, offset in body space.
  DynamicPoint() = default;
  /// Copies the saved fields; the copy computes everything again on first use.
  DynamicPoint(const DynamicPoint& other);
  DynamicPoint& operator=(const DynamicPoint& other);
  ~DynamicPoint() override = default;

  /// Each Use switches the kind, keeping offset, orientation, velocity and flags, and makes
  /// the next getters compute again.
  void UseVector(const vector3& position);
  /// Null follows nothing (the point then keeps its last values).
  void UseSpaceObject(Sob* object);
  /// The point where object meets target; either may be null.
  void UseInterceptPoint(Sob* object, Sob* target);
  /// The squadron's frame of travel; remembers its lead ship's id. Null follows no squadron.
  void UseSquadron(Squadron* squadron);

  /// The current position, orientation and velocity (references to the per-step caches).
  const vector3& getPosition() const;
  const matrix3& getMatrix() const;
  const vector3& getVelocity() const;
  /// What the getters compute now, without the caches: the position for the point's kind, the
  /// orientation and velocity for a point of kind as with this point's other fields (a copy of
  /// the point, or one moved to a fixed place, answers so); last where what it follows is gone
  /// or the kind is none of the four.
  vector3 positionNow(const vector3& last) const;
  matrix3 matrixNow(Kind as, const matrix3& last) const;
  vector3 velocityNow(Kind as, const vector3& last) const;
  /// The world's squadron of the point's squadron id, or null.
  Squadron* getSquadron() const;
  SobID getSobID() const { return m_SobID; }
  Kind getKind() const { return static_cast<Kind>(m_Type); }

  const vector3& getOffset() const { return m_Offset; }
  bool isOffsetInBodySpace() const { return m_OffsetInBodySpace; }
  void setOffset(const vector3& offset, bool inBodySpace) {
    m_Offset = offset;
    m_OffsetInBodySpace = inBodySpace;
    invalidate();
  }
  void setOrientation(const matrix3& m) {
    m_orientation = m;
    invalidate();
  }
  void setVelocity(const vector3& v) {
    m_velocity = v;
    invalidate();
  }
  void setForceZeroVelocity(bool on) {
    m_forceZeroVelocity = on;
    invalidate();
  }

  /// The chunk "DynamicPoint" with the ten fields that say what the point follows and the last
  /// position and velocity it kept (a load computes the rest afresh).
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "DynamicPoint"; }
  bool isDeterministic() override { return true; }

 private:
  static constexpr uint32_t kStale = 0xFFFFFFFFu;
  void invalidate() { m_positionStamp = m_matrixStamp = m_velocityStamp = kStale; }
  // Whether the cache of stamp must be computed for this step (the stamp then holds it).
  static bool due(uint32_t& stamp);
  // The squadron and its lead ship, both or neither.
  bool squadronAndLead(const Squadron*& squadron, Sob*& lead) const;
  // The squadron's frame of travel (rows right, up, forward).
  static matrix3 squadronFrame(const Squadron* squadron, const Sob* lead);

  // What a fixed point's copy and asks touch lies first, in two lines: the stamps, its kind
  // and flags, its position, velocity and orientation with their caches; the offset and the
  // squadron id follow. The handles of what it follows and the matrix's cache lie after, where
  // a copy between points that follow no object does not reach.
  mutable uint32_t m_positionStamp = kStale;
  mutable uint32_t m_velocityStamp = kStale;
  mutable uint32_t m_matrixStamp = kStale;
  int32_t m_Type = Fixed;
  bool m_forceZeroVelocity = false;
  bool m_OffsetInBodySpace = true;
  // Both handles are as made empty (by construction or a Use of nothing): a copy from another
  // such point then has nothing to assign to them. Not saved; a load clears it.
  bool m_noHandles = true;
  vector3 m_Position;
  mutable vector3 m_cachedPosition;
  vector3 m_velocity;
  mutable vector3 m_cachedVelocity;
  matrix3 m_orientation;
  vector3 m_Offset;
  uint32_t m_squadronID = 0;
  SobID m_SobID;
  SobID m_SobIDForTracking;
  mutable matrix3 m_cachedMatrix;

  static const SaveData kSaveRows[12];
};
