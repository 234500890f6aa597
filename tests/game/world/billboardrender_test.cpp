#include <gtest/gtest.h>

#include <cmath>

#include "game/world/billboardrender.h"

namespace {

constexpr float kPi = 3.14159265f;

void ExpectNear(const vector3& a, const vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-3f);
  EXPECT_NEAR(a.y, b.y, 1e-3f);
  EXPECT_NEAR(a.z, b.z, 1e-3f);
}

// A view whose eye axes in world space are right = -z, up = y, back = x (looking along -x).
matrix4 SideView() {
  matrix4 view = matrix4::ident;
  // Column c of the view holds eye axis c in world coordinates.
  const vector3 axes[3] = {vector3(0, 0, -1), vector3(0, 1, 0), vector3(1, 0, 0)};
  for (int c = 0; c < 3; ++c) {
    view(0, c) = axes[c].x;
    view(1, c) = axes[c].y;
    view(2, c) = axes[c].z;
  }
  return view;
}

TEST(BillboardRender, TheTransformFacesTheCameraSpinsInTheScreenPlaneDriftsAndScales) {
  const vector3 at(100.0f, 200.0f, 300.0f);
  struct Case {
    const char* what;
    float rotation, phase, driftPeriod, driftRadius, clock, size, bonus;
    vector3 row0, row2, translation;
  };
  const Case cases[] = {
      {"facing, no spin, no drift", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, vector3(0, 0, -1), vector3(1, 0, 0), at},
      {"a drift period of 0 gives no drift whatever the radius", 0.0f, 1.0f, 0.0f, 500.0f, 7.0f, 1.0f, 0.0f,
       vector3(0, 0, -1), vector3(1, 0, 0), at},
      // MakeRotateZ's first row is (c, -s, 0): a quarter turn lays the model's x along the
      // camera's down, in the screen plane, the face still towards the camera.
      {"a quarter turn of spin stays in the screen plane", kPi / 2, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
       vector3(0, -1, 0), vector3(1, 0, 0), at},
      {"the drift follows the render clock", 0.0f, 0.0f, 2.0f, 50.0f, kPi, 1.0f, 0.0f, vector3(0, 0, -1),
       vector3(1, 0, 0), at + vector3(0.0f, 50.0f, 0.0f)},
      {"a size bonus of 0.5 draws 1.5 times the size", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 0.5f,
       vector3(0, 0, -15), vector3(15, 0, 0), at},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const matrix4 m = BillboardTransform(SideView(), c.rotation, c.phase, c.driftPeriod, c.driftRadius, c.clock, at,
                                         c.size, c.bonus);
    ExpectNear(m.GetRow(0), c.row0);
    ExpectNear(m.GetRow(2), c.row2);
    ExpectNear(m.GetRow(3), c.translation);
  }
}

}  // namespace
