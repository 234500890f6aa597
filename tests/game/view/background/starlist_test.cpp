/*
 * Checks how star lists turn stars into geometry and draw calls. Point stars become diamonds sized
 * to cover a fixed number of pixels at their distance; build gathers them into one vertex array,
 * which createDisplayList can replace with a display list. Textured stars skip build's geometry
 * and are drawn one quad at a time. The grown bounding sphere, which only point lists have, is
 * tested on its own with random points.
 */
#include "game/view/background/starlist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/stdrandom.h"
#include "game/view/background/backdrop_fixture.h"
#include "model/mesh/vertexarray.h"

namespace {

class Stars : public BackdropTest {
 protected:
  void SetUp() override {
    BackdropTest::SetUp();
    // The settings are static and feed the size of a point star, so they are set again before each
    // test.
    StarList::SetDisplaySettings(55.0f, 10.0f);
  }
  static StarList::Star At(float x, float y, float z, float size = 2.0f) {
    StarList::Star star;
    star.position = vector3(x, y, z);
    star.colour = vector4(1, 1, 1, 1);
    star.size = size;
    return star;
  }
};

TEST_F(Stars, APointStarsDiamondCoversItsPixelsAtItsDistance) {
  const float h = StarList::pointHalfSize(vector3(0, 0, -1000), 2.0f);
  // The size grows with distance, which keeps the pixels covered the same. By numbers: 2 × 10 ×
  // tan(27.5°) × 2 / 1024 × 1000 / 10 is about 2.033. The near distance of 10 cancels out. The
  // next check against 2.03 does not rest on the same formula.
  EXPECT_NEAR(h, 2.0f * 10.0f * std::tan(27.5f * 3.14159265f / 180.0f) * (2.0f / 1024.0f) * 1000.0f / 10.0f, 1e-4f);
  EXPECT_NEAR(h, 2.03f, 0.005f);

  StarList list(StarList::Point);
  list.addStars({At(0, 0, -1000)});
  list.build();
  ASSERT_NE(list.getVertexArray(), nullptr);
  EXPECT_EQ(list.getVertexArray()->getCount(), 4);
  FatVertex v[4];
  StarList::addStarVertices(At(0, 0, -1000), v);
  // Diagonals of 2h through the star, facing the origin.
  EXPECT_NEAR(std::hypot(v[0].position[0] - v[2].position[0], v[0].position[1] - v[2].position[1]), 2 * h, 1e-3f);
  EXPECT_NEAR(std::hypot(v[1].position[0] - v[3].position[0], v[1].position[1] - v[3].position[1]), 2 * h, 1e-3f);
  for (const FatVertex& corner : v) EXPECT_NEAR(corner.position[2], -1000.0f, 1e-3f);
}

TEST_F(Stars, AStarAboveOrBelowTheOriginTakesZAsItsUp) {
  // Such a star lies along the usual up axis, so the two give no sideways direction and another up
  // is needed. Both signs are tried because the up must not flip with the side.
  for (float y : {1000.0f, -1000.0f}) {
    FatVertex v[4];
    StarList::addStarVertices(At(0, y, 0), v);
    const float h = StarList::pointHalfSize(vector3(0, y, 0), 2.0f);
    // Vertex 1 is the star less up × h, vertex 3 the star plus it: up is (0, 0, 1).
    EXPECT_NEAR(v[1].position[2], -h, 1e-4f) << y;
    EXPECT_NEAR(v[3].position[2], h, 1e-4f) << y;
    EXPECT_NEAR(v[1].position[1], y, 1e-3f) << y;
  }
}

TEST_F(Stars, PointListsHaveASphereAndTexturedListsNone) {
  StarList empty(StarList::Point);
  empty.build();
  EXPECT_TRUE(empty.hasBoundingSphere());
  vector3 centre;
  // Starts at -1 so that the 0 below must have been written by getBoundingSphere.
  float radius = -1.0f;
  empty.getBoundingSphere(centre, radius);
  EXPECT_EQ(radius, 0.0f);

  StarList textured(StarList::Textured);
  textured.addStars({At(0, 0, -1000, 30)});
  textured.build();
  EXPECT_FALSE(textured.hasBoundingSphere());
  // A textured list has no vertex array even after build, because its quads are made while
  // drawing.
  EXPECT_EQ(textured.getVertexArray(), nullptr);
}

TEST_F(Stars, TheGrownSphereHoldsEveryPointAdded) {
  // A fixed seed makes the random points the same on each run, so a failure can be repeated.
  StdSrand(71);
  for (int trial = 0; trial < 20; ++trial) {
    BoundingSphere sphere;
    sphere.reset();
    std::vector<vector3> points;
    for (int i = 0; i < 50; ++i) {
      // The remainder runs from 0 to 20000, so coordinates run from -10000 to 10000.
      auto coordinate = [] { return static_cast<float>(StdRand() % 20001) - 10000.0f; };
      points.emplace_back(coordinate(), coordinate(), coordinate());
      sphere.BuildAdd(points.back());
    }
    EXPECT_EQ(sphere.count, 50);
    // Checked after the last point is in, because the centre moves as the sphere grows and earlier
    // points must still be inside. The slack covers float rounding.
    for (const vector3& p : points) EXPECT_LE((p - sphere.centre).length(), sphere.radius * 1.0001f + 0.01f);
  }
  BoundingSphere same;
  same.reset();
  same.BuildAdd(vector3(1, 2, 3));
  same.BuildAdd(vector3(1, 2, 3));
  // Adding the same point again leaves the radius at exactly 0 but is still counted.
  EXPECT_EQ(same.radius, 0.0f);
  EXPECT_EQ(same.count, 2);
}

TEST_F(Stars, AThousandPointStarsDrawInOneCallPerPass) {
  AddBlock("starfield", {"first", "second"}, "static Texture $star\nstatic Vector $scale");
  for (bool list : {false, true}) {
    // A genLists result of 0 means that no list could be made, and the stars then have to keep and
    // draw their vertex array. Both tables are changed so that they agree.
    table.genLists = list ? [](int) { return 7; } : [](int) { return 0; };
    gl.genLists = table.genLists;
    StarList stars(StarList::Point);
    std::vector<StarList::Star> many;
    for (int i = 0; i < 1000; ++i) many.push_back(At(static_cast<float>(i), 100, -5000));
    stars.addStars(many);
    stars.build();
    stars.createDisplayList();
    EXPECT_EQ(stars.getDisplayList(), list ? 7 : 0);
    // Once a list exists the vertex array is given up, so exactly one of the two is present.
    EXPECT_EQ(stars.getVertexArray() == nullptr, list);
    recorder.calls.clear();
    // The return value stays 1 although the block has two passes and the geometry is sent once in
    // each.
    EXPECT_EQ(stars.draw(vector3(0, 1, 0), vector3(1, 0, 0), vector3(0, 0, -1), 0.5f), 1);
    EXPECT_EQ(Count("callList"), list ? 2 : 0);
    const std::vector<RndCall> arrays = Calls("renderVertexArray");
    ASSERT_EQ(arrays.size(), list ? 0u : 2u);
    // 1000 stars with 4 corners each make 4000 vertices.
    for (const RndCall& call : arrays) EXPECT_EQ(call.args, (std::vector<double>{quadList, 4000}));
    // Both passes and their inverses.
    EXPECT_EQ(Widths(), (std::vector<double>{1, 1, 2, 1}));
  }
}

TEST_F(Stars, TexturedStarsDrawOneQuadEachAndPutTheStateBack) {
  StarList stars(StarList::Textured);
  ASSERT_TRUE(stars.setTexture("Data:/Background/Stars/glow.tga"));
  // A texture that cannot be found is refused, and the list still draws both stars afterwards.
  EXPECT_FALSE(stars.setTexture("Data:/Background/Stars/none.tga"));
  stars.addStars({At(0, 0, -1000, 30), At(0, 100, -1000, 10)});
  recorder.calls.clear();
  // The axes are deliberately not of unit length. The return value counts quads, one for each
  // star.
  EXPECT_EQ(stars.draw(vector3(0, 2, 0), vector3(3, 0, 0), vector3(0, 0, -1), 0.25f), 2);
  const std::vector<RndCall> quads = Calls("renderPrimitive");
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].args[0], quadList);
  EXPECT_EQ(Calls("ensureCaps").size(), 1u);
  EXPECT_EQ(Calls("restoreCaps").size(), 1u);
  const std::vector<RndCall> blends = Calls("setDestBlend");
  // Two blend calls: additive before the quads, then the one that puts the old blend back.
  ASSERT_EQ(blends.size(), 2u);
  EXPECT_EQ(blends[0].args, (std::vector<double>{oneBlend}));  // additive
  EXPECT_EQ(Calls("setDepthWrite").back().args, (std::vector<double>{1}));
}

}  // namespace
