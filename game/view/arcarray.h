#pragma once
// Outlines of unions of circles lying in horizontal planes. Each circle is cut where it meets
// another overlapping circle, the part inside the other is hidden, and what remains is drawn as
// line strips, so touching shapes read as one outline. Drawing only; no failure cases.

#include "core/containers/smallvector.h"
#include "core/math/vector.h"

class ArcArray {
 public:
  /// An angular interval of a circle, in radians from 0 to 2 pi, measured from +x towards +z.
  struct ArcSegment {
    float start = 0.0f;
    float end = 0.0f;
    bool visible = true;
  };

  /// A circle in the plane y = centre.y with the intervals that remain of it.
  struct Arc {
    vector3 centre;
    float radius = 0.0f;
    vector4 colour;
    smallvector<ArcSegment, 4> segments;

    /// Cuts this circle and other where they meet, hiding each one's part inside the other;
    /// concentric and merely touching circles are left alone, a circle inside the other hides.
    void intersect(Arc& other);
    /// Hides the interval from start to end (wrapping through 0 when start > end).
    void removeSegment(float start, float end);
  };

  ArcArray() = default;
  ~ArcArray() = default;

  /// Removes every arc.
  void clear() { m_arcs.erase(m_arcs.begin(), m_arcs.end()); }
  /// Appends a whole visible circle.
  void addCircle(const vector3& centre, float radius, const vector4& colour);
  /// Appends the circle in which the sphere meets the plane y = height; nothing when they miss.
  void addSphere(const vector3& centre, float radius, const vector4& colour, float height);
  /// Sorts the arcs by centre x and hides the inner parts of overlapping circles.
  void computeIntersections();
  /// Draws every visible segment as a line strip; the render state is the caller's.
  void render() const;
  /// Draws one arc of the circle from start to end through the shared step table.
  void renderArcSegment(const vector3& centre, float radius, const vector4& colour, float start, float end) const;

  /// True when a's centre x is less than b's.
  static bool sortCB(const Arc& a, const Arc& b) { return a.centre.x < b.centre.x; }

  const smallvector<Arc, 4>& arcs() const { return m_arcs; }

 private:
  smallvector<Arc, 4> m_arcs;
};
