/*
 * Tests ring effects from their settings through their life to the draw calls they cause. The
 * fixture registers ring types with the manager, creates rings by type name and places them; a
 * test then ages a ring with Update. Drawing takes three steps: RenderBegin on the type, Display
 * on each ring, which only puts an entry in the renderer's list, and RenderEnd, which draws that
 * list and empties it. The draws and rendering calls are recorded, so tests compare vertices and
 * state changes instead of pixels. Expected numbers mostly come from the default curves at 2.5
 * seconds, half of the 5 second life.
 */
#include "fx/fxring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/stdrandom.h"
#include "fx/fxgl.h"
#include "fx/fxmath.h"
#include "fx/fxrandom.h"
#include "fx/fxregistry.h"
#include "model/mesh/meshfactory.h"
#include "model/mesh/vodwriter.h"
#include "render/upcalls.h"
#include "render/rndtable.h"
#include "support/render/rndrecorder.h"
#include "support/report_capture.h"
#include "tests/fx/fx_draws.h"
#include "support/fx_particles.h"

namespace {

using fxtest::Particles;

using fxtest::Draws;
using fxtest::ModelView;
using fxtest::PositionOf;

// A ring type "ring" made in code, particles "dot" for its spawns, the camera at the origin
// looking along +Z and a recording rendering table for the draws.
class FXRingTest : public fxtest::FXDrawTest {
 protected:
  // The base set-up has to come first, since the lines after it use m_fx. The fixed seed makes the
  // random factors of the rings repeat from run to run, and "dot" must be registered before a ring
  // can spawn it by name.
  void SetUp() override {
    fxtest::FXDrawTest::SetUp();
    Particles().clear();
    FXSrand(11);
    m_fx->TypeAdd(std::make_unique<fxtest::ParticleType>("dot"));
    m_type = Add("ring");
  }

  FXRing::Type* Add(const char* name) {
    auto type = std::make_unique<FXRing::Type>(name);
    // Taken before the move below, after which the manager owns the type and the unique_ptr here
    // is empty.
    FXRing::Type* kept = type.get();
    // Square rings untextured unless a test says otherwise: no texture file exists here.
    kept->m_texture.clear();
    m_fx->TypeAdd(std::move(type));
    return kept;
  }

  // The name must belong to a ring type, as the cast is unchecked. m_handle keeps only the latest
  // ring, so a test that makes several has to reach the earlier ones through the returned
  // pointers, or clear them all with ObjectDestroyAll.
  FXRing::Obj* Create(const vector3& at = vector3::zero, const char* name = "ring") {
    m_handle = m_fx->ObjectCreate(name, nullptr, 0);
    matrix4 place;
    fxmath::SetTranslation(place, at);
    m_fx->ObjectSetTransform(m_handle, place);
    return static_cast<FXRing::Obj*>(m_fx->ObjectForTests(m_handle));
  }

  // Draws the given rings as the manager's display would, with fade 1.
  void DrawRings(const FXRing::Type& type, const std::vector<FXRing::Obj*>& rings) {
    type.RenderBegin();
    for (FXRing::Obj* ring : rings) ring->Display(1.0f);
    type.RenderEnd();
  }

  FXRing::Type* m_type = nullptr;
  FXManager::Handle m_handle;
};

TEST_F(FXRingTest, ThePropertiesAreListedInOrderWithTheirDefaults) {
  // Made directly and not through Add, which clears the texture and would hide the default checked
  // below.
  FXRing::Type fresh("fresh");
  std::vector<FXManager::Type::Property> list;
  ASSERT_TRUE(fresh.PropertyList(list));
  const char* names[] = {"Radius",       "Offset",        "SpinX",           "SpinY",        "SpinZ",
                         "Colour",       "RadiusEpsilon", "RateEpsilon",     "SpinEpsilonX", "SpinEpsilonY",
                         "SpinEpsilonZ", "SpinRandom",    "Duration",        "UseMesh",      "UseDepthTest",
                         "UseDepthSort", "Loop",          "AlternateFOV",    "Billboard",    "SelfIlluminated",
                         "Blending",     "Texture",       "Mesh",            "Spawn_Fx",     "BirthSpawn_Fx",
                         "RandomBitmap", "SortOrder",     "DepthOffset",     "PointDistance"};
  ASSERT_EQ(list.size(), std::size(names));
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].name, names[i]) << i;
  EXPECT_EQ(fresh.m_texture, "Data:art/fx/point.tga");
  EXPECT_EQ(fresh.m_mesh, "Data:art/fx/box.vod");
  EXPECT_EQ(fresh.GetStyle(), FXManager::STYLE_RING);
  EXPECT_FALSE(fresh.NeverDistanceCulled());
  // With the default PointDistance distance culling applies; 0 is already enough to switch it off,
  // while -2 falls outside the limits and is refused.
  EXPECT_TRUE(fresh.PropertySet("PointDistance", VarMultiFill(0.0f)));
  EXPECT_TRUE(fresh.NeverDistanceCulled());
  EXPECT_FALSE(fresh.PropertySet("PointDistance", VarMultiFill(-2.0f)));
  EXPECT_FALSE(fresh.PropertySet("Duration", VarMultiFill(0.05f)));
  EXPECT_FALSE(fresh.PropertySet("Blending", VarMultiFill(int32_t{5})));
  EXPECT_TRUE(fresh.PropertySet("SortOrder", VarMultiFill(int32_t{3})));
  EXPECT_EQ(fresh.GetSortOrder(), 3);
  // Setting properties creates no renderer; one exists only after the type is precached or has a
  // ring.
  EXPECT_EQ(fresh.GetRenderer(), nullptr);
  std::vector<std::string> linked;
  fresh.LinkedFx(linked);
  // Both links are reported even when they are empty, so the list has two entries.
  EXPECT_EQ(linked, (std::vector<std::string>{"", ""}));
}

TEST_F(FXRingTest, TheMaximumDurationCountsTheSpawnsAndLoopingIsForEver) {
  // The spawned effect follows the ring, so its one second is added: 5 + 1 = 6. The birth effect
  // plays beside the ring and does not lengthen it here. A loop has no end and reports the largest
  // float.
  const struct {
    const char* spawn;
    const char* birth;
    bool loop;
    float expected;
  } cases[] = {
      {"", "", false, 5.0f},
      {"dot", "", false, 6.0f},
      {"", "dot", false, 5.0f},
      {"", "", true, std::numeric_limits<float>::max()},
  };
  for (const auto& c : cases) {
    m_type->m_spawnFx = c.spawn;
    m_type->m_birthSpawnFx = c.birth;
    m_type->m_loop = c.loop;
    EXPECT_EQ(m_type->GetMaximumDuration(), c.expected) << c.spawn << c.birth << c.loop;
  }
}

TEST_F(FXRingTest, TheDefaultsGrowFromNothingToFiveAndTurnFromRedToGreenOverFiveSeconds) {
  FXRing::Obj* ring = Create();
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(m_type->ObjectCount(), 1);
  EXPECT_NE(m_type->GetRenderer(), nullptr);
  EXPECT_EQ(ring->GetFrame(), FXRing::Obj::kFrameByAge);
  EXPECT_EQ(ring->GetMeshInstance(), nullptr);
  // A step of zero still evaluates the curves, which gives the ring its state at age 0.
  EXPECT_FALSE(ring->Update(0.0f));
  EXPECT_NEAR(ring->GetRadius(), 0.0f, 1e-4f);
  EXPECT_FALSE(ring->Update(2.5f));
  // Age 2.5 of 5 is half the life: the radius is half of 5, and red and green meet at 0.5 each.
  EXPECT_NEAR(ring->GetRadius(), 2.5f, 1e-4f);
  vector4 colour;
  ASSERT_TRUE(ring->GetColour(colour));
  EXPECT_NEAR(colour.x, 0.5f, 1e-5f);
  EXPECT_NEAR(colour.y, 0.5f, 1e-5f);
  EXPECT_EQ(colour.z, 0.0f);
  EXPECT_EQ(colour.w, 1.0f);
  EXPECT_NEAR(ring->GetCullingRadius(), 2.5f, 1e-4f);
  // 2.5 + 2.49 = 4.99 is still short of the 5 second life; the next 0.01 reaches it, and Update
  // reports the end by returning true.
  EXPECT_FALSE(ring->Update(2.49f));
  EXPECT_NEAR(ring->GetRadius(), 4.99f, 1e-3f);
  EXPECT_TRUE(ring->Update(0.01f));
  m_fx->ObjectDestroy(m_handle);
  EXPECT_EQ(m_type->ObjectCount(), 0);
  // The type is flushed once its last ring is gone, and gives up its renderer then.
  m_type->Flush();
  EXPECT_EQ(m_type->GetRenderer(), nullptr);
}

TEST_F(FXRingTest, ARateEpsilonPlaysEachRingOneToTwoTimesFaster) {
  // An epsilon of 1 puts each rate factor between 1 and 2, so a ring of 5 seconds lives between 5
  // / 2 = 2.5 and 5 / 1 = 5 seconds.
  m_type->m_rateEpsilon = 1.0f;
  float shortest = 10.0f, longest = 0.0f;
  for (int i = 0; i < 20; ++i) {
    FXRing::Obj* ring = Create();
    EXPECT_GE(ring->GetRateFactor(), 1.0f);
    EXPECT_LE(ring->GetRateFactor(), 2.0f);
    float lived = 0.0f;
    while (!ring->Update(0.01f) && lived < 10.0f) lived += 0.01f;
    shortest = std::min(shortest, lived);
    longest = std::max(longest, lived);
    m_fx->ObjectDestroy(m_handle);
  }
  // The bound is a little under 2.5 because the loop does not count the 0.01 step in which the
  // ring ends.
  EXPECT_GE(shortest, 2.48f);
  EXPECT_LE(longest, 5.0f);
  // A clear spread shows that each ring draws a factor of its own instead of sharing one from the
  // type.
  EXPECT_GT(longest - shortest, 0.5f);
}

TEST_F(FXRingTest, AStoppedLoopingRingEndsAtOnceAndAStoppedOneShotPlaysOutAndSpawns) {
  m_type->m_spawnFx = "dot";
  // The ring is half a second old when stopped. A one-shot ring then needs five steps of one
  // second, since after four it is only 4.5 seconds old and the fifth takes it past 5. It spawns
  // "dot" at that end. A looping ring has no end to play to, so it finishes at its first update
  // and spawns nothing.
  const struct {
    bool loop;
    int updatesToEnd;
    std::size_t spawned;
  } cases[] = {{true, 1, 0u}, {false, 5, 1u}};
  for (const auto& c : cases) {
    Particles().clear();
    m_type->m_loop = c.loop;
    FXRing::Obj* ring = Create(vector3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(ring->Update(0.5f));
    m_fx->ObjectStop(m_handle);
    int updates = 0;
    bool finished = false;
    // The limit of 100 keeps a ring that never finishes from hanging the test; the count checked
    // below then fails instead.
    while (!finished && updates < 100) {
      finished = ring->Update(1.0f);
      ++updates;
    }
    EXPECT_EQ(updates, c.updatesToEnd) << c.loop;
    ASSERT_EQ(Particles().size(), c.spawned) << c.loop;
    if (c.spawned != 0) {
      matrix4 at;
      ASSERT_TRUE(m_fx->ObjectGetTransform(Particles().front(), at));
      EXPECT_EQ(fxmath::GetTranslation(at), vector3(1.0f, 2.0f, 3.0f));
      // The spawned effect is attached to the ring, and takes its place from it, although the ring
      // has just finished.
      EXPECT_EQ(m_fx->ObjectForTests(Particles().front())->GetParent(), m_handle);
    }
    m_fx->ObjectDestroy(m_handle);
  }
}

TEST_F(FXRingTest, ALoopingRingWrapsItsAge) {
  m_type->m_loop = true;
  FXRing::Obj* ring = Create();
  EXPECT_FALSE(ring->Update(4.0f));
  EXPECT_FALSE(ring->Update(2.0f));
  // 4 + 2 = 6 passes the 5 second life, so the age becomes 6 - 5 = 1, plus the 0.00001 that
  // wrapping adds.
  EXPECT_NEAR(ring->GetAge(), 1.00001f, 1e-5f);
}

TEST_F(FXRingTest, ABirthEffectStartsOnceAttachedAndRidesAlong) {
  m_type->m_birthSpawnFx = "dot";
  FXRing::Obj* ring = Create(vector3(4.0f, 0.0f, 0.0f));
  ring->Update(0.1f);
  ring->Update(0.1f);
  // Two updates have passed, yet there is one particle: the birth effect does not start again at
  // later updates.
  ASSERT_EQ(Particles().size(), 1u);
  EXPECT_EQ(m_fx->ObjectForTests(Particles().front())->GetParent(), m_handle);
  // Its first move binds it to the ring where the ring is; later moves follow the ring.
  m_fx->Update(0, 0.1f);
  matrix4 moved;
  fxmath::SetTranslation(moved, vector3(9.0f, 0.0f, 0.0f));
  m_fx->ObjectSetTransform(m_handle, moved);
  m_fx->Update(0, 0.1f);
  matrix4 at;
  ASSERT_TRUE(m_fx->ObjectGetTransform(Particles().front(), at));
  EXPECT_NEAR(fxmath::GetTranslation(at).x, 9.0f, 1e-5f);
}

TEST_F(FXRingTest, SixtyFiveSquaresOfOneTextureDrawInBatchesOfSixtyFourAndOne) {
  std::vector<FXRing::Obj*> rings;
  for (int i = 0; i < 65; ++i) {
    rings.push_back(Create(vector3(static_cast<float>(i), 0.0f, 10.0f)));
    rings.back()->Update(2.5f);
  }
  DrawRings(*m_type, rings);
  // A batch holds at most 64 squares of six vertices each: 64 * 6 = 384, and the 65th ring goes
  // into a second draw of 6.
  ASSERT_EQ(Draws().size(), 2u);
  EXPECT_EQ(Draws()[0].primitive, triangleList);
  EXPECT_EQ(Draws()[0].vertices.size(), 384u);
  EXPECT_EQ(Draws()[1].vertices.size(), 6u);
  // Two triangles about the ring's place, two radii wide.
  const std::vector<FatVertex>& square = Draws()[1].vertices;
  const float r = rings.back()->GetRadius();
  // The second draw holds the last ring, placed at x = 64. Vertices 0 and 5 are opposite corners,
  // one radius away on each axis, and vertices 2 and 3 are a corner that both triangles share.
  EXPECT_EQ(PositionOf(square[0]), vector3(64.0f - r, -r, 10.0f));
  EXPECT_EQ(PositionOf(square[5]), vector3(64.0f + r, r, 10.0f));
  EXPECT_EQ(PositionOf(square[2]), PositionOf(square[3]));
  // Culling is off, so a ring shows from both sides, and depth writes are off, so rings do not
  // hide one another.
  EXPECT_EQ(CallsNamed("setCap").front().args, (std::vector<double>{cullCap, 0}));
  EXPECT_EQ(CallsNamed("setDepthWrite").front().args, (std::vector<double>{0}));
  EXPECT_TRUE(m_type->GetRenderer()->GetList().empty());
}

TEST_F(FXRingTest, DepthSortDrawsTheFarthestFirst) {
  m_type->m_useDepthSort = true;
  std::vector<FXRing::Obj*> rings;
  // Created neither in rising nor in falling order, so creation order cannot pass for a sorted
  // one.
  for (const float depth : {10.0f, 30.0f, 20.0f}) {
    rings.push_back(Create(vector3(0.0f, 0.0f, depth)));
    rings.back()->Update(2.5f);
  }
  DrawRings(*m_type, rings);
  ASSERT_EQ(Draws().size(), 1u);
  const std::vector<FatVertex>& v = Draws()[0].vertices;
  ASSERT_EQ(v.size(), 18u);
  // Each square takes six vertices, so 0, 6 and 12 are the first vertices of the three rings in
  // drawing order.
  EXPECT_EQ(v[0].position[2], 30.0f);
  EXPECT_EQ(v[6].position[2], 20.0f);
  EXPECT_EQ(v[12].position[2], 10.0f);
}

TEST_F(FXRingTest, RingsBeyondThePointDistanceDrawAsFadedPoints) {
  m_type->m_pointDistance = 1000.0f;
  m_fx->SetFadePointDistance(1000.0f);
  m_fx->SetMaxPointDistance(2000.0f);
  EXPECT_TRUE(m_type->NeverDistanceCulled());
  // The far ring stands at 1500, halfway between the fade distance 1000 and the last distance
  // 2000, so its fade is 0.5. Its own colour at 2.5 seconds is (0.5, 0.5, 0, 1). Alpha blending
  // puts the fade in alpha, additive blending scales the colour to 0.25 and keeps alpha, and
  // without blending the fade changes nothing.
  const struct {
    int blending;
    vector4 expected;
  } cases[] = {
      {FXManager::Type::BLEND_ALPHA, {0.5f, 0.5f, 0.0f, 0.5f}},
      {FXManager::Type::BLEND_ADDITIVE, {0.25f, 0.25f, 0.0f, 1.0f}},
      {FXManager::Type::BLEND_NONE, {0.5f, 0.5f, 0.0f, 1.0f}},
  };
  for (const auto& c : cases) {
    Draws().clear();
    m_recorder->calls.clear();
    m_type->m_blending = c.blending;
    FXRing::Obj* near = Create(vector3(0.0f, 0.0f, 500.0f));
    FXRing::Obj* far = Create(vector3(0.0f, 0.0f, 1500.0f));
    near->Update(2.5f);
    far->Update(2.5f);
    DrawRings(*m_type, {near, far});
    ASSERT_EQ(Draws().size(), 2u) << c.blending;
    EXPECT_EQ(Draws()[0].primitive, triangleList);
    EXPECT_EQ(Draws()[1].primitive, pointList);
    ASSERT_EQ(Draws()[1].vertices.size(), 1u);
    const FatVertex& point = Draws()[1].vertices[0];
    EXPECT_EQ(PositionOf(point), vector3(0.0f, 0.0f, 1500.0f));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(point.colour[i], (&c.expected.x)[i], 1e-5f) << c.blending << " " << i;
    // The point size is raised to 2 for the points and put back to 1, so later draws do not
    // inherit it.
    EXPECT_EQ(CallsNamed("setPointSize"), (std::vector<RndCall>{{"setPointSize", {2}}, {"setPointSize", {1}}}));
    // Clears both rings at once, since m_handle knows only the far one.
    m_fx->ObjectDestroyAll(0);
  }
}

TEST_F(FXRingTest, RingsAtOrBeyondTheLastPointDistanceHaveNoCullingRadius) {
  m_type->m_pointDistance = 1000.0f;
  m_fx->SetMaxPointDistance(2000.0f);
  // At 2500 the ring is past the last distance of 2000. Its radius is still 2.5, so the 0 comes
  // from the distance alone.
  FXRing::Obj* far = Create(vector3(0.0f, 0.0f, 2500.0f));
  far->Update(2.5f);
  EXPECT_EQ(far->GetCullingRadius(), 0.0f);
  FXRing::Obj* near = Create(vector3(0.0f, 0.0f, 500.0f));
  near->Update(2.5f);
  EXPECT_NEAR(near->GetCullingRadius(), 2.5f, 1e-4f);
}

TEST_F(FXRingTest, BillboardsFaceTheCameraFromTheModelViewMatrix) {
  m_type->m_billboard = true;
  // A view turned a quarter round about Y.
  ModelView() = matrix4(0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  FXRing::Obj* ring = Create(vector3(0.0f, 0.0f, 10.0f));
  ring->Update(1.0f);
  m_type->RenderBegin();
  // The basis is ready as soon as RenderBegin returns, so the view has to be set before that call.
  // The -0.0 in the expected axes compares equal to 0.
  const matrix4& basis = m_type->GetRenderer()->GetBillboardBasis();
  EXPECT_EQ(fxmath::GetXAxis(basis), vector3(-0.0f, -0.0f, -1.0f));
  EXPECT_EQ(fxmath::GetYAxis(basis), vector3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(fxmath::GetZAxis(basis), vector3(-1.0f, 0.0f, 0.0f));
  ring->Display(1.0f);
  ASSERT_EQ(m_type->GetRenderer()->GetList().size(), 1u);
  const matrix4& drawn = m_type->GetRenderer()->GetList()[0].transform;
  // The drawn axis is the basis axis scaled by the radius, so z goes from -1 to minus the radius.
  EXPECT_NEAR(fxmath::GetXAxis(drawn).z, -ring->GetRadius(), 1e-5f);
  m_type->RenderEnd();
}

TEST_F(FXRingTest, AFadeTakesTheAlphaOrTheColourByTheBlend) {
  // The ring's own colour is (0.5, 0.5, 0, 1) and the fade is 0.25. Alpha blending multiplies
  // alpha by it and additive blending the colour, 0.5 * 0.25 = 0.125. Multiply leaves both as they
  // are.
  const struct {
    int blending;
    vector4 expected;
  } cases[] = {
      {FXManager::Type::BLEND_ALPHA, {0.5f, 0.5f, 0.0f, 0.25f}},
      {FXManager::Type::BLEND_ADDITIVE, {0.125f, 0.125f, 0.0f, 1.0f}},
      {FXManager::Type::BLEND_MULTIPLY, {0.5f, 0.5f, 0.0f, 1.0f}},
  };
  for (const auto& c : cases) {
    m_type->m_blending = c.blending;
    FXRing::Obj* ring = Create(vector3(0.0f, 0.0f, 10.0f));
    ring->Update(2.5f);
    m_type->RenderBegin();
    ring->Display(0.25f);
    // Read between Display and RenderEnd, and copied, because RenderEnd empties the list.
    const vector4 colour = m_type->GetRenderer()->GetList().at(0).colour;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR((&colour.x)[i], (&c.expected.x)[i], 1e-5f) << c.blending;
    m_type->RenderEnd();
    // A hidden ring still accepts Display but adds no entry, so there is nothing for RenderEnd to
    // draw.
    m_fx->ObjectSetVisible(m_handle, false);
    m_type->RenderBegin();
    ring->Display(1.0f);
    EXPECT_TRUE(m_type->GetRenderer()->GetList().empty());
    m_type->RenderEnd();
    m_fx->ObjectDestroy(m_handle);
  }
}

TEST_F(FXRingTest, AMissingTextureOrMeshIsTracedOncePerTypeAndAMeshRingDrawsNothing) {
  FXRing::Type* meshRing = Add("meshring");
  meshRing->m_useMesh = true;
  meshRing->m_mesh = "data:art/fx/missing.vod";
  m_type->m_texture = "data:art/fx/missing.tga";
  vr2test::ReportCapture capture;
  // Two rounds of Precache and Flush fail to load four times in all. The two traces expected below
  // are one for each type, so a type has to remember across a Flush that it has already reported.
  for (int i = 0; i < 2; ++i) {
    m_type->Precache();
    meshRing->Precache();
    m_type->Flush();
    meshRing->Flush();
  }
  int traces = 0;
  for (const std::string& line : capture.lines()) traces += line.find("FXRing: effect") != std::string::npos;
  EXPECT_EQ(traces, 2);
  EXPECT_TRUE(capture.contains("'meshring' cannot load 'data:art/fx/missing.vod'; it draws nothing"));
  EXPECT_TRUE(capture.contains("'ring' cannot load 'data:art/fx/missing.tga'; it draws untextured"));

  FXRing::Obj* meshObject = Create(vector3(0.0f, 0.0f, 10.0f), "meshring");
  meshObject->Update(2.5f);
  EXPECT_EQ(meshObject->GetMeshInstance(), nullptr);
  FXRing::Obj* square = Create(vector3(0.0f, 0.0f, 10.0f), "ring");
  square->Update(2.5f);
  DrawRings(*meshRing, {meshObject});
  // Without its mesh the ring is skipped entirely: it neither falls back to a square nor touches
  // the matrix stack.
  EXPECT_TRUE(Draws().empty());
  EXPECT_TRUE(CallsNamed("pushMatrix").empty());
  DrawRings(*m_type, {square});
  ASSERT_EQ(Draws().size(), 1u);
  // The square is drawn all the same, with texturing switched off by the second setCap call.
  EXPECT_EQ(CallsNamed("setCap").at(1).args, (std::vector<double>{texture0Cap, 0}));
}

TEST_F(FXRingTest, ARandomFrameAtTheGeneratorsMaximumIsTheLastFrame) {
  m_type->m_randomBitmap = true;
  // A seed whose sixth number (after the five factors) is the largest.
  uint32_t seed = 1;
  // This relies on StdRandomSequence giving the same numbers as FXRand for the same seed.
  for (;; ++seed) {
    StdRandomSequence sequence;
    sequence.Seed(seed);
    for (int i = 0; i < 5; ++i) sequence.Next();
    if (sequence.Next() == FX_RAND_MAX) break;
  }
  m_type->Precache();
  // Seeded right before the ring is created, so that its five factors use up the first five
  // numbers and the frame gets the sixth.
  FXSrand(seed);
  FXRing::Obj* ring = Create();
  // At the maximum a draw scaled to 0 to 1 is exactly 1, and multiplying it by the number of
  // frames would give an index one past the end. The frame has to be held at the last one, which
  // is 0 here.
  EXPECT_EQ(ring->GetFrame(), 0);
}

TEST_F(FXRingTest, AMeshRingDrawsItsMeshWithTheBlendOfItsTypeInTheRingsColour) {
  // The rendering up-calls are global, so they are saved before this test sets up meshes and
  // restored on its last line for the tests that follow.
  const RenderUpCalls saved = renderUpCalls();
  meshRegisterMakers();
  VodGroup group;
  for (const float x : {0.0f, 1.0f, 0.0f}) {
    VodVertex v;
    v.position[0] = x;
    // Only the third vertex gets y = 1: it is built when two are already stored. The corners are
    // (0, 0), (1, 0) and (0, 1), a triangle with an area.
    v.position[1] = x == 0.0f && group.vertices.size() == 2 ? 1.0f : 0.0f;
    group.vertices.push_back(v);
  }
  group.primitives.push_back({0x202, {0, 1, 2}});
  VodSubMesh sub;
  sub.name = "Wedge";
  sub.levels.push_back(VodMesh{{group}});
  VodModel model;
  model.subMeshes.push_back(sub);
  const std::vector<uint8_t> bytes = vodBytes(model);
  m_dir.write("art/fx/wedge.vod", std::string(bytes.begin(), bytes.end()));

  // Additive alpha expects an empty list: drawing with it sets neither blend factor, where the
  // other two modes set both.
  const struct {
    int blending;
    std::vector<RndCall> factors;
  } cases[] = {
      {FXManager::Type::BLEND_MULTIPLY, {{"setSrcBlend", {destcolourBlend}}, {"setDestBlend", {zeroBlend}}}},
      {FXManager::Type::BLEND_ADDITIVE, {{"setSrcBlend", {oneBlend}}, {"setDestBlend", {oneBlend}}}},
      {FXManager::Type::BLEND_ADDITIVE_ALPHA, {}},
  };
  FXRing::Type* meshRing = Add("meshring");
  meshRing->m_useMesh = true;
  meshRing->m_mesh = "data:art/fx/wedge.vod";
  for (const auto& c : cases) {
    meshRing->m_blending = c.blending;
    FXRing::Obj* ring = Create(vector3(0.0f, 0.0f, 10.0f), "meshring");
    ASSERT_NE(ring->GetMeshInstance(), nullptr);
    ring->Update(2.5f);
    vector4 colour;
    ring->GetColour(colour);
    // Cleared after creating and updating the ring, so that only calls made while drawing are
    // compared.
    m_recorder->calls.clear();
    DrawRings(*meshRing, {ring});
    // Collects the source factors first and the destination factors after them, so this checks
    // which calls were made but not how the two kinds were interleaved.
    std::vector<RndCall> factors = CallsNamed("setSrcBlend");
    for (const RndCall& call : CallsNamed("setDestBlend")) factors.push_back(call);
    EXPECT_EQ(factors, c.factors) << c.blending;
    const std::vector<double> tint{colour.x, colour.y, colour.z, colour.w};
    EXPECT_EQ(CallsNamed("setVertexColour").at(0).args, tint);
    const std::vector<RndCall> materials = CallsNamed("setMaterialProperty");
    ASSERT_GE(materials.size(), 2u);
    // The first two material calls set properties 1 and 2, each passing the property number
    // followed by the four parts of the ring's colour.
    for (int property = 1; property <= 2; ++property) {
      std::vector<double> expected{static_cast<double>(property)};
      expected.insert(expected.end(), tint.begin(), tint.end());
      EXPECT_EQ(materials[property - 1].args, expected);
    }
    // One push matched by one pop: the ring's transform does not leak into what is drawn next.
    EXPECT_EQ(CallsNamed("pushMatrix").size(), 1u);
    EXPECT_EQ(CallsNamed("popMatrix").size(), 1u);
    EXPECT_EQ(CallsNamed("setDepthFunc").front().args, (std::vector<double>{lessFunc}));
    m_fx->ObjectDestroy(m_handle);
  }
  // The ring and then its type are released while the up-calls used for the mesh are still in
  // place; the saved ones return only afterwards.
  m_fx->ObjectDestroyAll(0);
  meshRing->Flush();
  setRenderUpCalls(saved);
}

TEST_F(FXRingTest, AnEffectFileOfTheStyleLoadsARing) {
  WriteEffect("flash", "STYLE_RING",
              "{ name = \"Duration\", type = \"VARTYPE_FLOAT\", value = 0.5 }, "
              "{ name = \"Billboard\", type = \"VARTYPE_BOOL\", value = 1 }, "
              "{ name = \"Blending\", type = \"VARTYPE_INT\", value = 2 }");
  // The cast succeeds only if the style named in the file produced a ring type. The file gives the
  // bool as the number 1, which has to load as true.
  auto* type = dynamic_cast<FXRing::Type*>(m_fx->TypeGet("flash"));
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->m_duration, 0.5f);
  EXPECT_TRUE(type->m_billboard);
  EXPECT_EQ(type->m_blending, 2);
}

}  // namespace
