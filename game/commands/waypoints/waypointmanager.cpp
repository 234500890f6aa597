/*
 * Keeps the player's drawn paths, edits them point by point, and answers where a mouse ray meets
 * them. Edits go to the path in m_pEditingPath, which is also an entry of m_pathList; the list is
 * what owns the paths, and deletePath keeps the two plain pointers from outliving them. A hit test
 * in isPointNearPath2D picks the nearest path and stores the path, join point, direction and
 * route. getPath, getJoinPosition and drawArrow only report or draw that stored result, so they
 * follow a hit test. The direction depends on the previous hit as well, which is why the
 * remembered values persist between calls and are saved.
 */
#include "game/commands/waypoints/waypointmanager.h"

#include <cmath>

#include "app/savegame/savegamedata.h"
#include "game/commands/waypoints/waypoint.h"
#include "game/squadrons/sobfactory.h"
#include "game/squadrons/upcalls.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"
#include "lua/sct.h"
#include "lua/sctglobals.h"
#include "render/fatvertex.h"
#include "render/rndtable.h"

float wayTwkSnapDistance = 600.0f;
float wayTwkHitTestDistance = 400000.0f;
float wayTwkArrowLength = 600.0f;
float wayTwkArrowRadius = 200.0f;
uint32_t wayTwkArrowSides = 5;
float wayTwkArrowNlips = 0.0f;
float wayTwkDirectionChangeEpsilon = 0.01f;
vector4 wayTwkPathArrowColour{0.0f, 1.0f, 0.0f, 1.0f};
vector4 wayTwkWaypointNodeColour{1.0f, 1.0f, 0.0f, 1.0f};
vector4 wayTwkWaypointPathColour{1.0f, 0.0f, 0.0f, 1.0f};

namespace {

// The parametric distance along a segment the cursor must move before the arrow turns; the
// registered tweak of the same default is for scripts only.
constexpr float kDirectionChange = 0.01f;
// The tactical overlay's display flag that shows every drawn path.
constexpr uint32_t kOverlayShowsPaths = 2;
constexpr float kManagerTwoPi = 6.28318530717958647692f;

// Without a script state the tag is 0, so the registration below can still run its calls.
int tagOf(ScriptTag kind) { return gpSctState != nullptr ? gpSctState->Tag(kind) : 0; }

// v made unit length; (0, 0, 1) for a zero v.
vector3 unitOr001(const vector3& v) {
  // The test keeps a zero vector from being divided by its length; callers can rely on a usable
  // direction, as when the join has no offset from the segment's start.
  const float length = v.length();
  return length > 0.0f ? v * (1.0f / length) : vector3(0.0f, 0.0f, 1.0f);
}

// v turned so that +z points along the unit vector d: about (0, 0, 1) × d by the angle whose
// cosine is d.z.
vector3 turnUpZ(const vector3& v, const vector3& d) {
  // For d = (1, 0, 0) the axis is (0, 1, 0), the sine 1 and the cosine 0, so the arrow tip (0, 0,
  // 600) lands on (600, 0, 0). Because d is unit, the length of the cross product is the sine
  // itself.
  vector3 axis = cross(vector3(0.0f, 0.0f, 1.0f), d);
  const float sine = axis.length();
  const float cosine = d.z;
  // With d along the z axis the cross product is zero and gives no axis to divide by. Pointing up
  // leaves v alone; pointing down is a half turn about x, which takes +z to -z without mirroring
  // the shape.
  if (sine == 0.0f) return cosine >= 0.0f ? v : vector3(v.x, -v.y, -v.z);
  axis = axis * (1.0f / sine);
  return v * cosine + cross(axis, v) * sine + axis * (dot(axis, v) * (1.0f - cosine));
}

}  // namespace

bool wayRegisterTweaks() {
  // The tags are looked up once and shared by the ten calls. Each call hands over the variable's
  // address, so the variables must be globals that outlive the script state.
  const int real = tagOf(ST_REAL32), udword = tagOf(ST_UDWORD), colour = tagOf(ST_COLOUR);
  sctRegisterGlobal("wayTwkSnapDistance", &wayTwkSnapDistance, real, 0, "real32",
                    "this distance in worldspace of the mouse ray that is 'near' a path");
  sctRegisterGlobal("wayTwkHitTestDistance", &wayTwkHitTestDistance, real, 0, "real32",
                    "the maximum distance from the camera that will register a 'hit', should be near renderlist "
                    "distance");
  sctRegisterGlobal("wayTwkArrowLength", &wayTwkArrowLength, real, 0, "real32", "the length of the path arrow");
  sctRegisterGlobal("wayTwkArrowRadius", &wayTwkArrowRadius, real, 0, "real32",
                    "the radius of the base of the path arrow");
  sctRegisterGlobal("wayTwkArrowSides", &wayTwkArrowSides, udword, 0, "udword", "the number of sides the arrow has");
  sctRegisterGlobal("wayTwkArrowNlips", &wayTwkArrowNlips, real, 0, "real32", "amount of nlips on the waypoint arrow");
  sctRegisterGlobal("wayTwkDirectionChangeEpsilon", &wayTwkDirectionChangeEpsilon, real, 0, "real32",
                    "the amount of parametric distance (0..1) that the cursor has to move before the arrow changes "
                    "direction");
  sctRegisterGlobal("wayTwkPathArrowColour", &wayTwkPathArrowColour, colour, 0, "colour",
                    "colour of waypoint move arrow");
  sctRegisterGlobal("wayTwkWaypointNodeColour", &wayTwkWaypointNodeColour, colour, 0, "colour", "colour of a waypoint");
  sctRegisterGlobal("wayTwkWaypointPathColour", &wayTwkWaypointPathColour, colour, 0, "colour",
                    "colour of a waypoint path");
  return true;
}

// The array size here and the count of 11 given to saveDescribed and restoreDescribed must change
// together when a row is added.
const SaveData WaypointManager::kSaveRows[11] = {
    VR2_SAVE_ROW(WaypointManager, m_currentSelection, 1, sizeof(Selection), SK_Saveables, 0),
    VR2_SAVE_ROW(WaypointManager, m_pEditingPath, 1, sizeof(void*), SK_Ptrs, 0),
    VR2_SAVE_ROW(WaypointManager, m_pathList, 1, 0, SK_PtrList, 0),
    VR2_SAVE_ROW(WaypointManager, m_rememberPath, 1, sizeof(void*), SK_Ptrs, 0),
    VR2_SAVE_ROW(WaypointManager, m_rememberP0, 1, 12, SK_Records, 0),
    VR2_SAVE_ROW(WaypointManager, m_rememberT, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(WaypointManager, m_rememberSign, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(WaypointManager, m_arrowDir, 1, 12, SK_Records, 0),
    VR2_SAVE_ROW(WaypointManager, m_joinPosition, 1, 12, SK_Records, 0),
    VR2_SAVE_ROW(WaypointManager, m_firstIndex, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(WaypointManager, m_currentPath, 1, 0, SK_Vector3Vectors, 0),
};

WaypointManager::WaypointManager() = default;

WaypointManager::~WaypointManager() {
  // Deletes directly and not through deletePath, which would remove entries from the list while
  // this loop walks it.
  for (WaypointPath* path : m_pathList) delete path;
}

void WaypointManager::fillUpCalls(WorldUpCalls& world) {
  world.makeWaypointManager = []() -> Saveable* { return new WaypointManager(); };
  world.makeAIPaths = []() -> Saveable* { return new PathList(); };
}

WaypointManager* WaypointManager::current() {
  // The client data hands the manager back as the general type the up-call made it as, so it is
  // cast down; a manager that is not there also ends as null.
  return universe != nullptr ? dynamic_cast<WaypointManager*>(universe->getClientData().getWaypointManager()) : nullptr;
}

bool WaypointManager::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "WaypointManager", kSaveRows, 11);
}

bool WaypointManager::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "WaypointManager", kSaveRows, 11)) return false;
  // The manager deletes the paths of its list; the path being edited and the one remembered
  // are paths too.
  if (!data->keepRefsOf<WaypointPath>(m_pathList, "WaypointManager", "a path")) return false;
  // A wrong kind of object must not stay in either pointer, since later calls use both as paths.
  // The kind is read before both are cleared, and the message picks the member by its address,
  // which clearing does not change.
  for (WaypointPath** path : {&m_pEditingPath, &m_rememberPath}) {
    if (*path != nullptr && SaveObjectAs<WaypointPath>(*path) == nullptr) {
      const char* kind = SaveObjectKind(*path);
      m_pEditingPath = m_rememberPath = nullptr;
      return data->failValue("WaypointManager", path == &m_pEditingPath ? "m_pEditingPath" : "m_rememberPath",
                             "the chunk WaypointManager names a %s as a path", kind);
    }
  }
  // The route's direction is a sign; anything else read back is taken as forward.
  if (m_rememberSign != -1.0f) m_rememberSign = 1.0f;
  return true;
}

void WaypointManager::deletePath(WaypointPath* path) {
  if (path == nullptr) return;
  // The list entry and both pointers are dropped before the delete, so no member is left pointing
  // at a dead path. Null is accepted, which lets cancelPath call this without a path in editing.
  m_pathList.remove(path);
  if (m_pEditingPath == path) m_pEditingPath = nullptr;
  if (m_rememberPath == path) m_rememberPath = nullptr;
  delete path;
}

bool WaypointManager::newPath() {
  // The path is listed at once, so the manager owns it even while it has no points. A path that
  // was being edited stays in the list.
  m_pEditingPath = new WaypointPath();
  m_pathList.push_back(m_pEditingPath);
  return true;
}

void WaypointManager::addPoint(const vector3& point) {
  // The interface may click before it starts a path.
  if (m_pEditingPath == nullptr) newPath();
  Waypoint* waypoint = SobFactory::instance()->createWayPoint(point);
  WaypointPath* path = m_pEditingPath;
  const auto count = static_cast<int32_t>(path->size());
  // With three points and an index of 3, the new point is appended and the index becomes 4. With
  // an index of 1 it is inserted before position 2, and the index stays at 1.
  if (path->currentIndex >= count) {
    path->append(waypoint);
    path->currentIndex = static_cast<int32_t>(path->size());
  } else {
    path->insert(path->currentIndex == 0 ? 0u : static_cast<uint32_t>(path->currentIndex) + 1u, waypoint);
  }
  m_currentSelection.clear();
  m_currentSelection.push_back(waypoint);
}

void WaypointManager::editPath(Sob* object) {
  auto* waypoint = dynamic_cast<Waypoint*>(object);
  if (waypoint == nullptr || waypoint->pPath == nullptr) return;
  // An empty path is dropped only when the clicked point belongs to another one; otherwise leaving
  // it would strand an entry that has no points to click on.
  if (m_pEditingPath != nullptr && m_pEditingPath != waypoint->pPath && m_pEditingPath->size() == 0)
    deletePath(m_pEditingPath);
  m_pEditingPath = waypoint->pPath;
  m_pEditingPath->currentIndex = static_cast<int32_t>(m_pEditingPath->indexOf(waypoint));
}

void WaypointManager::endPath() {
  if (m_pEditingPath != nullptr && m_pEditingPath->size() == 0) deletePath(m_pEditingPath);
  m_pEditingPath = nullptr;
}

void WaypointManager::cancelPath() {
  deletePath(m_pEditingPath);
  m_pEditingPath = nullptr;
}

void WaypointManager::movePoints(const Selection& selection, const vector3& offset) {
  // Nothing here tests for way points: every object in the selection is moved.
  for (Sob* sob : selection) sob->setPosition(sob->getPosition() + offset);
}

void WaypointManager::deletePoints(const Selection& selection) {
  // A copy: deleting a way point takes it out of every selection, the given one too.
  const Selection doomed(UntrackedMask, selection);
  for (Sob* sob : doomed)
    if (dynamic_cast<Waypoint*>(sob) != nullptr) delete sob;
  for (auto it = m_pathList.begin(); it != m_pathList.end();) {
    // The iterator moves on before the path can be deleted, because deletePath takes the entry out
    // of this list. The sweep looks at all paths, so an editing path just started without points
    // goes too.
    WaypointPath* path = *it++;
    if (path->size() == 0) deletePath(path);
  }
}

bool WaypointManager::isPointNearPath2D(const vector3& origin, const vector3& direction, vector3* nearest) {
  // The ray is turned into a segment for the path test. Its length is the tweak times the length
  // of direction, so a unit direction is needed to reach exactly the tweak's distance.
  const vector3 end = origin + direction * wayTwkHitTestDistance;
  WaypointPath* best = nullptr;
  float bestDistance = wayTwkSnapDistance;
  int segment = 0;
  vector3 start, stop, join;
  float along = 0.0f;
  for (WaypointPath* path : m_pathList) {
    vector3 n, s, e;
    int index = 0;
    float t = 0.0f;
    const float d = path->findClosestPoint2D(origin, end, &n, &s, &e, &index, &t);
    // Only strictly nearer counts: a path at exactly the snap distance is no hit, and of two equal
    // paths the first in the list wins. Written as a negation, it also skips a distance that is
    // not a number.
    if (!(d < bestDistance)) continue;
    best = path;
    bestDistance = d;
    segment = index;
    start = s;
    stop = e;
    along = t;
    join = n;
  }
  m_currentPath.clear();
  // A miss empties the route but keeps the remembered path, sign and arrow, so getPath still
  // answers for the last path hit.
  if (best == nullptr) return false;
  m_joinPosition = join;
  if (nearest != nullptr) *nearest = join;
  m_rememberPath = best;
  // Fractions are comparable only on the same segment, recognised by its start. Going from 0.40 to
  // 0.42 moves 0.02, more than 0.01, and turns the direction forward; going to 0.405 keeps the old
  // one. On another segment the sign also stays.
  if (start == m_rememberP0) {
    const float moved = along - m_rememberT;
    if (moved > kDirectionChange) m_rememberSign = 1.0f;
    if (moved < -kDirectionChange) m_rememberSign = -1.0f;
  }
  // At the segment's start the join gives no offset, so the whole segment supplies the direction.
  // Both differences point from start to end, and the sign then flips them for a backward drag.
  m_arrowDir = unitOr001(join == start ? stop - start : join - start) * m_rememberSign;
  m_rememberP0 = start;
  m_rememberT = along;
  m_currentPath.push_back(join);
  if (m_rememberSign > 0.0f) {
    // On a path of four points with segment 1 hit, the forward route is the join, then points 1, 2
    // and 3; the backward one is the join, then points 2, 1 and 0. A segment has an end point, so
    // segment + 1 is a valid index.
    for (uint32_t i = static_cast<uint32_t>(segment); i < best->size(); ++i) m_currentPath.push_back(best->at(i)->getPosition());
    m_firstIndex = segment;
  } else {
    for (int32_t i = segment + 1; i >= 0; --i) m_currentPath.push_back(best->at(static_cast<uint32_t>(i))->getPosition());
    m_firstIndex = segment + 1;
  }
  return true;
}

bool WaypointManager::getPath(std::vector<vector3>* points, vector3* join, int32_t* firstIndex, bool* forward) {
  if (m_rememberPath == nullptr) return false;
  if (points != nullptr) {
    // Asking for the points replaces the stored route with the whole path in its own order.
    m_currentPath = m_rememberPath->getPathPoints();
    *points = m_currentPath;
  }
  if (join != nullptr) *join = m_joinPosition;
  if (firstIndex != nullptr) *firstIndex = m_firstIndex;
  if (forward != nullptr) *forward = m_rememberSign == 1.0f;
  return true;
}

bool WaypointManager::getJoinPosition(vector3& out) const {
  out = m_joinPosition;
  return true;
}

Selection& WaypointManager::getSobs() {
  // This rebuilds the current selection in place, so the single point that addPoint selected is no
  // longer the only member.
  m_currentSelection.clear();
  for (WaypointPath* path : m_pathList)
    for (uint32_t i = 0; i < path->size(); ++i) m_currentSelection.push_back_no_find(path->at(i));
  return m_currentSelection;
}

void WaypointManager::drawPaths(float time) {
  if (m_pathList.empty()) return;
  const bool all = (squadronsUpCalls().tacticalOverlayFlags() & kOverlayShowsPaths) != 0;
  // The blend settings are shared render state, so they are read first and put back after drawing.
  const bool blend = gl.getCap(blendCap);
  const unsigned src = gl.getSrcBlend(), dest = gl.getDestBlend();
  gl.setCap(blendCap, true);
  gl.setSrcBlend(srcalphaBlend);
  gl.setDestBlend(invsrcalphaBlend);
  for (WaypointPath* path : m_pathList)
    if (path == m_pEditingPath || all) path->render(time, wayTwkWaypointPathColour);
  gl.setSrcBlend(src);
  gl.setDestBlend(dest);
  gl.setCap(blendCap, blend);
}

void WaypointManager::drawArrow(const vector3& eye, const vector3& forward) const {
  const uint32_t sides = wayTwkArrowSides;
  // Scripts can set the side count; fewer than 3 make no cone, and the upper limit bounds the
  // vertices built here.
  if (sides < 3 || sides > 256) return;
  // With a tweak of 0.001 and the join 500 ahead of the eye, the arrow is drawn 1.5 times its
  // size; the default 0 leaves it at 1.
  const float scale = 1.0f + wayTwkArrowNlips * dot(m_joinPosition - eye, forward);
  const vector3 d = unitOr001(m_arrowDir);
  auto place = [&](const vector3& local) { return m_joinPosition + turnUpZ(local, d) * scale; };
  std::vector<FatVertex> fan;
  std::vector<FatVertex> rim;
  fan.push_back(fatVertex(place(vector3(0.0f, 0.0f, wayTwkArrowLength)), wayTwkPathArrowColour));
  // One step beyond the last side repeats the first rim point to close the fan; the modulo makes
  // it the same angle exactly. Five sides give 7 fan vertices and 5 rim vertices, as the line loop
  // closes itself.
  for (uint32_t k = 0; k <= sides; ++k) {
    const float angle = static_cast<float>(k % sides) * kManagerTwoPi / static_cast<float>(sides);
    const vector3 p = place(vector3(std::cos(angle) * wayTwkArrowRadius, std::sin(angle) * wayTwkArrowRadius, 0.0f));
    fan.push_back(fatVertex(p, wayTwkPathArrowColour));
    if (k < sides) rim.push_back(fatVertex(p, wayTwkPathArrowColour));
  }
  gl.renderPrimitive(triangleFan, static_cast<int>(fan.size()), fan.data(), vcPosition3 | vcColour);
  gl.renderPrimitive(lineLoop, static_cast<int>(rim.size()), rim.data(), vcPosition3 | vcColour);
}
