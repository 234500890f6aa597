/*
 * Checks trails from the type's properties down to the vertices they hand to the renderer. The
 * fixture registers one trail type, creates trails of it by handle, moves them in timed steps and
 * draws them between the type's begin and end calls, so that the strips land in the shared Draws()
 * list. Samples are laid down as time passes, so the tests choose step time and distance together
 * to get known positions, ages and fades. Settings of the type are changed before the trail is
 * created.
 */
#include "fx/fxtrail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fx/fxmath.h"
#include "fx/fxrandom.h"
#include "tests/fx/fx_draws.h"

namespace {

using fxtest::ColourOf;
using fxtest::Draws;
using fxtest::PositionOf;

// A trail type "trail" made in code, untextured (no texture file exists here).
class FXTrailTest : public fxtest::FXDrawTest {
 protected:
  void SetUp() override {
    fxtest::FXDrawTest::SetUp();
    FXSrand(5);
    auto type = std::make_unique<FXTrail::Type>("trail");
    // TypeAdd takes the type over, so the raw pointer is fetched before the move; it stays usable
    // while the manager keeps the type.
    m_type = type.get();
    m_type->m_texture.clear();
    m_fx->TypeAdd(std::move(type));
    // The counters are static and would otherwise carry over from the test before.
    FXTrail::Renderer::m_stat = {};
  }

  FXTrail::Object* Create() {
    // The handle is kept beside the pointer because ObjectDestroy takes the handle. A second
    // Create overwrites it, so a test that makes several trails destroys the current one first.
    m_handle = m_fx->ObjectCreate("trail", nullptr, 0);
    return static_cast<FXTrail::Object*>(m_fx->ObjectForTests(m_handle));
  }
  // Moves the trail to at and updates it by dt; true when it has finished.
  bool Step(FXTrail::Object* trail, const vector3& at, float dt) {
    matrix4 place;
    fxmath::SetTranslation(place, at);
    // Set before Update, so that the step ends at the new place.
    trail->SetTransform(place);
    return trail->Update(dt);
  }
  void Draw(FXTrail::Object* trail) {
    m_type->RenderBegin();
    trail->Display(1.0f);
    m_type->RenderEnd();
  }

  FXTrail::Type* m_type = nullptr;
  FXManager::Handle m_handle;
};

TEST_F(FXTrailTest, ThePropertiesAreListedInOrderWithTheirDefaultsAndLimits) {
  FXTrail::Type fresh("fresh");
  std::vector<FXManager::Type::Property> list;
  ASSERT_TRUE(fresh.PropertyList(list));
  const char* names[] = {"Length",      "Width",    "Blending",      "Texture",         "ColourHead",
                         "ColourTail",  "Billboard", "DeathRate",    "FadeOutTime",     "Duration",
                         "LengthEpsilon", "DurationEpsilon", "WidthEpsilon", "LineDistance"};
  // The sizes must agree before the loop, which indexes names by positions in the list.
  ASSERT_EQ(list.size(), std::size(names));
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].name, names[i]) << i;
  EXPECT_EQ(list[0].description, "Length, in seconds");
  EXPECT_EQ(fresh.m_texture, "Data:art/fx/point.tga");
  EXPECT_EQ(fresh.m_colourHead, vector4(0.0f, 0.0f, 1.0f, 1.0f));
  EXPECT_EQ(fresh.GetStyle(), FXManager::STYLE_TRAIL);
  EXPECT_FALSE(fresh.PropertySet("Length", VarMultiFill(5.5f)));
  EXPECT_FALSE(fresh.PropertySet("LineDistance", VarMultiFill(-2.0f)));
  EXPECT_TRUE(fresh.PropertySet("Duration", VarMultiFill(30.0f)));
  // However long the trail lives, its type answers half a second.
  EXPECT_EQ(fresh.GetMaximumDuration(), 0.5f);
  EXPECT_EQ(FXStyleMaker(FXManager::STYLE_TRAIL)("made")->GetStyle(), FXManager::STYLE_TRAIL);
}

TEST_F(FXTrailTest, SteadyMotionKeepsAboutElevenSamplesAndDrawsExactlyTheLength) {
  // With no fade-out the colours below are the type's own, undimmed.
  m_type->m_fadeOutTime = 0.0f;
  FXTrail::Object* trail = Create();
  ASSERT_NE(trail, nullptr);
  EXPECT_NE(m_type->GetRenderer(), nullptr);
  // 120 steps of 0.025 s make 3 s, and 0.25 units a step is 10 units a second, so the head ends at
  // x = 30. About eleven samples for one second of path puts them roughly 0.1 s, or four steps,
  // apart.
  for (int i = 1; i <= 120; ++i) ASSERT_FALSE(Step(trail, vector3(0.25f * static_cast<float>(i), 0.0f, 10.0f), 0.025f));
  EXPECT_GE(trail->GetSegments().size(), 10u);
  EXPECT_LE(trail->GetSegments().size(), 12u);
  EXPECT_NEAR(trail->GetDirection().x, 1.0f, 1e-5f);
  EXPECT_GE(trail->GetCullingRadius(), 10.0f);
  Draw(trail);
  ASSERT_EQ(Draws().size(), 1u);
  const fxtest::Draw& strip = Draws()[0];
  EXPECT_EQ(strip.primitive, triangleStrip);
  const std::size_t n = strip.vertices.size();
  // A sample gives two vertices, one for either side: even indices run down one edge and odd ones
  // down the other, with 0 and 1 at the head and n - 2 and n - 1 at the tail.
  ASSERT_EQ(n, trail->GetSegments().size() * 2);
  // Newest end at the head, oldest clipped to exactly one second of path (10 units) back.
  EXPECT_NEAR(PositionOf(strip.vertices[0]).x, 30.0f, 1e-4f);
  EXPECT_NEAR(PositionOf(strip.vertices[n - 1]).x, 20.0f, 1e-3f);
  EXPECT_EQ(strip.vertices[0].uv[0][0], 0.0f);
  EXPECT_EQ(strip.vertices[n - 1].uv[0][0], 1.0f);
  EXPECT_EQ(strip.vertices[0].uv[0][1], 0.0f);
  EXPECT_EQ(strip.vertices[1].uv[0][1], 1.0f);
  // Billboard across the motion, half the width either side; head to tail colours.
  EXPECT_NEAR(std::fabs(PositionOf(strip.vertices[0]).y), 0.5f, 1e-4f);
  EXPECT_EQ(ColourOf(strip.vertices[0]), vector4(0.0f, 0.0f, 1.0f, 1.0f));
  EXPECT_NEAR(ColourOf(strip.vertices[n - 1]).x, 1.0f, 1e-4f);
  EXPECT_EQ(FXTrail::Renderer::m_stat.trails, 1);
  EXPECT_EQ(FXTrail::Renderer::m_stat.triangles, static_cast<int>(n - 1) * 2);
  m_type->RenderStat();
  EXPECT_EQ(FXTrail::Renderer::m_stat.triangles, 0);
  EXPECT_EQ(FXTrail::Renderer::m_stat.renderers, 1);
}

TEST_F(FXTrailTest, AnUnmovedTrailKeepsItsFirstDirectionAndItsStripTurnsByIt) {
  FXTrail::Object* trail = Create();
  ASSERT_FALSE(Step(trail, vector3::zero, 0.2f));
  EXPECT_EQ(trail->GetSegments().size(), 2u);
  ASSERT_FALSE(Step(trail, vector3::zero, 0.2f));
  EXPECT_EQ(trail->GetDirection(), vector3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(trail->GetSegments().back().direction, vector3(0.0f, -1.0f, 0.0f));
  Draw(trail);
  ASSERT_EQ(Draws().size(), 1u);
  // The samples share one point, so the side can come from the direction alone: a direction along
  // y puts the edge half a unit out on x and leaves y at 0.
  EXPECT_NEAR(std::fabs(PositionOf(Draws()[0].vertices[0]).x), 0.5f, 1e-4f);
  EXPECT_NEAR(PositionOf(Draws()[0].vertices[0]).y, 0.0f, 1e-6f);
}

TEST_F(FXTrailTest, TheLastFadeOutTimeOfTheDurationFadesTheStripThenItEnds) {
  // The fade-out time is a share of the duration: 0.5 of 10 s starts the fade at 5 s, so at 7.5 s
  // it is (7.5 - 5) / 5 = 0.5.
  m_type->m_fadeOutTime = 0.5f;
  m_type->m_duration = 10.0f;
  FXTrail::Object* trail = Create();
  const struct {
    float age;
    float fade;
  } cases[] = {{5.0f, 0.0f}, {7.5f, 0.5f}, {10.0f, 1.0f}};
  float age = 0.0f;
  for (const auto& c : cases) {
    // The age carries over between cases, so one trail takes 10, then 5, then 5 steps. At exactly
    // 10 s it is fully faded, yet Update still returns false; the step to 10.5 s ends it.
    while (age < c.age - 1e-3f) {
      age += 0.5f;
      ASSERT_FALSE(Step(trail, vector3(age, 0.0f, 0.0f), 0.5f)) << age;
    }
    for (const auto& segment : trail->GetSegments()) EXPECT_NEAR(segment.fade, c.fade, 1e-4f) << c.age;
  }
  Draws().clear();
  EXPECT_TRUE(Step(trail, vector3(age + 0.5f, 0.0f, 0.0f), 0.5f));
}

TEST_F(FXTrailTest, BeyondTheLineDistanceALineStripAndAdditiveTrailsFadeToBlack) {
  const struct {
    float lineDistance;
    int32_t blending;
    unsigned primitive;
    float v;
    vector4 head;  // at fade 0.5
  } cases[] = {
      {-1.0f, FXManager::Type::BLEND_ALPHA, triangleStrip, 0.0f, {0.0f, 0.0f, 1.0f, 0.5f}},
      {-1.0f, FXManager::Type::BLEND_ADDITIVE, triangleStrip, 0.0f, {0.5f, 0.5f, 0.5f, 0.5f}},
      {5.0f, FXManager::Type::BLEND_ALPHA, lineStrip, 0.5f, {0.0f, 0.0f, 1.0f, 0.5f}},
      {5.0f, FXManager::Type::BLEND_ADDITIVE_ALPHA, lineStrip, 0.5f, {0.5f, 0.5f, 0.5f, 0.5f}},
      {50.0f, FXManager::Type::BLEND_ADDITIVE_ALPHA, triangleStrip, 0.0f, {0.0f, 0.0f, 1.0f, 0.5f}},
  };
  for (const auto& c : cases) {
    m_type->m_lineDistance = c.lineDistance;
    m_type->m_blending = c.blending;
    m_type->m_fadeOutTime = 0.5f;
    m_type->m_duration = 2.0f;
    FXTrail::Object* trail = Create();
    // Six steps of 0.25 s reach 1.5 s of a 2 s life whose fade starts at 1 s, which gives the 0.5
    // that the head colours assume.
    for (int i = 1; i <= 6; ++i) ASSERT_FALSE(Step(trail, vector3(static_cast<float>(i), 0.0f, 10.0f), 0.25f));
    Draws().clear();
    Draw(trail);
    ASSERT_EQ(Draws().size(), 1u) << c.lineDistance;
    EXPECT_EQ(Draws()[0].primitive, c.primitive) << c.lineDistance << " " << c.blending;
    EXPECT_EQ(Draws()[0].vertices[0].uv[0][1], c.v) << c.lineDistance;
    // The form drawn matters as well as the blending: BLEND_ADDITIVE_ALPHA dims all four channels
    // as a line, but as a strip it keeps the blue and halves the alpha.
    const vector4 head = ColourOf(Draws()[0].vertices[0]);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR((&head.x)[k], (&c.head.x)[k], 1e-4f) << c.lineDistance << " " << c.blending;
    m_fx->ObjectDestroy(m_handle);
  }
}

TEST_F(FXTrailTest, AStripThatTurnsBackOnItselfKeepsItsSide) {
  FXTrail::Object* trail = Create();
  const float path[] = {1, 2, 3, 4, 3, 2, 1};
  // 0.11 s is just above the sample spacing, so the turn at x = 4 gets samples on both legs, and
  // the whole 0.77 s still fits in the one second of length.
  for (float x : path) ASSERT_FALSE(Step(trail, vector3(x, 0.0f, 10.0f), 0.11f));
  Draw(trail);
  ASSERT_EQ(Draws().size(), 1u);
  const std::vector<FatVertex>& strip = Draws()[0].vertices;
  // The raw side flips where the motion reverses; the drawn +side stays on one side.
  const float first = PositionOf(strip[0]).y;
  ASSERT_NE(first, 0.0f);
  for (std::size_t i = 0; i < strip.size(); i += 2) EXPECT_GT(PositionOf(strip[i]).y * first, 0.0f) << i;
}

TEST_F(FXTrailTest, SamplesMovingStraightAtTheCameraKeepTheSideOfTheNewerOnes) {
  FXTrail::Object* trail = Create();
  // Away from the camera along its view first, then across it.
  const vector3 path[] = {{0, 0, 10}, {0, 0, 11}, {0, 0, 12}, {1, 0, 12}, {2, 0, 12}};
  // A motion along the line of sight gives no sideways direction of its own. The strip is built
  // from the newest sample back, so the older ones can borrow a side; without that their two
  // vertices would coincide instead of lying the full width of 1 apart.
  for (const vector3& at : path) ASSERT_FALSE(Step(trail, at, 0.11f));
  Draw(trail);
  ASSERT_EQ(Draws().size(), 1u);
  const std::vector<FatVertex>& strip = Draws()[0].vertices;
  for (std::size_t i = 0; i < strip.size(); i += 2)
    EXPECT_NEAR((PositionOf(strip[i]) - PositionOf(strip[i + 1])).length(), 1.0f, 1e-3f) << i;
}

TEST_F(FXTrailTest, TheRendererLivesWhileTrailsDo) {
  Create();
  m_type->Flush();
  EXPECT_NE(m_type->GetRenderer(), nullptr);
  m_fx->ObjectDestroy(m_handle);
  EXPECT_EQ(m_type->ObjectCount(), 0);
  // The same Flush that kept the renderer while a trail existed releases it once the count is 0.
  m_type->Flush();
  EXPECT_EQ(m_type->GetRenderer(), nullptr);
}

}  // namespace
