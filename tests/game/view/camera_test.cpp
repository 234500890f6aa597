#include "game/view/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A camera placed by hand: the view matrix is what a subclass would write.
class PlacedCamera : public Camera {
 public:
  void setView(const matrix4& view) {
    m_viewMatrix = view;
    update();
  }
};

// The view of an eye at `eye` looking along −z of the world (the identity rotation).
matrix4 viewFrom(const vector3& eye) {
  matrix4 v;
  v.m[12] = -eye.x;
  v.m[13] = -eye.y;
  v.m[14] = -eye.z;
  return v;
}

matrix4 expectedFrustum(float l, float r, float b, float t, float n, float f) {
  matrix4 m = matrix4::zero;
  m.m[0] = 2 * n / (r - l);
  m.m[5] = 2 * n / (t - b);
  m.m[8] = (r + l) / (r - l);
  m.m[9] = (t + b) / (t - b);
  m.m[10] = -(f + n) / (f - n);
  m.m[11] = -1;
  m.m[14] = -2 * f * n / (f - n);
  return m;
}

void expectNear(const matrix4& a, const matrix4& b) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-4f * (1.0f + std::fabs(b.m[i]))) << "element " << i;
}

void expectNear(const vector3& a, const vector3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Camera, NewCameraHasItsDefaultsAndProjection) {
  Camera camera;
  EXPECT_EQ(camera.getVerticalFOV(), 70.0f);
  EXPECT_EQ(camera.getAspectRatio(), 1.0f);
  EXPECT_EQ(camera.getNearClip(), 3.0f);
  EXPECT_EQ(camera.getFarClip(), 900000.0f);
  EXPECT_EQ(camera.getWindow(), (vector4{0, 1, 0, 1}));
  EXPECT_EQ(camera.getPosition(), vector3::zero);
  const float top = 3.0f * std::tan(35.0f * kPi / 180.0f);
  expectNear(camera.getProjectionMatrix(), expectedFrustum(-top, top, -top, top, 3, 900000));
}

TEST(Camera, ProjectionKeepsIdentityOrLastValueForUnusableSettings) {
  struct Case {
    const char* what;
    float nearClip, farClip;
    vector4 window;
  };
  const Case cases[] = {
      {"near 0", 0.0f, 900000.0f, {0, 1, 0, 1}},
      {"far below 0", 3.0f, -1.0f, {0, 1, 0, 1}},
      {"window without width", 3.0f, 900000.0f, {0.5f, 0.5f, 0, 1}},
      {"window without height", 3.0f, 900000.0f, {0, 1, 0.25f, 0.25f}},
  };
  for (const Case& c : cases) {
    Camera camera;
    camera.setNearClip(c.nearClip);
    camera.setFarClip(c.farClip);
    vector4 window = c.window;
    camera.setWindow(window);
    camera.update();
    EXPECT_EQ(camera.getProjectionMatrix(), matrix4::ident) << c.what;
    for (float e : camera.getProjectionMatrix().m) EXPECT_TRUE(std::isfinite(e)) << c.what;
  }
  // Straight through the generator, an empty rectangle leaves the matrix as it was.
  matrix4 m = matrix4::zero;
  m.m[3] = 7.0f;
  const matrix4 before = m;
  GenFrustum(m, 1, 1, -1, 1, 3, 100);
  EXPECT_EQ(m, before);
}

TEST(Camera, WindowProjectsPartOfTheView) {
  Camera camera;
  vector4 left{0.0f, 0.5f, 0.0f, 1.0f};
  camera.setWindow(left);
  camera.update();
  const float top = 3.0f * std::tan(35.0f * kPi / 180.0f);
  expectNear(camera.getProjectionMatrix(), expectedFrustum(-top, 0.0f, -top, top, 3, 900000));
}

TEST(Camera, FieldsOfViewAndVectors) {
  Camera camera;
  camera.setAspectRatio(4.0f / 3.0f);
  EXPECT_NEAR(camera.getHorizontalFOV(), 93.3333f, 1e-3f);
  // The setters store; the projection follows only on update.
  const matrix4 before = camera.getProjectionMatrix();
  camera.setVerticalFOV(50.0f);
  EXPECT_EQ(camera.getProjectionMatrix(), before);
  camera.update();
  EXPECT_NE(camera.getProjectionMatrix(), before);

  PlacedCamera placed;
  placed.setView(viewFrom({10, 20, 30}));
  expectNear(placed.getPosition(), {10, 20, 30});
  vector3 up, right, normal;
  placed.getUpVector(up);
  placed.getRightVector(right);
  placed.getNormalVector(normal);
  EXPECT_EQ(up, (vector3{0, 1, 0}));
  EXPECT_EQ(right, (vector3{1, 0, 0}));
  EXPECT_EQ(normal, (vector3{0, 0, -1}));
}

TEST(Camera, MouseRay) {
  PlacedCamera camera;
  camera.setView(viewFrom({0, 0, 0}));
  vector3 dir;
  camera.getMouseRay(0.5f, 0.5f, dir);
  expectNear(dir, {0, 0, -1});
  // The top edge of the view lies half the field of view above the centre.
  camera.getMouseRay(0.5f, 1.0f, dir);
  EXPECT_NEAR(std::atan2(dir.y, -dir.z), 35.0f * kPi / 180.0f, 1e-5f);

  // Vectors that cancel out give a ray along +z.
  PlacedCamera degenerate;
  degenerate.setView(matrix4::zero);
  degenerate.getMouseRay(0.5f, 0.5f, dir);
  EXPECT_EQ(dir, (vector3{0, 0, 1}));
}

TEST(Frustum, PointsAndSpheres) {
  PlacedCamera camera;
  camera.setView(viewFrom({0, 0, 100}));
  Frustum f;
  camera.createFrustum(f);
  expectNear(f.apex(), {0, 0, 100});
  // In front at any distance, beyond the far clip too; behind the eye never, however near.
  EXPECT_TRUE(f.insideFrustum({0, 0, 99.999f}));
  EXPECT_TRUE(f.insideFrustum({0, 0, -5.0e6f}));
  EXPECT_FALSE(f.insideFrustum({0, 0, 100.001f}));
  EXPECT_FALSE(f.insideFrustum({0, 0, 101}));
  // 35° off axis is the edge; a little further out is outside the side plane.
  const float edge = 100.0f * std::tan(35.0f * kPi / 180.0f);
  EXPECT_TRUE(f.insideFrustum({0, edge - 0.01f, 0}));
  EXPECT_FALSE(f.insideFrustum({0, edge + 0.5f, 0}));
  EXPECT_FALSE(f.insideFrustum({-edge - 0.5f, 0, 0}));
  // A sphere whose centre is outside a side plane by less than its radius still counts.
  const float outside = (edge + 1.0f - edge) * std::cos(35.0f * kPi / 180.0f);  // distance to the plane
  EXPECT_TRUE(f.isSphereInside({0, edge + 1.0f, 0}, outside + 0.01f));
  EXPECT_FALSE(f.isSphereInside({0, edge + 1.0f, 0}, outside - 0.01f));
  EXPECT_TRUE(f.isSphereInside({0, 0, 100.5f}, 1.0f));
  EXPECT_FALSE(f.isSphereInside({0, 0, 102}, 1.0f));
}

TEST(Frustum, BoxesInsideOutsideAndCrossing) {
  PlacedCamera camera;
  camera.setView(viewFrom({0, 0, 0}));
  Frustum f;
  camera.createFrustum(f);
  EXPECT_EQ(f.AABBIntersection({-1, -1, -20}, {1, 1, -10}), 1);
  EXPECT_EQ(f.AABBIntersection({-1, -1, 5}, {1, 1, 10}), 0);
  EXPECT_EQ(f.AABBIntersection({-1, -1, -1}, {1, 1, 1}), 2);
  EXPECT_EQ(f.AABBIntersection({500, -1, -10}, {600, 1, -5}), 0);

  // Looking along +z from the origin, the top plane's normal is (0, c, −s); a box whose far
  // corner is (x, s, c) lies exactly on that plane (c·s − s·c is exactly 0) and crosses it.
  Frustum g;
  g.setPerspective(kPi / 2, 1.0f, 3.0f, 900000.0f);
  g.transform({0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0});
  const vector3 top = g.plane(Frustum::Top).normal;
  const float c = top.y, s = -top.z;
  EXPECT_EQ(g.AABBIntersection({-0.01f, 0.0f, c}, {0.01f, s, c + 10.0f}), 2);
  EXPECT_EQ(g.AABBIntersection({-0.01f, 0.0f, c}, {0.01f, s * 0.99f, c + 10.0f}), 1);
}

TEST(Camera, ProjectedAreaAndScreenSize) {
  PlacedCamera camera;
  camera.setView(viewFrom({0, 0, 0}));
  const float t = std::tan(35.0f * kPi / 180.0f);
  const float s = 10.0f / 100.0f / t;
  EXPECT_NEAR(cameraCalculateArea(&camera, {0, 0, -100}, 10.0f), kPi * s * s, 1e-6f);
  // Behind the eye the near clip stands in for the depth.
  const float sNear = 10.0f / 3.0f / t;
  EXPECT_NEAR(cameraCalculateArea(&camera, {0, 0, 50}, 10.0f), kPi * sNear * sNear, 1e-4f);
  // A length the view's width covers at a depth fills the whole viewport (fraction 1 of the
  // half-width twice over: 0.5 × P[0] × size / w).
  const float width = 2.0f * 100.0f * t;
  EXPECT_NEAR(cameraScreenSpaceSizeFromWorldSpace(&camera, {0, 0, -100}, width), 1.0f, 1e-5f);
  EXPECT_NEAR(cameraScreenSpaceSizeFromCameraSpace(&camera, {0, 0, -100, 1}, width), 1.0f, 1e-5f);
}

TEST(Plane3, CarriedByAMatrix) {
  Plane3 plane{0, 1, 0, -5};  // y = 5
  const Plane3 before = plane;
  plane *= matrix4::ident;
  EXPECT_EQ(plane.x, before.x);
  EXPECT_EQ(plane.y, before.y);
  EXPECT_EQ(plane.z, before.z);
  EXPECT_EQ(plane.d, before.d);
  matrix4 move;
  move.m[12] = 1;
  move.m[13] = 2;
  move.m[14] = 3;
  plane *= move;  // now y = 7
  EXPECT_EQ(plane.y, 1.0f);
  EXPECT_EQ(plane.d, -7.0f);
  // A quarter turn about z carries +y to −x (rows: right, up, forward).
  matrix4 turn{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Plane3 tilted{0, 1, 0, -5};
  tilted *= turn;
  // A point on the plane, carried, stays on the carried plane.
  const vector3 p = vector3{3, 5, 2} * turn;
  EXPECT_NEAR(tilted.x * p.x + tilted.y * p.y + tilted.z * p.z + tilted.d, 0.0f, 1e-6f);
}

}  // namespace
