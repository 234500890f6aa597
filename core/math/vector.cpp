/*
 * Implements length, normalisation, blending and component-wise limits for the vector types, plus
 * the construction of two perpendiculars to a given direction. Clamping a magnitude goes through
 * NormalizeToLength, which in turn rests on length().
 */
#include "core/math/vector.h"

#include <cmath>

namespace {

float lengthOf(float sumOfSquares) {
  return static_cast<float>(std::sqrt(static_cast<double>(sumOfSquares)));
}

}  // namespace

void vector2::NormalizeToLength(float length) {
  const float len = this->length();
  // Written as a negation so that a NaN length also takes the fallback along y. Otherwise (3, 4)
  // set to length 10 has f = 2 and becomes (6, 8).
  if (!(len > 0.0f)) {
    x = 0.0f;
    y = length;
    return;
  }
  const float f = length / len;
  x *= f;
  y *= f;
}

float vector2::length() const { return lengthOf(x * x + y * y); }


void vector3::NormalizeToLength(float length) {
  const float len = this->length();
  if (!(len > 0.0f)) {
    *this = vector3(0.0f, 0.0f, length);
    return;
  }
  const float f = length / len;
  x *= f;
  y *= f;
  z *= f;
}

void vector3::ClampMagnitudeMax(float max) {
  if (length() > max) NormalizeToLength(max);
}

void vector3::VectorsBlend(const vector3& a, const vector3& b, float t) {
  const float s = 1.0f - t;
  // Each component reads only its own counterparts, so a or b may be this vector. t is not
  // clamped, and values outside 0 to 1 extrapolate.
  x = a.x * s + b.x * t;
  y = a.y * s + b.y * t;
  z = a.z * s + b.z * t;
}

void vector3::maximum(const vector3& o) {
  if (o.x > x) x = o.x;
  if (o.y > y) y = o.y;
  if (o.z > z) z = o.z;
}

void vector3::minimum(const vector3& o) {
  if (o.x < x) x = o.x;
  if (o.y < y) y = o.y;
  if (o.z < z) z = o.z;
}

void vector4::VectorsBlend(const vector4& a, const vector4& b, float t) {
  const float s = 1.0f - t;
  x = a.x * s + b.x * t;
  y = a.y * s + b.y * t;
  z = a.z * s + b.z * t;
  w = a.w * s + b.w * t;
}

void vector4::ClampComponents(float min, float max) {
  float* c[4] = {&x, &y, &z, &w};
  for (float* v : c) {
    // The lower limit is applied last, so it wins if min exceeds max.
    if (*v > max) *v = max;
    if (*v < min) *v = min;
  }
}

void mathlibMakePerpendicularVectors(const vector3& v, vector3& a, vector3& b) {
  const float comps[3] = {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
  float best = -9999.0f;
  int index = -1;
  for (int i = 0; i < 3; ++i) {
    if (comps[i] > best) {  // strictly larger: ties keep the lower index
      best = comps[i];
      index = i;
    }
  }
  // Reached with no index only when all three components are NaN; a and b then keep their values.
  if (index < 0) return;

  vector3 p(0.0f, 0.0f, 0.0f);
  // The starting axis is never the dominant one of v, so p cannot be parallel to it. The
  // projection below assumes v has unit length; (0, 0, 1) gives a = (1, 0, 0) and b = (0, -1, 0).
  if (index == 2) {
    p.x = 1.0f;
  } else {
    p.z = 1.0f;
  }
  p -= v * dot(p, v);
  p.Normalize();
  const vector3 q = cross(p, v);  // before writing a, which may be v itself
  a = p;
  b = q;
}
