/*
 * Tests the spray emitter, an effect that draws nothing itself but creates particles of another
 * effect type as it ages. On each Update it reads its curves at its age as a fraction of its
 * duration, turns rate times step into a whole number of particles and carries the fraction to the
 * next Update. The particles are placed between the previous emission point and the current one.
 * Tests call Update on the spray when only births matter, and on the manager when the particles
 * must move too. New particles show up in the shared list Particles(), which tests clear between
 * cases.
 */
#include "fx/fxspray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fx/fxmath.h"
#include "fx/fxrandom.h"
#include "fx/fxregistry.h"
#include "support/report_capture.h"
#include "tests/fx/fx_fixture.h"
#include "support/fx_particles.h"

namespace {

using fxtest::Particles;

VarMulti Curve(std::vector<FXTimeFloat> keys) {
  VarMulti value;
  value.SetArrayTimeFloat(keys);
  return value;
}

// The same vector at times 0 and 1 makes a curve that is constant over the emitter's life.
VarMulti Curve3(const vector3& v) {
  VarMulti value;
  value.SetArrayTimeVector3({{0.0f, v}, {1.0f, v}});
  return value;
}

// A spray type "spray" of particles "dot", made in code, with its settings; each test seeds the
// effects' generator.
class FXSprayTest : public fxtest::FXTest {
 protected:
  // Registering the style lets effect files that name it load as sprays, and "dot" is the type the
  // spray emits by default. The fixed seed keeps directions and birth places repeatable.
  void SetUp() override {
    fxtest::FXTest::SetUp();
    FXRegisterStyle(FXManager::STYLE_SPRAY, FXSpray::Make);
    Particles().clear();
    FXSrand(7);
    m_fx->TypeAdd(std::make_unique<fxtest::ParticleType>("dot"));
    auto type = std::make_unique<FXSpray::Type>("spray");
    m_type = type.get();
    m_fx->TypeAdd(std::move(type));
  }

  // A failed ASSERT here leaves only this helper: the calling test is marked as failed but carries
  // on with the old setting.
  void Set(const char* name, const VarMulti& value) { ASSERT_TRUE(m_type->PropertySet(name, value)) << name; }

  // m_handle keeps only the latest spray, so a test destroys one before it creates the next.
  FXSpray::Obj* Create(const vector3& at = vector3::zero) {
    m_handle = m_fx->ObjectCreate("spray", nullptr, 0);
    matrix4 place;
    fxmath::SetTranslation(place, at);
    m_fx->ObjectSetTransform(m_handle, place);
    return static_cast<FXSpray::Obj*>(m_fx->ObjectForTests(m_handle));
  }

  // Uses EXPECT because ASSERT returns without a value, which a function returning a vector does
  // not allow.
  vector3 Place(FXManager::Handle particle) const {
    matrix4 transform;
    EXPECT_TRUE(m_fx->ObjectGetTransform(particle, transform));
    return fxmath::GetTranslation(transform);
  }

  FXSpray::Type* m_type = nullptr;
  FXManager::Handle m_handle;
};

TEST_F(FXSprayTest, ThePropertiesAreListedInOrderWithTheirDefaults) {
  std::vector<FXManager::Type::Property> list;
  ASSERT_TRUE(m_type->PropertyList(list));
  const char* names[] = {"Emitter_Duration", "Emitter_Loop",        "Emitter_ScaleSpeed", "Emitter_Direction",
                         "Emitter_InheritVelocity", "Emitter_Drag", "Emitter_Rate",       "Emitter_Rate_LOD%",
                         "Emitter_Deviation", "Emitter_Volume",      "Emitter_Offset",     "Particle_Speed",
                         "Emitter_RotRate",  "Particle_Fx",         "Particle_Dynamics",  "Gravwell_Strength",
                         "Particle_Scale",   "Force_First"};
  ASSERT_EQ(list.size(), std::size(names));
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].name, names[i]) << i;
  EXPECT_EQ(list[0].description, "Emitter duration, in seconds");
  EXPECT_EQ(list[1].description, "");
  EXPECT_EQ(m_type->GetStyle(), FXManager::STYLE_SPRAY);
  EXPECT_FALSE(m_type->IsVisible());
  EXPECT_EQ(m_type->GetMaximumDuration(), 5.0f);
  EXPECT_EQ(m_type->m_particleFx, "dot");
  EXPECT_EQ(m_type->m_gravwell.front().second, 9.81f);
  // The stale entry shows that LinkedFx replaces the list instead of adding to it.
  std::vector<std::string> linked{"old"};
  m_type->LinkedFx(linked);
  EXPECT_EQ(linked, std::vector<std::string>{"dot"});
  Set("Emitter_Loop", VarMultiFill(true));
  EXPECT_EQ(m_type->GetMaximumDuration(), std::numeric_limits<float>::max());
}

TEST_F(FXSprayTest, LimitsRefuseValuesOutsideThem) {
  // Values just past a limit, such as 30.5 seconds, a rate of 10001 or a turn of -721. The last
  // case has the wrong tag, a float for a bool. For a curve, one key out of range is enough to
  // refuse the whole of it.
  const struct {
    const char* name;
    VarMulti value;
  } refused[] = {
      {"Emitter_Duration", VarMultiFill(30.5f)},
      {"Emitter_Direction", VarMultiFill(int32_t{3})},
      {"Emitter_Drag", VarMultiFill(-0.1f)},
      {"Emitter_Rate", Curve({{0.0f, 10001.0f}, {1.0f, 0.0f}})},
      {"Emitter_Volume", Curve3(vector3(0.0f, -1.0f, 0.0f))},
      {"Emitter_RotRate", Curve({{0.0f, 0.0f}, {1.0f, -721.0f}})},
      {"Particle_Dynamics", VarMultiFill(int32_t{11})},
      {"Emitter_Loop", VarMultiFill(1.0f)},
  };
  for (const auto& c : refused) EXPECT_FALSE(m_type->PropertySet(c.name, c.value)) << c.name;
  EXPECT_EQ(m_type->m_duration, 5.0f);
  // An offset may be negative, unlike the volume refused above, since it is a displacement and not
  // an extent.
  EXPECT_TRUE(m_type->PropertySet("Emitter_Offset", Curve3(vector3(0.0f, -1.0f, 0.0f))));
}

TEST_F(FXSprayTest, TheDefaultsEmitFiftyASecondFallingToNoneAtFiveSecondsAlongZ) {
  FXSpray::Obj* spray = Create();
  ASSERT_NE(spray, nullptr);
  // At 0.1 s the rate curve gives 49 a second.
  EXPECT_FALSE(spray->Update(0.1f));
  // 49 a second over 0.1 s is 4.9: four particles are made now and 0.9 is carried over.
  EXPECT_EQ(Particles().size(), 4u);
  bool finished = false;
  int steps = 1;
  while (!finished && steps < 100) {
    finished = spray->Update(0.1f);
    ++steps;
  }
  EXPECT_TRUE(finished);
  // Fifty steps of 0.1 s add up to a hair under 5 in floats.
  EXPECT_GE(steps, 50);
  EXPECT_LE(steps, 51);
  // The rate read at the end of each step: 122.5 over the life, less the fraction left over.
  EXPECT_GE(Particles().size(), 121u);
  EXPECT_LE(Particles().size(), 123u);
  for (const FXManager::Handle particle : Particles()) {
    matrix4 transform;
    ASSERT_TRUE(m_fx->ObjectGetTransform(particle, transform));
    // Within the cone, which opens to 180 degrees: never against the emitter's Z axis.
    EXPECT_GE(fxmath::GetZAxis(transform).z, -1e-5f);
  }
}

TEST_F(FXSprayTest, TheInitialVelocityKeepsTheSpeedWithinTheCone) {
  // The cone is the full opening angle, so a direction strays from the axis by at most half of it:
  // a cone of 0.5 allows 0.25 radians. A cone of pi allows a right angle, whose cosine is 0.
  const struct {
    float cone;
    float minCos;
  } cases[] = {{0.0f, 1.0f}, {0.5f, std::cos(0.25f)}, {3.1415927f, 0.0f}};
  for (const auto& c : cases) {
    for (int i = 0; i < 50; ++i) {
      const vector3 v = FXSpray::GetInitialVelocity(vector3(0.0f, 0.0f, 1.0f), c.cone, 10.0f);
      EXPECT_NEAR(v.length(), 10.0f, 1e-4f) << c.cone;
      EXPECT_GE(v.z / 10.0f, c.minCos - 1e-5f) << c.cone;
    }
  }
  EXPECT_EQ(FXSpray::GetInitialVelocity(vector3(0.0f, 0.0f, 1.0f), 0.0f, 10.0f), vector3(0.0f, 0.0f, 10.0f));
  // The polar, then the azimuth angle: two draws per call.
  FXSrand(3);
  FXSpray::GetInitialVelocity(vector3(0.0f, 1.0f, 0.0f), 1.0f, 1.0f);
  // The third number of the sequence only if the call above drew exactly two. Another count would
  // shift every later draw of a seeded run.
  const int third = FXRand();
  FXSrand(3);
  FXRand();
  FXRand();
  EXPECT_EQ(FXRand(), third);
}

TEST_F(FXSprayTest, ForceFirstEmitsExactlyOneAtTheFirstUpdateAndDropsTheFraction) {
  Set("Force_First", VarMultiFill(true));
  // Without the setting the first update would make 0, 5 and 0 particles at these rates; with it
  // each makes one.
  const float rates[] = {0.0f, 50.0f, 7.5f};
  for (const float rate : rates) {
    Particles().clear();
    Set("Emitter_Rate", Curve({{0.0f, rate}, {1.0f, rate}}));
    FXSpray::Obj* spray = Create();
    spray->Update(0.1f);
    EXPECT_EQ(Particles().size(), 1u) << rate;
    EXPECT_EQ(spray->GetRemainder(), 0.0f) << rate;
    spray->Update(0.1f);
    // At 7.5 a second each step is worth 0.75, so the second update makes none. Had the fraction
    // of the first been kept, 0.75 + 0.75 = 1.5 would have made another.
    EXPECT_EQ(Particles().size(), 1u + static_cast<std::size_t>(rate * 0.1f)) << rate;
    m_fx->ObjectDestroy(m_handle);
  }
}

TEST_F(FXSprayTest, ARateOfNothingEmitsNothingAndKeepsTheEmissionPointCurrent) {
  Set("Emitter_Rate", Curve({{0.0f, 0.0f}, {1.0f, 0.0f}}));
  Set("Emitter_Offset", Curve3(vector3(0.0f, 0.0f, 2.0f)));
  FXSpray::Obj* spray = Create(vector3(1.0f, 0.0f, 0.0f));
  spray->Update(0.1f);
  // The emission point is the emitter's place plus the offset. It has to follow the emitter while
  // nothing is emitted, or the first particles after a pause would be strung out from where the
  // emitter stood long before.
  EXPECT_EQ(spray->GetPreviousEmission(), vector3(1.0f, 0.0f, 2.0f));
  matrix4 moved;
  fxmath::SetTranslation(moved, vector3(5.0f, 0.0f, 0.0f));
  m_fx->ObjectSetTransform(m_handle, moved);
  spray->Update(0.1f);
  EXPECT_TRUE(Particles().empty());
  EXPECT_EQ(spray->GetPreviousEmission(), vector3(5.0f, 0.0f, 2.0f));
}

TEST_F(FXSprayTest, ParticlesOfOneUpdateAreLaidAlongThePathTheEmitterTravelled) {
  Set("Emitter_Rate", Curve({{0.0f, 50.0f}, {1.0f, 50.0f}}));
  FXSpray::Obj* spray = Create();
  spray->Update(0.1f);
  ASSERT_EQ(Particles().size(), 5u);
  // Empties only the list of handles; the first five particles stay alive.
  Particles().clear();
  matrix4 moved;
  fxmath::SetTranslation(moved, vector3(10.0f, 0.0f, 0.0f));
  m_fx->ObjectSetTransform(m_handle, moved);
  spray->Update(0.1f);
  ASSERT_EQ(Particles().size(), 5u);
  // Five particles share the 10 units travelled, 2 apart, starting at the old point: x = 0, 2, 4,
  // 6 and 8. The new point 10 gets none, because the next update begins there and would otherwise
  // put a second one on the spot.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(Place(Particles()[i]), vector3(2.0f * i, 0.0f, 0.0f)) << i;
  EXPECT_EQ(spray->GetPreviousEmission(), vector3(10.0f, 0.0f, 0.0f));
}

TEST_F(FXSprayTest, AVolumeSpreadsBirthsOverItsNonZeroExtentsOnly) {
  Set("Emitter_Rate", Curve({{0.0f, 1000.0f}, {1.0f, 1000.0f}}));
  Set("Emitter_Volume", Curve3(vector3(2.0f, 0.0f, 0.0f)));
  FXSpray::Obj* spray = Create();
  spray->Update(0.1f);
  ASSERT_EQ(Particles().size(), 100u);
  float low = 1.0f, high = -1.0f;
  for (const FXManager::Handle particle : Particles()) {
    // The volume gives full widths centred on the emitter, so 2 means -1 to 1 in x. The axes of
    // width 0 must stay at exactly 0.
    const vector3 at = Place(particle);
    EXPECT_GE(at.x, -1.0f);
    EXPECT_LE(at.x, 1.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(at.z, 0.0f);
    low = std::min(low, at.x);
    high = std::max(high, at.x);
  }
  EXPECT_LT(low, -0.8f);
  EXPECT_GT(high, 0.8f);
}

TEST_F(FXSprayTest, ALoopingEmitterWrapsItsAgeAndNeverEndsUntilStopped) {
  Set("Emitter_Loop", VarMultiFill(true));
  FXSpray::Obj* spray = Create();
  EXPECT_FALSE(spray->Update(4.99f));
  EXPECT_FALSE(spray->Update(0.02f));
  // Written as float arithmetic, wrap and small offset included, because the age is compared
  // exactly. The result is 0.01001.
  const float expected = 4.99f + 0.02f - 5.0f + 0.00001f;
  EXPECT_EQ(spray->GetAge(), expected);
  EXPECT_NEAR(spray->GetAge(), 0.01001f, 1e-6f);
  m_fx->ObjectStop(m_handle);
  const std::size_t made = Particles().size();
  EXPECT_TRUE(spray->Update(0.1f));
  // A stopped emitter makes nothing more in the update that ends it.
  EXPECT_EQ(Particles().size(), made);
}

TEST_F(FXSprayTest, CurvesAreReadAtMostAtTheirLastKeyTime) {
  // A key past 1 is never reached: the last update of a long step reads the curves at 1.
  Set("Emitter_Rate", Curve({{0.0f, 0.0f}, {1.0f, 0.0f}, {2.0f, 1000.0f}}));
  FXSpray::Obj* spray = Create();
  // Ten seconds against a life of five would put the curve time at 2, where the rate is 1000. Held
  // at 1, it reads 0 and nothing is born.
  EXPECT_TRUE(spray->Update(10.0f));
  EXPECT_TRUE(Particles().empty());
}

TEST_F(FXSprayTest, AnEmitterWithoutDurationEndsAtItsFirstUpdate) {
  Set("Emitter_Duration", VarMultiFill(0.0f));
  // With a duration of 0 there is no fraction of life at which to read the curves and no length to
  // wrap by, so a loop has to end at once as well.
  for (const bool loop : {false, true}) {
    Set("Emitter_Loop", VarMultiFill(loop));
    FXSpray::Obj* spray = Create();
    EXPECT_TRUE(spray->Update(0.1f)) << loop;
    EXPECT_TRUE(Particles().empty()) << loop;
    m_fx->ObjectDestroy(m_handle);
  }
}

TEST_F(FXSprayTest, ParticlesMoveByTheirDynamicsAndAnIndexWithoutOneGivesNoMotion) {
  // Index 9 is within the limits, so the property accepts it, but no motion belongs to it: its
  // particles are born and stay where they are.
  const struct {
    int32_t dynamics;
    bool moves;
  } cases[] = {{0, true}, {9, false}};
  for (const auto& c : cases) {
    Particles().clear();
    Set("Particle_Dynamics", VarMultiFill(c.dynamics));
    Set("Emitter_Rate", Curve({{0.0f, 50.0f}, {1.0f, 50.0f}}));
    Create();
    // The manager's Update is needed here, as it also moves the particles; calling Update on the
    // spray alone would only create them.
    m_fx->Update(0, 0.1f);
    ASSERT_FALSE(Particles().empty()) << c.dynamics;
    const FXManager::Handle first = Particles().front();
    const vector3 before = Place(first);
    m_fx->Update(0, 0.1f);
    EXPECT_EQ(Place(first) != before, c.moves) << c.dynamics;
    m_fx->ObjectDestroyAll(0);
  }
}

TEST_F(FXSprayTest, ParticlesTakeTheEmittersScaleLengthAndVisibility) {
  Set("Emitter_Rate", Curve({{0.0f, 50.0f}, {1.0f, 50.0f}}));
  Set("Particle_Scale", Curve({{0.0f, 3.0f}, {1.0f, 3.0f}}));
  FXSpray::Obj* spray = Create();
  m_fx->ObjectSetScale(m_handle, 2.0f);
  m_fx->ObjectSetLength(m_handle, 4.0f);
  m_fx->ObjectSetVisible(m_handle, false);
  spray->Update(0.1f);
  ASSERT_FALSE(Particles().empty());
  const FXManager::Object* particle = m_fx->ObjectForTests(Particles().front());
  // The emitter's scale 2 times 3 from the particle scale curve. Length and visibility are passed
  // on unchanged.
  EXPECT_EQ(particle->GetScale(), 6.0f);
  EXPECT_EQ(particle->GetLength(), 4.0f);
  EXPECT_FALSE(particle->IsVisible());
  EXPECT_EQ(particle->GetParent(), m_handle);
}

TEST_F(FXSprayTest, AFloodOfParticlesStopsAtTheCapOnLiveEffects) {
  Set("Emitter_Duration", VarMultiFill(30.0f));
  Set("Emitter_Rate", Curve({{0.0f, 10000.0f}, {1.0f, 10000.0f}}));
  Set("Particle_Dynamics", VarMultiFill(int32_t{9}));
  Create();
  vr2test::ReportCapture capture;
  // Each second asks for 10000 particles, which together are more than the manager may hold.
  m_fx->Update(0, 1.0f);
  m_fx->Update(0, 1.0f);
  FXManager::Stats stats;
  m_fx->StatsGet(stats);
  EXPECT_EQ(stats.objectCount, FXManager::kMaxObjects);
  EXPECT_EQ(m_fx->ObjectCreate("dot", nullptr, 0), FXManager::InvalidHandle);
  int traces = 0;
  for (const std::string& line : capture.lines()) traces += line.find("the most there may be") != std::string::npos;
  // Many creations are refused, over both updates and in the direct call above, yet the cap is
  // reported once instead of for each refusal.
  EXPECT_EQ(traces, 1);
}

TEST_F(FXSprayTest, AnEffectFileOfTheStyleLoadsASpray) {
  WriteEffect("puff", "STYLE_SPRAY",
              "{ name = \"Emitter_Duration\", type = \"VARTYPE_FLOAT\", value = 2 }, "
              "{ name = \"Emitter_Rate\", type = \"VARTYPE_ARRAY_TIMEFLOAT\", value = {0, 10, 1, 20} }");
  auto* type = dynamic_cast<FXSpray::Type*>(m_fx->TypeGet("puff"));
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->m_duration, 2.0f);
  // The flat list in the file is read as pairs of time and value: 0, 10, 1, 20 becomes the keys
  // (0, 10) and (1, 20).
  EXPECT_EQ(type->m_rate.back().second, 20.0f);
}

}  // namespace
