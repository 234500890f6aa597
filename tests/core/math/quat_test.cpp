/*
 * Checks quaternion construction, rotation, interpolation and conversion to and from matrices
 * against double-precision formulas. Rotations follow the right-hand rule, and a matrix made from
 * a quaternion turns a row vector the same way as the quaternion does, which is opposite to the
 * elementary MakeRotate matrices. Since q and −q describe one rotation, the round trip through a
 * matrix is compared up to sign, while interpolation is compared component by component so that
 * the sign of its result is checked too.
 */
#include "core/math/quat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <numbers>
#include <ostream>
#include <type_traits>

#include "support/math_print.h"

namespace {

// The scalar part w comes first in memory, matching the argument order of the four-float
// constructor.
static_assert(sizeof(quat) == 16 && offsetof(quat, w) == 0 && offsetof(quat, z) == 12);
static_assert(std::is_trivially_copyable_v<quat> && std::is_standard_layout_v<quat>);

const double kQuatPi = std::numbers::pi;

struct DQuat {
  double w, x, y, z;
};

// Unit quaternion of a turn about a unit axis, in double precision.
DQuat refQuat(double angle, double ax, double ay, double az) {
  // Half the angle is used, so a quarter turn about z gives (cos 45°, 0, 0, sin 45°) ≈ (0.7071, 0,
  // 0, 0.7071). The axis must have length 1 or the result is not a unit quaternion.
  const double s = std::sin(angle / 2);
  return {std::cos(angle / 2), ax * s, ay * s, az * s};
}

// Rodrigues' formula: v turned by angle about the unit axis k, counter-clockwise.
void refRotate(double angle, const double k[3], const double v[3], double out[3]) {
  // With k = x, v = y and a quarter turn, the cosine and k·v are 0 and k × v is z, so the result
  // is z.
  const double c = std::cos(angle), s = std::sin(angle);
  const double kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
  const double kxv[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2],
                         k[0] * v[1] - k[1] * v[0]};
  for (int i = 0; i < 3; ++i) out[i] = v[i] * c + kxv[i] * s + k[i] * kv * (1 - c);
}

void expectNear(const quat& got, const DQuat& want, double tol) {
  EXPECT_NEAR(got.w, want.w, tol);
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// q and −q are the same rotation.
void expectSameRotation(const quat& got, const quat& want, double tol) {
  // A negative dot product means the two lie in opposite halves of the quaternion sphere, so the
  // expected value is negated before comparing components.
  const double sign = dot(got, want) < 0 ? -1.0 : 1.0;
  expectNear(got, {sign * want.w, sign * want.x, sign * want.y, sign * want.z}, tol);
}

void expectVectorNear(const vector3& got, double x, double y, double z, double tol) {
  EXPECT_NEAR(got.x, x, tol);
  EXPECT_NEAR(got.y, y, tol);
  EXPECT_NEAR(got.z, z, tol);
}

const quat kQuarterZ(static_cast<float>(kQuatPi / 2), vector3(0, 0, 1));

TEST(MathQuat, ConstantsAndDefault) {
  EXPECT_EQ(quat::identity, quat(1, 0, 0, 0));
  EXPECT_EQ(quat(), quat::identity);
  const quat q(1, 2, 3, 4);
  EXPECT_EQ(q.w, 1.0f);
  EXPECT_EQ(q.z, 4.0f);
}

TEST(MathQuat, QuarterTurnAboutZ) {
  expectNear(kQuarterZ, refQuat(kQuatPi / 2, 0, 0, 1), 1e-7);
  expectVectorNear(kQuarterZ * vector3(1, 0, 0), 0, 1, 0, 1e-6);

  matrix3 m = matrix3::zero;
  kQuarterZ.quatToMatrix3(&m);
  // Multiplying a unit row vector by the matrix picks out a row, so each row is the image of one
  // axis: x goes to y, y to −x, and z stays.
  expectVectorNear(m.GetRow(0), 0, 1, 0, 1e-6);
  expectVectorNear(m.GetRow(1), -1, 0, 0, 1e-6);
  expectVectorNear(m.GetRow(2), 0, 0, 1, 1e-6);

  // The elementary rotation of the same angle turns the other way: it is the transpose.
  matrix3 rz;
  rz.MakeRotateZ(static_cast<float>(kQuatPi / 2));
  rz.Transpose();
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], rz.m[i], 1e-6) << i;
}

TEST(MathQuat, RotationFollowsTheRightHandRule) {
  struct Case {
    double angle;
    double axis[3];
    double v[3];
  };
  // Each axis in the table must have length 1, as refRotate assumes; r3 provides that for the
  // diagonal, and 0.6 with 0.8 does so for the others.
  const double r3 = 1 / std::sqrt(3.0);
  const Case cases[] = {
      {kQuatPi / 2, {1, 0, 0}, {0, 1, 0}},
      {kQuatPi / 2, {0, 1, 0}, {0, 0, 1}},
      {2.0, {r3, r3, r3}, {1, -2, 0.5}},
      {-0.7, {0, 0.6, 0.8}, {3, 1, -1}},
      {kQuatPi, {0.8, 0, -0.6}, {0.2, 0.4, 0.9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    const quat q(static_cast<float>(c.angle),
                 vector3(static_cast<float>(c.axis[0]), static_cast<float>(c.axis[1]),
                         static_cast<float>(c.axis[2])));
    const vector3 v(static_cast<float>(c.v[0]), static_cast<float>(c.v[1]),
                    static_cast<float>(c.v[2]));
    double want[3];
    refRotate(c.angle, c.axis, c.v, want);
    expectVectorNear(q * v, want[0], want[1], want[2], 1e-5);

    matrix3 m;
    q.quatToMatrix3(&m);
    expectVectorNear(v * m, want[0], want[1], want[2], 1e-5);

    // Starting from zero, the exact comparison with matrix4(m) requires quatToMatrix4 to write the
    // zero translation and the final 1 as well as the rotation block.
    matrix4 m4 = matrix4::zero;
    q.quatToMatrix4(&m4);
    EXPECT_EQ(m4, matrix4(m));
  }
}

TEST(MathQuat, Slerp) {
  // Halfway from the identity to a quarter turn is a turn by 45°, whose quaternion holds the
  // cosine and sine of 22.5°.
  const DQuat eighth = refQuat(kQuatPi / 4, 0, 0, 1);
  struct Case {
    quat q1;
    float t;
    DQuat want;
  };
  const Case cases[] = {
      {kQuarterZ, 0.5f, eighth},  // (0.9239, 0, 0, 0.3827)
      {-kQuarterZ, 0.5f, eighth},  // the shorter arc: −q1 is the same rotation
      {kQuarterZ, -0.5f, {eighth.w, 0, 0, -eighth.z}},  // not clamped: extrapolates
      {kQuarterZ, 0.0f, {1, 0, 0, 0}},
      {kQuarterZ, 0.999f, refQuat(0.999 * kQuatPi / 2, 0, 0, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(c.q1) << " t=" << c.t);
    // For −kQuarterZ the dot product with the identity is about −0.7071, yet the expected w is
    // positive. It is therefore the end that changes sign, not the start, and expectSameRotation
    // would not notice the difference.
    expectNear(quat(quat::identity, c.q1, c.t), c.want, 1e-6);
  }

  // From t = 1 on the end is returned exactly, even on the longer arc.
  for (float t : {1.0f, 1.2f}) {
    // At 1.2 there is no extrapolation, unlike at −0.5 above: the end quaternion comes back with
    // its own sign.
    EXPECT_EQ(quat(quat::identity, kQuarterZ, t), kQuarterZ);
    EXPECT_EQ(quat(quat::identity, -kQuarterZ, t), -kQuarterZ);
  }

  // A general pair against the double-precision formula.
  const DQuat a = refQuat(0.8, 0.6, 0, 0.8);
  const DQuat b = refQuat(-1.9, 0, 1, 0);
  const double d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
  // Here d = cos(0.4)·cos(0.95) ≈ 0.54. Being positive, it calls for no sign flip in the formula
  // below, and being under 0.975 it selects the arc rather than the linear blend.
  ASSERT_GT(d, 0.0);
  const double theta = std::acos(d), t = 0.3;
  const double s0 = std::sin((1 - t) * theta) / std::sin(theta);
  const double s1 = std::sin(t * theta) / std::sin(theta);
  const quat qa(float(a.w), float(a.x), float(a.y), float(a.z));
  const quat qb(float(b.w), float(b.x), float(b.y), float(b.z));
  expectNear(quat(qa, qb, float(t)),
             {s0 * a.w + s1 * b.w, s0 * a.x + s1 * b.x, s0 * a.y + s1 * b.y, s0 * a.z + s1 * b.z},
             1e-6);
}

TEST(MathQuat, SlerpOfCloseRotationsIsAnUnnormalisedLinearBlend) {
  // cos(0.1) ≈ 0.995 >= 0.975: the weights are 1 − t and t, and the blend is shorter than 1.
  const DQuat b = refQuat(0.2, 0, 0, 1);
  const quat q1(float(b.w), 0, 0, float(b.z));
  const quat q = quat(quat::identity, q1, 0.5f);
  expectNear(q, {0.5 + 0.5 * b.w, 0, 0, 0.5 * b.z}, 1e-7);
  // The blend of two unit quaternions 0.1 rad apart has length cos(0.05) ≈ 0.99875 at its middle,
  // which is short by more than the margin of 0.001.
  EXPECT_LT(std::sqrt(double(dot(q, q))), 1.0 - 1e-3);

  // Just below the threshold the arc is taken, which keeps unit length.
  const DQuat c = refQuat(2 * std::acos(0.97), 0, 0, 1);
  const quat q2(float(c.w), 0, 0, float(c.z));
  const quat r = quat(quat::identity, q2, 0.5f);
  EXPECT_NEAR(dot(r, r), 1.0, 1e-6);
}

TEST(MathQuat, MatrixRoundTrip) {
  const double r2 = 1 / std::sqrt(2.0);
  const double r3 = 1 / std::sqrt(3.0);
  struct Case {
    double angle, x, y, z;
  };
  // A half turn has w ≈ 0, so the other components cannot be recovered by dividing by w. Its
  // diagonal elements are 2k² − 1 for each axis component k: the axis (r2, r2, 0) gives 0, 0 and
  // −1, a tie for the largest.
  const Case cases[] = {
      {0, 1, 0, 0},
      {kQuatPi / 2, 1, 0, 0},  {kQuatPi / 2, 0, 1, 0},   {kQuatPi / 2, 0, 0, 1},
      {kQuatPi, 1, 0, 0},      {kQuatPi, 0, 1, 0},       {kQuatPi, 0, 0, 1},  // trace −1
      {kQuatPi, r2, r2, 0},    {kQuatPi, 0, r2, -r2},    // equal largest diagonal elements
      {2.5, r3, -r3, r3},  {-2.9, 0, 0.6, 0.8},  {0.3, 0.48, 0.6, 0.64},
      {3.1, 0.8, 0.6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angle << " about " << c.x << "," << c.y << "," << c.z);
    const DQuat d = refQuat(c.angle, c.x, c.y, c.z);
    const quat q(float(d.w), float(d.x), float(d.y), float(d.z));
    matrix3 m;
    q.quatToMatrix3(&m);
    // The filler value 9 would show up in the comparison if FromMatrix left a component unwritten.
    quat back(9, 9, 9, 9);
    EXPECT_EQ(&back.FromMatrix(m), &back);
    expectSameRotation(back, q, 2e-6);
  }

  // An elementary rotation by a is the quaternion turn by −a.
  matrix3 rz;
  rz.MakeRotateZ(0.9f);
  // FromMatrix returns a reference to the temporary it is called on, which lives until the end of
  // this statement, long enough for the comparison.
  expectSameRotation(quat().FromMatrix(rz), quat(-0.9f, vector3(0, 0, 1)), 1e-6);
}

}  // namespace
