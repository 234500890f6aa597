#pragma once
// Vectors of the math value types: plain values, x first in memory, no padding.
//
// Vectors are row vectors: a matrix carries a point p to p·M (see core/math/matrix.h).
// The default constructors set every component to 0, so no vector is ever read unset.
// The normalisation family takes the length as the double-precision square root of the
// single-precision sum of squares, rounded to float, and replaces a vector whose length is
// not greater than 0 (including one with a component that is not a number) by a fixed
// fallback instead of dividing by zero.

#include <cmath>

struct vector2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr vector2() = default;
  constexpr vector2(float x_, float y_) : x(x_), y(y_) {}

  /// Scales the vector to the given length; a zero vector becomes (0, length).
  void NormalizeToLength(float length);
  /// The Euclidean length, computed as in the normalisation family.
  float length() const;

  constexpr vector2 operator+(const vector2& o) const { return {x + o.x, y + o.y}; }
  constexpr vector2 operator-(const vector2& o) const { return {x - o.x, y - o.y}; }
  constexpr vector2 operator-() const { return {-x, -y}; }
  constexpr vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr vector2& operator+=(const vector2& o) { x += o.x; y += o.y; return *this; }
  constexpr vector2& operator-=(const vector2& o) { x -= o.x; y -= o.y; return *this; }
  constexpr vector2& operator*=(float s) { x *= s; y *= s; return *this; }
  constexpr bool operator==(const vector2&) const = default;

  /// (0, 0).
  static const vector2 zero;
};
inline constexpr vector2 vector2::zero{0.0f, 0.0f};

struct vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr vector3() = default;
  constexpr vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  /// Makes the vector unit length in place and returns it; a zero vector becomes (0, 0, 1). In
  /// line, as the length: hot loops (the path finder's detours) take many.
  vector3& Normalize() {
    const float len = length();
    if (!(len > 0.0f)) {
      *this = vector3(0.0f, 0.0f, 1.0f);
      return *this;
    }
    x /= len;
    y /= len;
    z /= len;
    return *this;
  }
  /// Scales the vector to the given length; a zero vector becomes (0, 0, length).
  void NormalizeToLength(float length);
  /// When the length exceeds max, scales the vector to length max; otherwise leaves it.
  void ClampMagnitudeMax(float max);
  /// Sets the vector to a·(1 − t) + b·t component by component; t is not clamped.
  void VectorsBlend(const vector3& a, const vector3& b, float t);
  /// Replaces each component by the larger of itself and o's.
  void maximum(const vector3& o);
  /// Replaces each component by the smaller of itself and o's.
  void minimum(const vector3& o);
  /// The Euclidean length, computed as in the normalisation family.
  float length() const { return static_cast<float>(std::sqrt(static_cast<double>(x * x + y * y + z * z))); }
  /// x² + y² + z² in single precision.
  constexpr float lengthSquared() const { return x * x + y * y + z * z; }

  constexpr vector3 operator+(const vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr vector3 operator-(const vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr vector3 operator-() const { return {-x, -y, -z}; }
  /// A copy scaled by s.
  constexpr vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  /// Scales in place by s.
  constexpr vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr vector3& operator+=(const vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr vector3& operator-=(const vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr bool operator==(const vector3&) const = default;

  /// (0, 0, 0).
  static const vector3 zero;
};
inline constexpr vector3 vector3::zero{0.0f, 0.0f, 0.0f};

/// s·v.
constexpr vector3 operator*(float s, const vector3& v) { return v * s; }
/// a·b = a.x·b.x + a.y·b.y + a.z·b.z, summed left to right.
constexpr float dot(const vector3& a, const vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
/// The right-handed cross product a × b.
constexpr vector3 cross(const vector3& a, const vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

/// A homogeneous point or an RGBA colour (x, y, z, w = red, green, blue, alpha).
struct vector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr vector4() = default;
  constexpr vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  /// Sets the vector to a·(1 − t) + b·t on all four components; t is not clamped.
  void VectorsBlend(const vector4& a, const vector4& b, float t);
  /// Lowers each component above max to max, then raises each below min to min
  /// (so with min > max every component ends at min).
  void ClampComponents(float min, float max);
  /// The luminance 0.299·x + 0.587·y + 0.114·z of a colour; w is ignored.
  constexpr float YValue() const { return 0.299f * x + 0.587f * y + 0.114f * z; }

  /// All four components scaled by s.
  constexpr vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr vector4 operator+(const vector4& o) const {
    return {x + o.x, y + o.y, z + o.z, w + o.w};
  }
  constexpr vector4 operator-(const vector4& o) const {
    return {x - o.x, y - o.y, z - o.z, w - o.w};
  }
  constexpr bool operator==(const vector4&) const = default;

  /// (0, 0, 0, 0).
  static const vector4 zero;
};
inline constexpr vector4 vector4::zero{0.0f, 0.0f, 0.0f, 0.0f};

/// The point (x/w, y/w, z/w); w = 0 is the caller's concern.
constexpr vector3 project(const vector4& v) { return {v.x / v.w, v.y / v.w, v.z / v.w}; }

/// Sets a and b to two vectors perpendicular to the unit vector v and to each other:
/// a is unit length, b = a × v. Leaves both unchanged when no component of v is a number.
void mathlibMakePerpendicularVectors(const vector3& v, vector3& a, vector3& b);

/// The double-precision vector; only its constant is used.
struct dvector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  constexpr dvector3() = default;
  constexpr dvector3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  constexpr bool operator==(const dvector3&) const = default;

  /// (0, 0, 0).
  static const dvector3 zero;
};
inline constexpr dvector3 dvector3::zero{0.0, 0.0, 0.0};
