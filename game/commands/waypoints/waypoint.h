#pragma once
// Way points and the paths made of them. A Waypoint is an object placed in the world that
// belongs to one WaypointPath; a path is an ordered list of way points that it owns, with an
// optional name by which mission scripts find it. PathList holds the level's named paths.
//
// All of this is interface and script support, never simulation state: way points, paths and
// the list report themselves non-deterministic, so they are written only to full saves and
// stay out of the per-frame checksum. Main thread only; nothing here is fatal.

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "app/savegame/saveobject.h"
#include "core/math/vector.h"
#include "game/world/sob/selection.h"
#include "game/world/sob/sobrigidbody.h"

class WaypointPath;

/// A point of a path: a world object of kind Waypoint named "Waypoint".
class Waypoint : public SobUnmoveable {
 public:
  explicit Waypoint(const vector3& position);
  /// A way point being loaded.
  explicit Waypoint(SaveGameData* data);

  /// Registers the loads' factories of "Waypoint" and "WaypointPath".
  static bool install();

  const char* saveToken() override { return "Waypoint"; }
  /// The chunk "Waypoint" ("pPath"), then the unmoveable layer's.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  bool isDeterministic() const override { return false; }
  /// A circle of 16 segments level with the world around the point, pulsing while selected.
  void render(matrix4& world) override;

  /// The path that owns it; null until appended.
  WaypointPath* pPath = nullptr;

 private:
  static const SaveData kSaveRows[1];
};

/// The closest approach of the segments p0–p1 and q0–q1; writes, when asked, the fractions
/// along each (t1, t2) and the two closest points (a, b). Parallel segments answer 0 and
/// write nothing; each fraction is clamped to its segment on its own.
float intersectionOfTwo3DLines(const vector3& p0, const vector3& p1, const vector3& q0, const vector3& q1, float* t1,
                               float* t2, vector3* a, vector3* b);

/// The distance findClosestPoint2D answers for no segment.
inline constexpr float kWaypointFarAway = 100000000.0f;

/// An ordered list of way points, owned; deleting a way point takes it out of its path.
class WaypointPath : public SaveObject {
 public:
  /// An empty path named name (empty for the paths players draw).
  explicit WaypointPath(const char* name = "");
  /// A path being loaded.
  explicit WaypointPath(SaveGameData* data);
  /// Deletes its way points.
  ~WaypointPath() override;
  WaypointPath(const WaypointPath&) = delete;
  WaypointPath& operator=(const WaypointPath&) = delete;

  const char* saveToken() override { return "WaypointPath"; }
  /// The chunk "WaypointPath": "currentIndex", "m_path", "m_name", "m_pathPoints".
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  bool isDeterministic() override { return false; }

  /// Adds the way point at the end and makes this its path.
  void append(Waypoint* waypoint);
  /// Inserts the way point before index (the end when past it) and makes this its path.
  void insert(uint32_t index, Waypoint* waypoint);
  /// Refills and returns the positions of the way points, in order.
  const std::vector<vector3>& getPathPoints();
  /// The index of the point nearest to position among the positions getPathPoints last
  /// stored (the first of equals; 0 when there are none).
  int32_t findClosestPointIndex(const vector3& position) const;
  /// The segment nearest to the ray segment r0–r1 (strictly nearer replaces): writes, when
  /// asked, the nearest point on it, its start and end, its index and the fraction along it;
  /// answers the distance, kWaypointFarAway with fewer than two points.
  float findClosestPoint2D(const vector3& r0, const vector3& r1, vector3* nearest, vector3* start, vector3* end,
                           int* index, float* t) const;
  /// One line strip through the way points in colour (nothing below two points); time does
  /// not change the drawing.
  void render(float time, const vector4& colour) const;

  uint32_t size() const { return m_path.size(); }
  Waypoint* at(uint32_t index) const { return static_cast<Waypoint*>(m_path[index]); }
  /// The way point's index, or size() when it is not in the path.
  uint32_t indexOf(const Sob* waypoint) const;
  const std::string& getName() const { return m_name; }

  /// The point being edited.
  int32_t currentIndex = 0;

 private:
  Selection m_path;
  std::vector<vector3> m_pathPoints;
  std::string m_name;

  static const SaveData kSaveRows[4];
};

/// The level's named paths, owned.
class PathList : public Saveable {
 public:
  PathList() = default;
  /// Deletes its paths.
  ~PathList() override;
  PathList(const PathList&) = delete;
  PathList& operator=(const PathList&) = delete;

  /// The chunk "PathList" ("m_pathList").
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "PathList"; }
  bool isDeterministic() override { return false; }

  /// Appends path, taking it over; null is ignored.
  void addPath(WaypointPath* path);
  /// The first path named exactly name (letter case counts), or null.
  WaypointPath* getPathByName(const char* name) const;
  const std::list<WaypointPath*>& getPaths() const { return m_pathList; }

 private:
  std::list<WaypointPath*> m_pathList;

  static const SaveData kSaveRows[1];
};
