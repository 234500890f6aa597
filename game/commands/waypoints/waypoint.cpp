/*
 * Holds named paths made of way points placed in the world, and searches them for the nearest
 * point or segment. A PathList keeps the paths, a path keeps its points in order, and a point
 * added to a path gets a pointer back to it. Deletion runs down the same chain: the list deletes
 * its paths except those made by a load, and a path deletes its points. The segment search reads
 * the points' live positions, while findClosestPointIndex reads a copy that getPathPoints refills.
 */
#include "game/commands/waypoints/waypoint.h"

#include <cmath>
#include <cstring>

#include "app/savegame/savecheck.h"
#include "app/savegame/savegamedata.h"
#include "game/commands/waypoints/waypointmanager.h"
#include "game/world/interpolator.h"
#include "render/fatvertex.h"
#include "render/rndtable.h"

namespace {

constexpr float kNodeRadius = 300.0f;
constexpr int32_t kNodeSegments = 16;
constexpr float kTwoPi = 6.28318530717958647692f;

// The three-by-three determinant of the rows a, b and c.
float det(const vector3& a, const vector3& b, const vector3& c) { return dot(a, cross(b, c)); }

float clampTo(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

}  // namespace

// ---- Waypoint -------------------------------------------------------------------------------

const SaveData Waypoint::kSaveRows[1] = {
    VR2_SAVE_ROW(Waypoint, pPath, 1, sizeof(void*), SK_Ptrs, 0),
};

Waypoint::Waypoint(const vector3& position) : SobUnmoveable(SobType::Waypoint, "Waypoint", true) {
  setPosition(position);
}

Waypoint::Waypoint(SaveGameData* data) : SobUnmoveable(SobType::Waypoint, data) {}

bool Waypoint::install() {
  return SaveObjectRegistryInstall("Waypoint", [](SaveGameData* d) -> SaveObject* { return new Waypoint(d); }) &&
         SaveObjectRegistryInstall("WaypointPath", [](SaveGameData* d) -> SaveObject* { return new WaypointPath(d); });
}

bool Waypoint::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "Waypoint", kSaveRows, 1) && SobUnmoveable::save(data, type);
}

bool Waypoint::restore(SaveGameData* data) {
  return restoreDescribed(data, "Waypoint", kSaveRows, 1) && SobUnmoveable::restore(data);
}

void Waypoint::render(matrix4&) {
  vector3 a, b;
  mathlibMakePerpendicularVectors(vector3(0.0f, 1.0f, 0.0f), a, b);
  float radius = kNodeRadius;
  // A selected point pulses up to a radius of 600. For half of each cycle the sine is negative,
  // which draws the same circle, since point k then falls where point k + 8 would.
  if (isSelected()) radius *= 2.0f * std::sin(2.0f * (Interpolator::m_oldTime + Interpolator::m_renderTime));
  // The circle lies in the plane of the frame's rows -a and b.
  FatVertex loop[kNodeSegments];
  const vector3 u = a * -1.0f;
  const vector3& centre = getPosition();
  // Each step turns a sixteenth of a circle, so k = 4 stands at a right angle to k = 0. The line
  // loop joins the last point to the first, so no closing point is added.
  for (int32_t k = 0; k < kNodeSegments; ++k) {
    const float angle = static_cast<float>(k) * kTwoPi / static_cast<float>(kNodeSegments);
    loop[k] = fatVertex(centre + (u * std::cos(angle) + b * std::sin(angle)) * radius, wayTwkWaypointNodeColour);
  }
  gl.renderPrimitive(lineLoop, kNodeSegments, loop, vcPosition3 | vcColour);
}

// ---- the closest approach of two segments ---------------------------------------------------

float intersectionOfTwo3DLines(const vector3& p0, const vector3& p1, const vector3& q0, const vector3& q1, float* t1,
                               float* t2, vector3* a, vector3* b) {
  // Unit directions make s1 and s2 plain distances along the segments. A segment without length
  // gets an arbitrary direction instead of a division by zero, and its clamp range of 0 to 0 pins
  // it to its start.
  vector3 d1 = p1 - p0;
  const float l1 = d1.length();
  d1 = l1 > 0.0f ? d1 * (1.0f / l1) : vector3(0.0f, 0.0f, 1.0f);
  vector3 d2 = q1 - q0;
  const float l2 = d2.length();
  d2 = l2 > 0.0f ? d2 * (1.0f / l2) : vector3(0.0f, 0.0f, 1.0f);
  const vector3 c = cross(d1, d2);
  const float cc = c.lengthSquared();
  if (cc == 0.0f) return 0.0f;
  const vector3 w = q0 - p0;
  // For directions that are not parallel, each determinant over cc gives the distance along one
  // line to the closest approach, clamped to its segment. Take (0,0,0) to (10,0,0) and (4,-5,3) to
  // (4,5,3): c is (0,0,1), cc is 1 and w is (4,-5,3), so s1 = 4 and s2 = 5. The points are (4,0,0)
  // and (4,0,3), the result is 3, and the fractions are 0.4 and 0.5.
  const float s1 = clampTo(det(w, d2, c) / cc, 0.0f, l1);
  const float s2 = clampTo(det(w, d1, c) / cc, 0.0f, l2);
  // A segment without length has no fraction to give: its only point is its start.
  if (t1 != nullptr) *t1 = l1 > 0.0f ? s1 / l1 : 0.0f;
  if (t2 != nullptr) *t2 = l2 > 0.0f ? s2 / l2 : 0.0f;
  const vector3 pa = p0 + d1 * s1;
  const vector3 pb = q0 + d2 * s2;
  if (a != nullptr) *a = pa;
  if (b != nullptr) *b = pb;
  return (pa - pb).length();
}

// ---- WaypointPath ---------------------------------------------------------------------------

const SaveData WaypointPath::kSaveRows[4] = {
    VR2_SAVE_ROW(WaypointPath, currentIndex, 1, 4, SK_Records, 0),
    VR2_SAVE_ROW(WaypointPath, m_path, 1, sizeof(Selection), SK_Saveables, 0),
    VR2_SAVE_ROW(WaypointPath, m_name, 1, 0, SK_Strings, 0),
    VR2_SAVE_ROW(WaypointPath, m_pathPoints, 1, 0, SK_Vector3Vectors, 0),
};

WaypointPath::WaypointPath(const char* name) : SaveObject(true), m_path(KeepOrderMask), m_name(name != nullptr ? name : "") {}

WaypointPath::WaypointPath(SaveGameData*) : SaveObject(true), m_path(KeepOrderMask) {}

WaypointPath::~WaypointPath() {
  // Each way point leaves the selection as it goes.
  while (!m_path.empty()) delete m_path[0];
}

bool WaypointPath::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "WaypointPath", kSaveRows, 4);
}

bool WaypointPath::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "WaypointPath", kSaveRows, 4)) return false;
  // The path deletes its points: each must be a way point.
  for (uint32_t i = 0; i < m_path.size(); ++i) {
    if (dynamic_cast<Waypoint*>(m_path[i]) == nullptr) {
      // Emptied before failing, so that the destructor does not delete objects that are no way
      // points.
      m_path.clear();
      return data->failValue("WaypointPath", "m_path", "the point %u of a path is no way point", i);
    }
  }
  // The point a new one goes after: one of the path's, or the end.
  return SaveCheckRange(data, "WaypointPath", "currentIndex", "a path's current point", currentIndex, 0, m_path.size());
}

void WaypointPath::append(Waypoint* waypoint) {
  if (waypoint == nullptr) return;
  m_path.push_back_no_find(waypoint);
  waypoint->pPath = this;
}

// Later points move up by one. An index at or past the end appends, so the size that indexOf
// returns for an unknown point can be passed here as it is.
void WaypointPath::insert(uint32_t index, Waypoint* waypoint) {
  if (waypoint == nullptr) return;
  if (index >= m_path.size()) return append(waypoint);
  m_path.insert(m_path.begin() + index, waypoint);
  waypoint->pPath = this;
}

uint32_t WaypointPath::indexOf(const Sob* waypoint) const {
  for (uint32_t i = 0; i < m_path.size(); ++i)
    if (m_path[i] == waypoint) return i;
  return m_path.size();
}

const std::vector<vector3>& WaypointPath::getPathPoints() {
  m_pathPoints.clear();
  for (Sob* sob : m_path) m_pathPoints.push_back(sob->getPosition());
  return m_pathPoints;
}

// Searches the copy in m_pathPoints, so call getPathPoints first once points have been added or
// moved. Squared distances sort like distances; a tie keeps the lower index, and an empty copy
// gives 0.
int32_t WaypointPath::findClosestPointIndex(const vector3& position) const {
  int32_t best = 0;
  float bestDistance = 0.0f;
  for (size_t i = 0; i < m_pathPoints.size(); ++i) {
    const float d = (m_pathPoints[i] - position).lengthSquared();
    if (i == 0 || d < bestDistance) {
      best = static_cast<int32_t>(i);
      bestDistance = d;
    }
  }
  return best;
}

// Tests each pair of neighbouring points against the segment from r0 to r1, with all three
// coordinates, and reports the path's side only. An index of 2 with t = 0.5 means halfway between
// points 2 and 3. A path of fewer than two points returns kWaypointFarAway and leaves the outputs
// unwritten.
float WaypointPath::findClosestPoint2D(const vector3& r0, const vector3& r1, vector3* nearest, vector3* start,
                                       vector3* end, int* index, float* t) const {
  float best = kWaypointFarAway;
  for (uint32_t i = 1; i < m_path.size(); ++i) {
    const vector3& s = m_path[i - 1]->getPosition();
    const vector3& e = m_path[i]->getPosition();
    float along = 0.0f;
    vector3 onPath;
    const float d = intersectionOfTwo3DLines(s, e, r0, r1, &along, nullptr, &onPath, nullptr);
    // Written as a negation so that a distance that is not a number is skipped too; a tie keeps
    // the earlier segment.
    if (!(d < best)) continue;
    best = d;
    if (nearest != nullptr) *nearest = onPath;
    if (start != nullptr) *start = s;
    if (end != nullptr) *end = e;
    if (index != nullptr) *index = static_cast<int>(i - 1);
    if (t != nullptr) *t = along;
  }
  return best;
}

void WaypointPath::render(float, const vector4& colour) const {
  if (m_path.size() < 2) return;
  std::vector<FatVertex> strip;
  strip.reserve(m_path.size());
  for (Sob* sob : m_path) strip.push_back(fatVertex(sob->getPosition(), colour));
  gl.renderPrimitive(lineStrip, static_cast<int>(strip.size()), strip.data(), vcPosition3 | vcColour);
}

// ---- PathList -------------------------------------------------------------------------------

const SaveData PathList::kSaveRows[1] = {
    VR2_SAVE_ROW(PathList, m_pathList, 1, 0, SK_PtrList, 0),
};

PathList::~PathList() {
  // A load reads the list twice into fresh lists; the paths it made are its own until it
  // completes (or deletes them when it fails).
  for (WaypointPath* path : m_pathList)
    if (!path->isMadeByLoad()) delete path;
}

bool PathList::save(SaveGameData* data, SaveType type) { return saveDescribed(data, type, "PathList", kSaveRows, 1); }

bool PathList::restore(SaveGameData* data) {
  return restoreDescribed(data, "PathList", kSaveRows, 1) && data->keepRefsOf<WaypointPath>(m_pathList, "PathList", "a path");
}

// The list's destructor deletes what is added here, so a path must be added only once and not be
// deleted elsewhere while listed.
void PathList::addPath(WaypointPath* path) {
  if (path != nullptr) m_pathList.push_back(path);
}

// Nothing keeps names unique; the path that comes first in the list wins.
WaypointPath* PathList::getPathByName(const char* name) const {
  if (name == nullptr) return nullptr;
  for (WaypointPath* path : m_pathList)
    if (path->getName() == name) return path;
  return nullptr;
}
