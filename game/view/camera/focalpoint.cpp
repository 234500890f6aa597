/*
 * Works out what the camera looks at and how close it may come, and keeps a history of such
 * points. FocalPoint::update turns the followed objects into a centre and a closest distance, and
 * matchCamera gives the current point the camera's pose, held to that distance. CameraList owns
 * the points. As in a browser history, a new point drops those after the current one, while
 * previous and next walk the list and delete points whose selection has become empty.
 */
#include "game/view/camera/focalpoint.h"

#include <cmath>
#include <numbers>

#include "game/view/camera/cameracommand.h"
#include "game/view/camera/cameratuning.h"
#include "game/view/gamerender.h"
#include "game/view/upcalls.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"

namespace {

// A subsystem also counts as in hyperspace when its ship is, because the flag may be set on the
// ship alone.
bool inHyperspace(Sob* sob) {
  if ((sob->getDeterministicFlags() & Sob::FlagInHyperspace) != 0) return true;
  if (sob->getSobType() != SobType::SubSystem) return false;
  Sob* ship = viewUpCalls().subsystemShip(sob);
  return ship != nullptr && (ship->getDeterministicFlags() & Sob::FlagInHyperspace) != 0;
}

bool isSobSelfMoving(Sob* sob) { return sob->isMoving(); }

float zoomRadius(const Sob& sob) {
  const float factor = sob.getStatic() != nullptr ? sob.getStatic()->m_minimumZoomFactor : 1.0f;
  return sob.GetBoundingSphere().radius * factor;
}

// r / sin(F / 2), F the vertical field of view narrowed by an aspect below 1; -1 (none) when
// the view has no angle, where the distance would be infinite.
float fitDistance(float r) {
  // Half the field in radians is fov * π / 360. A radius of 100 at 70 degrees gives 100 /
  // sin(35°), about 174; an aspect of 0.5 narrows the field to 35 degrees and gives about 333.
  if (cameraSuperZoom()) return 0.1f;
  float fov = g_pViewportState != nullptr ? g_pViewportState->verticalFOV : 70.0f;
  const float aspect = g_pViewportState != nullptr ? g_pViewportState->aspect : 1.0f;
  if (aspect < 1.0f) fov *= aspect;
  const float s = std::sin(fov * std::numbers::pi_v<float> / 360.0f);
  return s > 0.0f ? r / s : -1.0f;
}

}  // namespace

bool isLegalToFocusOn(const Selection& selection) { return !selection.empty(); }

vector3 cameraFocusPosition(const Sob& sob) {
  return sob.isLocalFlagSet(Sob::LocalHidden) ? sob.GetBoundingSphere().center : sob.getInterpolatedGeometricCenter();
}

FocalPoint::FocalPoint(const vector3& p) : m_followsSelection(false), m_previousCentre(p), m_anchor(p) {
  m_param.target = vector3::zero;
}

// The focal point's own copy is tracked whatever the source's flags, so an object destroyed
// while followed leaves it instead of staying behind as a dangling member.
FocalPoint::FocalPoint(const Selection& selection) : m_followsSelection(true), m_selection(selection) {}

unsigned FocalPoint::update(float* minimumDistance) {
  // Set by unlock; the wait ends once all followed objects are moving.
  if (m_waiting) {
    if (m_selection.areAllElements(isSobSelfMoving))
      m_waiting = false;
    else if (m_selection.areAnyElements(isSobSelfMoving))
      m_selection.makeElementsNot(ccIsSobMoving);
  }
  if (!m_followsSelection) {
    m_param.target = m_anchor;
    m_param.scripted = false;
    return 0;
  }
  m_previousCentre = m_param.target;
  // With nothing left to follow, the target keeps its last value, so the view stays where the
  // objects were. The return of 0 tells matchCamera to apply no closest distance.
  if (m_selection.empty()) return 0;
  // This shortens the point's own selection, and nothing here puts an object back when it leaves
  // hyperspace.
  m_selection.makeElementsNot(inHyperspace);
  const uint32_t count = m_selection.size();
  if (count == 0) return 0;
  m_positions.resize(count);
  m_radii.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    m_positions[i] = cameraFocusPosition(*m_selection[i]);
    m_radii[i] = zoomRadius(*m_selection[i]);
  }
  float r = 0.0f;
  if (count == 1) {
    m_param.target = m_positions[0];
    r = m_radii[0];
  } else {
    // The target is the middle of the box around all positions, not their average, so a cluster at
    // one end does not pull the view towards it.
    vector3 lo = m_positions[0], hi = m_positions[0];
    for (const vector3& p : m_positions) {
      lo.minimum(p);
      hi.maximum(p);
    }
    m_param.target = (lo + hi) * 0.5f;
    for (uint32_t i = 0; i < count; ++i) {
      // The far edge of each object counts, not only its centre. Objects at 0 with radius 10 and
      // at 100 with radius 50 have their centre at 50 and reach 60 and 100, so r is 100.
      const float reach = (m_positions[i] - m_param.target).length() + m_radii[i];
      if (reach > r) r = reach;
    }
  }
  m_param.scripted = false;
  const float fit = fitDistance(r);
  // Written only when there is a usable distance; callers preset the variable to recognise that
  // none was given.
  if (minimumDistance != nullptr && fit >= 0.0f) *minimumDistance = fit;
  return count;
}

void FocalPoint::unlock() {
  if (!m_followsSelection) return;
  m_anchor = m_param.target;
  m_waiting = true;
}

CameraList::~CameraList() {
  for (FocalPoint* p : m_points) delete p;
}

// Deletes the points as well as their list nodes. m_current stays valid because erasing from a
// std::list invalidates only iterators to the erased nodes.
void CameraList::removeEverythingAfterCurrent() {
  if (m_current == m_points.end()) return;
  auto it = std::next(m_current);
  while (it != m_points.end()) {
    delete *it;
    it = m_points.erase(it);
  }
}

void CameraList::popFront() {
  if (m_points.empty()) return;
  // Moves m_current off the front node first, as it would otherwise refer to an erased one.
  if (m_current == m_points.begin()) ++m_current;
  delete m_points.front();
  m_points.pop_front();
}

FocalPoint* CameraList::appended(FocalPoint* point) {
  m_points.push_back(point);
  // The new point becomes current before the list is trimmed, so the oldest points go first.
  m_current = std::prev(m_points.end());
  while (m_points.size() > m_capacity) popFront();
  return getCurrent();
}

FocalPoint* CameraList::append(const vector3& p) {
  removeEverythingAfterCurrent();
  return appended(new FocalPoint(p));
}

FocalPoint* CameraList::append(const Selection& selection) {
  removeEverythingAfterCurrent();
  // After the removal above the last point is the current one, so focusing on the same objects
  // again reuses it and does not fill the history with duplicates.
  if (!m_points.empty() && m_points.back()->getSelection().equalContents(selection)) return getCurrent();
  return appended(new FocalPoint(selection));
}

FocalPoint* CameraList::matchCamera(const OrbitParameters& param) {
  FocalPoint* current = getCurrent();
  if (current == nullptr) return nullptr;
  current->param().orbit = param.orbit;
  current->param().declination = param.declination;
  // Stays -1 when update finds no closest distance. Otherwise a camera at 100 with a closest
  // distance of 174 is stored at 174, while one farther out keeps its distance.
  float minimum = -1.0f;
  const unsigned followed = current->update(&minimum);
  float distance = param.distance;
  if (followed > 0 && minimum >= 0.0f && distance < minimum) distance = minimum;
  current->param().distance = distance;
  current->param().scripted = false;
  return current;
}

FocalPoint* CameraList::appendMatchingCamera(const vector3& p, const OrbitParameters& param) {
  append(p);
  return matchCamera(param);
}

FocalPoint* CameraList::appendMatchingCamera(const Selection& selection, const OrbitParameters& param) {
  append(selection);
  return matchCamera(param);
}

template <class Step>
void CameraList::step(bool keepOrientation, Step advance) {
  if (m_current == m_points.end()) return;
  FocalPoint* current = *m_current;
  auto it = m_current;
  bool found = advance(it);
  while (found && !isLegalToFocusOn((*it)->getSelection())) {
    delete *it;
    auto gone = it;
    // Steps on before the erase, since erasing the node invalidates its iterator. The current
    // point is never erased here because the search starts beyond it.
    found = advance(it);
    m_points.erase(gone);
  }
  // At either end of the list m_current stays as it was, though empty points met on the way are
  // already gone.
  if (!found) return;
  if (keepOrientation) {
    (*it)->param().orbit = current->param().orbit;
    (*it)->param().declination = current->param().declination;
  }
  m_current = it;
}

void CameraList::previous(bool keepOrientation) {
  step(keepOrientation, [this](std::list<FocalPoint*>::iterator& it) {
    // Tested before the decrement, because stepping back from begin() is undefined.
    if (it == m_points.begin()) return false;
    --it;
    return true;
  });
}

void CameraList::next(bool keepOrientation) {
  step(keepOrientation, [this](std::list<FocalPoint*>::iterator& it) {
    // it may end up at end(); step then sees false and does not dereference it.
    ++it;
    return it != m_points.end();
  });
}
