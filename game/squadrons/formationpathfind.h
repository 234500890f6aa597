#pragma once
// The formation path finder and the asteroid avoidance boxes.
//
// A formation given a movement goal with path finding asks FormationPathFinder::findPath for a
// route: the obstacles that matter for this formation and trip (other ships, and single
// asteroids or whole asteroid fields depending on how large the formation's ships are) are
// collected into one shared PathFinder, which plans. Asteroid fields become boxes once per
// game: AvoidanceBoxes::startup groups the awake asteroids whose enlarged spheres overlap and
// keeps one world-axis box around each group; asteroids that later move or die leave the boxes
// as they are.
//
// Main thread only, inside the simulation step; the shared path finder and the registry are
// not locked. Objects are walked in the world's list order, never by address. Nothing here
// fails: a family that is not defined reads as avoidance priority 0.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/collision.h"
#include "core/math/vector.h"
#include "game/squadrons/pathfind.h"

class Formation;
class Sob;

/// What the formation path finder reads of the formation it plans for.
struct FormationPathTraveller {
  /// The formation; its own ships are no obstacles (matched by Ship::getFormation).
  const Formation* formation = nullptr;
  /// The ship of its first occupied slot; null when the formation has no ships.
  const Sob* leadShip = nullptr;
  /// What the formation's formation command and its squadron's active command name through
  /// getSobToNotAvoid (null for none).
  const Sob* formationCommandSobToNotAvoid = nullptr;
  const Sob* activeCommandSobToNotAvoid = nullptr;
  /// What the squadron's suspended command names through getSobToNotAvoid: a salvage that
  /// suspended itself under the dock names the hull its ship tows, which moves with the
  /// formation and so is never in its way (avoidance skips it the same way).
  const Sob* inactiveCommandSobToNotAvoid = nullptr;
  /// Only while the formation flies to dock with a carrier that still exists: what the
  /// carrier's squadron's active command names through getSobToNotAvoid.
  const Sob* carrierSobToNotAvoid = nullptr;
};

class FormationPathFinder {
 public:
  /// The traveller of formation: its first ship as the lead, and what its formation command,
  /// its squadron's active and suspended commands and a dock command's carrier exclude (the
  /// squadrons' up-call dockCarrierSobToNotAvoid).
  static FormationPathTraveller travellerOf(const Formation& formation);
  /// findPath for formation (null: the route is left untouched).
  static void findPath(float radius, float height, int32_t avoidFamily, const vector3& from, const vector3& to,
                       PathRoute& route, const Formation* formation);
  /// Plans the route of a formation of path-finding extents radius and height from from to to
  /// into route, around the ships whose avoidance priority is at least that of the avoidance
  /// family avoidFamily (-1: around nothing) and around asteroids or asteroid fields. The route
  /// is left untouched when the traveller has no lead ship.
  static void findPath(float radius, float height, int32_t avoidFamily, const vector3& from, const vector3& to,
                       PathRoute& route, const FormationPathTraveller& traveller);
  /// Adds the awake ships of priority at least priority (other than ignore1 and ignore2 and,
  /// with a traveller, its own ships and the carrier's excluded object) that can be in the way
  /// of a traveller of half size half and half diagonal radius going from from to to.
  static void addShips(int32_t priority, const Sob* ignore1, const Sob* ignore2, const vector3& half, float radius,
                       const vector3& from, const vector3& to, const FormationPathTraveller* traveller);
  /// The same for the awake asteroids, without the traveller's checks.
  static void addAsteroids(int32_t priority, const Sob* ignore1, const Sob* ignore2, const vector3& half, float radius,
                           const vector3& from, const vector3& to);

  /// The shared planner (margin 0.1, optimised routes); its obstacles last for one findPath.
  static PathFinder& pathFinder();
  /// The avoidance priority of the tuning's box family; 0 until found.
  static uint32_t s_avoidanceBoxPriority;
};

/// The boxes around the game's asteroid fields.
class AvoidanceBoxes {
 public:
  /// The registry, created on first use.
  static AvoidanceBoxes& instance();
  /// Game start-up row "Avoidance Boxes": creates the registry when needed and builds the
  /// boxes of the world's awake asteroids; true.
  static bool startup();
  /// Destroys the registry and its boxes; true.
  static bool shutdown();

  void AddAvoidanceBox(const Collision::OBB& box) { m_boxes.push_back(box); }
  const std::vector<Collision::OBB>& getBoxes() const { return m_boxes; }

 private:
  std::vector<Collision::OBB> m_boxes;
  static std::unique_ptr<AvoidanceBoxes> s_instance;
};

/// Groups objects whose spheres, enlarged by a factor, overlap. GetFunc gives an object's
/// sphere.
template <class T, class GetFunc>
class Blobber {
 public:
  struct Blob {
    T* object = nullptr;
    vector3 centre;
    float radius = 0.0f;  ///< the object's sphere radius times the factor
    float key = 0.0f;     ///< distance from the origin to the centre, minus the radius
    int32_t group = -1;   ///< index of the group the blob belongs to
    bool operator<(const Blob& other) const { return key < other.key; }
  };

  /// Blobs enlarged tenfold, keyed by their distance from the world origin.
  Blobber() = default;
  /// Blobs enlarged by scale, keyed by their distance from origin.
  Blobber(const vector3& origin, float scale) : m_origin(origin), m_scale(scale) {}

  /// Appends a blob of object.
  void add(T* object) {
    const Collision::Sphere sphere = GetFunc()(object);
    Blob blob;
    blob.object = object;
    blob.centre = sphere.center;
    blob.radius = m_scale * sphere.radius;
    blob.key = (blob.centre - m_origin).length() - blob.radius;
    m_blobs.push_back(blob);
  }

  /// One entry per group in group order, including the empty entries of groups that merging
  /// emptied.
  void GenerateGroups(std::vector<std::vector<T*>>& out);

 private:
  vector3 m_origin;
  float m_scale = 10.0f;
  std::vector<Blob> m_blobs;
};

/// The sphere of an asteroid.
struct AsteroidGetFunc {
  Collision::Sphere operator()(const Sob* asteroid) const;
};

/// Builds the avoidance boxes of the awake asteroids of the world.
void GenerateAsteroidAvoidance();
/// Adds the box around one group: the span of the asteroids' positions grown on every side by
/// the largest of the first one's sphere radius and the others' box half-diagonals. Nothing
/// for an empty group.
void GenerateAsteroidGroupOBB(const std::vector<Sob*>& group);

template <class T, class GetFunc>
void Blobber<T, GetFunc>::GenerateGroups(std::vector<std::vector<T*>>& out) {
  // A stable sort, so equal keys keep their list order on every copy.
  std::stable_sort(m_blobs.begin(), m_blobs.end());
  std::vector<std::vector<int32_t>> groups(m_blobs.size());
  for (std::size_t i = 0; i < m_blobs.size(); ++i) {
    m_blobs[i].group = static_cast<int32_t>(i);
    groups[i].push_back(static_cast<int32_t>(i));
  }
  for (std::size_t p = 0; p < m_blobs.size(); ++p) {
    const Blob& bp = m_blobs[p];
    for (std::size_t q = p + 1; q < m_blobs.size() && m_blobs[q].key <= bp.key + 2.0f * bp.radius; ++q) {
      const Blob& bq = m_blobs[q];
      if (bp.group == bq.group) continue;
      const float reach = bp.radius + bq.radius;
      if ((bq.centre - bp.centre).lengthSquared() >= reach * reach) continue;
      const int32_t from = bq.group;
      for (int32_t member : groups[from]) {
        groups[bp.group].push_back(member);
        m_blobs[member].group = bp.group;
      }
      groups[from].clear();
    }
  }
  out.clear();
  out.resize(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (int32_t member : groups[g]) out[g].push_back(m_blobs[member].object);
  }
}
