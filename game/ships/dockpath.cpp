/*
 * Turns a model's docking chunk into path records and keeps the run-time state of one carrier's
 * paths. readDockingChunk checks each count against the bytes left, builds a DockPathStatic per
 * path, lets ReadPoint fill its points, and resolves links by name once the last path is read. A
 * DockPath then points at one such record without owning it, and adds the ships on the points, the
 * queue and the reservation. Links are indexes into the list of paths, so the order of records and
 * of the carrier's paths has to agree. A restored DockPath has no record until setStaticInfo is
 * called.
 */
#include "game/ships/dockpath.h"

#include <algorithm>

#include "app/savegame/savegamedata.h"
#include "core/iff.h"
#include "core/math/scalar.h"
#include "game/defs/familylistmgr.h"
#include "game/ships/ship.h"
#include "game/ships/shiphold.h"
#include "game/world/sob/madstate.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "model/hierarchy/hierarchystatic.h"

namespace {

constexpr const char* kAnimationJoint = "DockingAnimationRootForShips";
// The optional fields the chunk's records can carry; a larger count would leave fields this
// reader does not know in the way of the next record.
constexpr int32_t kMaxPathFields = 6;
constexpr int32_t kMaxPointFields = 10;
// The least bytes of a path record (two empty names, P, Q, the point count) and of a point.
constexpr uint32_t kPathRecordBytes = 20;
// Six 32-bit floats, the position and the rotation; the optional fields come on top.
constexpr uint32_t kPointRecordBytes = 24;

// The comma-separated names of text, each without its leading blanks; empty names are skipped.
std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // The comparison is <= because start moves to one past the size after the last name, which ends
  // the loop. " a,,b" gives "a" and "b"; blanks after a name stay part of it, so "a ,b" gives "a "
  // and "b".
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::size_t first = start;
    while (first < end && (text[first] == ' ' || text[first] == '\t')) ++first;
    if (first < end) names.push_back(text.substr(first, end - first));
    start = end + 1;
  }
  return names;
}

// Path names and link names are both cut this way before they are compared, so a link longer than
// 49 characters still finds its path. Names that differ only after that length count as equal.
std::string StoredName(const std::string& name) { return name.substr(0, DockPathStatic::kMaxNameLength); }

uint32_t Remaining(IFFChunk* chunk) {
  const int left = chunk->owner != nullptr ? chunk->owner->chunkRemain() : 0;
  // A negative rest is turned into 0 before the cast; as an unsigned number it would look like a
  // huge amount of room and let a bad count through.
  return left > 0 ? static_cast<uint32_t>(left) : 0u;
}

// Reads one little-endian 32-bit field.
template <class T>
bool Field(IFFChunk* chunk, T& value) {
  static_assert(sizeof(T) == 4);
  return chunk->read(&value, 1, 4);
}

class ChunkReader {
 public:
  ChunkReader(IFFChunk* chunk, std::string& error) : m_chunk(chunk), m_error(error) {}

  bool fail(const std::string& why) {
    // The first message is kept, so a general failure reported later does not hide the specific
    // one. The false result lets callers return the call directly.
    if (m_error.empty()) m_error = "DOCK: " + why;
    return false;
  }
  template <class T>
  bool field(T& value, const char* what) {
    return Field(m_chunk, value) || fail(std::string(what) + " is cut short");
  }
  bool text(std::string& value, const char* what) {
    return m_chunk->read(value) || fail(std::string(what) + " is cut short or longer than the chunk");
  }
  // A count of records of at least recordBytes each that the rest of the chunk can hold.
  bool count(int32_t& value, uint32_t recordBytes, const char* what) {
    if (!field(value, what)) return false;
    if (value < 0) return fail(std::string(what) + " is negative");
    // Dividing the rest avoids the overflow that multiplying a large count could cause. With 100
    // bytes left and records of 20, a count of 5 passes and 6 fails. It is a lower bound only, so
    // the later reads still check for a short chunk.
    if (static_cast<uint32_t>(value) > Remaining(m_chunk) / recordBytes)
      return fail(std::string(what) + " " + std::to_string(value) + " is more than the chunk holds");
    return true;
  }
  IFFChunk* chunk() const { return m_chunk; }

 private:
  IFFChunk* m_chunk;
  std::string& m_error;
};

// Reads record k with q optional fields and either appends a point to the path or, for a queue
// origin, sets the path's queue frame. The caller has to ensure that q is at most kMaxPointFields,
// since q indexes the table of fields below.
bool ReadPoint(ChunkReader& in, int32_t q, int32_t k, DockPathStatic& path, bool& queueOriginRead, bool& markedRead) {
  float position[3];
  float rotation[3];
  if (!in.chunk()->read(position, 3, 4) || !in.chunk()->read(rotation, 3, 4)) return in.fail("a point is cut short");
  if (!allFinite(position, 3) || !allFinite(rotation, 3)) return in.fail("a point's position or rotation is not a finite number");
  int32_t useOrientation = 0, unusedInt = 0, matchOrientation = 0, forceBehaviour = 0;
  int32_t control = 0, queueOrigin = 0, marked = 0, release = 0;
  float tolerance = 100.0f, speed = 0.0f;
  // Maps the field's place in the record to its variable. Places 1 and 3 are null because they
  // hold floats and are read separately in the loop; the loop must keep those two cases in step
  // with this table.
  int32_t* ints[] = {&useOrientation, nullptr, &unusedInt, nullptr, &matchOrientation, &forceBehaviour,
                     &control,        &queueOrigin, &marked, &release};
  // Fields missing at the end keep the defaults above: with q = 2 only useOrientation and the
  // tolerance are read, and the speed stays 0. A negative q reads none.
  for (int32_t field = 0; field < q; ++field) {
    const bool ok = field == 1   ? in.field(tolerance, "a point's tolerance")
                    : field == 3 ? in.field(speed, "a point's speed")
                                 : in.field(*ints[field], "a point's field");
    if (!ok) return false;
  }
  const vector3 at(position[0], position[1], position[2]);
  matrix3 orientation;
  orientation.MakeRotateXYZ(-rotation[0], -rotation[1], -rotation[2]);
  // m_controlPoint starts at the point count, so the first flagged record sets it and later ones,
  // having a larger k, do not.
  if (control != 0 && k < path.m_controlPoint) path.m_controlPoint = k;
  // A queue origin is no point to fly to, so it returns before the append. The position is still
  // absolute here; readDockingChunk makes it relative to the first point afterwards.
  if (queueOrigin != 0) {
    path.m_queueOrigin = at;
    // Row 2 is the direction and row 1 the up vector, which for a zero rotation gives the record's
    // defaults (0, 0, 1) and (0, 1, 0).
    path.m_queueDirection = orientation.GetRow(2);
    path.m_queueDirection.Normalize();
    path.m_queueUp = orientation.GetRow(1);
    path.m_queueUp.Normalize();
    queueOriginRead = true;
    return true;
  }
  // The index the point will get in m_points. It can be smaller than k, because queue origins are
  // read but not stored. If several points are marked or set as release point, the last one wins.
  const auto stored = static_cast<int32_t>(path.m_points.size());
  if (marked != 0) {
    path.m_markedPoint = stored;
    markedRead = true;
  }
  if (release != 0) path.m_releasePoint = stored;
  // These switches count as set only above 0, whereas the control, queue origin, marked and
  // release fields count as set for negative numbers too.
  path.m_points.push_back(DockPathPointStatic::create(at, orientation, useOrientation > 0, tolerance, speed,
                                                      matchOrientation > 0, forceBehaviour > 0));
  return true;
}

}  // namespace

// ---- the records of a type --------------------------------------------------------------------

std::unique_ptr<DockPathPointStatic> DockPathPointStatic::create(const vector3& position, const matrix3& orientation,
                                                                 bool useOrientation, float tolerance, float speed,
                                                                 bool matchOrientation, bool forceBehaviour) {
  auto point = std::make_unique<DockPathPointStatic>();
  point->position = position;
  point->orientation = orientation;
  point->useOrientation = useOrientation;
  // Below half a metre a formation could never count the point as reached.
  point->tolerance = tolerance < 0.5f ? 5.0f : tolerance;
  // Squared after the correction, so the two agree: a tolerance of 0.3 is stored as 5 and 25, one
  // of 0.5 as 0.5 and 0.25.
  point->toleranceSqr = point->tolerance * point->tolerance;
  point->speed = speed;
  point->matchOrientation = matchOrientation;
  point->forceBehaviour = forceBehaviour;
  return point;
}

std::unique_ptr<DockPathStatic> DockPathStatic::create(PathType type, bool latch, const char* families, bool animated,
                                                       const HierarchyJoint* joint, std::string& error) {
  auto path = std::make_unique<DockPathStatic>();
  path->m_type = type;
  path->m_latch = latch;
  path->m_animated = animated;
  path->m_animationJoint = joint;
  FamilyListMgr* lists = FamilyListMgr::instance();
  for (const std::string& name : SplitNames(families != nullptr ? families : "")) {
    // Without the family lists each name counts as unknown and creation fails. An empty or null
    // list of names succeeds, but gives a path that admits no family.
    const int32_t family = lists != nullptr ? lists->dockFamily().FindFamilyIndex(name.c_str()) : -1;
    if (family < 0) {
      error = FamilyList::MissingMessage(name.c_str());
      return nullptr;
    }
    path->m_dockFamilies.push_back(family);
  }
  return path;
}

// The points are held by unique_ptr, so the members are copied one by one, and a new member has to
// be added here or clones silently keep its default. The animation joint is shared, not copied.
std::unique_ptr<DockPathStatic> DockPathStatic::clone() const {
  auto copy = std::make_unique<DockPathStatic>();
  copy->m_linkedPaths = m_linkedPaths;
  copy->m_name = m_name;
  copy->m_type = m_type;
  copy->m_latch = m_latch;
  copy->m_animated = m_animated;
  copy->m_controlPoint = m_controlPoint;
  copy->m_markedPoint = m_markedPoint;
  copy->m_releasePoint = m_releasePoint;
  for (const auto& point : m_points) copy->m_points.push_back(std::make_unique<DockPathPointStatic>(*point));
  copy->m_dockFamilies = m_dockFamilies;
  copy->m_queueOrigin = m_queueOrigin;
  copy->m_queueDirection = m_queueDirection;
  copy->m_queueUp = m_queueUp;
  copy->m_animationJoint = m_animationJoint;
  return copy;
}

bool DockPathStatic::admitsFamily(int32_t family) const {
  return std::find(m_dockFamilies.begin(), m_dockFamilies.end(), family) != m_dockFamilies.end();
}

bool DockPathStatic::isAppropriatePath(PathType type, int32_t family) const {
  return type == m_type && admitsFamily(family);
}

vector3 DockPathStatic::getAnimationPosition(const Ship* ship) const {
  const HierarchyDynamic* hierarchy = ship != nullptr ? ship->getHierarchy() : nullptr;
  matrix4 matrix;
  if (m_animationJoint == nullptr || hierarchy == nullptr ||
      !hierarchy->getConcatenatedDeterministicMatrix(m_animationJoint, matrix))
    return vector3::zero;
  return matrix.GetRow(3);
}

DockPathStatics cloneDockPaths(const DockPathStatics& paths) {
  DockPathStatics copies;
  // Keeps the order, since m_linkedPaths holds indexes into this list.
  for (const auto& path : paths) copies.push_back(path->clone());
  return copies;
}

// Appends to paths as it goes. When a later path is damaged, the earlier ones stay in the list
// with their links unresolved, so a caller must not use the list after false.
bool readDockingChunk(IFFChunk* chunk, const HierarchyStatic* hierarchy, DockPathStatics& paths, std::string& error) {
  ChunkReader in(chunk, error);
  const HierarchyJoint* joint = hierarchy != nullptr ? hierarchy->getJoint(kAnimationJoint) : nullptr;
  int32_t pathCount = 0;
  if (!in.count(pathCount, kPathRecordBytes, "the path count")) return false;
  // The list may already hold paths, and links are counted from the first one of this chunk. With
  // 2 paths present and 3 added, a link to the last is stored as 4 - 2 = 2.
  const std::size_t first = paths.size();
  std::vector<std::vector<std::string>> links;
  for (int32_t p = 0; p < pathCount; ++p) {
    std::string name, secondName, families, linkNames;
    int32_t pathFields = 0, pointFields = 0;
    int32_t type = PT_Dock, latch = 0, animated = 0;
    float unused = 0.0f;
    // The second name is not used, but has to be read to reach the two field counts.
    if (!in.text(name, "a path's name") || !in.text(secondName, "a path's second name") ||
        !in.field(pathFields, "a path's field count") || !in.field(pointFields, "a path's point field count"))
      return false;
    const std::string where = "path '" + StoredName(name) + "': ";
    if (pathFields > kMaxPathFields)
      return in.fail(where + std::to_string(pathFields) + " path fields, more than the " +
                     std::to_string(kMaxPathFields) + " known");
    if (pointFields > kMaxPointFields)
      return in.fail(where + std::to_string(pointFields) + " point fields, more than the " +
                     std::to_string(kMaxPointFields) + " known");
    // The count tells how many fields follow, in this fixed order: with 2, the type and the latch
    // are read and the rest keep their defaults. The third value is read only to get past it.
    if ((pathFields > 0 && !in.field(type, "a path's type")) || (pathFields > 1 && !in.field(latch, "a path's latch")) ||
        (pathFields > 2 && !in.field(unused, "a path's third field")) ||
        (pathFields > 3 && !in.text(families, "a path's families")) ||
        (pathFields > 4 && !in.field(animated, "a path's animation")) ||
        (pathFields > 5 && !in.text(linkNames, "a path's links")))
      return false;
    // Checked before the cast below, so that m_type holds one of the two known values.
    if (type != PT_Dock && type != PT_Launch) return in.fail(where + "the type " + std::to_string(type) + " is no path type");
    std::string familyError;
    // The family message goes into its own string, so that it can be reported with the path's name
    // in front.
    std::unique_ptr<DockPathStatic> path =
        DockPathStatic::create(static_cast<PathType>(type), latch > 0, families.c_str(), animated > 0, joint, familyError);
    if (!path) return in.fail(where + familyError);
    path->m_name = StoredName(name);
    int32_t pointCount = 0;
    if (!in.count(pointCount, kPointRecordBytes, "a path's point count")) return false;
    // Start value for the search in ReadPoint; it stays at the count when no point is flagged.
    path->m_controlPoint = pointCount;
    bool queueOriginRead = false, markedRead = false;
    for (int32_t k = 0; k < pointCount; ++k) {
      if (!ReadPoint(in, pointFields, k, *path, queueOriginRead, markedRead)) return false;
    }
    // Done after the loop because the queue origin may come before the first stored point. An
    // origin of (-300, 100, -400) with a first point at (0, 0, 100) becomes (-300, 100, -500). The
    // default origin is already relative and is left alone.
    if (queueOriginRead && !path->m_points.empty()) path->m_queueOrigin = path->m_queueOrigin - path->m_points.front()->position;
    // One past the last stored point stands for no marked point, so it must not be used as an
    // index unchecked.
    if (!markedRead) path->m_markedPoint = static_cast<int32_t>(path->m_points.size());
    // A carrier's commands fly from the first point to at least one more.
    if (path->m_points.empty())
      return in.fail("A dockingpath (number " + std::to_string(p) + ") with zero points was found. Make sure you didn't tag "
                     "'Queue Origin' on all points!");
    // Counts stored points, not records: three records of which two are queue origins leave one
    // point and fail here.
    if (path->m_points.size() == 1)
      return in.fail("A dockingpath (number " + std::to_string(p) + ") with only one point was found. Make sure that the "
                     "total number of points in a path is at least 2 (EXcluding the Queue Origin tagged points!");
    // The path and its link names are pushed together, so links[p] belongs to paths[first + p].
    paths.push_back(std::move(path));
    links.push_back(SplitNames(linkNames));
  }
  // Runs after the last path is read, because a link may name a path further on in the chunk. The
  // first path with the name is taken, and a name that matches none is skipped without an error.
  for (std::size_t p = 0; p < links.size(); ++p) {
    for (const std::string& link : links[p]) {
      for (std::size_t q = first; q < paths.size(); ++q) {
        if (paths[q]->m_name == StoredName(link)) {
          paths[first + p]->m_linkedPaths.push_back(static_cast<int32_t>(q - first));
          break;
        }
      }
    }
  }
  return true;
}

// ---- a carrier's paths ------------------------------------------------------------------------

DockPathPoint::DockPathPoint() : SaveObject(true) {}

DockPathPoint::DockPathPoint(SaveGameData*) : SaveObject(true) {}

bool DockPathPoint::save(SaveGameData* data, SaveType type) {
  // The same row is repeated in restore; a change to one has to be made in the other.
  static const SaveData kRows[1] = {VR2_SAVE_ROW(DockPathPoint, m_busyingShip, 1, 4, SK_SobID, SDF_Deterministic)};
  return saveDescribed(data, type, "DockPathPoint", kRows, 1);
}

bool DockPathPoint::restore(SaveGameData* data) {
  static const SaveData kRows[1] = {VR2_SAVE_ROW(DockPathPoint, m_busyingShip, 1, 4, SK_SobID, SDF_Deterministic)};
  return restoreDescribed(data, "DockPathPoint", kRows, 1);
}

const SaveData DockPath::kSaveRows[4] = {
    VR2_SAVE_ROW(DockPath, m_dockPathPoints, 1, 0, SK_PtrVector, SDF_Deterministic),
    VR2_SAVE_ROW(DockPath, m_dockQueue, 1, sizeof(DockQueue), SK_Saveables, SDF_Deterministic),
    VR2_SAVE_ROW(DockPath, m_reserved, 1, 1, SK_Records, SDF_Deterministic),
    VR2_SAVE_ROW(DockPath, m_owner, 1, sizeof(void*), SK_Ptrs, SDF_Deterministic),
};

// Keeps the pointer to the record, so info must not be null and has to outlive its use here. The
// points are created in the order of the record's points, so one index serves both lists.
DockPath::DockPath(Ship* carrier, const DockPathStatic* info) : SaveObject(true), m_owner(carrier), m_static(info) {
  for (std::size_t i = 0; i < info->m_points.size(); ++i) m_dockPathPoints.push_back(new DockPathPoint);
}

DockPath::DockPath(SaveGameData*) : SaveObject(true) {}

DockPath::~DockPath() {
  for (DockPathPoint* point : m_dockPathPoints) delete point;
}

bool DockPath::install() {
  return SaveObjectRegistryInstall("DockPath", [](SaveGameData* data) -> SaveObject* { return new DockPath(data); }) &&
         SaveObjectRegistryInstall("DockPathPoint",
                                   [](SaveGameData* data) -> SaveObject* { return new DockPathPoint(data); });
}

bool DockPath::save(SaveGameData* data, SaveType type) { return saveDescribed(data, type, "DockPath", kSaveRows, 4); }

bool DockPath::restore(SaveGameData* data) {
  // The result is held back until the points are cleaned up: the destructor deletes what the list
  // holds, also after a failed load.
  const bool read = restoreDescribed(data, "DockPath", kSaveRows, 4);
  SaveNormaliseBool(m_reserved);
  // The points are owned: a reference of another kind is dropped, never deleted as a point.
  const char* kind = nullptr;
  for (DockPathPoint*& point : m_dockPathPoints) {
    DockPathPoint* resolved = SaveObjectAs<DockPathPoint>(static_cast<void*>(point));
    // Remembers the kind of the first wrong object for the message, before the pointer to it is
    // overwritten.
    if (resolved == nullptr && kind == nullptr) kind = SaveObjectKind(point);
    point = resolved;
  }
  std::erase(m_dockPathPoints, nullptr);
  if (!read) return false;
  if (kind != nullptr) return data->fail("the chunk DockPath lists a %s among its points", kind);
  if (SaveObjectAs<Ship>(static_cast<void*>(m_owner)) == nullptr) {
    // The kind is read before the pointer is cleared, and the pointer is cleared so that later
    // code does not use another object as a ship.
    const char* owner = SaveObjectKind(m_owner);
    m_owner = nullptr;
    return data->fail("the chunk DockPath names a %s as its carrier", owner);
  }
  return true;
}

void DockPath::postRestore() { m_dockQueue.postRestore(); }

// Tests the dock door and the other animated paths, then the linked paths, and last its own flag.
// Without a record or an owner, only the own flag counts.
bool DockPath::isReserved() const {
  if (m_static != nullptr && m_static->m_animated && m_owner != nullptr) {
    const MadState* state = m_owner->getMadState();
    if (state != nullptr && !state->getState(MADS_DockPathClosed)) return true;
    if (const ShipHold* hold = ShipHold::of(m_owner)) {
      // Animated paths of one carrier exclude each other: if one is reserved, the others report
      // reserved as well, linked or not.
      for (const DockPath* other : hold->getDockPaths()) {
        if (other->m_reserved && other->m_static != nullptr && other->m_static->m_animated) return true;
      }
    }
  }
  if (m_static != nullptr && m_owner != nullptr) {
    if (const ShipHold* hold = ShipHold::of(m_owner)) {
      const std::vector<DockPath*>& paths = hold->getDockPaths();
      // Looks at the flag of the linked path and not at its isReserved, so links do not chain and
      // two paths linked to each other cannot recurse. If path 0 links to 1 and 1 links to 2, a
      // reservation of 2 blocks 1 but not 0. A link also works one way only, unless the other path
      // lists it too. Indexes outside the carrier's list are skipped.
      for (int32_t link : m_static->m_linkedPaths) {
        if (link >= 0 && static_cast<std::size_t>(link) < paths.size() && paths[static_cast<std::size_t>(link)]->m_reserved)
          return true;
      }
    }
  }
  return m_reserved;
}

void DockPath::clearReservation() {
  if (m_static != nullptr && m_static->m_animated && m_owner != nullptr) {
    MadState* state = m_owner->getMadState();
    // The state is set only when it is not already the closed one. Until getState reports it
    // closed, isReserved stays true for an animated path, although the flag is cleared right
    // below.
    if (state != nullptr && !state->getState(MADS_DockPathClosed)) state->setState(MADS_DockPathClosed);
  }
  m_reserved = false;
}
