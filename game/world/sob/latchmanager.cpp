/*
 * Holds objects fastened to a carrier and moves each from where it was caught to its latch place.
 * Latching stores a start and a target pose, both in the carrier's frame, and every update
 * advances the progress, blends the two and carries the result into the world with the carrier's
 * current pose. Objects and carrier are kept by id and looked up at each use, so either may vanish
 * in between. The list of records and the selection of latched objects are changed together on
 * latching and unlatching, and noteHolding follows a change of the records.
 */
#include "game/world/sob/latchmanager.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "app/savegame/savegamedata.h"
#include "core/byteio.h"
#include "game/world/itweak.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobrigidbody.h"
#include "game/world/sob/sobwithmeshstatic.h"
#include "game/world/sob/staticmodel.h"
#include "model/hierarchy/hierarchystatic.h"

namespace {

// The Hamilton product a ⊗ b.
quat Multiply(const quat& a, const quat& b) {
  return {a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z), a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z, a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x};
}

// A null object gives null, so callers test one pointer for both an id that finds nothing and an
// object that yields no rigid body.
SobRigidBody* AsRigidBody(Sob* sob) { return sob ? sob->getSobRigidBodyPtr() : nullptr; }

}  // namespace

// Converts through the trace when it is positive, where the root is above 1 and the division is
// well conditioned. For the identity t is 3, s is 2 and k is 0.25, which gives w = 1 and x = y = z
// = 0.
quat LatchQuatFromMatrix(const matrix3& m) {
  const float t = m(0, 0) + m(1, 1) + m(2, 2);
  if (t > 0.0f) {
    // The root in double precision, as every copy of a game computes it.
    const double s = std::sqrt(1.0 + static_cast<double>(t));
    const double k = 0.5 / s;
    return {static_cast<float>(0.5 * s), static_cast<float>(k * (m(1, 2) - m(2, 1))),
            static_cast<float>(k * (m(2, 0) - m(0, 2))), static_cast<float>(k * (m(0, 1) - m(1, 0)))};
  }
  // With a trace of zero or less, w may be near zero and dividing by it would lose precision, so
  // the general conversion takes over.
  quat q;
  q.FromMatrix(m);
  return q;
}

// The carrier must not be null; only its id is kept.
LatchManager::LatchManager(Sob* carrier) : SaveObject(true), m_managedSob(carrier->getSobID()) {}

LatchManager::LatchManager(SaveGameData*) : SaveObject(true) {}

// Objects that still exist are told they are free, since they would otherwise go on counting as
// latched to a carrier that no longer moves them.
LatchManager::~LatchManager() {
  for (const auto& record : m_latchedSobs) {
    if (SobRigidBody* object = AsRigidBody(record->id.getSobPtr())) object->unSetLatched();
  }
  m_latchedSobs.clear();
}

// The target pose is given in the carrier's frame, while the start pose is worked out here from
// the object's present place in the world. Nothing is moved yet; the next update does that.
void LatchManager::latchObject(SobRigidBody* object, const vector3& targetPosition, const matrix3& targetOrientation,
                               bool instant) {
  m_latchedSel.push_back(object);
  auto record = std::make_unique<LatchData>();
  record->id = object->getSobID();
  record->targetPosition = targetPosition;
  record->targetOrientation = LatchQuatFromMatrix(targetOrientation);
  Sob* carrier = m_managedSob.getSobPtr();
  // Without a live carrier there is no frame to measure the start in, so start equals target and
  // the blend stays constant.
  if (carrier == nullptr || (carrier->getDeterministicFlags() & Sob::FlagZombie) != 0) {
    record->startPosition = record->targetPosition;
    record->startOrientation = record->targetOrientation;
  } else {
    const matrix3& frame = carrier->getCoordSys();
    const vector3 d = object->getPosition() - carrier->getPosition();
    // Dotting the world offset with the frame's rows gives its coordinates along the carrier's
    // axes. With an unrotated carrier at x = 100 and the object at x = 130, the local start is x =
    // 30.
    record->startPosition = vector3(dot(frame.GetRow(0), d), dot(frame.GetRow(1), d), dot(frame.GetRow(2), d));
    quat inverse = LatchQuatFromMatrix(frame);
    // Negating w alone gives minus the conjugate. A quaternion and its negative are the same
    // rotation, so for a unit quaternion this serves as the inverse.
    inverse.w = -inverse.w;
    quat own;
    own.FromMatrix(object->getCoordSys());
    record->startOrientation = Multiply(inverse, own);
  }
  if (instant) record->progress = 1.0f;
  m_latchedSobs.push_back(std::move(record));
  noteHolding();
  object->setLatched(m_managedSob);
}

// The pointer itself is kept, so the bool must outlive its use by this manager. It is brought up
// to date at once because objects may already be held.
void LatchManager::keepHoldingFlag(bool* flag) {
  m_holding = flag;
  noteHolding();
}

// Removes every record with the object's id, so an object latched twice is freed by one call. The
// object's own latched state is cleared even if no record was found.
void LatchManager::unLatchObject(SobRigidBody* object) {
  m_latchedSel.remove(object);
  const uint32_t id = object->getSobID().getID();
  std::erase_if(m_latchedSobs, [id](const std::unique_ptr<LatchData>& r) { return r->id.getID() == id; });
  noteHolding();
  object->unSetLatched();
}

// The offset is in the carrier's frame, as the target is. The start stays put, so an offset of 10
// applied at progress 0.5 shifts the object by 5 at first and by the full 10 at the end. An object
// without a record is left alone.
void LatchManager::moveLatchedObject(Sob* object, const vector3& offset) {
  for (const auto& record : m_latchedSobs) {
    if (record->id.getSobPtr() == object) {
      record->targetPosition += offset;
      return;
    }
  }
}

// The threshold sits just below 1, so a sum of steps that rounds short still counts as finished.
// An id without a record gives false, the same answer as for an object still on its way.
bool LatchManager::hasObjectFinishedInterpolation(const SobID& id) const {
  for (const auto& record : m_latchedSobs) {
    if (record->id.getNumberPartOfID() == id.getNumberPartOfID() && record->id.getID() == id.getID())
      return record->progress >= 0.99f;
  }
  return false;
}

// Progress grows by a fixed amount per call and the elapsed time is ignored, so the length of a
// latch depends on how often this runs. With a step of 0.25 an object starting at 0 arrives on the
// fourth call. Finished records are still placed on every call, which keeps them fixed to a moving
// carrier.
void LatchManager::update(float) {
  // Most carriers hold nothing: their own id record is then not read at all.
  if (m_latchedSobs.empty()) return;
  Sob* carrier = m_managedSob.getSobPtr();
  if (carrier == nullptr) return;
  const float step = ITweak::i()->docking.latchStep;
  for (auto it = m_latchedSobs.begin(); it != m_latchedSobs.end();) {
    LatchData& record = **it;
    SobRigidBody* object = AsRigidBody(record.id.getSobPtr());
    // The object is gone, so its record goes too; erase returns the next record, hence no
    // increment on this path.
    if (object == nullptr) {
      it = m_latchedSobs.erase(it);
      noteHolding();
      continue;
    }
    object->invalidateCoordSys();
    object->getRigidBody()->swapBodyStates();
    record.progress = std::min(record.progress + step, 1.0f);
    const float t = record.progress;
    vector3 local;
    local.VectorsBlend(record.startPosition, record.targetPosition, t);
    matrix3 localOrientation;
    quat(record.startOrientation, record.targetOrientation, t).quatToMatrix3(&localOrientation);
    const vector3 worldPosition = carrier->getPositionOfBSPosition(local);
    // Local on the left: it applies first, then the carrier's frame.
    const matrix3 worldOrientation = carrier->getCoordSys() * localOrientation;
    // The object takes the carrier's velocities as they are; its own motion along the blend is not
    // part of them.
    object->setAngularVelocity(carrier->getAngularVelocity());
    object->setVelocity(carrier->getVelocity());
    object->setTransform(worldPosition, worldOrientation);
    ++it;
  }
}

// Appends a pose for each number from 0 to 19 whose three joints all exist, for example "Pad3",
// "Pad3Heading" and "Pad3Left" for the prefix "Pad". Gaps are skipped rather than ending the
// search, so a pose's index in the list need not be its joint number. Entries already in the list
// are kept.
void LatchManager::initialiseLatchPoints(const char* prefix, std::vector<std::unique_ptr<std::pair<vector3, matrix3>>>& out,
                                         const SobWithMeshStatic* meshStatic) {
  if (meshStatic == nullptr || !meshStatic->m_model) return;
  const HierarchyStatic& hierarchy = *meshStatic->m_model->hierarchy;
  char name[300];
  for (int n = 0; n < 20; ++n) {
    vector3 position, heading, left;
    std::snprintf(name, sizeof name, "%s%d", prefix, n);
    if (!hierarchy.getJointPosition(name, position)) continue;
    std::snprintf(name, sizeof name, "%s%dHeading", prefix, n);
    if (!hierarchy.getJointPosition(name, heading)) continue;
    std::snprintf(name, sizeof name, "%s%dLeft", prefix, n);
    if (!hierarchy.getJointPosition(name, left)) continue;
    matrix3 orientation;
    SobWithMeshStatic::frameFromJoints(position, heading, left, orientation);
    out.push_back(std::make_unique<std::pair<vector3, matrix3>>(position, orientation));
  }
}

// The records sit behind owning pointers and cannot be copied as plain bytes, so their row names a
// pair of callbacks instead of a size.
const SaveData LatchManager::kSaveRows[3] = {
    VR2_SAVE_ROW(LatchManager, m_managedSob, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(LatchManager, m_latchedSel, 1, sizeof(Selection), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(LatchManager, m_latchedSobs, 1, 0, SK_Callback, SDF_Deterministic, &LatchManager::saveRecords,
                 &LatchManager::restoreRecords),
};

namespace {

// One record's bytes: the id, both orientations, both positions and the progress.
constexpr unsigned kRecordBytes = 4 + 16 + 16 + 12 + 12 + 4;
// Written before each record and sought again on loading; its length also enters the size check
// there.
constexpr const char* kRecordToken = "LatchData";

// Stored big-endian with w first; ReadQuat must keep the same order and width.
void WriteQuat(SaveStream& s, const quat& q) {
  uint8_t bytes[16];
  ByteWriter w(bytes, sizeof bytes);
  w.F32BE(q.w);
  w.F32BE(q.x);
  w.F32BE(q.y);
  w.F32BE(q.z);
  s.writeEntry(bytes, sizeof bytes);
}

bool ReadQuat(SaveStream& s, quat& q) {
  uint8_t bytes[16];
  if (!s.readEntry(bytes, sizeof bytes)) return false;
  ByteReader r(bytes, sizeof bytes);
  q.w = r.F32BE();
  q.x = r.F32BE();
  q.y = r.F32BE();
  q.z = r.F32BE();
  return true;
}

}  // namespace

// Writes the count and then each record with the target before the start, for orientations and
// positions alike. restoreRecords reads in exactly this order, so the two must change together.
bool LatchManager::saveRecords(void* field, SaveGameData* data, SaveType) {
  const auto& records = *static_cast<const std::vector<std::unique_ptr<LatchData>>*>(field);
  SaveStream& s = *data->stream();
  s.Write(static_cast<uint32_t>(records.size()));
  s.writeNewLine();
  for (const auto& record : records) {
    s.writeToken(kRecordToken);
    uint8_t id[4];
    ByteWriter(id, sizeof id).U32BE(record->id.getID());
    s.writeEntry(id, sizeof id);
    WriteQuat(s, record->targetOrientation);
    WriteQuat(s, record->startOrientation);
    s.Write(record->targetPosition);
    s.Write(record->startPosition);
    s.Write(record->progress);
  }
  s.writeNewLine();
  return true;
}

// Replaces the list with the saved records and stops at the first bad one, leaving those read
// before it in place. The range test on the progress is written as a negation so that a NaN, which
// fails every comparison, is refused too.
bool LatchManager::restoreRecords(void* field, SaveGameData* data) {
  auto& records = *static_cast<std::vector<std::unique_ptr<LatchData>>*>(field);
  records.clear();
  SaveStream& s = *data->stream();
  uint32_t count = 0;
  if (!s.Read(count)) return false;
  // The count comes from the data, so it is checked before the loop relies on it. A record takes
  // at least 64 bytes plus 10 for its token, so 1000 records need 74000 bytes.
  if (!s.canHold(count, kRecordBytes, static_cast<unsigned>(std::strlen(kRecordToken)) + 1))
    return data->fail("the count %u of m_latchedSobs is larger than the bytes left", count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!data->seekToToken(kRecordToken)) return data->fail("m_latchedSobs ends after %u of %u records", i, count);
    auto record = std::make_unique<LatchData>();
    uint8_t id[4];
    if (!s.readEntry(id, sizeof id) || !ReadQuat(s, record->targetOrientation) || !ReadQuat(s, record->startOrientation) ||
        !s.Read(record->targetPosition) || !s.Read(record->startPosition) || !s.Read(record->progress))
      return data->fail("the record %u of m_latchedSobs ends early", i);
    // Read big-endian, as saveRecords wrote it.
    const uint32_t numeric = ByteReader(id, sizeof id).U32BE();
    if (!record->id.SetLoadID(numeric)) return data->fail("the object id %u of m_latchedSobs cannot be given out", numeric);
    // The blend runs from start to target: a progress outside them would place the object
    // beyond its latch place.
    if (!(record->progress >= 0.0f && record->progress <= 1.0f))
      return data->fail("the progress %g of record %u of m_latchedSobs is outside 0 to 1", record->progress, i);
    records.push_back(std::move(record));
  }
  return true;
}

bool LatchManager::save(SaveGameData* data, SaveType type) { return saveDescribed(data, type, "LatchManager", kSaveRows, 3); }

bool LatchManager::restore(SaveGameData* data) {
  m_latchedSel.clear();
  const bool restored = restoreDescribed(data, "LatchManager", kSaveRows, 3);
  // Runs even after a failure, because the list may by then be emptied or partly filled.
  noteHolding();
  return restored;
}
