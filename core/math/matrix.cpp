/*
 * Computes the determinants, inverses, transposes, axis rotations and scalings of the row-vector
 * matrices. Inversion takes one of three paths: matrix3::invert and the affine branch of
 * invertMatrix divide the adjugate by the determinant, while a matrix4 whose column 3 is not (0,
 * 0, 0, 1) is split into 2×2 blocks by invertGeneral. The member functions change the matrix in
 * place and return it, so calls can be chained.
 */
#include "core/math/matrix.h"

#include <cmath>
#include <utility>

namespace {

// The adjugate (transposed cofactors) of a; returns the determinant, expanded along row 0 as
// matrix3::determinant does, so both agree bit for bit.
float adjugate(const matrix3& a, matrix3& adj) {
  const float* m = a.m;
  const float c00 = m[4] * m[8] - m[5] * m[7];
  const float c01 = -(m[3] * m[8] - m[5] * m[6]);
  const float c02 = m[3] * m[7] - m[4] * m[6];
  const float c10 = -(m[1] * m[8] - m[2] * m[7]);
  const float c11 = m[0] * m[8] - m[2] * m[6];
  const float c12 = -(m[0] * m[7] - m[1] * m[6]);
  const float c20 = m[1] * m[5] - m[2] * m[4];
  const float c21 = -(m[0] * m[5] - m[2] * m[3]);
  const float c22 = m[0] * m[4] - m[1] * m[3];
  // The constructor takes elements row by row, so listing c00, c10, c20 first is what transposes
  // the cofactors. adj is written before a.determinant() reads a, so the two must be different
  // matrices; both callers pass a local.
  adj = matrix3(c00, c10, c20, c01, c11, c21, c02, c12, c22);
  return a.determinant();
}

struct Block2 {
  float a, b, c, d;  // rows (a, b) and (c, d)
};

// The ordinary row-by-column product x·y, not the reversed order of operator* on matrix3 and
// matrix4. The block formulas in invertGeneral rely on this order.
Block2 mul(const Block2& x, const Block2& y) {
  return {x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c,
          x.c * y.b + x.d * y.d};
}

Block2 add(const Block2& x, const Block2& y) { return {x.a + y.a, x.b + y.b, x.c + y.c, x.d + y.d}; }

Block2 sub(const Block2& x, const Block2& y) { return {x.a - y.a, x.b - y.b, x.c - y.c, x.d - y.d}; }

Block2 neg(const Block2& x) { return {-x.a, -x.b, -x.c, -x.d}; }

// No guard: a zero determinant yields infinities and NaNs, which the callers never provoke
// (they invert only invertible projective matrices).
Block2 inv(const Block2& x) {
  const float det = x.a * x.d - x.b * x.c;
  return {x.d / det, -x.b / det, -x.c / det, x.a / det};
}

Block2 block(const matrix4& s, int r, int c) {
  return {s(r, c), s(r, c + 1), s(r + 1, c), s(r + 1, c + 1)};
}

void putBlock(matrix4& d, int r, int c, const Block2& x) {
  d(r, c) = x.a;
  d(r, c + 1) = x.b;
  d(r + 1, c) = x.c;
  d(r + 1, c + 1) = x.d;
}

void sinCos(float a, float& s, float& c) {
  // The angle is in radians; sine and cosine are evaluated in double and rounded once to float.
  s = static_cast<float>(std::sin(static_cast<double>(a)));
  c = static_cast<float>(std::cos(static_cast<double>(a)));
}

}  // namespace

float matrix3::determinant() const {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
         m[2] * (m[3] * m[7] - m[4] * m[6]);
}

matrix3& matrix3::invert() {
  matrix3 adj;
  const float det = adjugate(*this, adj);
  // Nearly singular orientations (including exactly 0.001) give up rather than blow up.
  if (std::fabs(det) <= 0.001f) {
    *this = ident;
    return *this;
  }
  // For the diagonal (2, 4, 5) the adjugate is the diagonal (20, 10, 8) and det is 40, giving
  // (0.5, 0.25, 0.2).
  for (int i = 0; i < 9; ++i) m[i] = adj.m[i] / det;
  return *this;
}

matrix3& matrix3::Transpose() {
  std::swap(m[1], m[3]);
  std::swap(m[2], m[6]);
  std::swap(m[5], m[7]);
  return *this;
}

matrix3& matrix3::PutVector3InRow(int r, const vector3& v) {
  m[3 * r] = v.x;
  m[3 * r + 1] = v.y;
  m[3 * r + 2] = v.z;
  return *this;
}

matrix3& matrix3::PutVector3InCol(int c, const vector3& v) {
  m[c] = v.x;
  m[3 + c] = v.y;
  m[6 + c] = v.z;
  return *this;
}

matrix3& matrix3::MakeRotateX(float a) {
  float s, c;
  sinCos(a, s, c);
  *this = matrix3(1.0f, 0.0f, 0.0f, 0.0f, c, -s, 0.0f, s, c);
  return *this;
}

matrix3& matrix3::MakeRotateY(float a) {
  float s, c;
  sinCos(a, s, c);
  *this = matrix3(c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c);
  return *this;
}

matrix3& matrix3::MakeRotateZ(float a) {
  float s, c;
  sinCos(a, s, c);
  *this = matrix3(c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f);
  return *this;
}

matrix3& matrix3::MakeRotateXYZ(float ax, float ay, float az) {
  matrix3 rx, ry, rz;
  rx.MakeRotateX(ax);
  ry.MakeRotateY(ay);
  rz.MakeRotateZ(az);
  *this = rz * ry * rx;
  return *this;
}

matrix3& matrix3::MakeRotationToFace(const vector3& dir, const vector3& up) {
  vector3 d = dir;
  d.Normalize();
  // Removes from up its part along d, which is right only because d already has unit length. With
  // dir (0, 0, 1) and up (0, 1, 0), u stays (0, 1, 0), r becomes (1, 0, 0) and the result is the
  // identity.
  vector3 u = up - d * dot(up, d);
  u.Normalize();
  const vector3 r = cross(u, d);
  PutVector3InCol(0, r);
  PutVector3InCol(1, u);
  PutVector3InCol(2, d);
  return *this;
}

matrix4& matrix4::Invert() {
  invertMatrix(*this, *this);
  return *this;
}

matrix4& matrix4::Transpose() {
  for (int r = 0; r < 4; ++r) {
    // Starting at r + 1 visits each pair above the diagonal once; a full loop would swap every
    // pair twice and change nothing.
    for (int c = r + 1; c < 4; ++c) std::swap(m[4 * r + c], m[4 * c + r]);
  }
  return *this;
}

matrix4& matrix4::PutVector3InRow(int r, const vector3& v) {
  m[4 * r] = v.x;
  m[4 * r + 1] = v.y;
  m[4 * r + 2] = v.z;
  return *this;
}

matrix4& matrix4::Scale(const vector3& s) {
  for (int r = 0; r < 3; ++r) {
    m[4 * r] *= s.x;
    m[4 * r + 1] *= s.y;
    m[4 * r + 2] *= s.z;
  }
  return *this;
}

matrix4& matrix4::Scale(float s) {
  // The first twelve elements are rows 0 to 2, so a point is scaled before it is moved: with scale
  // 2 and translation (5, 0, 0), the point (1, 0, 0) goes to (7, 0, 0).
  for (int i = 0; i < 12; ++i) m[i] *= s;
  return *this;
}

void invertMatrix(const matrix4& src, matrix4& dst) {
  // The comparison is exact, and a NaN in column 3 fails it too, so such a matrix goes to the
  // general path.
  if (!(src(0, 3) == 0.0f && src(1, 3) == 0.0f && src(2, 3) == 0.0f && src(3, 3) == 1.0f)) {
    invertGeneral(src, dst);
    return;
  }
  matrix3 adj;
  const float det = adjugate(static_cast<matrix3>(src), adj);
  // Only an exact zero gives up here, unlike the 0.001 limit in matrix3::invert: a uniform scale
  // of 0.05 has determinant 0.000125 and is still inverted.
  if (det == 0.0f) {
    dst = matrix4::ident;
    return;
  }
  matrix3 ri;
  for (int i = 0; i < 9; ++i) ri.m[i] = adj.m[i] / det;
  const vector3 t = src.GetRow(3);
  // From p′ = p·R + t follows p = p′·R⁻¹ − t·R⁻¹. With scale 2 and t = (4, 0, 0) the new
  // translation is (-2, 0, 0).
  dst = matrix4(ri, -(t * ri));
}

void invertGeneral(const matrix4& src, matrix4& dst) {
  // All four blocks are copied out before anything is written, so dst may be src.
  const Block2 p = block(src, 0, 0);
  const Block2 q = block(src, 0, 2);
  const Block2 r = block(src, 2, 0);
  const Block2 s = block(src, 2, 2);

  const Block2 pi = inv(p);
  const Block2 rp = mul(r, pi);
  const Block2 pq = mul(pi, q);
  // The inverse of the Schur complement s − r·p⁻¹·q. It forms the lower right block of the result,
  // and the other three blocks are built from it.
  const Block2 si = inv(sub(s, mul(r, pq)));
  const Block2 sirp = mul(si, rp);

  matrix4 out;
  putBlock(out, 0, 0, add(pi, mul(pq, sirp)));
  putBlock(out, 0, 2, neg(mul(pq, si)));
  putBlock(out, 2, 0, neg(sirp));
  putBlock(out, 2, 2, si);
  dst = out;
}
