/*
 * Checks the beam effect style by running single beams through the manager and reading back the
 * vertices they draw. Each beam is created by type name, given its frame and length, and advanced
 * with Update, which has to come first because a beam draws nothing before it. The fixture then
 * brackets Display with RenderBegin and RenderEnd, and the recording table keeps the finished draw
 * for the test to measure. One type object is shared by the beams of a test, so a change to its
 * curves or flags affects every beam made or drawn afterwards. The camera sits at the origin
 * looking along +Z, which makes the expected coordinates simple to work out.
 */
#include "fx/fxbeam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fx/fxmath.h"
#include "fx/fxrandom.h"
#include "render/core.h"
#include "render/texture.h"
#include "render/textureproxy.h"
#include "tests/fx/fx_draws.h"

namespace {

using fxtest::ColourOf;
using fxtest::Draws;
using fxtest::PositionOf;

// A frame whose z axis (the beam's direction) is z, translated to at.
matrix4 Along(const vector3& z, const vector3& at) {
  matrix4 m;
  fxmath::MakeAlignZAxis(m, z, at);
  return m;
}

// A beam type "beam" made in code, untextured (no texture file exists here), and beams along
// +X, 20 units in front of the camera, 10 long.
class FXBeamTest : public fxtest::FXDrawTest {
 protected:
  void SetUp() override {
    fxtest::FXDrawTest::SetUp();
    // A fixed seed makes the random width and length factors repeat from run to run.
    FXSrand(3);
    auto type = std::make_unique<FXBeam::Type>("beam");
    // The raw pointer is taken before the move below hands the type to the manager; tests keep
    // editing the curves through it.
    m_type = type.get();
    m_type->m_texture.clear();
    m_fx->TypeAdd(std::move(type));
  }

  // The frame and length go through the manager by handle, as a game object would set them.
  // m_handle holds the newest beam only, so a loop that creates several destroys each one before
  // making the next.
  FXBeam::Obj* Create(const matrix4& frame = Along(vector3(1.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, 20.0f)),
                      float length = 10.0f) {
    m_handle = m_fx->ObjectCreate("beam", nullptr, 0);
    m_fx->ObjectSetTransform(m_handle, frame);
    m_fx->ObjectSetLength(m_handle, length);
    return static_cast<FXBeam::Obj*>(m_fx->ObjectForTests(m_handle));
  }
  // Steady curves: full length, no noise, n segments.
  void Steady(float segments) {
    // A curve is a list of time and value pairs over the beam's life. Equal values at 0 and 1 keep
    // it constant, so the expected geometry does not depend on the age reached.
    m_type->m_length = {{0.0f, 1.0f}, {1.0f, 1.0f}};
    m_type->m_noise = {{0.0f, 0.0f}, {1.0f, 0.0f}};
    m_type->m_segments = {{0.0f, segments}, {1.0f, segments}};
  }
  // The beam drawn alone; its vertices.
  std::vector<FatVertex> Drawn(FXBeam::Obj* beam) {
    // Old draws are cleared first, so an empty result means that this beam drew nothing. The draw
    // is read only after RenderEnd has closed the pass.
    Draws().clear();
    m_type->RenderBegin();
    beam->Display(1.0f);
    m_type->RenderEnd();
    return Draws().empty() ? std::vector<FatVertex>{} : Draws().back().vertices;
  }

  FXBeam::Type* m_type = nullptr;
  FXManager::Handle m_handle;
};

TEST_F(FXBeamTest, ThePropertiesAreListedInOrderWithTheirDefaults) {
  FXBeam::Type fresh("fresh");
  std::vector<FXManager::Type::Property> list;
  ASSERT_TRUE(fresh.PropertyList(list));
  const char* names[] = {"Duration", "Loop",  "Blending",  "Texture", "SelfIlluminated", "Offset",
                         "Length",   "Noise", "Segments",  "Texture_U_Offset", "Texture_U_Repeat", "Width",
                         "Colour",   "Arc",   "LengthEpsilon", "WidthEpsilon", "LineDistance"};
  ASSERT_EQ(list.size(), std::size(names));
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].name, names[i]) << i;
  EXPECT_EQ(list[6].description, "Scaled length of beam (0.0-1.0)");
  EXPECT_EQ(list[8].description, "Number of segments in beam (to be used with noise)");
  EXPECT_EQ(fresh.GetStyle(), FXManager::STYLE_BEAM);
  EXPECT_EQ(fresh.GetMaximumDuration(), 5.0f);
  // Looping does not lengthen the reported maximum: it stays at one pass of 5 seconds.
  EXPECT_TRUE(fresh.PropertySet("Loop", VarMultiFill(true)));
  EXPECT_EQ(fresh.GetMaximumDuration(), 5.0f);
  // Values outside a property's limits are refused as a whole: here one key of 11 segments spoils
  // the list although the other key is valid.
  EXPECT_FALSE(fresh.PropertySet("Segments", VarMultiFill(std::vector<FXTimeFloat>{{0.0f, 11.0f}, {1.0f, 1.0f}})));
  EXPECT_FALSE(fresh.PropertySet("Duration", VarMultiFill(31.0f)));
  EXPECT_EQ(FXStyleMaker(FXManager::STYLE_BEAM)("made")->GetStyle(), FXManager::STYLE_BEAM);
}

TEST_F(FXBeamTest, TheDefaultsGrowFromNothingAndTurnFromRedToGreenWithOnlyTheEndPairs) {
  FXBeam::Obj* beam = Create();
  ASSERT_NE(beam, nullptr);
  // Not drawn before its first update.
  EXPECT_TRUE(Drawn(beam).empty());
  // 2.5 of the default 5 seconds is half the life, so the length curve gives 0.5 * 10 = 5 units
  // and the colour is midway between red and green. Vertices 0 and 1 are the pair at the start, 2
  // and 3 the pair at the end.
  ASSERT_FALSE(beam->Update(2.5f));
  const std::vector<FatVertex> v = Drawn(beam);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(Draws().back().primitive, triangleStrip);
  EXPECT_EQ(Draws().back().components, static_cast<unsigned>(vcPosition3 | vcColour | vcUV0));
  // Half the length at half the life, one unit wide, across the view.
  EXPECT_NEAR(PositionOf(v[0]).x, 0.0f, 1e-5f);
  EXPECT_NEAR(PositionOf(v[2]).x, 5.0f, 1e-4f);
  EXPECT_NEAR((PositionOf(v[0]) - PositionOf(v[1])).length(), 1.0f, 1e-4f);
  EXPECT_NEAR(ColourOf(v[0]).x, 0.5f, 1e-5f);
  EXPECT_NEAR(ColourOf(v[0]).y, 0.5f, 1e-5f);
  EXPECT_NEAR(beam->GetNoise(), 0.25f, 1e-5f);
  // The radius uses the full length of 10, not the 5 units drawn at this age, so culling already
  // covers the beam at its longest.
  EXPECT_NEAR(beam->GetCullingRadius(), std::sqrt(100.0f + 0.25f), 1e-4f);
  // The age becomes 4.9, still short of 5; the next step takes it to 5.1 and the beam reports its
  // end.
  EXPECT_FALSE(beam->Update(2.4f));
  EXPECT_TRUE(beam->Update(0.2f));
}

// The update before each case matters: without it the beam would draw nothing anyway and the test
// would pass for the wrong reason.
TEST_F(FXBeamTest, NothingIsQueuedForAScaleOrLengthOfZero) {
  for (const bool zeroScale : {true, false}) {
    FXBeam::Obj* beam = Create();
    beam->Update(1.0f);
    if (zeroScale) {
      beam->SetScale(0.0f);
    } else {
      beam->SetLength(0.0f);
    }
    m_type->RenderBegin();
    beam->Display(1.0f);
    // The queue is read before RenderEnd, so this sees what Display itself added.
    EXPECT_TRUE(m_type->GetRenderer()->GetQueue().empty()) << zeroScale;
    m_type->RenderEnd();
    m_fx->ObjectDestroy(m_handle);
  }
}

TEST_F(FXBeamTest, AtTheLineDistanceTheBeamBecomesALineThroughTheMiddleOfTheTexture) {
  Steady(1.0f);
  m_type->m_lineDistance = 1000.0f;
  // The limit is inclusive: at 999 the beam is still a strip with two vertices per end, at exactly
  // 1000 it is a line with one vertex per end.
  const struct {
    float distance;
    unsigned primitive;
    std::size_t vertices;
  } cases[] = {{999.0f, triangleStrip, 4}, {1000.0f, lineStrip, 2}};
  for (const auto& c : cases) {
    FXBeam::Obj* beam = Create(Along(vector3(1.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, c.distance)));
    beam->Update(1.0f);
    const std::vector<FatVertex> v = Drawn(beam);
    ASSERT_EQ(v.size(), c.vertices) << c.distance;
    EXPECT_EQ(Draws().back().primitive, c.primitive) << c.distance;
    if (c.primitive == lineStrip) {
      EXPECT_EQ(v[0].uv[0][1], 0.5f);
      EXPECT_NEAR(PositionOf(v[1]).x, 10.0f, 1e-4f);
    }
    m_fx->ObjectDestroy(m_handle);
  }
}

TEST_F(FXBeamTest, SegmentsPlaceTheInnerPairsByMidpointsAndFadeTFadesTheFarPart) {
  // The segment count is cut to a whole number, so 2.9 gives 2 segments and 3 pairs. With 3
  // segments the halves cannot be split evenly, and only the far one gets a midpoint, at 0.75. A
  // fade of 0.5 leaves alpha at 1 up to the middle and then falls linearly to 0 at the end: at
  // 0.75 it is (1 - 0.75) / (1 - 0.5) = 0.5.
  const struct {
    float segments;
    float fadeT;
    std::vector<float> at;     // the pairs' fractions of the length
    std::vector<float> alpha;  // and their alphas
  } cases[] = {
      {2.9f, 1.0f, {0.0f, 0.5f, 1.0f}, {1, 1, 1}},
      {4.0f, 1.0f, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, {1, 1, 1, 1, 1}},
      {3.0f, 1.0f, {0.0f, 0.5f, 0.75f, 1.0f}, {1, 1, 1, 1}},
      {4.0f, 0.5f, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, {1, 1, 1, 0.5f, 0}},
  };
  for (const auto& c : cases) {
    Steady(c.segments);
    FXBeam::Obj* beam = Create();
    beam->Update(1.0f);
    EXPECT_TRUE(beam->SetFadeT(c.fadeT));
    const std::vector<FatVertex> v = Drawn(beam);
    ASSERT_EQ(v.size(), c.at.size() * 2) << c.segments;
    for (std::size_t k = 0; k < c.at.size(); ++k) {
      // Pair k is vertices 2k and 2k + 1. The beam runs along +X, so x alone gives the position
      // along it.
      EXPECT_NEAR(PositionOf(v[2 * k]).x, 10.0f * c.at[k], 1e-4f) << c.segments << " pair " << k;
      EXPECT_NEAR(ColourOf(v[2 * k + 1]).w, c.alpha[k], 1e-5f) << c.segments << " pair " << k;
    }
    m_fx->ObjectDestroy(m_handle);
  }
}

TEST_F(FXBeamTest, AnArcLiftsTheMiddleInWorldSpaceWhateverTheDirection) {
  Steady(4.0f);
  m_type->m_arc = {{0.0f, vector3(0.0f, 10.0f, 0.0f)}, {1.0f, vector3(0.0f, 10.0f, 0.0f)}};
  // The directions are all horizontal, so any height in the result comes from the arc and not from
  // the beam's own slope.
  for (const vector3& z : {vector3(1.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, 1.0f), vector3(-0.6f, 0.0f, 0.8f)}) {
    FXBeam::Obj* beam = Create(Along(z, vector3(0.0f, 0.0f, 20.0f)));
    beam->Update(1.0f);
    const std::vector<FatVertex> v = Drawn(beam);
    ASSERT_EQ(v.size(), 10u);
    // The lift follows 4t(1 - t) times the arc: at t = 0.25 that is 4 * 0.25 * 0.75 * 10 = 7.5,
    // and at t = 0.5 the full 10.
    const float lift[] = {0.0f, 7.5f, 10.0f, 7.5f, 0.0f};
    for (int k = 0; k < 5; ++k) {
      // Averaging the two vertices of a pair cancels the width offset and leaves the centre line.
      const vector3 middle = (PositionOf(v[2 * k]) + PositionOf(v[2 * k + 1])) * 0.5f;
      EXPECT_NEAR(middle.y, lift[k], 1e-3f) << k;
    }
    m_fx->ObjectDestroy(m_handle);
  }
}

TEST_F(FXBeamTest, StoppingEndsALoopingBeamAtOnceAndLetsAOneShotRunOut) {
  for (const bool loop : {true, false}) {
    m_type->m_loop = loop;
    FXBeam::Obj* beam = Create();
    EXPECT_FALSE(beam->Update(4.0f));
    if (loop) {
      // 4 + 2 = 6 seconds wraps past the duration of 5 to an age of 1.
      EXPECT_FALSE(beam->Update(2.0f));
      EXPECT_NEAR(beam->GetAge(), 1.0f, 1e-5f);
    }
    beam->SetStop();
    if (loop) {
      EXPECT_TRUE(beam->Update(0.1f));
    } else {
      // The one-shot ignores the stop: 4.5 seconds is still alive, and reaching exactly 5 ends it.
      EXPECT_FALSE(beam->Update(0.5f));
      EXPECT_TRUE(beam->Update(0.5f));
    }
    m_fx->ObjectDestroy(m_handle);
  }
}

TEST_F(FXBeamTest, AWidthEpsilonFixesOneFactorForTheBeamsLife) {
  m_type->m_widthEpsilon = 0.2f;
  for (int i = 0; i < 20; ++i) {
    FXBeam::Obj* beam = Create();
    const float factor = 1.0f + beam->GetWidthRandom();
    EXPECT_GE(factor, 0.8f);
    EXPECT_LE(factor, 1.2f);
    // The default width is 1, so the width equals the factor itself. Reading it at ages 0.5 and
    // 2.5 shows that it is not drawn anew on each update.
    for (const float dt : {0.5f, 2.0f}) {
      beam->Update(dt);
      EXPECT_FLOAT_EQ(beam->GetWidth(), factor);
    }
    EXPECT_EQ(beam->GetLengthRandom(), 0.0f);
    m_fx->ObjectDestroy(m_handle);
  }
}

TEST_F(FXBeamTest, AnAnimatedTextureSelectsItsFrameByAge) {
  // The texture objects made here need a rendering table in Core, so the recording one is
  // installed for this test and removed at the end.
  Core::setTable(&m_table);
  Steady(1.0f);
  m_type->m_uOffset = {{0.0f, 0.0f}, {1.0f, 0.0f}};
  m_type->m_uRepeat = {{0.0f, 1.0f}, {1.0f, 1.0f}};
  auto animation = std::make_unique<TextureAnim>();
  animation->layoutColumns = 2;
  animation->fps = 1.0f;
  animation->loopCount = 100;
  animation->addFrame(new Texture(0, texture2DTarget), 0, 0);
  animation->addFrame(new Texture(0, texture2DTarget), 0, 1);
  FXBeam::Obj* beam = Create();
  m_type->GetRenderer()->GetShader()->setTextureAnim(animation.get());
  const struct {
    float age;
    float u;
  } cases[] = {{0.5f, 0.0f}, {1.0f, 0.5f}, {1.0f, 0.0f}};  // 0.5, 1.5, 2.5 seconds
  // Each case's age is a step added to the same beam. At one frame per second, 1.5 seconds selects
  // frame 1, whose column starts at u = 0.5, and 2.5 seconds wraps round to frame 0. Each of the
  // two columns is half the texture wide, so the far end is always 0.5 further on.
  for (const auto& c : cases) {
    beam->Update(c.age);
    const std::vector<FatVertex> v = Drawn(beam);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0].uv[0][0], c.u, 1e-5f) << beam->GetAge();
    EXPECT_NEAR(v[2].uv[0][0], c.u + 0.5f, 1e-5f) << beam->GetAge();
  }
  // The shader was given a bare pointer, so it is detached before the animation is destroyed, and
  // that happens while the table is still set.
  m_type->GetRenderer()->GetShader()->setTextureAnim(nullptr);
  animation.reset();
  Core::setTable(nullptr);
}

TEST_F(FXBeamTest, LookingAlongTheBeamGivesAStableSide) {
  FXBeam::Obj* beam = Create(Along(vector3(0.0f, 0.0f, 1.0f), vector3(0.0f, 0.0f, 20.0f)));
  beam->Update(2.5f);
  const std::vector<FatVertex> v = Drawn(beam);
  ASSERT_EQ(v.size(), 4u);
  // The view direction and the beam are parallel here, so they define no sideways direction. The
  // beam falls back to a fixed side along z, still one unit wide, and the coordinates stay finite.
  EXPECT_NEAR(PositionOf(v[0]).z - PositionOf(v[1]).z, 1.0f, 1e-5f);
  for (const FatVertex& vertex : v) EXPECT_TRUE(std::isfinite(vertex.position[0]));
}

}  // namespace
