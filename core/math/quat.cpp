/*
 * Builds rotation quaternions from an angle and axis, from a blend of two others or from a matrix,
 * and applies them as a matrix or directly to a vector. The matrix conversions share the
 * axes-in-rows layout, so the signs of their off-diagonal terms must change together.
 */
#include "core/math/quat.h"

#include <cmath>

#include "core/math/scalar.h"

namespace {

float sinOf(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }

}  // namespace

quat::quat(float angle, const vector3& axis) {
  // Half the angle, because rotating a vector multiplies by the quaternion on both sides.
  const float half = angle / 2.0f;
  const float s = sinOf(half);
  w = static_cast<float>(std::cos(static_cast<double>(half)));
  x = axis.x * s;
  y = axis.y * s;
  z = axis.z * s;
}

quat::quat(const quat& q0, const quat& q1, float t) {
  if (t >= 1.0f) {
    *this = q1;
    return;
  }
  quat end = q1;
  float d = dot(q0, q1);
  // q and −q are the same rotation; flipping one end takes the shorter arc. A dot product of -0.9
  // becomes 0.9, so theta is about 0.45 instead of 2.69.
  if (d < 0.0f) {
    end = -end;
    d = -d;
  }
  float s0, s1;
  // Close rotations blend linearly: sin θ would be too small to divide by.
  if (d >= 0.975f) {
    s0 = 1.0f - t;
    s1 = t;
  } else {
    const float theta = safeACos(d);
    const float sinTheta = sinOf(theta);
    s0 = sinOf((1.0f - t) * theta) / sinTheta;
    s1 = sinOf(t * theta) / sinTheta;
  }
  w = s0 * q0.w + s1 * end.w;
  x = s0 * q0.x + s1 * end.x;
  y = s0 * q0.y + s1 * end.y;
  z = s0 * q0.z + s1 * end.z;
}

quat& quat::FromMatrix(const matrix3& m) {
  const float tr = m(0, 0) + m(1, 1) + m(2, 2);
  if (tr > 0.0f) {
    const float s = std::sqrt(tr + 1.0f);
    // For a rotation matrix the trace is 4w² − 1, so s is 2w and f is 1/(4w); each difference
    // below is 4w times a component.
    w = 0.5f * s;
    const float f = 0.5f / s;
    x = f * (m(1, 2) - m(2, 1));
    y = f * (m(2, 0) - m(0, 2));
    z = f * (m(0, 1) - m(1, 0));
    return *this;
  }
  // The largest diagonal element gives the best-conditioned square root.
  int i = 0;
  if (m(1, 1) > m(0, 0)) i = 1;
  if (m(2, 2) > m(i, i)) i = 2;
  // The cyclic order keeps the sign of m(j, k) − m(k, j) right for each choice of i. A half turn
  // about z, diagonal (-1, -1, 1), picks i = 2 and gives s = 2, z = 1, w = 0.
  static constexpr int next[3] = {1, 2, 0};
  const int j = next[i];
  const int k = next[j];
  const float s = std::sqrt(m(i, i) - (m(j, j) + m(k, k)) + 1.0f);
  const float f = s == 0.0f ? 0.0f : 0.5f / s;
  float v[3];
  v[i] = 0.5f * s;
  v[j] = f * (m(i, j) + m(j, i));
  v[k] = f * (m(i, k) + m(k, i));
  w = f * (m(j, k) - m(k, j));
  x = v[0];
  y = v[1];
  z = v[2];
  return *this;
}

void quat::quatToMatrix3(matrix3* out) const {
  const float xx = x * x, yy = y * y, zz = z * z;
  const float xy = x * y, xz = x * z, yz = y * z;
  const float wx = w * x, wy = w * y, wz = w * z;
  *out = matrix3(1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy),
                 2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx),
                 2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy));
}

void quat::quatToMatrix4(matrix4* out) const {
  matrix3 r;
  quatToMatrix3(&r);
  *out = matrix4(r);
}

vector3 quat::operator*(const vector3& v) const {
  // t = q·(0, v), then t·q̄.
  const float tw = -(x * v.x + y * v.y + z * v.z);
  const float tx = w * v.x + y * v.z - z * v.y;
  const float ty = w * v.y + z * v.x - x * v.z;
  const float tz = w * v.z + x * v.y - y * v.x;
  // Only the vector part is formed, as the scalar part cancels to zero. A q that is not unit
  // length scales the result by its squared length.
  return {-tw * x + tx * w - ty * z + tz * y, -tw * y + tx * z + ty * w - tz * x,
          -tw * z - tx * y + ty * x + tz * w};
}
