/*
 * Builds and edits row-major matrices and answers two geometric queries: distance to a segment and
 * camera position. Rotations are made in a matrix3, then either multiplied in ahead of the matrix
 * or copied over an identity. The alignment functions complete a frame from one axis by cross
 * products scaled through ApproxRsqrt. No state is kept between calls.
 */
#include "fx/fxmath.h"

#include <cstdint>
#include <cstring>

namespace fxmath {

namespace {

vector3 Row(const matrix4& m, int r) { return m.GetRow(r); }

// A zero vector stays zero, because the estimate for 0 is finite; the alignment functions replace
// a zero direction before calling this.
vector3 ApproxNormalised(const vector3& v) { return v * ApproxRsqrt(v.lengthSquared()); }

void PutRotation(matrix4& m, const vector3& x, const vector3& y, const vector3& z) {
  m.PutVector3InRow(0, x);
  m.PutVector3InRow(1, y);
  m.PutVector3InRow(2, z);
}

// m := R × m, R the 4 × 4 form of r: only the first three rows change.
void PreMultiplyRotation(matrix4& m, const matrix3& r) {
  // The rows and fourth column are copied first, since the loop overwrites rows that its later
  // passes still read.
  const vector3 rows[3] = {Row(m, 0), Row(m, 1), Row(m, 2)};
  const float w[3] = {m(0, 3), m(1, 3), m(2, 3)};
  for (int i = 0; i < 3; ++i) {
    m.PutVector3InRow(i, rows[0] * r(i, 0) + rows[1] * r(i, 1) + rows[2] * r(i, 2));
    m(i, 3) = w[0] * r(i, 0) + w[1] * r(i, 1) + w[2] * r(i, 2);
  }
}

}  // namespace

float ApproxRsqrt(float s) {
  int32_t bits;
  std::memcpy(&bits, &s, sizeof bits);
  // For s = 4 the bits 0x40800000 give 0x3EF759DF, about 0.4831; the two steps below bring that to
  // 0.49915, then 0.499998.
  bits = 0x5F3759DF - (bits >> 1);
  float r;
  std::memcpy(&r, &bits, sizeof r);
  r = r * (1.5f - 0.5f * s * r * r);
  r = r * (1.5f - 0.5f * s * r * r);
  return r;
}

vector3 GetXAxis(const matrix4& m) { return Row(m, 0); }
vector3 GetYAxis(const matrix4& m) { return Row(m, 1); }
vector3 GetZAxis(const matrix4& m) { return Row(m, 2); }
vector3 GetXAxis(const matrix3& m) { return m.GetRow(0); }
vector3 GetZAxis(const matrix3& m) { return m.GetRow(2); }
vector3 GetTranslation(const matrix4& m) { return Row(m, 3); }

void SetXAxis(matrix4& m, const vector3& v) { m.PutVector3InRow(0, vector3(v).Normalize()); }
void SetYAxis(matrix4& m, const vector3& v) { m.PutVector3InRow(1, vector3(v).Normalize()); }
void SetZAxis(matrix4& m, const vector3& v) { m.PutVector3InRow(2, vector3(v).Normalize()); }
void SetTranslation(matrix4& m, const vector3& v) { m.PutVector3InRow(3, v); }
void AddTranslation(matrix4& m, const vector3& v) { m.PutVector3InRow(3, Row(m, 3) + v); }

void TranslateSelf(matrix4& m, const vector3& v) {
  // Row 3 of T × m is v·(rows 0 to 2 of m) + row 3 of m.
  const vector3 moved = Row(m, 0) * v.x + Row(m, 1) * v.y + Row(m, 2) * v.z + Row(m, 3);
  const float w = m(0, 3) * v.x + m(1, 3) * v.y + m(2, 3) * v.z + m(3, 3);
  m.PutVector3InRow(3, moved);
  m(3, 3) = w;
}

void Matrix4RotateX(matrix4& m, float angle) {
  matrix3 r;
  PreMultiplyRotation(m, r.MakeRotateX(angle));
}

void Matrix4RotateY(matrix4& m, float angle) {
  matrix3 r;
  PreMultiplyRotation(m, r.MakeRotateY(angle));
}

void Matrix4RotateZ(matrix4& m, float angle) {
  matrix3 r;
  PreMultiplyRotation(m, r.MakeRotateZ(angle));
}

void MakeRotateY(matrix4& m, float angle) {
  matrix3 r;
  r.MakeRotateY(angle);
  // PutRotation leaves the fourth column and the translation row alone, so the identity has to
  // supply them.
  m = matrix4::ident;
  PutRotation(m, r.GetRow(0), r.GetRow(1), r.GetRow(2));
}

void MakeAlignZAxis(matrix4& m, const vector3& direction, const vector3& position) {
  m = matrix4::ident;
  const bool zero = direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f;
  const vector3 z = zero ? vector3(0.0f, 0.0f, 1.0f) : ApproxNormalised(direction);
  vector3 x, y;
  // The product with world z shrinks as the two axes line up: at z.z = 0.9 its length is about
  // 0.44. Beyond that, the product with world x is at least about 0.9 long.
  if (z.z > 0.9f || z.z < -0.9f) {
    // Near the world z axis the world x axis gives the side.
    y = ApproxNormalised(cross(z, vector3(1.0f, 0.0f, 0.0f)));
    x = ApproxNormalised(cross(y, z));
  } else {
    x = ApproxNormalised(cross(vector3(0.0f, 0.0f, 1.0f), z));
    y = ApproxNormalised(cross(z, x));
  }
  PutRotation(m, x, y, z);
  m.PutVector3InRow(3, position);
}

void MakeAlignYAxis(matrix3& m, const vector3& direction) {
  m = matrix3::ident;
  const bool zero = direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f;
  const vector3 y = zero ? vector3(0.0f, 1.0f, 0.0f) : ApproxNormalised(direction);
  vector3 x, z;
  if (y.y > 0.9f || y.y < -0.9f) {
    z = ApproxNormalised(cross(vector3(1.0f, 0.0f, 0.0f), y));
    x = ApproxNormalised(cross(y, z));
  } else {
    x = ApproxNormalised(cross(y, vector3(0.0f, 1.0f, 0.0f)));
    z = ApproxNormalised(cross(x, y));
  }
  m.PutVector3InRow(0, x);
  m.PutVector3InRow(1, y);
  m.PutVector3InRow(2, z);
}

float DistanceToLineSegmentSqr(const vector3& p, const vector3& a, const vector3& b) {
  const vector3 d = b - a;
  // t is the projection still scaled by dd, so both ends are settled before any division. For a =
  // (0, 0, 0), b = (4, 0, 0), p = (1, 2, 0): t = 4, dd = 16, nearest point (1, 0, 0), result 4.
  const float t = dot(p - a, d);
  if (t <= 0.0f) return (p - a).lengthSquared();
  const float dd = dot(d, d);
  if (t >= dd) return (p - b).lengthSquared();
  return (p - (a + d * (t / dd))).lengthSquared();
}

// The dot products undo the rotation only if the first three rows are orthonormal; a scale is not
// divided out.
vector3 CameraPosition(const matrix4& m) {
  const vector3 t = Row(m, 3);
  return -vector3(dot(Row(m, 0), t), dot(Row(m, 1), t), dot(Row(m, 2), t));
}

}  // namespace fxmath
