#include "fx/fxmath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace fxmath;

void ExpectNear(const vector3& a, const vector3& b, float tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST(FXMath, TheApproximateReciprocalRootIsCloseToTheExactOne) {
  for (const float s : {1e-6f, 0.25f, 1.0f, 2.0f, 58.86f, 1e6f}) {
    EXPECT_NEAR(ApproxRsqrt(s) * std::sqrt(s), 1.0f, 1e-5f) << s;
  }
}

TEST(FXMath, AligningZPicksTheSideAxisByHowCloseTheDirectionIsToWorldZ) {
  const struct {
    vector3 direction;
    vector3 x, y, z;
  } cases[] = {
      {{0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},    // near world z: the side comes from world x
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},    // otherwise from world z
      {{0, 0, -2}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},    // the zero direction: the identity rotation
  };
  const vector3 position(4, -5, 6);
  for (const auto& c : cases) {
    matrix4 m;
    MakeAlignZAxis(m, c.direction, position);
    ExpectNear(GetXAxis(m), c.x, 1e-5f, "x");
    ExpectNear(GetYAxis(m), c.y, 1e-5f, "y");
    ExpectNear(GetZAxis(m), c.z, 1e-5f, "z");
    EXPECT_EQ(GetTranslation(m), position);
    EXPECT_EQ(m(0, 3) + m(1, 3) + m(2, 3), 0.0f);
    EXPECT_EQ(m(3, 3), 1.0f);
  }
}

TEST(FXMath, AlignedFramesAreOrthonormalAndRightHanded) {
  for (const vector3& d : {vector3(3, 4, 0), vector3(0.1f, -0.2f, 0.95f), vector3(-7, 1, -3), vector3(0, 1e-3f, 0)}) {
    matrix4 m;
    MakeAlignZAxis(m, d, vector3());
    const vector3 x = GetXAxis(m), y = GetYAxis(m), z = GetZAxis(m);
    ExpectNear(cross(x, y), z, 1e-5f, "x × y = z");
    EXPECT_NEAR(dot(x, y), 0.0f, 1e-5f);
    EXPECT_NEAR(z.lengthSquared(), 1.0f, 1e-5f);
    matrix3 r;
    MakeAlignYAxis(r, d);
    ExpectNear(cross(r.GetRow(0), r.GetRow(1)), r.GetRow(2), 1e-5f, "y frame right-handed");
    vector3 unit = d;
    unit.Normalize();
    ExpectNear(r.GetRow(1), unit, 1e-5f, "y along the direction");
  }
  matrix3 r;
  MakeAlignYAxis(r, vector3());
  EXPECT_EQ(r.GetRow(1), vector3(0, 1, 0));
  // The approximate root is within a few millionths of 1.
  ExpectNear(GetXAxis(r), vector3(1, 0, 0), 1e-5f, "zero direction");
  ExpectNear(GetZAxis(r), vector3(0, 0, 1), 1e-5f, "zero direction");
}

TEST(FXMath, AxisSettersNormaliseAndWriteZForAZeroVector) {
  matrix4 m;
  SetYAxis(m, vector3());
  EXPECT_EQ(GetYAxis(m), vector3(0, 0, 1));
  SetXAxis(m, vector3(0, 3, 4));
  ExpectNear(GetXAxis(m), vector3(0, 0.6f, 0.8f), 1e-6f, "x");
  SetZAxis(m, vector3(0, 0, 0));
  EXPECT_EQ(GetZAxis(m), vector3(0, 0, 1));
  SetTranslation(m, vector3(1, 2, 3));
  AddTranslation(m, vector3(1, 1, 1));
  EXPECT_EQ(GetTranslation(m), vector3(2, 3, 4));
}

TEST(FXMath, TranslationsAndRotationsApplyInTheMatrixOwnFrame) {
  // A frame turned a quarter about y (its x axis is world −z) at (10, 0, 0).
  matrix4 m;
  MakeRotateY(m, 3.14159265f / 2.0f);
  EXPECT_EQ(GetTranslation(m), vector3(0, 0, 0));
  ExpectNear(GetXAxis(m), vector3(0, 0, 1), 1e-6f, "rotated x");
  SetTranslation(m, vector3(10, 0, 0));
  TranslateSelf(m, vector3(2, 0, 0));
  ExpectNear(GetTranslation(m), vector3(10, 0, 2), 1e-6f, "moved along its own x");
  // Turning about its own x leaves that axis and the translation where they were.
  Matrix4RotateX(m, 0.7f);
  ExpectNear(GetXAxis(m), vector3(0, 0, 1), 1e-6f, "own x kept");
  ExpectNear(GetTranslation(m), vector3(10, 0, 2), 1e-6f, "translation kept");
  matrix4 z;
  Matrix4RotateZ(z, 3.14159265f / 2.0f);
  ExpectNear(GetXAxis(z), vector3(0, -1, 0), 1e-6f, "rows of the rotation");
  matrix4 y;
  Matrix4RotateY(y, 3.14159265f / 2.0f);
  ExpectNear(GetXAxis(y), GetXAxis(m), 1e-6f, "same as MakeRotateY on the identity");
}

TEST(FXMath, DistanceToASegmentMeasuresToTheNearestPoint) {
  const vector3 a(0, 0, 0), b(10, 0, 0);
  const struct {
    vector3 p;
    vector3 from, to;
    float expected;
  } cases[] = {
      {{5, 3, 0}, a, b, 9.0f},     // beside the middle
      {{-2, 0, 0}, a, b, 4.0f},    // before the start
      {{13, 4, 0}, a, b, 25.0f},   // beyond the end: to the end point
      {{10, 0, 0}, a, b, 0.0f},    // on the end
      {{3, 4, 0}, a, a, 25.0f},    // a segment of no length, without a division
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(DistanceToLineSegmentSqr(c.p, c.from, c.to), c.expected);
  EXPECT_FALSE(std::isnan(DistanceToLineSegmentSqr(vector3(0, 0, 0), a, a)));
}

}  // namespace
