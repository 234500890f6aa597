/*
 * Checks the frames built from a heading, whose matrix rows are right, up and forward: simple
 * headings against exact rows, a slanted one by its properties, and the variant that is given an
 * up vector.
 */
#include "game/world/physics/coordsys.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The pairs 0-1, 1-2 and 2-0 cover all three rows; handedness is not tested.
void ExpectOrthonormal(const matrix3& m) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(m.GetRow(i).length(), 1.0f, 1e-6f) << i;
    EXPECT_NEAR(dot(m.GetRow(i), m.GetRow((i + 1) % 3)), 0.0f, 1e-6f) << i;
  }
}

TEST(CoordSysTest, FramesFromHeadings) {
  struct Case {
    vector3 heading, right, up, forward;
  };
  // The heading's length drops out, a zero heading gives the identity axes, and a vertical one
  // takes z as up, since y is parallel to it.
  for (const Case& c : {Case{{0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, Case{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                        Case{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, Case{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
                        Case{{3, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}) {
    matrix3 m = matrix3::zero;
    physCreateCoordSysFromHeading(m, c.heading);
    EXPECT_EQ(m.GetRow(0), c.right) << c.heading.x << "," << c.heading.y << "," << c.heading.z;
    EXPECT_EQ(m.GetRow(1), c.up) << c.heading.y;
    EXPECT_EQ(m.GetRow(2), c.forward) << c.heading.y;
    ExpectOrthonormal(m);
  }
  matrix3 m;
  physCreateCoordSysFromHeading(m, {1.0f, 2.0f, -3.0f});
  ExpectOrthonormal(m);
  EXPECT_GT(m.GetRow(1).y, 0.0f);
}

TEST(CoordSysTest, HeadingAndUpCopyTheirRows) {
  matrix3 m;
  physCreateCoordSysFromHeadingAndUp(m, {0.0f, 0.0f, 2.0f}, {0.0f, 3.0f, 0.0f});
  EXPECT_EQ(m.GetRow(0), vector3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(m.GetRow(1), vector3(0.0f, 3.0f, 0.0f));
  // Heading and up are parallel here, so their cross product is zero and the right row falls back
  // to z; the given rows keep their lengths.
  physCreateCoordSysFromHeadingAndUp(m, {0.0f, 2.0f, 0.0f}, {0.0f, 3.0f, 0.0f});
  EXPECT_EQ(m.GetRow(0), vector3(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(m.GetRow(2), vector3(0.0f, 2.0f, 0.0f));
}

}  // namespace
