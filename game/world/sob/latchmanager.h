#pragma once
// The objects latched to a mesh-carrying object (docked, harvesting, repairing): each step the
// manager moves every latched object from where it was latched to its latch place in the
// carrier's frame over the tuning's latch time, then keeps it there with the carrier's
// velocities. Latching turns the object's body off; unlatching turns it on again. Main thread
// only; simulation state.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/math/vector.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"

class Sob;
class SobRigidBody;
class SobWithMeshStatic;

class LatchManager {
 public:
  /// One latched object; its places are in the carrier's frame.
  struct LatchData {
    SobID id;
    vector3 targetPosition;
    quat targetOrientation;
    vector3 startPosition;
    quat startOrientation;
    float progress = 0.0f;
  };

  explicit LatchManager(Sob* carrier);
  /// Unlatches every latched object that still exists.
  ~LatchManager();
  LatchManager(const LatchManager&) = delete;
  LatchManager& operator=(const LatchManager&) = delete;

  /// Latches object at the target place and orientation (carrier frame); instant skips the
  /// interpolation. A carrier that no longer exists or is a zombie starts it at the target.
  void latchObject(SobRigidBody* object, const vector3& targetPosition, const matrix3& targetOrientation, bool instant);
  /// Removes every record of object and lets its body simulate again.
  void unLatchObject(SobRigidBody* object);
  /// Moves the target place of the object's first record.
  void moveLatchedObject(Sob* object, const vector3& offset);
  /// Whether the first record of the object has progress 0.99 or more.
  bool hasObjectFinishedInterpolation(const SobID& id) const;
  /// One step: records of objects that no longer exist are dropped, the others move.
  void update(float dt);

  const Selection& getLatchedSelection() const { return m_latchedSel; }
  const std::vector<std::unique_ptr<LatchData>>& getRecords() const { return m_latchedSobs; }

  /// The numbered latch frames prefix0 … prefix19 of the static's model (joints with their
  /// "Heading" and "Left" joints); orientation rows right, up, heading.
  static void initialiseLatchPoints(const char* prefix, std::vector<std::unique_ptr<std::pair<vector3, matrix3>>>& out,
                                    const SobWithMeshStatic* meshStatic);

 private:
  SobID m_managedSob;
  std::vector<std::unique_ptr<LatchData>> m_latchedSobs;
  Selection m_latchedSel;
};

/// The quaternion of an orientation matrix, as the latching computes it.
quat LatchQuatFromMatrix(const matrix3& m);
