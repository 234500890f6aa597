#pragma once
// Matrices of the math value types: floats stored row by row, element (r, c) of a
// matrix3 at index 3r + c and of a matrix4 at index 4r + c.
//
// Vectors are row vectors: M carries p to p·M, and A * B = B·A in the ordinary
// row-by-column sense, so p·(A * B) = (p·B)·A: B applies first, then A. An orientation
// keeps the local right, up and forward axes in rows 0, 1 and 2. An affine matrix4 holds the
// orientation in its upper 3×3 block, the translation in row 3 (elements 12 to 14) and
// (0, 0, 0, 1) in column 3; that is the memory layout OpenGL's matrix functions take.
// The default constructors give the identity. Products compute into a temporary, so an
// operand may be the result itself.

#include "core/math/vector.h"

struct matrix3 {
  float m[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

  constexpr matrix3() = default;
  /// The nine elements in storage order: row 0, then row 1, then row 2.
  constexpr matrix3(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                    float m21, float m22)
      : m{m00, m01, m02, m10, m11, m12, m20, m21, m22} {}

  /// Element (row r, column c); r and c from 0 to 2, unchecked.
  constexpr float& operator()(int r, int c) { return m[3 * r + c]; }
  constexpr float operator()(int r, int c) const { return m[3 * r + c]; }

  /// This * o: o applies first, then this (element [i][j] = Σk o[i][k]·this[k][j]).
  constexpr matrix3 operator*(const matrix3& o) const {
    matrix3 c;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        c.m[3 * i + j] =
            o.m[3 * i] * m[j] + o.m[3 * i + 1] * m[3 + j] + o.m[3 * i + 2] * m[6 + j];
      }
    }
    return c;
  }
  /// this = this * o.
  constexpr matrix3& operator*=(const matrix3& o) { return *this = *this * o; }
  constexpr bool operator==(const matrix3&) const = default;

  /// The determinant by expansion along row 0.
  float determinant() const;
  /// Inverts in place; a matrix whose determinant is at most 0.001 in magnitude becomes the
  /// identity instead. Returns this matrix.
  matrix3& invert();
  /// Transposes in place and returns this matrix.
  matrix3& Transpose();
  /// Elements (r, 0..2) = v; r from 0 to 2, unchecked.
  matrix3& PutVector3InRow(int r, const vector3& v);
  /// Elements (0..2, c) = v; c from 0 to 2, unchecked.
  matrix3& PutVector3InCol(int c, const vector3& v);
  /// Row r (for an orientation: 0 right, 1 up, 2 forward); unchecked.
  constexpr vector3 GetRow(int r) const { return {m[3 * r], m[3 * r + 1], m[3 * r + 2]}; }
  /// Column c; unchecked.
  constexpr vector3 GetCol(int c) const { return {m[c], m[3 + c], m[6 + c]}; }

  /// The rotation with rows (1, 0, 0), (0, c, −s), (0, s, c): a turn by −a about x for row
  /// vectors. Overwrites the matrix and returns it.
  matrix3& MakeRotateX(float a);
  /// Rows (c, 0, s), (0, 1, 0), (−s, 0, c). Overwrites the matrix and returns it.
  matrix3& MakeRotateY(float a);
  /// Rows (c, −s, 0), (s, c, 0), (0, 0, 1). Overwrites the matrix and returns it.
  matrix3& MakeRotateZ(float a);
  /// MakeRotateZ(az) * MakeRotateY(ay) * MakeRotateX(ax), the stored product Rx·Ry·Rz: a row
  /// vector turns about x first, then y, then z. Overwrites the matrix and returns it.
  matrix3& MakeRotateXYZ(float ax, float ay, float az);
  /// The matrix whose columns are right, up and forward: forward = dir normalised, up = up made
  /// perpendicular to it and normalised, right = up × forward; zero vectors fall back to
  /// (0, 0, 1). It is the transpose of that orientation. Overwrites the matrix and returns it.
  matrix3& MakeRotationToFace(const vector3& dir, const vector3& up);

  /// 1 on the diagonal, 0 elsewhere.
  static const matrix3 ident;
  /// All elements 0.
  static const matrix3 zero;
};
inline constexpr matrix3 matrix3::ident{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr matrix3 matrix3::zero{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

/// The row vector p carried by M: p′[c] = Σr p[r]·M[r][c].
constexpr vector3 operator*(const vector3& p, const matrix3& M) {
  return {p.x * M.m[0] + p.y * M.m[3] + p.z * M.m[6], p.x * M.m[1] + p.y * M.m[4] + p.z * M.m[7],
          p.x * M.m[2] + p.y * M.m[5] + p.z * M.m[8]};
}

struct matrix4 {
  float m[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

  constexpr matrix4() = default;
  /// The sixteen elements in storage order, row by row.
  constexpr matrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                    float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                    float m32, float m33)
      : m{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33} {}
  /// Rows 0 to 2 from r with 0 in column 3; row 3 = (0, 0, 0, 1).
  constexpr explicit matrix4(const matrix3& r) : matrix4(r, vector3::zero) {}
  /// Rows 0 to 2 from r with 0 in column 3; row 3 = (t.x, t.y, t.z, 1).
  constexpr matrix4(const matrix3& r, const vector3& t)
      : m{r.m[0], r.m[1], r.m[2], 0.0f, r.m[3], r.m[4], r.m[5], 0.0f,
          r.m[6], r.m[7], r.m[8], 0.0f, t.x,    t.y,    t.z,    1.0f} {}

  /// The upper-left 3×3 block.
  constexpr operator matrix3() const {
    return {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
  }

  /// Element (row r, column c); r and c from 0 to 3, unchecked.
  constexpr float& operator()(int r, int c) { return m[4 * r + c]; }
  constexpr float operator()(int r, int c) const { return m[4 * r + c]; }

  /// This * o: o applies first, then this (element [i][j] = Σk o[i][k]·this[k][j]).
  constexpr matrix4 operator*(const matrix4& o) const {
    matrix4 c;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        c.m[4 * i + j] = o.m[4 * i] * m[j] + o.m[4 * i + 1] * m[4 + j] +
                         o.m[4 * i + 2] * m[8 + j] + o.m[4 * i + 3] * m[12 + j];
      }
    }
    return c;
  }
  /// this = this * o.
  constexpr matrix4& operator*=(const matrix4& o) { return *this = *this * o; }
  constexpr bool operator==(const matrix4&) const = default;

  /// Inverts in place (invertMatrix(*this, *this)) and returns this matrix.
  matrix4& Invert();
  /// Transposes in place and returns this matrix.
  matrix4& Transpose();
  /// Elements (r, 0..2) = v, element (r, 3) left alone; r from 0 to 3, unchecked.
  matrix4& PutVector3InRow(int r, const vector3& v);
  /// Elements (r, 0..2); r from 0 to 3, unchecked.
  constexpr vector3 GetRow(int r) const { return {m[4 * r], m[4 * r + 1], m[4 * r + 2]}; }
  /// Multiplies element (r, c) by s[c] for r and c from 0 to 2 (the output axes are scaled);
  /// row 3 and column 3 are left alone. Returns this matrix.
  matrix4& Scale(const vector3& s);
  /// Multiplies rows 0 to 2 (all four columns) by s; the translation row is left alone.
  /// Returns this matrix.
  matrix4& Scale(float s);

  /// 1 on the diagonal, 0 elsewhere.
  static const matrix4 ident;
  /// All elements 0.
  static const matrix4 zero;
};
inline constexpr matrix4 matrix4::ident{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                        0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr matrix4 matrix4::zero{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

/// The homogeneous row vector p carried by M: p′[c] = Σr p[r]·M[r][c].
constexpr vector4 operator*(const vector4& p, const matrix4& M) {
  return {p.x * M.m[0] + p.y * M.m[4] + p.z * M.m[8] + p.w * M.m[12],
          p.x * M.m[1] + p.y * M.m[5] + p.z * M.m[9] + p.w * M.m[13],
          p.x * M.m[2] + p.y * M.m[6] + p.z * M.m[10] + p.w * M.m[14],
          p.x * M.m[3] + p.y * M.m[7] + p.z * M.m[11] + p.w * M.m[15]};
}

/// The point p carried by M as (p, 1)·M, its homogeneous coordinate dropped: for an affine M,
/// p rotated by the upper 3×3 block and moved by the translation row.
constexpr vector3 operator*(const vector3& p, const matrix4& M) {
  return {p.x * M.m[0] + p.y * M.m[4] + p.z * M.m[8] + M.m[12],
          p.x * M.m[1] + p.y * M.m[5] + p.z * M.m[9] + M.m[13],
          p.x * M.m[2] + p.y * M.m[6] + p.z * M.m[10] + M.m[14]};
}

/// dst = the inverse of src; src and dst may be the same matrix. An affine src (column 3
/// exactly (0, 0, 0, 1)) is inverted by its 3×3 block and becomes the identity when that
/// block's determinant is exactly 0; any other src goes to invertGeneral.
void invertMatrix(const matrix4& src, matrix4& dst);

/// dst = the inverse of src by 2×2 blocks, without pivoting; src and dst may be the same
/// matrix. A singular leading 2×2 block or complement gives elements that are not finite.
void invertGeneral(const matrix4& src, matrix4& dst);

/// The double-precision 3×3 matrix, row by row; only its constants are used.
struct dmatrix3 {
  double m[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};

  constexpr dmatrix3() = default;
  /// The nine elements in storage order, row by row.
  constexpr dmatrix3(double m00, double m01, double m02, double m10, double m11, double m12,
                     double m20, double m21, double m22)
      : m{m00, m01, m02, m10, m11, m12, m20, m21, m22} {}
  constexpr bool operator==(const dmatrix3&) const = default;

  /// 1.0 on the diagonal, 0.0 elsewhere.
  static const dmatrix3 ident;
  /// All elements 0.0.
  static const dmatrix3 zero;
};
inline constexpr dmatrix3 dmatrix3::ident{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
inline constexpr dmatrix3 dmatrix3::zero{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
