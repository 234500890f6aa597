/*
 * Checks that reference meshes written into a model file load with their lists intact, that
 * damaged ones are refused with a reason, and that sphere queries return the right triangles.
 * Meshes start as writer descriptions, are finished by vodFinishDecalRefMesh, become bytes through
 * ModelBytes and come back through Load. Damage is done either to the description before writing
 * or to the bytes afterwards. The query tests compare a grid with a plain search of the same hull,
 * then use a strip simple enough to work out by hand.
 */
#include "model/hierarchy/decalrefmesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/iff.h"
#include "core/streams/ramstream.h"
#include "model/hierarchy/decalrefmesh_fixture.h"
#include "model/mesh/vodwriter.h"

namespace {

using vr2test::Load;
using vr2test::Loaded;
using vr2test::ModelBytes;

// A closed hull of a box and a cylinder, finished by the writer (with a grid when cells).
VodDecalRefMesh Hull(uint32_t cells) {
  // Passing 0 cells gives the same hull without a grid, which the comparison test relies on.
  VodDecalRefMesh mesh;
  mesh.name = "hull";
  mesh.joint = "Root";
  const float boxCentre[3] = {0, 0, 0}, half[3] = {4, 2, 1};
  const float cylinderCentre[3] = {0, 0, 3};
  // A fatal assertion cannot be used in a function that returns a value, so a refused group is
  // recorded and the function carries on.
  EXPECT_TRUE(vodDecalRefMeshFromGroups({vodBox(boxCentre, half, 0), vodCylinder(cylinderCentre, 2.0f, 2.0f, 40, 0)}, mesh));
  const uint32_t grid[3] = {cells, cells, cells};
  vodFinishDecalRefMesh(mesh, grid);
  return mesh;
}

// The position of the 32-bit little-endian value just after the chunk id.
std::size_t CountAfter(const std::vector<uint8_t>& bytes, const char* id, uint32_t value) {
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t at = text.find(id);
  EXPECT_NE(at, std::string::npos) << id;
  // Moves one byte at a time, so the value need not be aligned, and the first match wins. The
  // value sought should therefore not turn up earlier in the chunk.
  for (std::size_t p = at + 4; p + 4 <= bytes.size(); ++p) {
    uint32_t v;
    std::memcpy(&v, &bytes[p], 4);
    if (v == value) return p;
  }
  // A value that is not found fails the test and yields position 0.
  ADD_FAILURE() << id;
  return 0;
}

void Put32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

TEST(DecalRefMesh, AFormLoadsItsNamesListsAndGrid) {
  VodDecalRefMesh written = Hull(4);
  // Set after the hull is finished but before the bytes are made, so it reaches the file.
  written.description = 77;
  const Loaded loaded = Load(ModelBytes({written}));
  ASSERT_TRUE(loaded.ok) << loaded.why;
  ASSERT_EQ(loaded.meshes.size(), 1u);
  const DecalRefMesh& mesh = *loaded.meshes[0];
  EXPECT_STREQ(mesh.getName(), "hull");
  EXPECT_STREQ(mesh.getParentName(), "Root");
  EXPECT_STREQ(mesh.getModelName(), "ship");
  EXPECT_EQ(mesh.getCRC(), 0);
  EXPECT_EQ(mesh.getDescription(), 77u);
  // The description keeps three floats per vertex in one flat list, while the loaded mesh has one
  // entry per vertex.
  EXPECT_EQ(mesh.getVertices().size(), written.vertices.size() / 3);
  EXPECT_EQ(mesh.getVertIndices(), written.indices);
  EXPECT_EQ(mesh.getNormIndices(), written.normalIndices);
  EXPECT_FLOAT_EQ(mesh.getSphereRadius(), written.radius);
  EXPECT_TRUE(mesh.hasGrid());
  EXPECT_FALSE(mesh.isRegistered());
}

TEST(DecalRefMesh, DamagedFormsFailTheLoadWithTheirReason) {
  // Each case sets one of the two hooks: spoilMesh changes the description before it is written,
  // and spoil patches the finished bytes, for counts that must contradict the data following them.
  struct Case {
    const char* name;
    void (*spoil)(std::vector<uint8_t>& bytes, const VodDecalRefMesh& mesh);
    void (*spoilMesh)(VodDecalRefMesh& mesh);
    const char* message;
  } cases[] = {
      {"vertex index", nullptr, [](VodDecalRefMesh& m) { m.indices[2] = 999; }, "TRIS: index 2 (999) is past the"},
      {"normal index", nullptr, [](VodDecalRefMesh& m) { m.normalIndices[4] = 5000; }, "VNRM: index 4 (5000) is past"},
      {"part triangle", nullptr,
       [](VodDecalRefMesh& m) {
         // Both lists lose an entry so that their lengths still agree, leaving the incomplete
         // triangle as the only fault.
         m.indices.pop_back();
         m.normalIndices.pop_back();
       },
       "are not whole triangles"},
      {"too many indices", nullptr,
       [](VodDecalRefMesh& m) {
         // 65538 is the first multiple of three above 65535, so the triangles are whole. Index 0
         // is valid, and the normals match in number, which leaves only the limit to fail.
         m.indices.assign(65538, 0);
         m.normalIndices = m.indices;
       },
       "65538 indices exceed 65535"},
      {"normals unmatched", nullptr, [](VodDecalRefMesh& m) { m.normalIndices.resize(6); }, "do not match the"},
      {"grid entry", nullptr, [](VodDecalRefMesh& m) { m.cellLists[3].push_back(900); }, "the grid (SSUB) lists triangle 900"},
      {"grid too full", nullptr,
       [](VodDecalRefMesh& m) {
         // Two lists of 32768 add up to exactly 65536, the smallest total refused. Triangles 0 and
         // 1 exist, so the entries themselves are in range.
         m.cellLists[0].assign(32768, 0);
         m.cellLists[1].assign(32768, 1);
       },
       "SSUB: its cells list 65,536 triangle numbers or more"},
      {"grid first", nullptr, [](VodDecalRefMesh& m) { m.hasBox = false; }, "SSUB: the grid comes before the bounding box"},
      {"vertex not finite", nullptr, [](VodDecalRefMesh& m) { m.vertices[7] = NAN; }, "TRIS: the points are cut short or not finite"},
      {"vertex count", [](std::vector<uint8_t>& b, const VodDecalRefMesh& m) {
         // The real point count is searched for and replaced by 268435456, far more than the chunk
         // holds.
         Put32(b, CountAfter(b, "TRIS", static_cast<uint32_t>(m.vertices.size() / 3)), 0x10000000u);
       }, nullptr, "TRIS: its 268435456 points run past the chunk's end"},
      {"cell count", [](std::vector<uint8_t>& b, const VodDecalRefMesh&) { Put32(b, CountAfter(b, "SSUB", 2), 5000); },
       nullptr, "SSUB: its 5000 cells run past the chunk's end"},
      {"no cells along an axis", [](std::vector<uint8_t>& b, const VodDecalRefMesh&) { Put32(b, CountAfter(b, "SSUB", 2) + 4, 0); },
       nullptr, "SSUB: the grid has no cells along an axis"},
      {"cells beyond 64 bits",
       [](std::vector<uint8_t>& b, const VodDecalRefMesh&) {
         // Three counts of 4294967295 multiply to nearly 2^96, which does not fit in 64 bits, so a
         // plain product would wrap.
         const std::size_t at = CountAfter(b, "SSUB", 2);
         for (std::size_t axis = 0; axis < 3; ++axis) Put32(b, at + 4 * axis, 0xFFFFFFFFu);
       },
       nullptr, "cells run past the chunk's end"},
  };
  for (const Case& c : cases) {
    // A grid of 2 cells per axis is what lets the byte patches find the grid by looking for the
    // value 2.
    VodDecalRefMesh mesh = Hull(2);
    if (c.spoilMesh != nullptr) c.spoilMesh(mesh);
    std::vector<uint8_t> bytes = ModelBytes({mesh});
    if (c.spoil != nullptr) c.spoil(bytes, mesh);
    const Loaded loaded = Load(bytes);
    EXPECT_FALSE(loaded.ok) << c.name;
    EXPECT_NE(loaded.why.find(c.message), std::string::npos) << c.name << ": " << loaded.why;
    EXPECT_NE(loaded.why.find("decal reference mesh 'hull'"), std::string::npos) << c.name;
  }
}

TEST(DecalRefMesh, TheGridAnswersWhatEveryTriangleAnswers) {
  const Loaded grid = Load(ModelBytes({Hull(4)}));
  const Loaded brute = Load(ModelBytes({Hull(0)}));
  ASSERT_TRUE(grid.ok && brute.ok) << grid.why << brute.why;
  ASSERT_TRUE(grid.meshes[0]->hasGrid());
  ASSERT_FALSE(brute.meshes[0]->hasGrid());
  // The fixed seed makes a failing round repeatable with the same standard library.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> place(-6.0f, 6.0f), size(0.05f, 3.0f);
  int hits = 0;
  for (int i = 0; i < 500; ++i) {
    // The centres spread over 6, 3 and 4.2 units either side of the origin, around and beyond the
    // hull, so some spheres miss it.
    const vector3 centre(place(random), place(random) * 0.5f, place(random) * 0.7f);
    const float radius = size(random);
    // The 7 stands for old content: when a query leaves the list alone, both searches must do so.
    std::vector<uint16_t> fromGrid{7}, fromAll{7};
    const int n = grid.meshes[0]->intersect(centre, radius, fromGrid);
    EXPECT_EQ(n, brute.meshes[0]->intersect(centre, radius, fromAll));
    // Only the grid's answer is sorted, since it may come in cell order. The plain search has to
    // be ascending already.
    std::sort(fromGrid.begin(), fromGrid.end());
    EXPECT_EQ(fromGrid, fromAll) << i;
    hits += n > 0;
  }
  // Guards against a test that passes because nearly all queries found nothing.
  EXPECT_GT(hits, 100);
}

TEST(DecalRefMesh, SpheresKeepOnlyTheTrianglesTheyTouch) {
  // 100 triangles along x, the first of them with zero area (all corners on one line).
  VodDecalRefMesh strip;
  strip.name = "strip";
  strip.joint = "Root";
  for (int t = 0; t < 100; ++t) {
    const float x = static_cast<float>(2 * t);
    // Triangle t covers x from 2t to 2t + 1, leaving a gap of 1 before the next. For t = 0 the
    // third corner falls on the first.
    const float corners[9] = {x, 0, 0, x + 1, 0, 0, x, t == 0 ? 0.0f : 1.0f, 0};
    strip.vertices.insert(strip.vertices.end(), corners, corners + 9);
    for (int c = 0; c < 3; ++c) strip.indices.push_back(static_cast<uint16_t>(3 * t + c));
  }
  vodFinishDecalRefMesh(strip, nullptr);
  ASSERT_EQ(strip.normalIndices.size(), 300u);
  const Loaded loaded = Load(ModelBytes({strip}));
  ASSERT_TRUE(loaded.ok) << loaded.why;
  const DecalRefMesh& mesh = *loaded.meshes[0];

  std::vector<uint16_t> out{42};
  EXPECT_EQ(mesh.intersect(vector3(0, 0, 5000), 1.0f, out), 0);
  EXPECT_EQ(out, std::vector<uint16_t>{42}) << "a sphere missing the bounding sphere leaves the list";

  // The sphere is centred on triangle 0's line, and the next triangle starts 1.5 away, so a hit
  // could only come from the one without area.
  EXPECT_EQ(mesh.intersect(vector3(0.5f, 0, 0), 0.6f, out), 0) << "a zero-area triangle lies 1e10 away";

  // The sphere covers the whole strip, so all but triangle 0 are found. A first entry of 1 also
  // shows that the old 42 was replaced, not added to.
  EXPECT_EQ(mesh.intersect(vector3(100, 0.2f, 0.1f), 1000.0f, out), 99);
  EXPECT_EQ(out.front(), 1);
  EXPECT_EQ(out.back(), 99);
  EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));

  // Seen along z the centre lies inside triangle 2, so the distance is 0.5, within the radius of
  // 0.6. Triangle 1 ends 1.3 away and triangle 3 begins 1.7 away.
  EXPECT_EQ(mesh.intersect(vector3(4.3f, 0.3f, 0.5f), 0.6f, out), 1);
  EXPECT_EQ(out, std::vector<uint16_t>{2});
}

}  // namespace
