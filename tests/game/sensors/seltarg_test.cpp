// Selection targets against a fixed camera at the origin looking down -z (70 degree view,
// aspect 1): circles set by hand, a one-joint model with a box and a collision mesh placed in
// front of the camera, and the projected triangles and clipping on their own.

#include "game/sensors/seltarg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/math/collision.h"
#include "game/view/camera.h"
#include "model/hierarchy/hierarchydynamic.h"
#include "tests/model/hierarchy/hierarchy_fixture.h"

namespace {

ProjectedVertex V(float x, float y, uint32_t outcode = 0) {
  ProjectedVertex v;
  v.x = x;
  v.y = y;
  v.outcode = outcode;
  return v;
}

class SelTargTest : public ::testing::Test {
 protected:
  void SetUp() override {
    selTargSetAspectForTests(1.0f);
    selTargSetFrameForTests(7);
  }
  void TearDown() override {
    selTargSetAspectForTests(0.0f);
    selTargSetFrameForTests(-1);
  }

  /// A one-joint model whose root carries a box of half-size 10 and, when mesh is set, a
  /// collision mesh: the box's front face (z = +10) as two triangles.
  void MakeModel(bool mesh) {
    tree = ImportTree({Joint("Root", "")});
    ASSERT_EQ(tree.hierarchy->importError(), "");
    HierarchyJoint* root = tree.hierarchy->getRoot();
    root->setCollisionBox(Collision::OBB({-10, -10, -10}, {10, 10, 10}));
    if (mesh) {
      root->SetCollisionMesh(new Collision::Mesh({{-10, -10, 10}, {10, -10, 10}, {10, 10, 10}, {-10, 10, 10}},
                                                 {0, 1, 2, 0, 2, 3}, Collision::OBB({-10, -10, 10}, {10, 10, 10})));
    }
    dynamic = std::make_unique<HierarchyDynamic>();
    dynamic->mirrorStatic(tree.hierarchy.get());
  }

  Camera camera;
  matrix3 orientation;
  ImportedTree tree;
  std::unique_ptr<HierarchyDynamic> dynamic;
};

TEST_F(SelTargTest, CirclePointTests) {
  struct Case {
    float radius, px, py;
    bool hit;
  };
  const Case cases[] = {
      {0.005f, 0.509f, 0.5f, true},    // a small circle still catches the mouse within 0.01
      {0.005f, 0.5f, 0.511f, false},   // ... but not beyond it
      {0.0f, 0.5f, 0.5f, false},       // a circle of radius 0 never does
      {-0.1f, 0.5f, 0.5f, false},      // nor one of negative radius
      {0.1f, 0.57f, 0.57f, true},      // inside the circle
      {0.1f, 0.58f, 0.58f, false},     // outside it
  };
  for (const Case& c : cases) {
    SelTarg t;
    t.x = 0.5f, t.y = 0.5f, t.radius = c.radius, t.depth = 10.0f;
    EXPECT_EQ(t.intersectPoint(c.px, c.py), c.hit) << c.radius << " at " << c.px << "," << c.py;
  }
  // A wide window squeezes y distances by the aspect.
  selTargSetAspectForTests(2.0f);
  SelTarg t;
  t.x = 0.5f, t.y = 0.5f, t.radius = 0.1f, t.depth = 10.0f;
  EXPECT_TRUE(t.intersectPoint(0.5f, 0.69f));
  // A window without height counts as square.
  selTargSetAspectForTests(-3.0f);
  EXPECT_FLOAT_EQ(selTargAspect(), 1.0f);
  EXPECT_FALSE(t.intersectPoint(0.5f, 0.69f));
}

TEST_F(SelTargTest, CircleComputeOnScreenAndCoverage) {
  struct Case {
    vector3 centre;
    bool onScreen;
  };
  const Case cases[] = {
      {{0, 0, -100}, true},
      {{0, 0, 100}, false},     // behind the camera: negative depth
      {{500, 0, -100}, false},  // far off to the right
      {{0, 0, 0}, false},       // on the camera's plane: clip w of 0, no projection
  };
  for (const Case& c : cases) {
    SelTarg t;
    t.compute(c.centre, 5.0f, orientation, 0.0f, &camera);
    EXPECT_EQ(t.isOnScreen(), c.onScreen) << c.centre.x << "," << c.centre.z;
    EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.radius));
    EXPECT_EQ(t.frame, 7u);
  }
  SelTarg t;
  t.compute({0, 0, -100}, 5.0f, orientation, 0.0f, &camera);
  EXPECT_FLOAT_EQ(t.x, 0.5f);
  EXPECT_FLOAT_EQ(t.depth, 100.0f);
  EXPECT_NEAR(t.radius, 0.5f * 5.0f / (100.0f * std::tan(35.0f * 3.14159265f / 180.0f)), 1e-5f);
  // Coverage is the boxed share of the circle's square; an empty band box covers nothing.
  EXPECT_NEAR(t.intersectRect({0.0f, 0.0f, 1.0f, 1.0f}), 1.0f, 1e-5f);
  EXPECT_NEAR(t.intersectRect({0.5f, 0.0f, 1.0f, 1.0f}), 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(t.intersectRect({0.4f, 0.4f, 0.0f, 0.2f}), 0.0f);
  EXPECT_FLOAT_EQ(t.intersectRect({0.4f, 0.4f, 0.2f, 0.0f}), 0.0f);
}

TEST_F(SelTargTest, Rectangles) {
  PrimRectangle out;
  primRectIntersect({0, 0, 1, 1}, {1, 0, 1, 1}, out);  // touching edges
  EXPECT_FLOAT_EQ(out.area(), 0.0f);
  EXPECT_FLOAT_EQ(out.x, 1.0f);
  primRectIntersect({0, 0, 1, 1}, {2, 2, 1, 1}, out);  // apart
  EXPECT_FLOAT_EQ(out.x, 1.0f);
  EXPECT_FLOAT_EQ(out.y, 1.0f);
  EXPECT_TRUE(out.isEmpty());
  primRectIntersect({0, 0, 2, 2}, {1, 1, 2, 2}, out);
  EXPECT_FLOAT_EQ(out.x, 1.0f);
  EXPECT_FLOAT_EQ(out.area(), 1.0f);
  primRectUnion({0, 0, 1, 1}, {2, 3, 1, 1}, out);
  EXPECT_FLOAT_EQ(out.width, 3.0f);
  EXPECT_FLOAT_EQ(out.height, 4.0f);
  PrimRectangle grow = PrimRectangle::emptyStart();
  grow.include(0.25f, 0.5f);
  EXPECT_FLOAT_EQ(grow.x, 0.25f);
  EXPECT_FLOAT_EQ(grow.width, 0.0f);
  grow.include(0.75f, 0.0f);
  EXPECT_FLOAT_EQ(grow.y, 0.0f);
  EXPECT_FLOAT_EQ(grow.width, 0.5f);
  EXPECT_FLOAT_EQ(grow.height, 0.5f);
}

TEST_F(SelTargTest, TriangleRectangleTest) {
  // The rectangle x in [1, 3.5], y in [-1, 1] against the triangle (0,0) (4,0) (0,4).
  IntersectWalkInfo info;
  info.rect = {1.0f, -1.0f, 2.5f, 2.0f};
  PrimRectangle bounds = PrimRectangle::emptyStart();
  info.bounds = &bounds;
  auto at = [&](float x, float y) {
    ProjectedVertex v = V(x, y);
    v.outcode = (x < 1.0f ? ProjectedVertex::Left : x > 3.5f ? ProjectedVertex::Right : 0u) |
                (y < -1.0f ? ProjectedVertex::Below : y > 1.0f ? ProjectedVertex::Above : 0u);
    return v;
  };
  float hit = -1, total = -1;
  // Cut by the box's corner: a five-sided piece of area 2.5 less the corner 0.125.
  const ProjectedVertex tri[3] = {at(0, 0), at(4, 0), at(0, 4)};
  ProjectedVertex clipped[7];
  EXPECT_EQ(verticesClipToRect(clipped, tri, 3, info.rect), 5);
  intersectTriRect(info, tri[0], tri[1], tri[2], &hit, &total);
  EXPECT_FLOAT_EQ(total, 8.0f);
  EXPECT_NEAR(hit, 2.375f, 1e-5f);
  EXPECT_FLOAT_EQ(bounds.width, 4.0f);

  struct Case {
    const char* what;
    ProjectedVertex a, b, c;
    float hit, total;
  };
  const Case cases[] = {
      {"inside", at(1.5f, 0), at(2.5f, 0), at(1.5f, 1), 0.5f, 0.5f},
      {"wholly to the left adds to the total only", at(-3, 0), at(-2, 0), at(-3, 1), 0.0f, 0.5f},
      {"a vertex beyond the far plane adds nothing",
       at(1.5f, 0), at(2.5f, 0), V(1.5f, 1, ProjectedVertex::Far), 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    PrimRectangle own = PrimRectangle::emptyStart();
    info.bounds = &own;
    intersectTriRect(info, c.a, c.b, c.c, &hit, &total);
    EXPECT_NEAR(hit, c.hit, 1e-6f) << c.what;
    EXPECT_NEAR(total, c.total, 1e-6f) << c.what;
    if (c.total == 0.0f) {
      EXPECT_EQ(own.width, -FLT_MAX) << c.what << ": the bounds grew";
    }
  }
  // Clipping a polygon that the rectangle misses leaves nothing; a count outside the scratch
  // storage is refused.
  const ProjectedVertex away[3] = {at(10, 10), at(11, 10), at(10, 11)};
  EXPECT_EQ(verticesClipToRect(clipped, away, 3, info.rect), 0);
  EXPECT_EQ(verticesClipToRect(clipped, tri, kClipMaxInput + 1, info.rect), 0);
}

TEST_F(SelTargTest, TrianglePointTest) {
  IntersectWalkInfo info;
  float hit, total;
  struct Case {
    float px, py, hit;
  };
  for (const Case& c : {Case{0.2f, 0.2f, 1.0f}, Case{0.8f, 0.8f, 0.0f}, Case{0.0f, 0.5f, 0.0f}}) {
    info.rect = {c.px, c.py, 0.0f, 0.0f};
    intersectTriPoint(info, V(0, 0), V(1, 0), V(0, 1), &hit, &total);
    EXPECT_EQ(hit, c.hit) << c.px << "," << c.py;  // a point on an edge is outside
  }
  info.rect = {0.2f, 0.2f, 0.0f, 0.0f};
  intersectTriPoint(info, V(0, 0), V(1, 0), V(0, 1, ProjectedVertex::Far), &hit, &total);
  EXPECT_EQ(hit, 0.0f);
}

TEST_F(SelTargTest, BoxTargetFallsBackToTheCircleOutsideItsRange) {
  MakeModel(false);
  ASSERT_FALSE(PreciseSelTarg::suitableHierarchy(*dynamic));
  struct Case {
    const char* what;
    vector3 at;
    float boxLimit;
    bool usesBox;
  };
  const Case cases[] = {
      {"in range", {0, 0, -100}, 1000.0f, true},
      {"beyond the box limit", {0, 0, -100}, 50.0f, false},
      {"behind the camera", {0, 0, 100}, 1000.0f, false},
  };
  for (const Case& c : cases) {
    OBBSelTarg t(dynamic.get(), c.boxLimit);
    t.compute(c.at, 30.0f, orientation, 0.0f, &camera);
    // The circle of radius 30 reaches past the box of half-size 10: a point in the circle's
    // square but off the box tells the two apart.
    const float px = 0.5f + t.radius * 0.8f;
    EXPECT_EQ(t.intersectPoint(px, 0.5f), !c.usesBox && t.depth > 0.0f) << c.what;
    if (t.depth < 0.0f) continue;
    // A band box right of x = 0.6 misses the box's face (it ends before 0.58) but takes a
    // part of the circle's square.
    const float coverage = t.intersectRect({0.6f, 0.0f, 1.0f, 1.0f});
    if (c.usesBox) {
      EXPECT_EQ(coverage, 0.0f) << c.what;
      EXPECT_NEAR(t.intersectRect({0.5f, 0.0f, 1.0f, 1.0f}), 0.5f, 1e-4f) << c.what;
      EXPECT_EQ(t.boundsFrame(), 7u);
    } else {
      EXPECT_NEAR(coverage, (t.x + t.radius - 0.6f) / (2.0f * t.radius), 1e-4f) << c.what;
    }
  }
}

TEST_F(SelTargTest, BoxBoundsAreCachedPerFrameAndCentred) {
  MakeModel(false);
  OBBSelTarg t(dynamic.get(), 1000.0f);
  t.compute({0, 0, -100}, 30.0f, orientation, 0.0f, &camera);
  PrimRectangle bounds;
  t.getRectangle(bounds, false, 1e9f);
  // The front face at depth 90 spans 10 / (90 tan 35°) of half the screen each way.
  const float half = 0.5f * 10.0f / (90.0f * std::tan(35.0f * 3.14159265f / 180.0f));
  EXPECT_NEAR(bounds.x, 0.5f - half, 1e-4f);
  EXPECT_NEAR(bounds.width, 2.0f * half, 1e-4f);
  EXPECT_EQ(t.boundsFrame(), 7u);
  // Nearer than the asked maximum depth only: otherwise the circle's square.
  PrimRectangle circle;
  t.getRectangle(circle, false, 50.0f);
  EXPECT_NEAR(circle.width, 2.0f * t.radius, 1e-6f);
  // An object off the centre gets a rectangle centred on its own centre.
  OBBSelTarg side(dynamic.get(), 1000.0f);
  side.compute({5, 0, -100}, 30.0f, orientation, 0.0f, &camera);
  PrimRectangle centred;
  side.getRectangleCentred(centred, false, 1e9f);
  EXPECT_NEAR(centred.x + centred.width * 0.5f, side.x, 1e-5f);
  EXPECT_NEAR(centred.y + centred.height * 0.5f, side.y, 1e-5f);
}

TEST_F(SelTargTest, PreciseTargetTestsTheMeshTriangles) {
  MakeModel(true);
  ASSERT_TRUE(PreciseSelTarg::suitableHierarchy(*dynamic));
  PreciseSelTarg t(dynamic.get(), 1000.0f, 8000.0f);
  t.compute({0, 0, -100}, 30.0f, orientation, 0.0f, &camera);
  EXPECT_TRUE(t.intersectPoint(0.5f, 0.5f));
  EXPECT_FALSE(t.intersectPoint(0.5f + t.radius * 0.8f, 0.5f));
  EXPECT_NEAR(t.intersectRect({0.0f, 0.0f, 1.0f, 1.0f}), 1.0f, 1e-5f);
  EXPECT_NEAR(t.intersectRect({0.0f, 0.0f, 0.5f, 1.0f}), 0.5f, 1e-3f);
  EXPECT_EQ(t.intersectRect({0.0f, 0.0f, 0.0f, 1.0f}), 0.0f);
  // A trailing index that makes no whole triangle, and one naming a missing vertex, are
  // ignored.
  auto* mesh = const_cast<Collision::Mesh*>(tree.hierarchy->getRoot()->getCollisionMesh());
  mesh->indices.insert(mesh->indices.end(), {0, 1, 99, 2});
  EXPECT_NEAR(t.intersectRect({0.0f, 0.0f, 0.5f, 1.0f}), 0.5f, 1e-3f);
}

}  // namespace
