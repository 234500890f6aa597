#pragma once
// The rotation quaternion: w (scalar part) first in memory, then x, y, z.
//
// A unit quaternion rotates by the right-handed rule: quat(angle, axis) turns vectors
// counter-clockwise about the axis seen looking down the axis towards the origin, so a
// quarter turn about z carries (1, 0, 0) to (0, 1, 0). Its matrix is an orientation whose
// rows are the images of the axes; it is the transpose of matrix3::MakeRotateZ and friends
// for the same angle.

#include "core/math/matrix.h"
#include "core/math/vector.h"

struct quat {
  float w = 1.0f;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  /// The identity rotation.
  constexpr quat() = default;
  /// The components in storage order, scalar first.
  constexpr quat(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}
  /// The turn by angle (radians) about axis: w = cos(angle/2), (x, y, z) = axis·sin(angle/2);
  /// axis is used as given and should be unit length.
  quat(float angle, const vector3& axis);
  /// The spherical interpolation from q0 (t = 0) to q1 (t = 1) along the shorter arc: t >= 1
  /// gives q1 exactly; nearly equal rotations (dot product >= 0.975) blend linearly; the result
  /// is not renormalised; t below 0 extrapolates.
  quat(const quat& q0, const quat& q1, float t);

  /// Sets this to the quaternion of the rotation matrix m (an orientation, axes in rows) and
  /// returns it; the round trip through quatToMatrix3 gives back q or −q.
  quat& FromMatrix(const matrix3& m);
  /// Writes the rotation matrix of this unit quaternion to *out (not null).
  void quatToMatrix3(matrix3* out) const;
  /// Writes the rotation matrix with 0 in column 3 and row 3 = (0, 0, 0, 1) to *out (not null).
  void quatToMatrix4(matrix4* out) const;
  /// The vector v rotated: q·(0, v)·q̄ with q̄ the conjugate; for a unit q equal to
  /// v·quatToMatrix3.
  vector3 operator*(const vector3& v) const;

  constexpr quat operator-() const { return {-w, -x, -y, -z}; }
  constexpr bool operator==(const quat&) const = default;

  /// (1, 0, 0, 0).
  static const quat identity;
};
inline constexpr quat quat::identity{1.0f, 0.0f, 0.0f, 0.0f};

/// The four-component dot product, summed in storage order.
constexpr float dot(const quat& a, const quat& b) {
  return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}
