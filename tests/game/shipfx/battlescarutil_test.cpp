/*
 * Checks the BattleScarUtil helpers that weigh, orient, project and prune a cut of triangles for a
 * decal, and the hooks that clear alpha along texture borders. Small meshes are built by hand from
 * unshared triangles, so the expected areas, normals and surviving triangles can be worked out on
 * paper. Each test builds its own data and shares no state with the others. The pruning functions
 * change their arrays in place, so those tests copy a mesh first when they need its earlier state.
 */
#include "game/shipfx/battlescarutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/players/gamerandom.h"

namespace {

using namespace BattleScarUtil;

// Sets only position, normal and the first uv pair; other fields keep whatever FatVertex's default
// initialisation leaves, so a test that reads more must set it first.
FatVertex Vertex(vector3 p, vector3 n = {0, 0, 1}, float u = 0, float v = 0) {
  FatVertex f;
  f.position[0] = p.x, f.position[1] = p.y, f.position[2] = p.z, f.position[3] = 1;
  f.normal[0] = n.x, f.normal[1] = n.y, f.normal[2] = n.z, f.normal[3] = 1;
  f.uv[0][0] = u, f.uv[0][1] = v;
  return f;
}

// A cut of unshared triangles: each entry the first corner, the triangle spanning +1 in x and y
// from it, all three corners with normal n.
TempMesh Cut(const std::vector<std::pair<vector3, vector3>>& triangles) {
  TempMesh mesh;
  // Refs start at 10 to stay distinct from triangle indices: triangle k carries 10 + k, which lets
  // a test name the survivors after pruning.
  uint16_t ref = 10;
  for (const auto& [p, n] : triangles) {
    // Each triangle has area 0.5 and the same winding whatever n is, so tests that vary n show
    // results that depend on the vertex normals, not on the corners' geometry.
    for (const vector3& c : {p, p + vector3(1, 0, 0), p + vector3(0, 1, 0)}) {
      // The index is the vertex count before the push, so it must be taken first.
      mesh.triIndices.push_back(static_cast<uint16_t>(mesh.vertices.size()));
      mesh.vertices.push_back(Vertex(c, n));
    }
    mesh.refTris.push_back(ref++);
  }
  return mesh;
}

// The bound is on the squared length, so points may differ by up to 1e-5.
bool Near(const vector3& a, const vector3& b) { return (a - b).lengthSquared() < 1e-10f; }

TEST(BattleScarUtil, AreasInsideTheSphereWeighTheCut) {
  // The 9.0f passed below acts as a squared radius. The third triangle's corners lie at squared
  // distances 6.76, 12.96 and 7.76, so one is outside and the triangle straddles the edge.
  const TempMesh mesh = Cut({{{0, 0, 0}, {0, 0, 1}}, {{50, 0, 0}, {0, 0, 1}}, {{2.6f, 0, 0}, {0, 0, 1}}});
  std::vector<float> areas;
  float smallest = -1;
  const float total = triListAreaInSphere(mesh.vertices, mesh.triIndices, {0, 0, 0}, 9.0f, 16, 0.001f, areas, &smallest);
  ASSERT_EQ(areas.size(), 3u);
  EXPECT_FLOAT_EQ(areas[0], 0.5f) << "wholly inside: its full area";
  EXPECT_EQ(areas[1], 0.0f) << "wholly outside: nothing";
  EXPECT_GT(areas[2], 0.0f) << "the sphere's edge crosses it: the pieces whose centroids are inside";
  EXPECT_LT(areas[2], 0.5f);
  EXPECT_FLOAT_EQ(total, areas[0] + areas[2]);
  EXPECT_FLOAT_EQ(smallest, 0.5f / 16) << "depth 16 splits twice";

  std::vector<float> none{0, 0, 0, 0};
  // A zero total cannot be divided by, so the weight is shared evenly: four entries get 0.25 each.
  normalizeTriAreas(none, 0.0f);
  EXPECT_EQ(none, (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f}));
  normalizeTriAreas(areas, total);
  EXPECT_FLOAT_EQ(areas[0] + areas[1] + areas[2], 1.0f);
}

TEST(BattleScarUtil, NormalsAndScalesOfTheCut) {
  const std::vector<float> weights{1, 1};
  // The corner normals become +z, -z and zero. Their sum has no direction to normalise, and the
  // expected result is the fallback (0, 0, 1).
  TempMesh opposed = Cut({{{0, 0, 0}, {0, 0, 1}}});
  opposed.vertices[1].normal[2] = -1;
  opposed.vertices[2].normal[2] = 0;
  EXPECT_EQ(averageNormal(opposed.vertices, opposed.triIndices, weights), vector3(0, 0, 1)) << "normals summing to zero";
  const TempMesh tilted = Cut({{{0, 0, 0}, {1, 0, 0}}, {{3, 0, 0}, {0, 1, 0}}});
  EXPECT_TRUE(Near(averageNormal(tilted.vertices, tilted.triIndices, weights), vector3(0.70710677f, 0.70710677f, 0)));
  // One triangle faces the normal (1 / 1), one is seen edge-on and adds nothing; the mean is over both.
  const TempMesh faceAndEdge = Cut({{{0, 0, 0}, {0, 0, 1}}, {{3, 0, 0}, {1, 0, 0}}});
  EXPECT_FLOAT_EQ(averageTexScale({0, 0, 1}, faceAndEdge.vertices, faceAndEdge.triIndices, weights), 0.5f);
}

TEST(BattleScarUtil, OrientationsLieAcrossTheNormal) {
  RandomStream random(false);
  for (int i = 0; i < 20; ++i) {
    vector3 u, v;
    randomOrient({0, 0, 1}, u, v, random);
    EXPECT_NEAR(v.z, 0.0f, 1e-6f);
    EXPECT_NEAR(v.length(), 1.0f, 1e-5f);
    // Here u is normal x v, while shipAlignUV below yields v x normal, so the two give opposite
    // handedness for the same v.
    EXPECT_TRUE(Near(u, cross(vector3(0, 0, 1), v)));
    shipAlignUV({0, 0, 1}, u, v, random);
    EXPECT_TRUE(Near(v, {1, 0, 0}) || Near(v, {-1, 0, 0}) || Near(v, {0, 1, 0}) || Near(v, {0, -1, 0}));
    EXPECT_TRUE(Near(u, cross(v, vector3(0, 0, 1))));
    shipAlignUV({1, 0, 0}, u, v, random);
    EXPECT_EQ(v.x, 0.0f) << "the ship's x-facing side aligns v with y or z";
  }
  vector3 u, v;
  randomOrient({0, 0, 0}, u, v, random);
  EXPECT_EQ(v, vector3(0, 0, 1)) << "a normal without direction ends the draws";
}

TEST(BattleScarUtil, ProjectionPutsTheCentreInTheTexturesMiddle) {
  std::vector<FatVertex> vertices{Vertex({2, 3, 4}), Vertex({4, 3, 4}), Vertex({2, 2, 4})};
  matrix3 frame;
  vector3 centre;
  // An offset of 2 along the u axis moves u from 0.5 to 1.0, and an offset of -1 along the v axis
  // moves v to 0.375. That is 0.25 and 0.125 per unit, the same two-to-one ratio as the arguments
  // 1.0f and 0.5f.
  projectUVs({2, 3, 4}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 1.0f, 0.5f, 2.0f, vertices, &frame, &centre);
  EXPECT_FLOAT_EQ(vertices[0].uv[0][0], 0.5f);
  EXPECT_FLOAT_EQ(vertices[0].uv[0][1], 0.5f);
  EXPECT_FLOAT_EQ(vertices[1].uv[0][0], 1.0f);
  EXPECT_FLOAT_EQ(vertices[2].uv[0][1], 0.375f);
  EXPECT_EQ(frame.GetRow(0), vector3(1, 0, 0));
  EXPECT_EQ(frame.GetRow(2), vector3(0, 0, 1));
  EXPECT_EQ(centre, vector3(2, 3, 4));
}

TEST(BattleScarUtil, PruningKeepsWhatTheDecalCoversAndFaces) {
  // A triangle is untextured when all three corners lie on or beyond the same side of 0..1 in a
  // tested axis; touching 0 or 1 exactly still counts as outside. Corners at v = -1, 0 and 1 fall
  // on both sides, so that triangle stays. An axis whose flag is false is ignored.
  const struct {
    float u[3];
    float v[3];
    bool testU, testV, textured;
  } cases[] = {
      {{-0.2f, -0.1f, 0}, {0.5f, 0.5f, 0.5f}, true, true, false},
      {{-0.2f, -0.1f, 0}, {0.5f, 0.5f, 0.5f}, false, true, true},
      {{1, 1.5f, 2}, {0.5f, 0.5f, 0.5f}, true, false, false},
      {{0.5f, 0.5f, 0.5f}, {-1, 0, 1}, true, true, true},
      {{0.5f, 0.5f, 0.5f}, {1, 1, 1}, false, true, false},
  };
  for (const auto& c : cases) {
    const float uv[3][2] = {{c.u[0], c.v[0]}, {c.u[1], c.v[1]}, {c.u[2], c.v[2]}};
    EXPECT_EQ(isTextured(uv, c.testU, c.testV), c.textured) << c.u[0] << " " << c.v[0];
  }

  TempMesh cut = Cut({{{0, 0, 0}, {0, 0, 1}}, {{2, 0, 0}, {0, 0, -1}}, {{4, 0, 0}, {0, 0, 1}}});
  for (FatVertex& v : cut.vertices) v.uv[0][0] = v.uv[0][1] = 0.5f;
  // Vertices 3 to 5 belong to the second triangle alone, so only it leaves the texture, and only
  // in u. Testing v alone therefore keeps all three.
  for (int c = 3; c < 6; ++c) cut.vertices[c].uv[0][0] = -0.5f;
  TempMesh onlyV = cut;
  pruneUntexturedTris(onlyV.vertices, onlyV.triIndices, onlyV.refTris, false, true);
  EXPECT_EQ(onlyV.refTris.size(), 3u);
  pruneUntexturedTris(cut.vertices, cut.triIndices, cut.refTris, true, true);
  EXPECT_EQ(cut.refTris, (std::vector<uint16_t>{10, 12}));
  // Survivors are packed and renumbered: the third triangle, which starts at x = 4, now owns
  // vertices 3 to 5.
  EXPECT_EQ(cut.triIndices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(cut.vertices[3].position[0], 4.0f);

  TempMesh facing = Cut({{{0, 0, 0}, {0, 0, -1}}, {{2, 0, 0}, {0, 0, 1}}, {{4, 0, 0}, {0, 0, -1}}, {{6, 0, 0}, {0, 0, 1}}});
  const TempMesh before = facing;
  // A zero direction rejects nothing, so all four triangles are counted and their order is
  // untouched.
  EXPECT_EQ(pruneNonIncidentFaces({0, 0, 0}, facing.vertices, facing.triIndices, facing.refTris), 4);
  EXPECT_EQ(facing.refTris, before.refTris);
  // Triangles whose normals oppose the direction stay. Removing ref 10 moves 13 into its slot,
  // giving 13, 11, 12; then 12 goes, leaving 13, 11. Callers cannot rely on the original order.
  EXPECT_EQ(pruneNonIncidentFaces({0, 0, -1}, facing.vertices, facing.triIndices, facing.refTris), 2);
  EXPECT_EQ(facing.refTris, (std::vector<uint16_t>{13, 11})) << "each removed triangle swaps with the last";
  EXPECT_EQ(facing.vertices.size(), 6u);
  EXPECT_EQ(facing.triIndices.size(), 6u);
  EXPECT_EQ(facing.vertices[0].position[0], 6.0f);
}

TEST(BattleScarUtil, LoadHooksClearTheAlphaOfTheBorders) {
  // In a 4 x 4 image the full border is 12 pixels, and two opposite sides are 8. A format without
  // alpha must leave the buffer alone.
  const struct {
    void (*hook)(TextureFormat, int, int, int, unsigned char*);
    TextureFormat format;
    int cleared;
  } cases[] = {
      {&clearBorderCB, rgba32, 12},
      {&clearLeftRightBorderCB, rgba32, 8},
      {&clearTopBotBorderCB, rgba32, 8},
      {&clearBorderCB, rgb24, 0},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> pixels(4 * 4 * 4, 255);
    c.hook(c.format, 0, 4, 4, pixels.data());
    int zero = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      if (pixels[i] != 0) continue;
      ++zero;
      EXPECT_EQ(i % 4, 3u) << "only alpha changes";
    }
    EXPECT_EQ(zero, c.cleared);
  }
  // Both two-sided hooks clear 8 pixels, so the count cannot tell them apart. Row 1 can: its first
  // pixel is on the left border, its second is interior.
  std::vector<unsigned char> image(4 * 4 * 4, 255);
  clearLeftRightBorderCB(rgba32, 0, 4, 4, image.data());
  EXPECT_EQ(image[(1 * 4 + 0) * 4 + 3], 0);
  EXPECT_EQ(image[(1 * 4 + 1) * 4 + 3], 255);
}

}  // namespace
