#pragma once
// A carrier's dock and launch paths: chains of points in the carrier's body space along which
// docking ships fly in and launching ships fly out. A ship type reads them once from the
// "DOCK" chunk of its model into DockPathStatic records kept with its hold data; each carrier
// holds one DockPath per record with the run-time state: the reservation, which ship occupies
// each point and the queue of squadrons waiting for the path (game/ships/dockqueue.h).
//
// The chunk is outside input: counts, string lengths and the optional field counts are checked
// against the chunk's bytes and a record the reader cannot place fails the model's load with a
// message; an undefined dock family name fails it likewise. Main thread only, inside the model
// loads and the world step.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/savegame/saveobject.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "game/ships/dockqueue.h"
#include "game/world/sob/sobid.h"

class HierarchyJoint;
class HierarchyStatic;
class IFFChunk;
class Ship;

/// Which way a path leads (saved in the chunk as a signed 32-bit number).
enum PathType : int32_t {
  PT_Dock = 0,    ///< into the carrier
  PT_Launch = 1,  ///< out of it
};

/// One point of a type's path, in the carrier's body space.
struct DockPathPointStatic {
  /// Tolerances below 0.5 become 5 (a point must be reachable).
  static std::unique_ptr<DockPathPointStatic> create(const vector3& position, const matrix3& orientation,
                                                     bool useOrientation, float tolerance, float speed,
                                                     bool matchOrientation, bool forceBehaviour);

  vector3 position;
  matrix3 orientation;
  bool useOrientation = false;
  float tolerance = 100.0f;
  float toleranceSqr = 10000.0f;
  /// The speed limit of the leg to the point; 0: none, and slow down at the point.
  float speed = 0.0f;
  bool matchOrientation = false;
  bool forceBehaviour = false;
};

/// One path of a ship type.
class DockPathStatic {
 public:
  static constexpr std::size_t kMaxNameLength = 49;

  /// A path with the defaults and the admitted families parsed from families (comma-separated
  /// dock family names, leading blanks skipped); null with error set naming the family when a
  /// name is no dock family.
  static std::unique_ptr<DockPathStatic> create(PathType type, bool latch, const char* families, bool animated,
                                                const HierarchyJoint* joint, std::string& error);
  /// A deep copy (new point records).
  std::unique_ptr<DockPathStatic> clone() const;

  /// Whether the path is of type and admits the dock family.
  bool isAppropriatePath(PathType type, int32_t family) const;
  /// The translation of the animation joint in the ship's joint hierarchy; zero without a
  /// joint, a hierarchy or the matrix.
  vector3 getAnimationPosition(const Ship* ship) const;
  /// Whether the path admits the dock family.
  bool admitsFamily(int32_t family) const;

  std::vector<int32_t> m_linkedPaths;
  std::string m_name = "Inside";
  PathType m_type = PT_Dock;
  bool m_latch = false;
  bool m_animated = false;
  /// The first point at which launching ships are handed back to the player.
  int32_t m_controlPoint = 0;
  int32_t m_markedPoint = 0;
  /// The point a formation must have passed before the next may enter the path.
  int32_t m_releasePoint = 0;
  std::vector<std::unique_ptr<DockPathPointStatic>> m_points;
  std::vector<int32_t> m_dockFamilies;
  /// Where waiting squadrons line up, relative to the first point, and the line's frame.
  vector3 m_queueOrigin{-300.0f, 100.0f, -500.0f};
  vector3 m_queueDirection{0.0f, 0.0f, 1.0f};
  vector3 m_queueUp{0.0f, 1.0f, 0.0f};
  const HierarchyJoint* m_animationJoint = nullptr;
};

using DockPathStatics = std::vector<std::unique_ptr<DockPathStatic>>;

/// Deep copies of paths.
DockPathStatics cloneDockPaths(const DockPathStatics& paths);

/// Reads a "DOCK" chunk into paths (appending), taking the animation joint from hierarchy (may
/// be null); false with error set when the chunk is damaged or names an undefined family.
bool readDockingChunk(IFFChunk* chunk, const HierarchyStatic* hierarchy, DockPathStatics& paths, std::string& error);

/// A point of a carrier's path: the ship occupying it.
class DockPathPoint : public SaveObject {
 public:
  DockPathPoint();
  explicit DockPathPoint(SaveGameData* data);

  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "DockPathPoint"; }
  bool isDeterministic() override { return true; }

  SobID m_busyingShip;
};

/// A carrier's path: its points, its queue and its reservation.
class DockPath : public SaveObject {
 public:
  /// A path of carrier on the type's record, with one point per record point.
  DockPath(Ship* carrier, const DockPathStatic* info);
  explicit DockPath(SaveGameData* data);
  ~DockPath() override;

  /// Registers the load's factories of "DockPath" and "DockPathPoint".
  static bool install();

  bool save(SaveGameData* data, SaveType type) override;
  /// Fails the load when the owner is no ship or a point is no path point.
  bool restore(SaveGameData* data) override;
  void postRestore() override;
  const char* saveToken() override { return "DockPath"; }
  bool isDeterministic() override { return true; }

  void reserve() { m_reserved = true; }
  /// Closes an animated path's dock door, then frees the path.
  void clearReservation();
  /// Reserved by itself or a linked path; an animated path also while the carrier's dock is
  /// not closed or any animated path of the carrier is reserved.
  bool isReserved() const;
  /// Whether this path itself holds a reservation (not its links).
  bool holdsReservation() const { return m_reserved; }
  void setStaticInfo(const DockPathStatic* info) { m_static = info; }
  const DockPathStatic* getStaticInfo() const { return m_static; }

  Ship* getOwner() const { return m_owner; }
  DockQueue& getDockQueue() { return m_dockQueue; }
  const DockQueue& getDockQueue() const { return m_dockQueue; }
  const std::vector<DockPathPoint*>& getPoints() const { return m_dockPathPoints; }

 private:
  std::vector<DockPathPoint*> m_dockPathPoints;
  DockQueue m_dockQueue;
  bool m_reserved = false;
  Ship* m_owner = nullptr;
  const DockPathStatic* m_static = nullptr;

  static const SaveData kSaveRows[4];
};
