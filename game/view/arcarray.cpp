/*
 * Turns circles and sphere sections into outlines by cutting angular intervals out of each circle.
 * Circles are collected in m_arcs, each starting as one whole interval; computeIntersections then
 * compares the pairs and takes out of both circles the angles lying inside the other, and render
 * draws what is left. Cuts only see circles already added, so all of them go in before
 * computeIntersections, and that runs before render. The sine table and the vertex buffer are
 * shared by all instances.
 */
#include "game/view/arcarray.h"

#include <algorithm>
#include <cmath>

#include "render/fatvertex.h"
#include "render/rndtable.h"

namespace {

constexpr float kArcPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kArcPi;
constexpr float kStep = kArcPi / 32.0f;
// The 64 steps of a turn plus the 16 that the cosine lookup adds: step 64 reads entry 80, the
// last.
constexpr int kSineEntries = 81;
constexpr int kVertices = 66;

// Shared by every arc array: sin of each step, the cosine of step j being entry j + 16, and the
// strip built for one segment (the start point, up to 64 steps and the end point).
float s_sine[kSineEntries];
FatVertex s_vertices[kVertices];
bool s_sineBuilt = false;

void buildSine() {
  if (s_sineBuilt) return;
  for (int j = 0; j < kSineEntries; ++j) s_sine[j] = std::sin(static_cast<float>(j) * kStep);
  s_sineBuilt = true;
}

// The angle of (x, z) from +x towards +z in [0, 2 pi), through the tangent of the smaller ratio.
float ang(float x, float z) {
  // Dividing by the larger component keeps the ratio within -1 to 1. For x > 0 and z < 0 this
  // branch gives a negative angle, which intersect brings back into range through wrapAngle.
  if (std::fabs(x) > std::fabs(z)) {
    const float a = std::atan(z / x);
    return x <= 0.0f ? a + kArcPi : a;
  }
  const float a = std::atan(-x / z);
  return z > 0.0f ? a + kArcPi / 2.0f : a + 3.0f * kArcPi / 2.0f;
}

float wrapAngle(float a) {
  if (a > kTwoPi) return a - kTwoPi;
  if (a < 0.0f) return a + kTwoPi;
  return a;
}

ArcArray::Arc wholeCircle(const vector3& centre, float radius, const vector4& colour) {
  ArcArray::Arc arc;
  arc.centre = centre;
  arc.radius = radius;
  arc.colour = colour;
  arc.segments.push_back({0.0f, kTwoPi, true});
  return arc;
}

}  // namespace

void ArcArray::addCircle(const vector3& centre, float radius, const vector4& colour) {
  m_arcs.push_back(wholeCircle(centre, radius, colour));
}

void ArcArray::addSphere(const vector3& centre, float radius, const vector4& colour, float height) {
  const float d = centre.y - height;
  float r = 0.0f;
  // With the centre 3 above the plane and radius 5, the section has radius sqrt(25 - 9) = 4. A
  // sphere that only touches the plane adds nothing.
  if (d > 0.0f) {
    if (centre.y - radius < height) r = std::sqrt(radius * radius - d * d);
  } else if (centre.y + radius > height) {
    r = std::sqrt(radius * radius - d * d);
  }
  if (r > 0.0f) m_arcs.push_back(wholeCircle(vector3(centre.x, height, centre.z), r, colour));
}

void ArcArray::computeIntersections() {
  std::sort(m_arcs.begin(), m_arcs.end(), sortCB);
  const uint32_t count = m_arcs.size();
  for (uint32_t i = 0; i < count; ++i) {
    // Each pair is visited once, since intersect cuts both circles. It changes only their
    // segments, not m_arcs, so both references stay valid.
    for (uint32_t j = i + 1; j < count; ++j) {
      Arc& a = m_arcs[i];
      Arc& b = m_arcs[j];
      const float dx = b.centre.x - a.centre.x, dy = b.centre.y - a.centre.y, dz = b.centre.z - a.centre.z;
      const float reach = a.radius + b.radius;
      if (dx * dx + dy * dy + dz * dz < reach * reach) a.intersect(b);
    }
  }
}

void ArcArray::Arc::intersect(Arc& other) {
  const float dx = other.centre.x - centre.x, dy = other.centre.y - centre.y, dz = other.centre.z - centre.z;
  const float n = dx * dx + dy * dy + dz * dz;
  if (n <= 0.001f) return;  // concentric circles are left alone
  const float delta = radius - other.radius;
  // The centres are closer than the difference of the radii, so the smaller circle lies wholly
  // inside and the larger one needs no cut.
  if (n < delta * delta) {
    Arc& inner = delta > 0.0f ? other : *this;
    for (ArcSegment& g : inner.segments) g.visible = false;
    return;
  }
  const float d = std::sqrt(n);
  if (d >= radius + other.radius - 0.001f) return;  // touching or apart
  const float rA2 = radius * radius, rB2 = other.radius * other.radius, d2 = d * d;
  // xA is the distance from this centre to the chord through the two crossing points, and hA is
  // half that chord. Radii 5 and 5 at distance 6 give kA = 36, xA = 3 and hA = 4.
  const float kA = rA2 + d2 - rB2;
  const float underA = (4.0f * d2 * rA2 - kA * kA) / (4.0f * d2);
  if (!(underA > 0.0f)) return;
  const float xA = kA / (2.0f * d), hA = std::sqrt(underA);
  const float kB = rB2 + d2 - rA2;
  const float underB = (4.0f * d2 * rB2 - kB * kB) / (4.0f * d2);
  const float xB = kB / (2.0f * d), hB = underB > 0.0f ? std::sqrt(underB) : 0.0f;

  const float theta = ang(dx, dz);
  const float a1 = wrapAngle(theta + ang(xA, hA));
  const float a2 = wrapAngle(theta + ang(xA, -hA));
  // The other circle sees this one in the opposite direction, hence the half turn. In that
  // example, with other towards +x, this circle loses 5.36 through 0 to 0.93, and other loses 2.21
  // to 4.07.
  const float b3 = wrapAngle(theta + ang(xB, hB) - kArcPi);
  const float b4 = wrapAngle(theta + ang(xB, -hB) - kArcPi);
  removeSegment(a2, a1);
  other.removeSegment(b4, b3);
}

void ArcArray::Arc::removeSegment(float s, float e) {
  if (s > e) {
    removeSegment(0.0f, e);
    removeSegment(s, kTwoPi);
    return;
  }
  bool split = false;
  float oldEnd = 0.0f;
  bool oldVisible = false;
  for (ArcSegment& g : segments) {
    // An interval around the whole cut keeps its head and gets its tail as a new entry: 0 to 6 cut
    // by 1 to 2 leaves 0 to 1 and 2 to 6. The tail is appended after the loop, because growing
    // segments during the iteration could invalidate it. A cut at an edge leaves an empty
    // interval, which render skips.
    if (g.start <= s && g.end >= e) {
      oldEnd = g.end;
      oldVisible = g.visible;
      g.end = s;
      split = true;
    } else if (g.start >= s && g.end <= e) {
      g.visible = false;
    } else if (g.start < s && g.end > s) {
      g.end = s;
    } else if (g.start < e && g.end > e) {
      g.start = e;
    }
  }
  if (split) segments.push_back({e, oldEnd, oldVisible});
}

void ArcArray::render() const {
  buildSine();
  for (const Arc& arc : m_arcs)
    for (const ArcSegment& g : arc.segments)
      if (g.visible && g.end > g.start) renderArcSegment(arc.centre, arc.radius, arc.colour, g.start, g.end);
}

void ArcArray::renderArcSegment(const vector3& c, float r, const vector4& colour, float s, float e) const {
  buildSine();
  // Angles outside 0 to 2 pi would index past the tables; segments never hold such angles.
  s = std::clamp(s, 0.0f, kTwoPi);
  e = std::clamp(e, s, kTwoPi);
  const int i0 = std::min(static_cast<int>(s / kStep), kVertices - 2);
  s_vertices[i0] = fatVertex(vector3(c.x + r * std::cos(s), c.y, c.z + r * std::sin(s)), colour);
  int k = i0 + 1;
  // Inner vertices snap down to table steps; only the two ends are exact. From 2.5 to 5 steps the
  // strip is the start, steps 3 and 4, and the end, at indices 2 to 5. The bound on k keeps the
  // last slot free for the end vertex.
  for (float theta = s + kStep; theta <= e && k < kVertices - 1; theta += kStep, ++k) {
    const int m = std::min(static_cast<int>(theta / kStep), kSineEntries - 17);
    s_vertices[k] = fatVertex(vector3(c.x + r * s_sine[m + 16], c.y, c.z + r * s_sine[m]), colour);
  }
  s_vertices[k] = fatVertex(vector3(c.x + r * std::cos(e), c.y, c.z + r * std::sin(e)), colour);
  gl.renderPrimitive(lineStrip, k - i0 + 1, &s_vertices[i0], vcPosition3 | vcColour);
}
