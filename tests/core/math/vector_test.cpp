/*
 * Checks the vector types by value: their byte layout at compile time, then normalising, clamping,
 * blending, bounds, products with matrices and the building of perpendicular vectors. Most tests
 * walk a table of inputs and expected results, with the awkward rows (zero vectors, NaN, ties,
 * crossed limits) beside the ordinary ones. Results that floats represent exactly are compared
 * with EXPECT_EQ, rounded ones through a tolerance. The tests share no state beyond constants, so
 * they can run in any order.
 */
#include "core/math/matrix.h"
#include "core/math/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <ostream>
#include <type_traits>

#include "support/math_print.h"

namespace {

// The layout is a contract with files, the renderer and the script bindings.
static_assert(sizeof(vector2) == 8 && sizeof(vector3) == 12 && sizeof(vector4) == 16);
static_assert(sizeof(dvector3) == 24);
static_assert(offsetof(vector3, x) == 0 && offsetof(vector3, y) == 4 && offsetof(vector3, z) == 8);
static_assert(offsetof(vector4, w) == 12);
// Trivially copyable lets the bytes be copied raw to and from files and buffers, and standard
// layout is what makes the offsetof checks above well defined. Adding a virtual method or a
// user-written copy constructor would break the build here.
static_assert(std::is_trivially_copyable_v<vector3> && std::is_standard_layout_v<vector3>);
static_assert(std::is_trivially_copyable_v<vector4> && std::is_standard_layout_v<vector4>);

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Compares per component, so a failure names the axis. A NaN component fails too, because no
// difference with NaN is within the tolerance.
void expectNear(const vector3& got, double x, double y, double z, double tol) {
  EXPECT_NEAR(got.x, x, tol);
  EXPECT_NEAR(got.y, y, tol);
  EXPECT_NEAR(got.z, z, tol);
}

TEST(MathVector, ConstantsAndDefaultsAreZero) {
  EXPECT_EQ(vector2::zero, vector2(0, 0));
  EXPECT_EQ(vector3::zero, vector3(0, 0, 0));
  EXPECT_EQ(vector4::zero, vector4(0, 0, 0, 0));
  EXPECT_EQ(dvector3::zero, dvector3(0.0, 0.0, 0.0));
  EXPECT_EQ(vector3(), vector3::zero);
  EXPECT_EQ(vector4(), vector4::zero);
  EXPECT_EQ(vector2(), vector2::zero);
}

// A vector without a usable length becomes the unit vector of its last axis, +Z for vector3 and +Y
// for vector2, instead of being divided by zero. NormalizeToLength scales that same fallback, so
// zero stretched to 7 is (0, 0, 7).
TEST(MathVector, NormalizeFamilyWithFallbacks) {
  struct Case {
    vector3 in;
    vector3 normalized;
  };
  const Case cases[] = {
      {{3, 0, 4}, {0.6f, 0, 0.8f}},
      {{0, -2, 0}, {0, -1, 0}},
      {{0, 0, 0}, {0, 0, 1}},
      {{kNaN, 1, 1}, {0, 0, 1}},  // a length that is not a number is not greater than 0
      {{1e-30f, 0, 0}, {0, 0, 1}},  // the squares underflow to a zero length
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    vector3 v = c.in;
    vector3& ret = v.Normalize();
    // Normalize changes the vector in place and returns a reference to that same object, not to a
    // copy.
    EXPECT_EQ(&ret, &v);
    expectNear(v, c.normalized.x, c.normalized.y, c.normalized.z, 1e-7);
  }

  vector3 v(3, 0, 4);
  // The length of (3, 0, 4) is 5, so the factor is 10 / 5 = 2 and the result (6, 0, 8) is exact.
  v.NormalizeToLength(10);
  EXPECT_EQ(v, vector3(6, 0, 8));
  v = vector3::zero;
  v.NormalizeToLength(7);
  EXPECT_EQ(v, vector3(0, 0, 7));

  vector2 w(3, 4);
  w.NormalizeToLength(10);
  EXPECT_EQ(w, vector2(6, 8));
  w = vector2::zero;
  w.NormalizeToLength(10);
  EXPECT_EQ(w, vector2(0, 10));
}

// The clamp can shorten a vector but not lengthen it: (1, 1, 1), about 1.73 long, is not stretched
// to the limit of 5.
TEST(MathVector, ClampMagnitudeMax) {
  struct Case {
    vector3 in;
    vector3 out;
  };
  const Case cases[] = {
      {{3, 4, 0}, {3, 4, 0}},    // length exactly 5 is left alone
      {{6, 0, 8}, {3, 0, 4}},    // length 10 scaled to 5
      {{0, 0, 0}, {0, 0, 0}},    // the zero vector never exceeds the limit
      {{1, 1, 1}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    vector3 v = c.in;
    v.ClampMagnitudeMax(5);
    expectNear(v, c.out.x, c.out.y, c.out.z, 1e-6);
  }
}

// The blend is a·(1 - t) + b·t for any t, so values outside 0 to 1 extrapolate. For t = 0.25 the x
// is 2·0.75 + 6·0.25 = 3, and for t = 2 it is 2·(-1) + 6·2 = 10.
TEST(MathVector, BlendIsNotClamped) {
  const vector3 a(2, 4, -8);
  const vector3 b(6, 0, 8);
  struct Case {
    float t;
    vector3 expected;
  };
  const Case cases[] = {
      {0.0f, a}, {1.0f, b}, {0.25f, {3, 3, -4}}, {2.0f, {10, -4, 24}}, {-1.0f, {-2, 8, -24}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    vector3 v;
    v.VectorsBlend(a, b, c.t);
    EXPECT_EQ(v, c.expected);
    vector4 w;
    w.VectorsBlend(vector4(a.x, a.y, a.z, 1), vector4(b.x, b.y, b.z, 0), c.t);
    // The w ends are 1 and 0, so the blended w is 1 - t. This shows that w is blended like the
    // other components and not carried over from one end.
    EXPECT_EQ(w, vector4(c.expected.x, c.expected.y, c.expected.z, 1 - c.t));
  }

  // The weighted form reaches each end exactly, even when one end dwarfs the other.
  vector3 v;
  // The form a + t·(b - a) would fail here: 1 - 1e8 rounds to -1e8 in a float, so adding it back
  // to 1e8 gives 0 where 1 is expected.
  v.VectorsBlend(vector3(1e8f, 0, 0), vector3(1, 0, 0), 1.0f);
  EXPECT_EQ(v, vector3(1, 0, 0));
  vector4 w;
  w.VectorsBlend(vector4(1e8f, -1e8f, 1e8f, 1e8f), vector4(1, 2, 3, 4), 1.0f);
  EXPECT_EQ(w, vector4(1, 2, 3, 4));
}

// Both bounds start at the first point, so no infinite start value is needed. Each component is
// then taken on its own: the lowest x comes from (-3, 7, 0) but the lowest y and z from (2, -1,
// -4).
TEST(MathVector, MaximumAndMinimumGrowBounds) {
  vector3 lo(1, 5, -2);
  vector3 hi(1, 5, -2);
  const vector3 points[] = {{-3, 7, 0}, {2, -1, -4}};
  for (const vector3& p : points) {
    lo.minimum(p);
    hi.maximum(p);
  }
  EXPECT_EQ(lo, vector3(-3, -1, -4));
  EXPECT_EQ(hi, vector3(2, 7, 0));
}

// The crossed row settles the order of the two steps. With min 1 and max 0, the value 2 is lowered
// to 0 and then raised to 1; raising first would end at 0 instead.
TEST(MathVector, ClampComponentsLowersThenRaises) {
  struct Case {
    float min, max;
    vector4 in, out;
  };
  const Case cases[] = {
      {0, 1, {-1, 0.5f, 2, 1}, {0, 0.5f, 1, 1}},
      {1, 0, {-1, 0.5f, 2, 1}, {1, 1, 1, 1}},  // min above max: everything ends at min
  };
  for (const Case& c : cases) {
    vector4 v = c.in;
    v.ClampComponents(c.min, c.max);
    EXPECT_EQ(v, c.out);
  }
}

// The weights 0.299, 0.587 and 0.114 of x, y and z sum to 1, so white has luminance 1 even with w
// at 0. The row with w = 5 would show if w added anything.
TEST(MathVector, LuminanceIgnoresAlpha) {
  EXPECT_NEAR(vector4(1, 1, 1, 0).YValue(), 1.0, 1e-6);
  EXPECT_FLOAT_EQ(vector4(1, 0, 0, 0).YValue(), 0.299f);
  EXPECT_FLOAT_EQ(vector4(0, 1, 0, 5).YValue(), 0.587f);
  EXPECT_FLOAT_EQ(vector4(0, 0, 1, 0).YValue(), 0.114f);
}

TEST(MathVector, CrossIsRightHanded) {
  EXPECT_EQ(cross({1, 0, 0}, {0, 1, 0}), vector3(0, 0, 1));
  EXPECT_EQ(cross({0, 1, 0}, {0, 0, 1}), vector3(1, 0, 0));
  EXPECT_EQ(cross({0, 0, 1}, {1, 0, 0}), vector3(0, 1, 0));
  // Mixed values catch a swapped index or sign that unit axes can hide: 3·7 - 4·6 = -3, 4·5 - 2·7
  // = 6, 2·6 - 3·5 = -3.
  EXPECT_EQ(cross({2, 3, 4}, {5, 6, 7}), vector3(-3, 6, -3));
  EXPECT_EQ(dot({2, 3, 4}, {5, 6, 7}), 56.0f);
}

TEST(MathVector, ProjectDividesByW) {
  EXPECT_EQ(project(vector4(2, -4, 8, 2)), vector3(1, -2, 4));
}

TEST(MathVector, RowVectorTimesMatrix4) {
  const matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  // (1, 1, 1, 1)·M sums each column; (p, 1)·M adds row 3 to p·rows 0-2.
  EXPECT_EQ(vector4(1, 1, 1, 1) * m, vector4(28, 32, 36, 40));
  // The point counts as having w = 1, which brings in the translation row 13, 14, 15. The fourth
  // column would give 4 + 24 + 16 = 44, but the result is not divided by it; that is left to
  // project.
  EXPECT_EQ(vector3(1, 0, 2) * m, vector3(1 + 18 + 13, 2 + 20 + 14, 3 + 22 + 15));
  const matrix3 r(1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(vector3(1, 0, 2) * r, vector3(15, 18, 21));
}

TEST(MathVector, PerpendicularVectors) {
  const float s = std::sqrt(0.5f);
  struct Case {
    vector3 v, a, b;
  };
  // In each row b equals cross(a, v): a = (1, 0, 0) with v = (0, 0, 1) gives (0, -1, 0), and a
  // zero v gives a zero b. In the tie row, the seed z less its part along v is (0, -0.5, 0.5),
  // which normalises to (0, -s, s).
  const Case cases[] = {
      {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}},
      {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
      // y and z tie: the lower index (y) wins, so the seed is z, not x.
      {{0, s, s}, {0, -s, s}, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.v));
    // The nines match no expected value, so an output left unwritten shows up, even in the row
    // where b must become zero.
    vector3 a(9, 9, 9), b(9, 9, 9);
    mathlibMakePerpendicularVectors(c.v, a, b);
    expectNear(a, c.a.x, c.a.y, c.a.z, 1e-6);
    expectNear(b, c.b.x, c.b.y, c.b.z, 1e-6);
  }

  // A general unit vector: a is unit, and v, a and b are mutually perpendicular.
  vector3 v(0.3f, -0.5f, 0.8f);
  // The input has to be unit length for b to be: as a cross product with a unit a, b takes its
  // length from v.
  v.Normalize();
  vector3 a, b;
  mathlibMakePerpendicularVectors(v, a, b);
  EXPECT_NEAR(a.length(), 1.0, 1e-6);
  EXPECT_NEAR(b.length(), 1.0, 1e-6);
  EXPECT_NEAR(dot(a, v), 0.0, 1e-6);
  EXPECT_NEAR(dot(b, v), 0.0, 1e-6);
  EXPECT_NEAR(dot(a, b), 0.0, 1e-6);

  // Writing a into v itself still builds b from the original v.
  vector3 same(0, 0, 1);
  // Were b built after v had been overwritten, it would be the cross product of (1, 0, 0) with
  // itself, which is zero.
  mathlibMakePerpendicularVectors(same, same, b);
  EXPECT_EQ(same, vector3(1, 0, 0));
  EXPECT_EQ(b, vector3(0, -1, 0));
}

// With NaN in each component neither output is written. A caller that passes such a vector keeps
// whatever a and b held before, so they must not be left uninitialised.
TEST(MathVector, PerpendicularVectorsOfNaNLeaveOutputs) {
  vector3 a(7, 8, 9), b(1, 2, 3);
  mathlibMakePerpendicularVectors(vector3(kNaN, kNaN, kNaN), a, b);
  EXPECT_EQ(a, vector3(7, 8, 9));
  EXPECT_EQ(b, vector3(1, 2, 3));
}

}  // namespace
