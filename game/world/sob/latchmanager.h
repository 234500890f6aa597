#pragma once
// The objects latched to a mesh-carrying object (docked, harvesting, repairing): each step the
// manager moves every latched object from where it was latched to its latch place in the
// carrier's frame over the tuning's latch time, then keeps it there with the carrier's
// velocities. Latching turns the object's body off; unlatching turns it on again. Main thread
// only; simulation state.
//
// Always listed in saves (chunk "LatchManager"); its carrier takes a restored manager back
// through its saved reference. A count larger than the bytes left, a record that ends early,
// an id that cannot be given out or a progress outside 0 to 1 fails the load naming the field.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "app/savegame/saveobject.h"
#include "core/math/vector.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobid.h"

class Sob;
class SobRigidBody;
class SobWithMeshStatic;

struct SaveData;

class LatchManager : public SaveObject {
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
  /// A manager being loaded: restore fills it.
  explicit LatchManager(SaveGameData* data);
  /// Unlatches every latched object that still exists.
  ~LatchManager() override;

  /// The chunk "LatchManager": the carrier's id, the latched selection and the records.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "LatchManager"; }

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

  /// Keeps *flag (null: none) true while the manager holds a record and false while it holds
  /// none, from now on: the carrier's step reads the flag, on its own lines, instead of the
  /// manager, which most carriers leave empty. The manager's deletion leaves the flag alone.
  void keepHoldingFlag(bool* flag);

  const Selection& getLatchedSelection() const { return m_latchedSel; }
  const std::vector<std::unique_ptr<LatchData>>& getRecords() const { return m_latchedSobs; }

  /// The numbered latch frames prefix0 … prefix19 of the static's model (joints with their
  /// "Heading" and "Left" joints); orientation rows right, up, heading.
  static void initialiseLatchPoints(const char* prefix, std::vector<std::unique_ptr<std::pair<vector3, matrix3>>>& out,
                                    const SobWithMeshStatic* meshStatic);

 private:
  static bool saveRecords(void* field, SaveGameData* data, SaveType type);
  static bool restoreRecords(void* field, SaveGameData* data);

  void noteHolding() {
    if (m_holding != nullptr) *m_holding = !m_latchedSobs.empty();
  }

  SobID m_managedSob;
  std::vector<std::unique_ptr<LatchData>> m_latchedSobs;
  Selection m_latchedSel;
  bool* m_holding = nullptr;

  static const SaveData kSaveRows[3];
};

/// The quaternion of an orientation matrix, as the latching computes it.
quat LatchQuatFromMatrix(const matrix3& m);
