#pragma once
// WaypointManager: the paths the local player draws and edits in the in-game interface. The
// player starts a path, clicks to add points, drags or deletes them, and points at a path to
// give a squadron a waypoint move; the manager finds where the mouse ray meets a path, which
// way along it the player drags, and draws the paths and a direction arrow.
//
// The world's client data owns the one manager (made through the world's up-call, filled by
// WaypointManager::fillUpCalls); it is interface state, written only to full saves and never
// part of the simulation. Main thread only; nothing here is fatal.

#include <cstdint>
#include <list>
#include <vector>

#include "app/savegame/saveobject.h"
#include "core/math/vector.h"
#include "game/world/sob/selection.h"

class Sob;
class Waypoint;
class WaypointPath;
struct WorldUpCalls;

// The tuning the interface's scripts may change (registered by wayRegisterTweaks).
extern float wayTwkSnapDistance;            // 600
extern float wayTwkHitTestDistance;         // 400000
extern float wayTwkArrowLength;             // 600
extern float wayTwkArrowRadius;             // 200
extern uint32_t wayTwkArrowSides;           // 5
extern float wayTwkArrowNlips;              // 0
extern float wayTwkDirectionChangeEpsilon;  // 0.01, registered for scripts only
extern vector4 wayTwkPathArrowColour;       // (0, 1, 0, 1)
extern vector4 wayTwkWaypointNodeColour;    // (1, 1, 0, 1)
extern vector4 wayTwkWaypointPathColour;    // (1, 0, 0, 1)

/// Registers the ten tweaks above as script globals of the current object-script state; true.
bool wayRegisterTweaks();

class WaypointManager : public Saveable {
 public:
  WaypointManager();
  /// Deletes every path it holds.
  ~WaypointManager() override;
  WaypointManager(const WaypointManager&) = delete;
  WaypointManager& operator=(const WaypointManager&) = delete;

  /// The world's maker of its manager and of its list of named paths, the level loader's
  /// named paths, and the script tweaks' registration.
  static void fillUpCalls(WorldUpCalls& world);
  /// The manager of the world's client data; null without a world.
  static WaypointManager* current();

  /// The chunk "WaypointManager"; nothing in a deterministic save.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "WaypointManager"; }
  bool isDeterministic() override { return false; }

  /// Starts an unnamed path and makes it the editing path; true.
  bool newPath();
  /// Makes a way point at point (entered into the world) and puts it into the editing path,
  /// starting one when there is none: appended when the path's current index is at or past
  /// its end (the index follows), else at the front for index 0, else just after the index.
  /// The new point becomes the only member of the current selection.
  void addPoint(const vector3& point);
  /// For a way point of a path: drops an empty editing path, then edits the point's path at
  /// the point's index. Anything else is ignored.
  void editPath(Sob* object);
  /// Ends the editing; an editing path without points is deleted.
  void endPath();
  /// Deletes the editing path whatever it holds.
  void cancelPath();
  /// Moves every object of selection by offset.
  void movePoints(const Selection& selection, const vector3& offset);
  /// Deletes the way points of selection (other objects are ignored), then every path left
  /// without points.
  void deletePoints(const Selection& selection);
  /// The hit test of the mouse ray (origin, direction): true when it passes a path within
  /// wayTwkSnapDistance, with the join point in nearest (when given) and the route, the
  /// direction and the arrow remembered; false empties the route.
  bool isPointNearPath2D(const vector3& origin, const vector3& direction, vector3* nearest);
  /// False when no path was remembered; otherwise fills each output given: every point of
  /// the remembered path, the join point, the first index of the route and whether the route
  /// runs forward.
  bool getPath(std::vector<vector3>* points, vector3* join, int32_t* firstIndex, bool* forward);
  /// The route of the last hit test: the join point, then the path's points in its direction.
  const std::vector<vector3>& getPath() const { return m_currentPath; }
  /// The join point of the last hit test; true.
  bool getJoinPosition(vector3& out) const;
  /// Every way point of every path, in list order.
  Selection& getSobs();
  /// Draws the editing path, and every path when the tactical overlay shows them all.
  void drawPaths(float time);
  /// Draws the direction arrow at the join point, seen from eye looking along forward.
  void drawArrow(const vector3& eye, const vector3& forward) const;

  WaypointPath* getEditingPath() const { return m_pEditingPath; }
  const std::list<WaypointPath*>& getPaths() const { return m_pathList; }
  const Selection& getCurrentSelection() const { return m_currentSelection; }
  const vector3& getArrowDirection() const { return m_arrowDir; }
  float getRememberSign() const { return m_rememberSign; }

 private:
  /// Takes path out of the list and deletes it, forgetting it wherever it is remembered.
  void deletePath(WaypointPath* path);

  Selection m_currentSelection;
  WaypointPath* m_pEditingPath = nullptr;
  std::list<WaypointPath*> m_pathList;
  WaypointPath* m_rememberPath = nullptr;
  vector3 m_rememberP0;
  float m_rememberT = 0.0f;
  float m_rememberSign = 1.0f;
  vector3 m_arrowDir;
  vector3 m_joinPosition;
  int32_t m_firstIndex = 0;
  std::vector<vector3> m_currentPath;

  static const SaveData kSaveRows[11];
};
