/*
 * Checks the matrix types against plain double-precision arithmetic: a small row-by-column
 * reference does products and inverses, and each result is copied into it or compared with it
 * element by element. The convention under test is that vectors are rows multiplied from the left,
 * so the product applies its right operand first and translation sits in row 3. Most checks go
 * through expectNear, whose tolerance grows with the size of the numbers involved; exact
 * comparison is kept for copies, fallbacks and paths that must agree to the last bit. The shared
 * constant matrices are copied before a mutating method runs on them.
 */
#include "core/math/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <type_traits>
#include <utility>

#include "support/math_print.h"


namespace {

// Nine floats, sixteen floats and nine doubles with no padding, so the element arrays make up the
// whole object.
static_assert(sizeof(matrix3) == 36 && sizeof(matrix4) == 64 && sizeof(dmatrix3) == 72);
static_assert(std::is_trivially_copyable_v<matrix3> && std::is_standard_layout_v<matrix3>);
static_assert(std::is_trivially_copyable_v<matrix4> && std::is_standard_layout_v<matrix4>);

const double kPi = std::numbers::pi;

// Double-precision references, written in the ordinary row-by-column sense.
template <int N>
struct Ref {
  // The zero initialiser matters: operator* accumulates into a fresh Ref with +=, and identity()
  // writes nothing but the diagonal.
  double a[N][N] = {};
  static Ref identity() {
    Ref r;
    for (int i = 0; i < N; ++i) r.a[i][i] = 1.0;
    return r;
  }
  Ref operator*(const Ref& o) const {  // ordinary product this·o
    Ref r;
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j)
        for (int k = 0; k < N; ++k) r.a[i][j] += a[i][k] * o.a[k][j];
    return r;
  }
  // Gauss-Jordan elimination with partial pivoting.
  Ref inverse() const {
    // m is reduced to the identity while r, starting as the identity, receives the same row
    // operations and ends as the inverse. The matrix must be invertible: if a column has no
    // non-zero pivot left, the division below is by zero.
    Ref m = *this;
    Ref r = identity();
    for (int c = 0; c < N; ++c) {
      // Takes the row at or below c with the largest magnitude in column c. This keeps the divisor
      // away from zero even when the diagonal element itself is 0, as in the last row of the
      // projection tested below.
      int p = c;
      for (int i = c + 1; i < N; ++i)
        if (std::fabs(m.a[i][c]) > std::fabs(m.a[p][c])) p = i;
      std::swap(m.a[c], m.a[p]);
      std::swap(r.a[c], r.a[p]);
      // Saved before the loop because m.a[c][c] is itself divided, becoming 1 when j reaches c;
      // the later columns and r still need the old value.
      const double d = m.a[c][c];
      for (int j = 0; j < N; ++j) {
        m.a[c][j] /= d;
        r.a[c][j] /= d;
      }
      for (int i = 0; i < N; ++i) {
        if (i == c) continue;
        // Saved for the same reason: the subtraction turns m.a[i][c] into 0 at j == c, while
        // r.a[i][j] still needs the original factor.
        const double f = m.a[i][c];
        for (int j = 0; j < N; ++j) {
          m.a[i][j] -= f * m.a[c][j];
          r.a[i][j] -= f * r.a[c][j];
        }
      }
    }
    return r;
  }
};
using Ref3 = Ref<3>;
using Ref4 = Ref<4>;

// Widening float to double is exact, so a reference built from a matrix starts with no rounding
// error of its own.
Ref3 ref(const matrix3& m) {
  Ref3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.a[i][j] = m.m[3 * i + j];
  return r;
}
Ref4 ref(const matrix4& m) {
  Ref4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.a[i][j] = m.m[4 * i + j];
  return r;
}

// The three references are the usual right-handed rotations for column vectors. Multiplied by a
// row vector from the left, as the tests do, each turns the opposite way.
Ref3 refRotX(double a) {
  return {{{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}}};
}
Ref3 refRotY(double a) {
  return {{{std::cos(a), 0, std::sin(a)}, {0, 1, 0}, {-std::sin(a), 0, std::cos(a)}}};
}
Ref3 refRotZ(double a) {
  return {{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}};
}

// N is deduced from the reference and M from the matrix, so one template serves both sizes. A
// tolerance of 0 demands equal values.
template <int N, typename M>
void expectNear(const M& got, const Ref<N>& want, double tol) {
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j)
      EXPECT_NEAR(got.m[N * i + j], want.a[i][j], tol) << "element (" << i << ", " << j << ")";
}

void expectNear(const vector3& got, const vector3& want, double tol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// Non-symmetric matrices with no special structure.
const matrix3 kA(2, -1, 0.5f, 3, 4, -2, 1, 0.25f, 5);
const matrix3 kB(0, 1, 2, -3, 1, 7, 4, -2, 1);
// Column 3 is (1, 0, 2, 1) rather than (0, 0, 0, 1), so this matrix is not affine and also serves
// as an input for the general inverse.
const matrix4 kA4(2, -1, 0.5f, 1, 3, 4, -2, 0, 1, 0.25f, 5, 2, -1, 3, 2, 1);
const matrix4 kB4(0, 1, 2, 0.5f, -3, 1, 7, 1, 4, -2, 1, 0, 6, 5, -4, 2);

TEST(MathMatrix, LayoutAndConstants) {
  const matrix3 m(0, 1, 2, 3, 4, 5, 6, 7, 8);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m(r, c), 3 * r + c);
  EXPECT_EQ(matrix3(), matrix3::ident);
  EXPECT_EQ(matrix4(), matrix4::ident);
  EXPECT_EQ(dmatrix3(), dmatrix3::ident);
  expectNear<3>(matrix3::ident, Ref3::identity(), 0);
  expectNear<4>(matrix4::ident, Ref4::identity(), 0);
  for (float e : matrix3::zero.m) EXPECT_EQ(e, 0.0f);
  for (float e : matrix4::zero.m) EXPECT_EQ(e, 0.0f);
  for (double e : dmatrix3::zero.m) EXPECT_EQ(e, 0.0);
  // In a flat 3×3 array the diagonal lies at indices 0, 4 and 8, the multiples of 4.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(dmatrix3::ident.m[i], i % 4 == 0 ? 1.0 : 0.0);

  // The translation of an affine matrix lives in elements 12 to 14, column 3 is (0, 0, 0, 1).
  const matrix4 t(m, vector3(7, 8, 9));
  const float want[16] = {0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 7, 8, 9, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t.m[i], want[i]) << i;
  EXPECT_EQ(matrix4(m), matrix4(m, vector3::zero));
  EXPECT_EQ(static_cast<matrix3>(t), m);
  EXPECT_EQ(t.GetRow(3), vector3(7, 8, 9));
}

TEST(MathMatrix, ElementaryRotations) {
  struct Case {
    const char* axis;
    matrix3& (matrix3::*make)(float);
    Ref3 (*reference)(double);
  };
  const Case axes[] = {{"x", &matrix3::MakeRotateX, refRotX},
                       {"y", &matrix3::MakeRotateY, refRotY},
                       {"z", &matrix3::MakeRotateZ, refRotZ}};
  const float angles[] = {0.0f, 0.3f, -1.2f, static_cast<float>(kPi / 2), 3.0f};
  for (const Case& c : axes) {
    for (float a : angles) {
      SCOPED_TRACE(testing::Message() << c.axis << " " << a);
      // Starting from zero rather than the default identity shows that the method writes the 1 on
      // the axis itself instead of relying on what was there.
      matrix3 m = matrix3::zero;
      matrix3& ret = (m.*c.make)(a);
      EXPECT_EQ(&ret, &m);
      // The reference takes the angle already rounded to float, so the rounding of π/2 does not
      // count as an error of the matrix.
      expectNear(m, c.reference(static_cast<float>(a)), 1e-7);
    }
  }

  // A quarter turn: the row vector (1, 0, 0) goes to (0, −1, 0), the opposite of the
  // right-handed quaternion turn.
  matrix3 z;
  z.MakeRotateZ(static_cast<float>(kPi / 2));
  expectNear(z, Ref3{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, 1e-7);
  expectNear(vector3(1, 0, 0) * z, vector3(0, -1, 0), 1e-7);
}

TEST(MathMatrix, ProductAppliesRightOperandFirst) {
  // A * B is the ordinary product B·A.
  expectNear(kA * kB, ref(kB) * ref(kA), 1e-5);
  expectNear(kA4 * kB4, ref(kB4) * ref(kA4), 1e-5);

  const vector3 p(1.5f, -2, 0.5f);
  expectNear(p * (kA * kB), (p * kB) * kA, 1e-4);
  const vector4 q(1.5f, -2, 0.5f, 1);
  const vector4 lhs = q * (kA4 * kB4);
  const vector4 rhs = (q * kB4) * kA4;
  EXPECT_NEAR(lhs.x, rhs.x, 1e-4);
  EXPECT_NEAR(lhs.y, rhs.y, 1e-4);
  EXPECT_NEAR(lhs.z, rhs.z, 1e-4);
  EXPECT_NEAR(lhs.w, rhs.w, 1e-4);

  EXPECT_EQ(matrix3::ident * kA, kA);
  EXPECT_EQ(kA * matrix3::ident, kA);
  EXPECT_EQ(matrix4::ident * kA4, kA4);
  EXPECT_EQ(kA4 * matrix4::ident, kA4);
}

TEST(MathMatrix, TimesEqualsMatchesProductEvenOnItself) {
  matrix3 a = kA;
  a *= kB;
  EXPECT_EQ(a, kA * kB);
  a = kA;
  // Both operands are the same object, so an implementation that stored elements while still
  // reading them would mix old and new values.
  a *= a;
  EXPECT_EQ(a, kA * kA);

  matrix4 b = kA4;
  b *= kB4;
  EXPECT_EQ(b, kA4 * kB4);
  b = kA4;
  b *= b;
  EXPECT_EQ(b, kA4 * kA4);
}

TEST(MathMatrix, RotateXYZTurnsAboutXThenYThenZ) {
  const float ax = 0.4f, ay = -0.7f, az = 1.1f;
  matrix3 m;
  m.MakeRotateXYZ(ax, ay, az);
  // A row vector meets the leftmost factor of an ordinary product first, so X stands on the left
  // here. With the reversed operator* the same matrix is written rz * ry * rx below.
  expectNear(m, refRotX(ax) * refRotY(ay) * refRotZ(az), 1e-6);

  matrix3 rx, ry, rz;
  rx.MakeRotateX(ax);
  ry.MakeRotateY(ay);
  rz.MakeRotateZ(az);
  // Exact equality ties MakeRotateXYZ to the rounding of this chain of products; a mathematically
  // equal but rearranged formula could fail here.
  EXPECT_EQ(m, rz * ry * rx);

  const vector3 p(0.3f, 0.9f, -0.2f);
  expectNear(p * m, ((p * rx) * ry) * rz, 1e-6);
}

TEST(MathMatrix, DeterminantAndTranspose) {
  // det(kA) by hand: 2(20 + 0.5) + 1(15 + 2) + 0.5(0.75 - 4) = 41 + 17 - 1.625.
  EXPECT_FLOAT_EQ(kA.determinant(), 56.375f);
  EXPECT_EQ(matrix3::ident.determinant(), 1.0f);

  matrix3 t = kA;
  EXPECT_EQ(&t.Transpose(), &t);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(t(r, c), kA(c, r));

  matrix4 t4 = kA4;
  EXPECT_EQ(&t4.Transpose(), &t4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(t4(r, c), kA4(c, r));
}

TEST(MathMatrix, Invert3) {
  struct Case {
    float d;      // first diagonal element; the others are 1
    float want;   // resulting first element, or 1 when the identity fallback applies
  };
  const Case cases[] = {
      {0.001f, 1.0f},           // exactly at the threshold: singular
      {-0.001f, 1.0f},          // the magnitude counts
      {0.0f, 1.0f},
      {0.0011f, 909.0909f},
      {-0.002f, -500.0f},
      {4.0f, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    // With the other diagonal elements at 1 the determinant equals c.d, so each case sets directly
    // the value compared with the threshold.
    matrix3 m(c.d, 0, 0, 0, 1, 0, 0, 0, 1);
    EXPECT_EQ(&m.invert(), &m);
    EXPECT_NEAR(m(0, 0), c.want, 1e-3);
    EXPECT_EQ(m(1, 1), 1.0f);
    EXPECT_EQ(m(2, 2), 1.0f);
    EXPECT_EQ(m(0, 1), 0.0f);
  }

  // The fallback replaces the whole matrix, not just the diagonal.
  matrix3 singular(1, 2, 3, 2, 4, 6, 0, 1, 5);
  EXPECT_EQ(singular.invert(), matrix3::ident);

  matrix3 a = kA;
  a.invert();
  expectNear(a, ref(kA).inverse(), 1e-6);
}

TEST(MathMatrix, InvertAffine) {
  matrix3 r;
  r.MakeRotateXYZ(0.3f, -1.1f, 2.0f);
  const vector3 t(5, -7, 2.5f);
  matrix4 m(r, t);
  EXPECT_EQ(&m.Invert(), &m);

  // An orthonormal block inverts to its transpose, the translation to −t·rᵀ.
  matrix3 rt = r;
  rt.Transpose();
  expectNear(static_cast<matrix3>(m), ref(rt), 1e-6);
  // From q = p·r + t follows p = q·rᵀ − t·rᵀ, and the second term is the new translation row.
  expectNear(m.GetRow(3), -(t * rt), 1e-5);
  EXPECT_EQ(m(0, 3), 0.0f);
  EXPECT_EQ(m(1, 3), 0.0f);
  EXPECT_EQ(m(2, 3), 0.0f);
  EXPECT_EQ(m(3, 3), 1.0f);

  // A scaled and sheared block against the reference; the source is read before writing,
  // so inverting in place and into another matrix agree.
  const matrix4 skew(2, 0.5f, 0, 0, 0, 3, 1, 0, 0.25f, 0, 0.5f, 0, 1, 2, 3, 1);
  matrix4 out = matrix4::zero;
  invertMatrix(skew, out);
  expectNear(out, ref(skew).inverse(), 1e-5);
  matrix4 same = skew;
  invertMatrix(same, same);
  EXPECT_EQ(same, out);

  // A singular block has no tolerance: exactly 0 gives the identity, a tiny one inverts.
  const matrix4 flat(1, 2, 3, 0, 2, 4, 6, 0, 0, 1, 5, 0, 9, 9, 9, 1);
  invertMatrix(flat, out);
  EXPECT_EQ(out, matrix4::ident);
  // The determinant is 0.001, at which matrix3::invert falls back to the identity; here the
  // element becomes 1 / 0.001 = 1000.
  const matrix4 tiny(0.001f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  invertMatrix(tiny, out);
  EXPECT_NEAR(out(0, 0), 1000.0, 1e-2);
}

TEST(MathMatrix, InvertNonAffineGoesGeneral) {
  // A perspective projection (row-vector layout) and an affine-looking matrix with w = 2.
  const float f = 1.5f, n = 0.5f, fa = 100.0f;
  // Column 3 is (0, 0, −1, 0), which makes this non-affine, and the 0 in the last diagonal place
  // is filled by the term 2·100·0.5 / (0.5 − 100) ≈ −1.005 beside it.
  const matrix4 persp(f / 1.25f, 0, 0, 0, 0, f, 0, 0, 0, 0, (fa + n) / (n - fa), -1, 0, 0,
                      2 * fa * n / (n - fa), 0);
  const matrix4 wTwo(2, 0.5f, 0, 0, 0, 3, 1, 0, 0.25f, 0, 0.5f, 0, 1, 2, 3, 2);
  for (const matrix4& src : {persp, wTwo, kA4}) {
    matrix4 out;
    invertMatrix(src, out);
    const Ref4 want = ref(src).inverse();
    expectNear(out, want, 2e-5);
    matrix4 general;
    invertGeneral(src, general);
    // Exact equality shows that invertMatrix gives the very result of invertGeneral for these
    // inputs, not merely a close one.
    EXPECT_EQ(general, out);
    matrix4 same = src;
    invertGeneral(same, same);
    EXPECT_EQ(same, out);
  }

  // A singular leading 2×2 block: no pivoting, so the result is not finite.
  const matrix4 badBlock(1, 2, 0, 1, 2, 4, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1);
  matrix4 out;
  invertMatrix(badBlock, out);
  bool allFinite = true;
  for (float e : out.m) allFinite = allFinite && std::isfinite(e);
  EXPECT_FALSE(allFinite);
}

TEST(MathMatrix, ScaleAndPut) {
  matrix4 m = kA4;
  EXPECT_EQ(&m.Scale(vector3(2, 3, 4)), &m);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      // The vector form multiplies column c of the upper 3×3 block by component c, hence the
      // factors 2, 3 and 4. Row 3 and column 3 stay as they were.
      const float factor = (r < 3 && c < 3) ? static_cast<float>(c + 2) : 1.0f;
      EXPECT_EQ(m(r, c), kA4(r, c) * factor) << r << "," << c;
    }
  }
  m = kA4;
  m.Scale(0.5f);
  // The uniform form covers the first twelve elements, so unlike the vector form it also scales
  // column 3 of rows 0 to 2: element (0, 3) goes from 1 to 0.5. The translation row is kept.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], i < 12 ? kA4.m[i] * 0.5f : kA4.m[i]) << i;

  m = kA4;
  EXPECT_EQ(&m.PutVector3InRow(3, vector3(7, 8, 9)), &m);
  EXPECT_EQ(m.GetRow(3), vector3(7, 8, 9));
  EXPECT_EQ(m(3, 3), kA4(3, 3));

  matrix3 a = matrix3::zero;
  // The calls run left to right, so the column overwrites the 3 that the row had put at (1, 2)
  // with 5.
  a.PutVector3InRow(1, vector3(1, 2, 3)).PutVector3InCol(2, vector3(4, 5, 6));
  EXPECT_EQ(a, matrix3(0, 0, 4, 1, 2, 5, 0, 0, 6));
  EXPECT_EQ(a.GetRow(1), vector3(1, 2, 5));
  EXPECT_EQ(a.GetCol(2), vector3(4, 5, 6));
}

TEST(MathMatrix, RotationToFace) {
  struct Case {
    vector3 dir, up;
    // col2 is the unit direction, col1 the up vector made perpendicular to it, and col0 is col1 ×
    // col2. When up is parallel to the direction the cross product vanishes, which is why the last
    // case expects a zero col0.
    vector3 col0, col1, col2;
  };
  const Case cases[] = {
      // The up vector loses its component along the direction before normalising.
      {{0, 0, 2}, {0, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      // A zero direction falls back to (0, 0, 1).
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
      // An up vector along the direction leaves nothing: it falls back to (0, 0, 1).
      {{0, 0, 1}, {0, 0, 3}, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.dir));
    matrix3 m = matrix3::zero;
    EXPECT_EQ(&m.MakeRotationToFace(c.dir, c.up), &m);
    expectNear(m.GetCol(0), c.col0, 1e-7);
    expectNear(m.GetCol(1), c.col1, 1e-7);
    expectNear(m.GetCol(2), c.col2, 1e-7);
  }

  // In general the columns are a right-handed orthonormal basis facing dir, and inverting
  // the matrix gives the orientation whose forward row is dir.
  const vector3 dir(1, 2, -2);
  const vector3 up(0.2f, 1, 0.1f);
  matrix3 m;
  m.MakeRotationToFace(dir, up);
  expectNear(m.GetCol(2), dir * (1.0f / 3.0f), 1e-6);
  EXPECT_NEAR(dot(m.GetCol(0), m.GetCol(1)), 0.0, 1e-6);
  EXPECT_GT(dot(m.GetCol(1), up), 0.0f);
  // A determinant of +1 rules out a mirrored basis, which the perpendicularity check alone would
  // accept.
  EXPECT_NEAR(m.determinant(), 1.0, 1e-6);
  matrix3 orient = m;
  // For an orthonormal matrix the inverse is the transpose, so column 2 becomes row 2, the row
  // that the vector (0, 0, 1) picks out.
  orient.invert();
  expectNear(orient.GetRow(2), dir * (1.0f / 3.0f), 1e-6);
  expectNear(vector3(0, 0, 1) * orient, dir * (1.0f / 3.0f), 1e-6);
}

}  // namespace
