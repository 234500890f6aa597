#pragma once
// What the camera looks at: a FocalPoint is either a point in space (its anchor, which the
// pan moves) or the centre of a set of followed objects, with the wanted orbit from which the
// camera looks at it. CameraList keeps the focal points used, oldest first, like a browser's
// history: a new focus truncates everything after the current entry and appends; stepping
// back and forward drops entries with nothing left to focus on. Main thread only.

#include <list>
#include <vector>

#include "game/view/camera/orbitcamera.h"
#include "game/world/sob/selection.h"

class Sob;

/// Whether the selection holds something to focus on (it is not empty).
bool isLegalToFocusOn(const Selection& selection);
/// Where the camera looks at an object: its bounding sphere's centre while it is hidden,
/// otherwise its interpolated geometric centre.
vector3 cameraFocusPosition(const Sob& sob);

class FocalPoint {
 public:
  /// A point focal point at p.
  explicit FocalPoint(const vector3& p);
  /// A focal point following a tracked copy of selection.
  explicit FocalPoint(const Selection& selection);

  /// Recomputes the orbit target from the followed objects (dropping those in hyperspace, and
  /// while waiting those that move); the number followed, and when some are and the pointer
  /// is not null the closest distance at which all of them fit.
  unsigned update(float* minimumDistance);
  /// A selection focal point stays put (at its current target) until all of its objects
  /// move; a point focal point is unchanged.
  void unlock();

  bool followsSelection() const { return m_followsSelection; }
  void setFollowsSelection(bool on) { m_followsSelection = on; }
  bool isWaiting() const { return m_waiting; }
  const vector3& getPreviousCentre() const { return m_previousCentre; }
  Selection& getSelection() { return m_selection; }
  const Selection& getSelection() const { return m_selection; }
  vector3& anchor() { return m_anchor; }
  OrbitParameters& param() { return m_param; }
  const OrbitParameters& param() const { return m_param; }

 private:
  bool m_followsSelection;
  bool m_waiting = false;
  vector3 m_previousCentre;
  Selection m_selection;
  vector3 m_anchor;
  OrbitParameters m_param;
  // Scratch kept between updates, so following a fleet allocates nothing once they grew.
  std::vector<vector3> m_positions;
  std::vector<float> m_radii;
};

class CameraList {
 public:
  explicit CameraList(unsigned capacity) : m_capacity(capacity), m_current(m_points.end()) {}
  ~CameraList();
  CameraList(const CameraList&) = delete;
  CameraList& operator=(const CameraList&) = delete;

  FocalPoint* getCurrent() const { return m_current == m_points.end() ? nullptr : *m_current; }
  Selection* getFocusSelection() const { return m_current == m_points.end() ? nullptr : &(*m_current)->getSelection(); }
  /// Truncates after the current entry, appends a point focal point, makes it current and
  /// drops the oldest beyond the capacity; the current focal point.
  FocalPoint* append(const vector3& p);
  /// As above for a selection; when the last entry already has the same members nothing is
  /// appended.
  FocalPoint* append(const Selection& selection);
  /// Appends, then takes over the orbit angle, declination and distance of param (the
  /// distance raised to what the new focal point needs to fit its objects).
  FocalPoint* appendMatchingCamera(const vector3& p, const OrbitParameters& param);
  FocalPoint* appendMatchingCamera(const Selection& selection, const OrbitParameters& param);
  /// Steps back (forward), deleting the entries passed that have nothing to focus on; with
  /// keepOrientation the found entry takes the current orbit angle and declination.
  void previous(bool keepOrientation);
  void next(bool keepOrientation);
  void removeEverythingAfterCurrent();
  /// Deletes the oldest focal point (the next becomes current when it was).
  void popFront();

  unsigned size() const { return static_cast<unsigned>(m_points.size()); }
  unsigned capacity() const { return m_capacity; }
  const std::list<FocalPoint*>& points() const { return m_points; }

 private:
  FocalPoint* appended(FocalPoint* point);
  FocalPoint* matchCamera(const OrbitParameters& param);
  template <class Step>
  void step(bool keepOrientation, Step advance);

  unsigned m_capacity;
  std::list<FocalPoint*> m_points;
  std::list<FocalPoint*>::iterator m_current;
};
