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

// The view of an eye at `eye` looking along `forward` with `up` roughly above: columns right,
// up and −forward, so the camera's own vectors read back as given.
matrix4 viewLooking(const vector3& eye, vector3 forward, const vector3& upHint) {
  forward.Normalize();
  vector3 right = cross(forward, upHint);
  right.Normalize();
  const vector3 up = cross(right, forward);
  matrix4 v;
  const vector3 columns[3] = {right, up, -forward};
  for (int c = 0; c < 3; ++c) {
    v.m[c] = columns[c].x;
    v.m[4 + c] = columns[c].y;
    v.m[8 + c] = columns[c].z;
    v.m[12 + c] = -dot(columns[c], eye);
  }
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
  // Depth along the view, not distance: anything nearer than the near clip, and anything behind
  // the eye however far, is measured at the near clip.
  struct Case {
    const char* what;
    float along;  // signed distance from the eye along the viewing direction
    float depth;  // the depth the area is taken at
  };
  const Case cases[] = {
      {"in front", 100.0f, 100.0f},   {"at the near clip", 3.0f, 3.0f}, {"inside the near clip", 1.0f, 3.0f},
      {"at the eye", 0.0f, 3.0f},     {"just behind", -1.0f, 3.0f},     {"far behind", -100.0f, 3.0f},
  };
  PlacedCamera turned;
  const vector3 eye{5, -7, 11}, forward{-1, 0, 0};
  turned.setView(viewLooking(eye, forward, {0, 1, 0}));
  for (const Case& c : cases) {
    const float s = 10.0f / c.depth / t;
    const float expected = kPi * s * s;
    EXPECT_NEAR(cameraCalculateArea(&camera, {0, 0, -c.along}, 10.0f), expected, 1e-4f * expected) << c.what;
    EXPECT_NEAR(cameraCalculateArea(&turned, eye + forward * c.along + vector3{0, 2, 3}, 10.0f), expected,
                1e-4f * expected)
        << c.what << ", turned view";
  }
  // A length the view's width covers at a depth fills the whole viewport (fraction 1 of the
  // half-width twice over: 0.5 × P[0] × size / w).
  const float width = 2.0f * 100.0f * t;
  EXPECT_NEAR(cameraScreenSpaceSizeFromWorldSpace(&camera, {0, 0, -100}, width), 1.0f, 1e-5f);
  EXPECT_NEAR(cameraScreenSpaceSizeFromCameraSpace(&camera, {0, 0, -100, 1}, width), 1.0f, 1e-5f);
}

TEST(Frustum, TurnedViewsKeepTheVolumeInFront) {
  // A view turned to look down −x and one tilted and rolled: straight ahead is inside at any
  // distance (there is no far plane), behind the eye is outside, and just past each side edge
  // is outside while just within it is inside.
  struct Case {
    const char* what;
    vector3 eye, forward, upHint;
  };
  const Case cases[] = {
      {"down -x", {10, 20, 30}, {-1, 0, 0}, {0, 1, 0}},
      {"down +z", {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {"tilted and rolled", {-50, 400, 7}, {1, -2, 0.5f}, {0.3f, 0.2f, 1}},
  };
  const float fov = 60.0f, aspect = 1.5f;
  const float v = fov * 0.5f * kPi / 180.0f, h = v * aspect;
  for (const Case& c : cases) {
    PlacedCamera camera;
    camera.setVerticalFOV(fov);
    camera.setAspectRatio(aspect);
    camera.setView(viewLooking(c.eye, c.forward, c.upHint));
    vector3 forward, up, right;
    camera.getNormalVector(forward);
    camera.getUpVector(up);
    camera.getRightVector(right);
    vector3 wanted = c.forward;
    expectNear(forward, wanted.Normalize(), 1e-5f);
    expectNear(camera.getPosition(), c.eye, 1e-3f);
    Frustum f;
    camera.createFrustum(f);
    expectNear(f.apex(), c.eye, 1e-3f);

    const float depth = 200.0f;
    const vector3 ahead = c.eye + forward * depth;
    EXPECT_TRUE(f.insideFrustum(ahead)) << c.what;
    EXPECT_TRUE(f.insideFrustum(c.eye + forward * 0.01f)) << c.what;
    EXPECT_TRUE(f.insideFrustum(c.eye + forward * 2.0e6f)) << c.what << ": beyond the far clip";
    EXPECT_FALSE(f.insideFrustum(c.eye - forward * 0.01f)) << c.what << ": just behind";
    EXPECT_FALSE(f.insideFrustum(c.eye - forward * depth)) << c.what << ": behind";
    // The mirror of an inside point through the eye is outside too.
    EXPECT_FALSE(f.insideFrustum(c.eye - forward * depth + right * 10.0f + up * 10.0f)) << c.what;

    const struct {
      const char* side;
      vector3 dir;
      float halfAngle;
    } edges[] = {{"left", -right, h}, {"right", right, h}, {"top", up, v}, {"bottom", -up, v}};
    for (const auto& e : edges) {
      const vector3 edge = ahead + e.dir * (depth * std::tan(e.halfAngle));
      EXPECT_TRUE(f.insideFrustum(edge - e.dir)) << c.what << ": just within " << e.side;
      EXPECT_FALSE(f.insideFrustum(edge + e.dir)) << c.what << ": just beyond " << e.side;
      EXPECT_TRUE(f.isSphereInside(edge + e.dir, 1.5f)) << c.what << ": sphere over " << e.side;
      EXPECT_EQ(f.AABBIntersection(ahead - vector3{1, 1, 1}, ahead + vector3{1, 1, 1}), 1) << c.what;
      EXPECT_EQ(f.AABBIntersection(edge - vector3{2, 2, 2}, edge + vector3{2, 2, 2}), 2) << c.what << " " << e.side;
      EXPECT_EQ(f.AABBIntersection(edge + e.dir * 10.0f - vector3{2, 2, 2}, edge + e.dir * 10.0f + vector3{2, 2, 2}), 0)
          << c.what << ": box beyond " << e.side;
    }
    // The mouse ray through the middle of the view points straight ahead, into the volume.
    vector3 ray;
    camera.getMouseRay(0.5f, 0.5f, ray);
    EXPECT_TRUE(f.insideFrustum(c.eye + ray * depth)) << c.what;
  }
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
