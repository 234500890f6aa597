/*
 * Checks engine burns from their model chunk through spark set-up to the quads drawn. A chunk
 * gives a burn its joint and paths, engineBurnSetSparks or the script's setEngineBurn then fills
 * in sparks and flare, and the manager moves and draws them by distance and thrust. The drawing
 * tests swap the global render table and random streams for their own and must put them back. The
 * script tests supply a model that already carries a burn, so that no model file is read.
 */
#include "game/shipfx/engineburns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/defs/upcalls.h"
#include "game/players/gamerandom.h"
#include "game/shipfx/enginetrails.h"
#include "game/world/sob/selection.h"
#include "render/core.h"
#include "render/hyperspace.h"
#include "support/looking_camera.h"
#include "support/render/rndrecorder.h"
#include "tests/game/defs/defs_fixture.h"
#include "tests/game/shipfx/chunk_bytes.h"
#include "tests/game/world/test_sob.h"

namespace {

using shipfxtest::Bytes;
using shipfxtest::MemoryChunk;

// A burn of paths, each of the given points.
std::unique_ptr<EngineBurnInfo> Burn(const std::vector<std::vector<vector3>>& paths) {
  auto info = std::make_unique<EngineBurnInfo>();
  for (const auto& points : paths) {
    auto path = std::make_unique<EngineBurnPath>();
    path->count = static_cast<uint32_t>(points.size());
    // The array has exactly count entries and may have none, in which case no point can be read
    // from it.
    path->points.reset(new vector3[points.size()]);
    for (size_t i = 0; i < points.size(); ++i) path->points[i] = points[i];
    info->paths.push_back(std::move(path));
  }
  return info;
}

// The header counts and the number of points written are separate, so a chunk can promise more
// than it holds. Point i is (i, 0, -i), which makes its place in the stream readable from its
// value.
Bytes BurnChunk(uint32_t points, uint32_t paths, uint32_t written) {
  Bytes b;
  b.str("burn");
  b.str("EngineNozzle1");
  b.u32(points);
  b.u32(paths);
  for (uint32_t i = 0; i < written; ++i) {
    b.f32(static_cast<float>(i));
    b.f32(0.0f);
    b.f32(-static_cast<float>(i));
  }
  return b;
}

TEST(EngineBurnStatic, BurnChunksReadTheirPathsOrFailWhenCutShortOrTooLarge) {
  struct Case {
    const char* name;
    uint32_t points, paths, written;
    bool ok;
  };
  // Three points on two paths need six points, so five is short. The huge path count gives 3 *
  // 0x40000000 points of 12 bytes each, a size that wraps to exactly 0 in 32 bits, so a check in
  // that width would let it through. The last chunk holds all its points, so the limit alone can
  // refuse it.
  const Case cases[] = {
      {"two paths of three", 3, 2, 6, true},
      {"no paths", 4, 0, 0, true},
      {"points cut short", 3, 2, 5, false},
      {"a count past the chunk", 3, 0x40000000u, 6, false},
      {"too many points a path", kMaxBurnPathPoints + 1, 1, kMaxBurnPathPoints + 1, false},
  };
  for (const Case& c : cases) {
    EngineBurnStatic burns;
    const Bytes bytes = BurnChunk(c.points, c.paths, c.written);
    MemoryChunk chunk(bytes);
    std::string error;
    EXPECT_EQ(EngineBurnManager::handle_EngineBurn_Chunk(&chunk.chunk, burns, &error), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.name;
      // A failed read must leave no half-filled burn behind.
      EXPECT_TRUE(burns.infos.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(burns.infos.size(), 1u) << c.name;
    const EngineBurnInfo& info = *burns.infos[0];
    EXPECT_EQ(info.jointName, "EngineNozzle1");
    // The chunk does not carry these values. They are the defaults a burn has before its sparks
    // are set.
    EXPECT_EQ(info.sparkDistance, 700.0f);
    EXPECT_EQ(info.flareDistance, 3200.0f);
    EXPECT_EQ(info.flareFlickerMin, 0.9f);
    ASSERT_EQ(info.paths.size(), c.paths) << c.name;
    if (c.paths == 2) {
      EXPECT_EQ(info.paths[1]->count, 3u);
      // The second path starts after three points, so its third point is number 3 + 2 = 5 in the
      // stream.
      EXPECT_EQ(info.paths[1]->points[2], vector3(5, 0, -5));  // path after path
    }
  }
}

TEST(EngineBurnPath, PositionsBlendBetweenEvenlySpacedPoints) {
  // Points are spaced evenly by index, not by length. At t 0.25 of three points the place is 0.25
  // * 2 = 0.5, halfway along the first segment, (5, 0, 0). At 0.75 it is 1.5, giving (10, 10, 0),
  // though the second segment is twice as long. Values of t outside 0 to 1 are held to the ends.
  const auto info = Burn({{{0, 0, 0}, {10, 0, 0}, {10, 20, 0}}, {{4, 4, 4}}, {}});
  const EngineBurnPath& three = *info->paths[0];
  const EngineBurnPath& one = *info->paths[1];
  const EngineBurnPath& none = *info->paths[2];
  const struct {
    const EngineBurnPath* path;
    float t;
    vector3 expected;
  } cases[] = {
      {&three, 0.5f, {10, 0, 0}}, {&three, 0.0f, {0, 0, 0}},   {&three, -2.0f, {0, 0, 0}},
      {&three, 1.0f, {10, 20, 0}}, {&three, 7.0f, {10, 20, 0}}, {&three, 0.25f, {5, 0, 0}},
      {&three, 0.75f, {10, 10, 0}}, {&one, 0.5f, {4, 4, 4}},    {&none, 0.5f, {-1, -1, -1}},
  };
  for (const auto& c : cases) {
    // The start value shows that an empty path leaves the output untouched.
    vector3 out(-1, -1, -1);
    c.path->getPosition(c.t, out);
    EXPECT_NEAR((out - c.expected).length(), 0.0f, 1e-5f) << c.t << " of " << c.path->count;
  }
}

TEST(EngineBurnStatic, SparksAreRebuiltPathByPathWithALeadSparkPerPath) {
  GameRandomStreams streams;
  streams.setAllSeeds(5);
  GameRandomStreams* before = randomStreams;
  // Spark speeds are drawn from the global streams, so they are pointed at a seeded local set.
  randomStreams = &streams;
  EngineBurnStatic burns;
  burns.infos.push_back(Burn({{{0, 0, 0}, {0, 0, -1}}, {{1, 0, 0}, {1, 0, -1}}}));
  // In order: 4 sparks a path, speed 0.5 to 1.5, size 2, a factor of 3 for the lead spark's size,
  // flare alpha 0.25, flare position 0.5 and flare size 8.
  engineBurnSetSparks(burns, 4, 0.5f, 1.5f, 2.0f, 3.0f, 0.25f, 0.5f, 8.0f);
  // The global goes back before the checks, so a failing ASSERT cannot leave it pointing at a dead
  // local.
  randomStreams = before;
  const EngineBurnInfo& info = *burns.infos[0];
  EXPECT_EQ(info.numSparks, 4u);
  EXPECT_EQ(info.flareBaseAlpha, 0.25f);
  EXPECT_EQ(info.flarePathPosition, 0.5f);
  EXPECT_EQ(info.flareSize, 8.0f);
  ASSERT_EQ(info.sparks.size(), 8u);
  // Sparks lie path after path. Spark 5 is on path 5 / 4 = 1 at t (5 % 4) / 4 = 0.25. Sparks 0 and
  // 4 lead their paths: they alone move, and their size is 2 * 3 = 6.
  for (size_t i = 0; i < 8; ++i) {
    const EngineBurnSpark& s = info.sparks[i];
    EXPECT_EQ(s.path, static_cast<int32_t>(i / 4)) << i;
    EXPECT_FLOAT_EQ(s.t, static_cast<float>(i % 4) / 4.0f) << i;
    if (i % 4 == 0) {
      EXPECT_GE(s.speed, 0.5f);
      EXPECT_LE(s.speed, 1.5f);
      EXPECT_EQ(s.size, 6.0f);
    } else {
      EXPECT_EQ(s.speed, 0.0f) << i;
      EXPECT_EQ(s.size, 2.0f) << i;
    }
  }
}

TEST(EngineBurnDrawing, FlareAlphaAndTheBurnColoursSaturation) {
  // Facing blends the alpha from the base at 1 to full at -1, then thrust scales it: 0.25 * 0.5 =
  // 0.125, 1 * 0.5 = 0.5, and at facing 0 the midpoint 0.625 * 1.
  const struct {
    float base, facing, thrust, alpha;
  } alphas[] = {{0.25f, 1.0f, 0.5f, 0.125f}, {0.25f, -1.0f, 0.5f, 0.5f}, {0.25f, 0.0f, 1.0f, 0.625f}};
  for (const auto& c : alphas) EXPECT_FLOAT_EQ(engineBurnFlareAlpha(c.base, c.facing, c.thrust), c.alpha) << c.facing;

  // The limit caps saturation and does not raise it: pure red drops from 1 to 0.5, while the third
  // colour, already at 0.2, stays. Hue and lightness are kept, and alpha becomes 1 whatever came
  // in.
  const struct {
    vector4 colour;
    float limit, saturation;
  } colours[] = {{{1, 0, 0, 0.3f}, 0.5f, 0.5f}, {{1, 0, 0, 1}, 1.0f, 1.0f}, {{0.6f, 0.4f, 0.4f, 1}, 0.5f, 0.2f}};
  for (const auto& c : colours) {
    const vector4 out = engineBurnColour(c.colour, c.limit);
    float h = 0, l = 0, s = 0, h0 = 0, l0 = 0, s0 = 0;
    HLSConversion::RGBToHLS(out.x, out.y, out.z, h, l, s);
    HLSConversion::RGBToHLS(c.colour.x, c.colour.y, c.colour.z, h0, l0, s0);
    EXPECT_NEAR(s, c.saturation, 1e-4f) << c.limit;
    const float turn = std::fabs(h - h0);
    EXPECT_NEAR(std::min(turn, 1.0f - turn), 0.0f, 1e-4f);  // hue is a full turn: 0 and 1 meet
    EXPECT_NEAR(l, l0, 1e-4f);
    EXPECT_EQ(out.w, 1.0f);
  }
}

// Records the quads drawn: how many vertices each call drew and their alphas.
struct Drawn {
  int count;
  unsigned int components;
  std::vector<FatVertex> vertices;
};
// The list is at file level because the drawing hook is a lambda without captures and cannot reach
// the fixture.
std::vector<Drawn> s_drawn;

class EngineBurnDrawings : public vr2test::SobIDGame {
 protected:
  void SetUp() override {
    vr2test::SobIDGame::SetUp();
    s_drawn.clear();
    // The vertices are copied during the call, so the record does not depend on the caller's
    // buffer afterwards.
    m_table.renderPrimitive = [](PrimitiveType, int count, const FatVertex* v, unsigned int components) {
      s_drawn.push_back({count, components, std::vector<FatVertex>(v, v + count)});
    };
    m_saved = gl;
    // This copies the table, so the hook above has to be set first. The old contents and Core's
    // table pointer are both saved for TearDown.
    gl = m_table;
    m_savedCore = Core::getTable();
    Core::setTable(&gl);
    ASSERT_TRUE(EngineBurnManager::startup());
    m_streams.setAllSeeds(3);
    m_before = randomStreams;
    randomStreams = &m_streams;
  }
  void TearDown() override {
    // The globals are restored in the reverse order of SetUp, with the manager shut down while the
    // test's render table is still in place.
    randomStreams = m_before;
    EngineBurnManager::shutdown();
    Core::setTable(m_savedCore);
    gl = m_saved;
    vr2test::SobIDGame::TearDown();
  }
  // A burn of two straight paths of numSparks sparks each, with a flare.
  static std::unique_ptr<EngineBurnInfo> TwoPaths(uint32_t numSparks) {
    auto info = Burn({{{0, 0, 0}, {0, 0, -10}}, {{2, 0, 0}, {2, 0, -10}}});
    // engineBurnSetSparks works on a whole EngineBurnStatic, so the burn is lent to a temporary
    // one and moved out again. Equal speed bounds of 0.5 take the chance out of the speeds.
    EngineBurnStatic burns;
    burns.infos.push_back(std::move(info));
    engineBurnSetSparks(burns, numSparks, 0.5f, 0.5f, 1.0f, 2.0f, 0.2f, 0.0f, 10.0f);
    return std::move(burns.infos[0]);
  }
  // Each draw advances time by 0.1. The value of now identifies the frame, so two draws with the
  // same now count as one frame.
  void Draw(EngineBurnInfo& info, float distance, float thrust, float now = 1.0f) {
    EngineBurnManager::i()->drawBurn(&m_camera, 0.1f, now, info, matrix4(), matrix3(), 0.0f, distance, thrust,
                                     vector4(1, 1, 1, 1));
  }

  rndTable m_table{};
  RndRecorder m_recorder{m_table};
  rndTable m_saved{};
  rndTable* m_savedCore = nullptr;
  vr2test::LookingCamera m_camera{{0, 0, 100}, {0, 0, -1}};
  GameRandomStreams m_streams;
  GameRandomStreams* m_before = nullptr;
};

TEST_F(EngineBurnDrawings, SparksAndFlareByDistanceAndThrust) {
  struct Case {
    const char* name;
    float distance, thrust;
    std::vector<int> counts;  // vertices of each call: spark runs, then the flare
  };
  // Each quad has four vertices, so 76 is 19 quads for one path and 4 is the flare. The distances
  // straddle the default limits: 800 is past the sparks' 700 but within the flare's 3200, and 3300
  // is past both.
  const Case cases[] = {
      {"too little thrust", 100.0f, 0.0009f, {}},
      {"near: 20 sparks as two runs of 19, and the flare", 100.0f, 1.0f, {76, 76, 4}},
      {"800 away: the flare only", 800.0f, 1.0f, {4}},
      {"3300 away: nothing", 3300.0f, 1.0f, {}},
  };
  for (const Case& c : cases) {
    s_drawn.clear();
    // A new burn for each case keeps spark movement from carrying over.
    auto info = TwoPaths(10);
    Draw(*info, c.distance, c.thrust);
    std::vector<int> counts;
    for (const Drawn& d : s_drawn) counts.push_back(d.count);
    EXPECT_EQ(counts, c.counts) << c.name;
  }
}

TEST_F(EngineBurnDrawings, SparksMoveOncePerFrameAndWrapPastTheEnd) {
  auto info = Burn({{{0, 0, 0}, {0, 0, -10}}});
  // The first spark moves at speed 3 and the second stands still. A second step in the same frame
  // would take the first from 0.2 to 0.5.
  info->sparks = {EngineBurnSpark{0, 0.9f, 3.0f, 1.0f, {}}, EngineBurnSpark{0, 0.4f, 0.0f, 1.0f, {}}};
  Draw(*info, 100.0f, 1.0f, 5.0f);  // dt 0.1: 0.9 + 0.3 = 1.2
  Draw(*info, 100.0f, 1.0f, 5.0f);  // the same frame: no second step
  EXPECT_NEAR(info->sparks[0].t, 0.2f, 1e-5f);
  // The path runs from 0 to -10 in z, so t 0.2 lies at -2 and t 0.4 at -4.
  EXPECT_NEAR(info->sparks[0].position.z, -2.0f, 1e-4f);
  EXPECT_EQ(info->sparks[1].t, 0.4f);
  EXPECT_NEAR(info->sparks[1].position.z, -4.0f, 1e-4f);
  // The time of the last update is what tells a repeated draw of the same frame from a new one.
  EXPECT_EQ(info->lastSparkUpdate, 5.0f);
}

TEST_F(EngineBurnDrawings, TheToggleSwitchesEveryBurnOffAndAnswersThePreviousSetting) {
  vr2test::TestSob sob;
  Selection visible;
  visible.push_back(&sob);
  // Earlier calls are dropped, so the empty check below covers the switched-off draw alone.
  m_recorder.calls.clear();
  EXPECT_TRUE(engineBurnDrawToggle(false));
  EngineBurnManager::i()->drawAllEngineBurns(&m_camera, 0.1f, visible);
  EXPECT_TRUE(m_recorder.calls.empty());
  // This answers false, the setting made above, and also leaves drawing on for the tests that
  // follow.
  EXPECT_FALSE(engineBurnDrawToggle(true));
  EngineBurnManager::i()->drawAllEngineBurns(&m_camera, 0.1f, visible);
  EXPECT_FALSE(m_recorder.calls.empty());  // the state is set even when nothing burns
  EXPECT_TRUE(s_drawn.empty());
}

}  // namespace

// ---- the definition function ----------------------------------------------------------------

namespace {

// Runs setEngineBurn through real ship definitions, with the model loader replaced so that the
// script finds a burn to fill.
class EngineBurnDefinitions : public defstest::DefsTest {
 protected:
  void SetUp() override {
    defstest::DefsTest::SetUp();
    // The current hooks are copied first, so those not replaced here stay as the base fixture left
    // them.
    DefsUpCalls defs = defsUpCalls();
    // Every type's model carries one burn of two paths.
    defs.loadModel = [](SobStatic& s, const char*) {
      s.m_model = std::make_shared<SobStatic::Model>();
      engineTrailStaticOf(*s.m_model).burns().infos.push_back(Burn({{{0, 0, 0}, {0, 0, -1}}, {{1, 0, 0}, {1, 0, -1}}}));
      return true;
    };
    defs.loadAnimationStates = [](SobStatic&, const char*, std::string&) { return true; };
    // Both script libraries are set up, since the burns hang on the model's engine trail data.
    defs.scriptingInit = [] {
      engineTrailScriptingInit();
      EngineBurnManager::scriptingInit();
    };
    setDefsUpCalls(defs);
  }
  void TearDown() override {
    setDefsUpCalls({});
    defstest::DefsTest::TearDown();
  }
};

TEST_F(EngineBurnDefinitions, TheScriptBuildsTheSparksOrFailsItsLoadNamingTheArgument) {
  // The message is a part of the load failure that must appear. The cases put a number in place of
  // the type, give text and then 100000 as the spark count, pass a table as the least speed, and
  // leave out the last argument, which is then reported by name.
  const struct {
    const char* call;
    const char* message;  // null: loads
  } cases[] = {
      {"setEngineBurn(s, 3, 0.5, 1, 2, 3, 0.2, 0.5, 8)", nullptr},
      {"setEngineBurn(1, 3, 0.5, 1, 2, 3, 0.2, 0.5, 8)", "ebSetEngineBurn: Invalid type for first arguement"},
      {"setEngineBurn(s, 'x', 0.5, 1, 2, 3, 0.2, 0.5, 8)", "numSparks"},
      {"setEngineBurn(s, 100000, 0.5, 1, 2, 3, 0.2, 0.5, 8)", "numSparks"},
      {"setEngineBurn(s, 3, {}, 1, 2, 3, 0.2, 0.5, 8)", "speedMin"},
      {"setEngineBurn(s, 3, 0.5, 1, 2, 3, 0.2, 0.5)", "flareSize"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case defines a ship of its own name, so no case picks up an earlier one's result.
    const std::string name = "Burn" + std::to_string(n++);
    DefineShip(name, std::string("LoadModel(s, 1)\n") + c.call);
    ShipStaticBase* ship = Ship(name);
    if (c.message == nullptr) {
      ASSERT_NE(ship, nullptr) << solLoadFailure();
      const EngineBurnInfo& info = *engineTrailStaticOf(*ship->m_model).burns().infos[0];
      // Three sparks on each of two paths make six. Spark 3 is therefore the first of path 1, a
      // lead spark of size 2 * 3 = 6.
      EXPECT_EQ(info.sparks.size(), 6u);
      EXPECT_EQ(info.sparks[3].path, 1);
      EXPECT_EQ(info.sparks[3].size, 6.0f);
      EXPECT_EQ(info.flareSize, 8.0f);
      continue;
    }
    // A script error fails the whole ship, so the lookup gives null and the reason is read from
    // solLoadFailure.
    EXPECT_EQ(ship, nullptr) << c.call;
    EXPECT_NE(solLoadFailure().find(c.message), std::string::npos) << c.call << ": " << solLoadFailure();
  }
}

}  // namespace
