/*
 * Runs lens flares from definition or file to the quads they draw. The fixture starts the manager
 * and gives it a render table whose draw and colour entries point at plain functions here; these
 * record into file-level state, which SetUp resets for each test. A test defines a flare by name,
 * creates instances by identifier and calls Render with an absolute time, from which the manager
 * works out how far the fades move. The results are read from the recorded quads and, through
 * Find, from the instances.
 */
#include "fx/lensflare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "render/rndtable.h"
#include "support/render/rndrecorder.h"
#include "support/report_capture.h"
#include "tests/fx/fx_fixture.h"

namespace {

// One quad as drawn: its corners and the vertex colour in force.
struct Quad {
  std::vector<FatVertex> vertices;
  vector4 colour;
  vector2 Centre() const {
    vector2 c(0.0f, 0.0f);
    // The weight 0.25 makes this an average of exactly four corners.
    for (const FatVertex& v : vertices) c = c + vector2(v.position[0], v.position[1]) * 0.25f;
    return c;
  }
};

// The table holds plain function pointers, which cannot carry a test object, so the recording has
// to live outside the fixture.
std::vector<Quad>& Quads() {
  static std::vector<Quad> quads;
  return quads;
}
vector4 s_colour(1.0f, 1.0f, 1.0f, 1.0f);

void CaptureDraw(PrimitiveType, int count, const FatVertex* vertices, unsigned) {
  // The colour is set apart from the vertices, so the one in force is stored with each draw; later
  // changes would otherwise hide what a quad was drawn with.
  Quads().push_back({std::vector<FatVertex>(vertices, vertices + count), s_colour});
}
void SetColour(const vector4& colour) { s_colour = colour; }
// Answers what was last set, so that the renderer can save the colour and put it back after
// drawing.
vector4 GetColour() { return s_colour; }

// The identity view and projection: a point (x, y, -1) lands at ((x + 1) / 2, (y + 1) / 2).
const matrix4 kIdentity = matrix4::ident;

class CountingOcclusion : public LensFlareManager::CollisionInterface {
 public:
  bool CheckOcclusion(const Camera*, const vector2&) const override {
    ++calls;
    return hides;
  }
  // Mutable because CheckOcclusion is const and still has to count.
  mutable int calls = 0;
  bool hides = true;
};

// Spots with the given offsets, untextured, colour white of alpha 1, scale 1, no rotation.
std::unique_ptr<LensFlare> Spots(std::initializer_list<float> offsets, std::array<float, 4> fadeTimes = {}) {
  // Spots keep the order of the offsets, and tests rely on this when they match quads by index.
  // Without fade times all four are 0, which makes the fades jump to their ends at the next
  // render.
  auto flare = std::make_unique<LensFlare>();
  for (float offset : offsets) flare->appendSpot(LensFlare::HotSpot{nullptr, offset, 1.0f, 0.0f, vector4(1, 1, 1, 1)});
  flare->fadeTimes = fadeTimes;
  return flare;
}

// A data folder under "data", a running lens-flare manager drawing into a recording table.
class LensFlareTest : public fxtest::FXTest {
 protected:
  void SetUp() override {
    fxtest::FXTest::SetUp();
    Quads().clear();
    s_colour = vector4(1.0f, 1.0f, 1.0f, 1.0f);
    m_recorder = std::make_unique<RndRecorder>(m_table);
    // These three entries are replaced after the recorder has been set up on the table, so that
    // they are the ones in force.
    m_table.renderPrimitive = &CaptureDraw;
    m_table.setVertexColour = &SetColour;
    m_table.getVertexColour = &GetColour;
    ASSERT_TRUE(LensFlareManager::Startup());
    m_flares = LensFlareManager::Instance();
    m_flares->SetGL(&m_table);
  }
  void TearDown() override {
    ASSERT_TRUE(LensFlareManager::Shutdown());
    EXPECT_EQ(LensFlareManager::Instance(), nullptr);
    fxtest::FXTest::TearDown();
  }
  void Render(float time) { m_flares->Render(nullptr, kIdentity, kIdentity, time); }
  void WriteFlare(const std::string& name, const std::string& text) { m_dir.write("effect/lensflare/" + name + ".flare", text); }

  rndTable m_table{};
  std::unique_ptr<RndRecorder> m_recorder;
  LensFlareManager* m_flares = nullptr;
};

TEST_F(LensFlareTest, SpotsLieAlongTheAxisThroughTheCentreAndTheWashoutWeighsTheirDistance) {
  struct Case {
    const char* name;
    vector3 position;
    vector2 spots[3];  // offsets 1, 0, -1
    float strength;    // 1 - the distance from the centre
  };
  const Case cases[] = {
      {"centre", {0.0f, 0.0f, -1.0f}, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}, 1.0f},
      {"right edge", {1.0f, 0.0f, -1.0f}, {{1.0f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.5f}}, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A spot lies at centre + offset × (flare - centre). For the right edge the flare lands at x =
    // 1, so offsets 1, 0 and -1 give 1.0, 0.5 and 0.0, and the distance of 0.5 leaves a strength
    // of 0.5.
    m_flares->DefinitionSet("three", Spots({1.0f, 0.0f, -1.0f}));
    const uint32_t id = m_flares->ObjectCreate("three", c.position, false);
    ASSERT_NE(id, 0u);
    Quads().clear();
    // The second case renders at the same time as the first, so no time passes for its new flare;
    // it is at full strength because zero fade times jump.
    Render(1.0f);
    ASSERT_EQ(Quads().size(), 4u) << "three spots and the washout";
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(Quads()[i].Centre().x, c.spots[i].x, 1e-5f) << i;
      EXPECT_NEAR(Quads()[i].Centre().y, c.spots[i].y, 1e-5f) << i;
      EXPECT_NEAR(Quads()[i].colour.w, c.strength, 1e-5f) << i;
      // Size 1 projects to half a unit: the half size is 0.5 × 0.125; no rotation.
      EXPECT_NEAR(Quads()[i].vertices[0].position[0] - Quads()[i].Centre().x, 0.0625f, 1e-5f);
    }
    const Quad& washout = Quads()[3];
    EXPECT_EQ(washout.vertices[2].position[0], 1.0f);
    EXPECT_EQ(washout.vertices[2].position[1], 1.0f);
    EXPECT_NEAR(washout.colour.w, 0.1f * c.strength, 1e-6f) << "the default strength 0.1, white";
    EXPECT_EQ(s_colour, vector4(1.0f, 1.0f, 1.0f, 1.0f)) << "the vertex colour is restored";
    // Without this the next case would draw this flare's quads too.
    m_flares->ObjectDelete(id);
  }
}

TEST_F(LensFlareTest, FadesMoveAtTheirOwnRatesInAndOutAndJumpAtAThousandthOrLess) {
  // The times are, in order, fade-in of the maximum and minimum offset, then fade-out of the two.
  // After 0.1 s the maximum is at 0.1 / 0.2 = 0.5 and the minimum at 0.1 / 0.5 = 0.2; hiding at
  // 0.5 s brings them to 1 - 0.05 / 0.1 = 0.5 and 1 - 0.05 / 1 = 0.95 by 0.55 s.
  m_flares->DefinitionSet("slow", Spots({1.0f, 0.0f}, {0.2f, 0.5f, 0.1f, 1.0f}));
  m_flares->DefinitionSet("jump", Spots({1.0f}, {0.001f, 0.0f, 0.001f, -1.0f}));
  const uint32_t slow = m_flares->ObjectCreate("slow", vector3(0.0f, 0.0f, -1.0f), false);
  const uint32_t jump = m_flares->ObjectCreate("jump", vector3(0.0f, 0.0f, -1.0f), false);
  // Taken after both instances exist, and none is added or deleted while the references are in
  // use.
  const FlarePos& s = *m_flares->Find(slow);
  const FlarePos& j = *m_flares->Find(jump);
  struct Step {
    float time;
    bool visible;
    float maxFade, minFade;
  };
  // The first render counts all the time since 0.
  const Step steps[] = {{0.1f, true, 0.5f, 0.2f},  {0.2f, true, 1.0f, 0.4f},   {0.5f, true, 1.0f, 1.0f},
                        {0.55f, false, 0.5f, 0.95f}, {0.6f, false, 0.0f, 0.9f}, {1.6f, false, 0.0f, 0.0f}};
  for (const Step& step : steps) {
    m_flares->ObjectSetVisible(slow, step.visible);
    m_flares->ObjectSetVisible(jump, step.visible);
    Render(step.time);
    EXPECT_EQ(s.inView, step.visible) << step.time;
    EXPECT_NEAR(s.maxOffsetFade, step.maxFade, 1e-5f) << step.time;
    EXPECT_NEAR(s.minOffsetFade, step.minFade, 1e-5f) << step.time;
    EXPECT_EQ(j.maxOffsetFade, step.visible ? 1.0f : 0.0f) << step.time;
    EXPECT_EQ(j.minOffsetFade, step.visible ? 1.0f : 0.0f) << step.time;
  }
}

TEST_F(LensFlareTest, WhatIsNotInViewFadesOutAndOnlyInfiniteFlaresAreTestedForOcclusion) {
  CountingOcclusion occlusion;
  m_flares->SetCollisionInterface(&occlusion);
  m_flares->DefinitionSet("one", Spots({1.0f}, {0.0f, 0.0f, 0.5f, 0.5f}));
  const uint32_t point = m_flares->ObjectCreate("one", vector3(0.0f, 0.0f, -1.0f), false);
  const uint32_t sun = m_flares->ObjectCreate("one", vector3(0.0f, 0.0f, -3.0f), true);
  EXPECT_EQ(m_flares->Find(sun)->position, vector3(0.0f, 0.0f, -10.0f)) << "a direction of length 10";
  Render(1.0f);
  EXPECT_TRUE(m_flares->Find(point)->inView);
  EXPECT_FALSE(m_flares->Find(sun)->inView) << "occluded";
  EXPECT_EQ(occlusion.calls, 1);
  EXPECT_EQ(m_flares->Find(sun)->maxOffsetFade, 0.0f);

  // Behind the camera: out of view, fading over fadeTimes[2] and [3].
  m_flares->ObjectSetPosition(point, vector3(0.0f, 0.0f, 1.0f));
  // 0.25 s of a 0.5 s fade-out takes the point flare from 1 to 0.5.
  Render(1.25f);
  EXPECT_FALSE(m_flares->Find(point)->inView);
  EXPECT_NEAR(m_flares->Find(point)->maxOffsetFade, 0.5f, 1e-6f);
  EXPECT_EQ(occlusion.calls, 2) << "the sun at each render; a point flare never";
}

TEST_F(LensFlareTest, AnInfiniteFlareTurnsWithTheViewButIgnoresWhereTheCameraStands) {
  m_flares->DefinitionSet("one", Spots({1.0f}));
  m_flares->ObjectCreate("one", vector3(0.0f, 0.0f, -1.0f), true);
  matrix4 moved = kIdentity;
  // If the translation counted, the spot would land at x = (50 + 1) / 2 = 25.5 instead of the
  // centre.
  moved.PutVector3InRow(3, vector3(50.0f, 0.0f, 0.0f));
  m_flares->Render(nullptr, moved, kIdentity, 1.0f);
  ASSERT_EQ(Quads().size(), 2u);
  EXPECT_NEAR(Quads()[0].Centre().x, 0.5f, 1e-5f);
  EXPECT_NEAR(Quads()[0].Centre().y, 0.5f, 1e-5f);
}

TEST_F(LensFlareTest, MultiplierZeroDrawsNothingWhileTheFadesMove) {
  m_flares->DefinitionSet("one", Spots({1.0f}, {2.0f, 2.0f, 2.0f, 2.0f}));
  const uint32_t id = m_flares->ObjectCreate("one", vector3(0.0f, 0.0f, -1.0f), false);
  m_flares->SetColourMultiplier(0.0f);
  // One second of a two second fade-in brings both fades to 0.5 although nothing is drawn.
  Render(1.0f);
  EXPECT_TRUE(Quads().empty());
  EXPECT_NEAR(m_flares->Find(id)->maxOffsetFade, 0.5f, 1e-6f);
  m_flares->SetColourMultiplier(1.0f);
  m_flares->ObjectSetFade(id, 0.5f);
  // The time has not moved on, so the fades stay at 0.5. As both are equal, the spot's offset does
  // not matter here, and the instance's own fade of 0.5 halves the alpha again.
  Render(1.0f);
  ASSERT_EQ(Quads().size(), 2u);
  EXPECT_NEAR(Quads()[0].colour.w, 0.5f * 0.5f, 1e-6f) << "fade × the spot's place between the two fades";
}

TEST_F(LensFlareTest, ASpotsPlaceBetweenTheFadesComesFromItsOffset) {
  struct Case {
    const char* name;
    std::initializer_list<float> offsets;
    float alpha;  // of the first spot, with maxOffsetFade 1 and minOffsetFade 0
  };
  const Case cases[] = {
      {"one spot of offset 0: t = 0.5", {0.0f}, 0.5f},
      {"one spot of offset -1: t = 0", {-1.0f}, 0.0f},
      {"two equal offsets: t = 1", {0.3f, 0.3f}, 1.0f},
      {"the smallest of two: t = 0", {0.25f, 0.75f}, 0.0f},
      {"offsets beyond 0..1 clamp", {2.0f, -2.0f}, 1.0f},
  };
  for (const Case& c : cases) {
    Quads().clear();
    const std::unique_ptr<LensFlare> flare = Spots(c.offsets);
    // Drawn straight from the flare, without the manager. With the maximum fade at 1 and the
    // minimum at 0, the blend between them is t itself, so the alpha of the first quad shows t
    // directly.
    flare->render(m_table, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_FALSE(Quads().empty()) << c.name;
    EXPECT_NEAR(Quads()[0].colour.w, c.alpha, 1e-6f) << c.name;
  }
}

TEST_F(LensFlareTest, IdentifiersAreHandlesThatGoStaleAndZeroNamesNothing) {
  m_flares->DefinitionSet("one", Spots({1.0f}));
  EXPECT_FALSE(m_flares->ObjectDelete(0));
  m_flares->ObjectSetFade(0, 0.3f);
  // Deleting frees the slot but the old identifier keeps its old serial, which is how the calls on
  // it below miss the second flare.
  const uint32_t first = m_flares->ObjectCreate("one", vector3(), false);
  EXPECT_TRUE(m_flares->ObjectDelete(first));
  const uint32_t second = m_flares->ObjectCreate("one", vector3(), false);
  ASSERT_NE(second, first) << "the slot is reused under a new serial";
  m_flares->ObjectSetFade(first, 0.3f);
  m_flares->ObjectSetVisible(first, false);
  // True for a stale identifier, unlike the false for 0 above.
  EXPECT_TRUE(m_flares->ObjectDelete(first)) << "a stale identifier is ignored";
  ASSERT_NE(m_flares->Find(second), nullptr);
  EXPECT_EQ(m_flares->Find(second)->fade, 1.0f);
  EXPECT_TRUE(m_flares->Find(second)->visible);
  EXPECT_EQ(m_flares->InstanceCount(), 1u);
}

TEST_F(LensFlareTest, FlareFilesAreReadOnceByNameAndBadOnesGiveNoFlare) {
  WriteFlare("sun", "fadetimes = { 0.3 }\nwashoutColour = { 0.5 }\nhotspots = { { texture = \"none\" } }\n");
  WriteFlare("five", "fadetimes = { 1, 2, 3, 4, 5 }\nwashoutStrength = 0\nhotspots = {}\n");
  WriteFlare("flat", "hotspots = 3\n");
  vr2test::ReportCapture report;
  const uint32_t a = m_flares->ObjectCreate("sun", vector3(0.0f, 0.0f, 1.0f), true);
  // Noted after the first load, so that any request made by the second creation would show.
  const int requests = m_requests;
  const uint32_t b = m_flares->ObjectCreate("sun", vector3(1.0f, 0.0f, 0.0f), true);
  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_EQ(m_requests, requests) << "two background flares of one name share one definition";
  const LensFlare* sun = m_flares->Definition("sun");
  ASSERT_NE(sun, nullptr);
  EXPECT_EQ(m_flares->Find(a)->flare, sun);
  // A list that is too short fills from the front and leaves the rest at its defaults: 0 for fade
  // times, 1 for colour channels.
  EXPECT_EQ(sun->fadeTimes, (std::array<float, 4>{0.3f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(sun->washoutColour, vector4(0.5f, 1.0f, 1.0f, 1.0f));
  EXPECT_EQ(sun->washoutStrength, 0.1f);
  EXPECT_TRUE(sun->spots().empty()) << "a spot without its texture is left out";

  ASSERT_NE(m_flares->ObjectCreate("five", vector3(), false), 0u);
  // A list that is too long is reported and dropped whole, not cut to four, while the rest of the
  // file still counts.
  EXPECT_EQ(m_flares->Definition("five")->fadeTimes, (std::array<float, 4>{}));
  EXPECT_EQ(m_flares->Definition("five")->washoutStrength, 0.0f);
  EXPECT_TRUE(report.contains("\"fadetimes\" has 5 numbers"));

  EXPECT_EQ(m_flares->ObjectCreate("flat", vector3(), false), 0u) << "\"hotspots\" is no table";
  for (int i = 0; i < 2; ++i) EXPECT_EQ(m_flares->ObjectCreate("missing", vector3(), false), 0u);
  int traced = 0;
  // Each matching line adds 1. The capture spans the whole test, so the count also shows that the
  // \"flat\" file, which was found but rejected, gives no such line.
  for (const std::string& line : report.lines()) traced += line.find("Error: could not load lens flare (") != std::string::npos;
  EXPECT_EQ(traced, 1) << "a missing file is not loaded again";
}

}  // namespace
