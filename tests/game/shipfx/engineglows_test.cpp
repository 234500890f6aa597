/*
 * Checks how engine glows are computed, drawn, loaded from model files and set from ship scripts.
 * The look tests call engineGlowLook directly and compare numbers, without any render table. The
 * drawing tests install a recording table and read back the matrices that drawGlow multiplies. The
 * loading test writes a model file into memory and parses it into an EngineGlowStatic, while the
 * last fixture fills one through a script call. Global tables that a test replaces are restored or
 * emptied at its end, so its replacements do not reach the next test.
 */
#include "game/shipfx/engineglows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/iff.h"
#include "core/streams/ramstream.h"
#include "game/defs/upcalls.h"
#include "game/shipfx/enginetrails.h"
#include "game/world/sob/selection.h"
#include "model/mesh/basicmesh.h"
#include "model/mesh/meshfactory.h"
#include "model/mesh/vodwriter.h"
#include "render/core.h"
#include "render/upcalls.h"
#include "support/looking_camera.h"
#include "support/render/rndrecorder.h"
#include "support/report_capture.h"
#include "tests/game/defs/defs_fixture.h"

namespace {

// The model library's makers of meshes, for the test's life.
struct MeshMakers {
  // Starts from a copy of the current table, so entries that meshFillUpCalls leaves alone keep
  // their values.
  MeshMakers() : saved(renderUpCalls()) {
    RenderUpCalls calls = saved;
    meshFillUpCalls(calls);
    setRenderUpCalls(calls);
  }
  ~MeshMakers() { setRenderUpCalls(saved); }
  RenderUpCalls saved;
};

// ---- the look of a glow -----------------------------------------------------------------------

// The joint's axes turned a quarter about x: its z axis is the world's -y.
const matrix3 kTurned{1, 0, 0, 0, 0, 1, 0, -1, 0};

TEST(EngineGlowLook, NearGlowsAreBlurredFarOnesDrawnOnce) {
  const EngineGlowStatic s;
  // The divisor equals the pass count: with two passes each one carries half the colour. At 150
  // the red is 0.55 / 2 = 0.275 and the alpha 0.4 / 2 × 0.5 = 0.1, where the last factor is the
  // thrust. At 250 the blur is half its full 3, so it ramps up with nearness instead of switching
  // on.
  const struct {
    float distance;
    int32_t passes;
    float blur, divisor;
  } cases[] = {{150.0f, 2, 3.0f, 2.0f}, {250.0f, 2, 1.5f, 2.0f}, {400.0f, 1, 0.0f, 1.0f}};
  for (const auto& c : cases) {
    const EngineGlowLook look = engineGlowLook(s, {0, 0, 0}, matrix3(), 0.0f, 0.5f, 0.0f, {c.distance, 0, 0});
    EXPECT_EQ(look.passes, c.passes) << c.distance;
    EXPECT_FLOAT_EQ(look.blur, c.blur) << c.distance;
    EXPECT_FLOAT_EQ(look.colour.x, 0.55f / c.divisor) << c.distance;
    EXPECT_FLOAT_EQ(look.colour.w, 0.4f / c.divisor * 0.5f) << c.distance;
  }
}

TEST(EngineGlowLook, TheGlowRetractsAlongItsAxisAsTheThrustFalls) {
  const EngineGlowStatic s;
  const vector3 P(10, 20, 30);
  // The shift runs against the joint's z axis, here (0, -1, 0), so it raises y. No thrust moves
  // the glow by the full 5 units, 20 to 25; half thrust moves it by 2.5; full thrust leaves it at
  // the joint.
  const struct {
    float thrust;
    vector3 at;
  } cases[] = {{0.0f, {10, 25, 30}}, {0.5f, {10, 22.5f, 30}}, {1.0f, {10, 20, 30}}};
  for (const auto& c : cases) {
    const EngineGlowLook look = engineGlowLook(s, P, kTurned, 0.0f, c.thrust, 0.0f, {0, 0, 5000});
    EXPECT_NEAR((look.transform.GetRow(3) - c.at).length(), 0.0f, 1e-4f) << c.thrust;
  }
  // The owner's scale offset scales the axes, not the position.
  const EngineGlowLook scaled = engineGlowLook(s, P, matrix3(), 0.0f, 1.0f, 1.0f, {0, 0, 5000});
  // An offset of 1 is added to the normal scale of 1, which doubles the axis length.
  EXPECT_EQ(scaled.transform(0, 0), 2.0f);
  EXPECT_EQ(scaled.transform.GetRow(3), P);
}

TEST(EngineGlowLook, FlickerOnlyAtFullThrustAndOnlyWhenBlurred) {
  EngineGlowStatic s;
  // Passes the current colour back in, so that only the other settings change: flicker between 1
  // and 2 at frequency 20, blur from 300 down to 200 units.
  engineGlowSet(s, 5.0f, 1.0f, 2.0f, 20.0f, 300.0f, 200.0f, 3.0f, s.glowColour);
  const float t = 0.3f;
  // The middle of the flicker range, 1.5, plus half its width times the sum of two sines. Here t ×
  // 20 is 6, the sines add up to about -0.86, and the flicker comes to about 1.07.
  const float expected = 1.0f + 0.5f + 0.5f * (std::sin(1.6742f * t * 20.0f) + std::sin(t * 20.0f));
  // The thrusts 0.79 and 0.9 lie on either side of the point where flicker sets in. The flicker is
  // reported at both distances, but it stretches the z axis only in the blurred case: about 1.07 ×
  // 0.9 = 0.96 at 100 units, against the plain 0.9 at 1000.
  const struct {
    float thrust, distance, flicker, zScale;  // zScale: the glow's z axis length in the transform
  } cases[] = {
      {0.79f, 100.0f, 1.0f, 0.79f},
      {0.9f, 100.0f, expected, expected * 0.9f},
      {0.9f, 1000.0f, expected, 0.9f},  // one pass: the thrust alone
  };
  for (const auto& c : cases) {
    const EngineGlowLook look = engineGlowLook(s, {0, 0, 0}, matrix3(), t, c.thrust, 0.0f, {c.distance, 0, 0});
    EXPECT_NEAR(look.flicker, c.flicker, 1e-5f) << c.thrust << " " << c.distance;
    EXPECT_NEAR(look.transform(2, 2), c.zScale, 1e-5f) << c.thrust << " " << c.distance;
  }
}

TEST(EngineGlowStatic, RangesAreStoredInOrder) {
  // The first row gives both pairs the wrong way round and expects them swapped; the second is
  // already in order and must stay. Flicker is stored ascending but blur descending, because blur
  // starts at the farther distance and is full at the nearer one.
  const struct {
    float flickerMin, flickerMax, blurStart, blurFull;
    float storedMin, storedMax, storedStart, storedFull;
  } cases[] = {
      {2.0f, 1.0f, 100.0f, 400.0f, 1.0f, 2.0f, 400.0f, 100.0f},
      {1.0f, 1.5f, 300.0f, 200.0f, 1.0f, 1.5f, 300.0f, 200.0f},
  };
  for (const auto& c : cases) {
    EngineGlowStatic s;
    engineGlowSet(s, 4.0f, c.flickerMin, c.flickerMax, 10.0f, c.blurStart, c.blurFull, 2.0f, {1, 0, 0, 1});
    EXPECT_EQ(s.flickerMin, c.storedMin);
    EXPECT_EQ(s.flickerMax, c.storedMax);
    EXPECT_EQ(s.blurStartDistance, c.storedStart);
    EXPECT_EQ(s.blurFullOnDistance, c.storedFull);
    EXPECT_EQ(s.maxTranslation, 4.0f);
    EXPECT_EQ(s.glowColour, vector4(1, 0, 0, 1));
  }
}

// ---- drawing --------------------------------------------------------------------------------

std::vector<matrix4> s_multiplied;

class EngineGlowDrawings : public ::testing::Test {
 protected:
  void SetUp() override {
    s_multiplied.clear();
    // The lambda captures nothing, so it records into the file-level vector, which is why SetUp
    // has to empty that first.
    m_table.multMatrix = [](const matrix4& m) { s_multiplied.push_back(m); };
    m_saved = gl;
    // The fake table is copied into gl, and Core is then pointed at gl. The manager starts only
    // after both, so whatever it calls goes to the recorder.
    gl = m_table;
    m_savedCore = Core::getTable();
    Core::setTable(&gl);
    ASSERT_TRUE(EngineGlowManager::startup());
    m_mesh = BasicMesh::create();
  }
  // Undoes SetUp backwards: the mesh and the manager go while the fake table is still installed,
  // and only then do the real tables return.
  void TearDown() override {
    m_mesh->release();
    EngineGlowManager::shutdown();
    Core::setTable(m_savedCore);
    gl = m_saved;
  }

  rndTable m_table{};
  // Built on m_table, so it must stay declared below it: members are initialised in order of
  // declaration.
  RndRecorder m_recorder{m_table};
  rndTable m_saved{};
  rndTable* m_savedCore = nullptr;
  // As a member it is in place before SetUp creates the mesh and stays until after TearDown has
  // released it.
  MeshMakers m_makers;
  BasicMesh* m_mesh = nullptr;
};

TEST_F(EngineGlowDrawings, BlurredGlowsDrawFourJitteredCopies) {
  const EngineGlowStatic s;
  const vector3 up(0, 1, 0), right(1, 0, 0);
  // At 400 units the look has a single pass, so one copy is drawn without any offset.
  EngineGlowManager::drawGlow(m_mesh, engineGlowLook(s, {}, matrix3(), 0.0f, 1.0f, 0.0f, {400, 0, 0}), up, right);
  ASSERT_EQ(s_multiplied.size(), 1u);
  EXPECT_EQ(s_multiplied[0].GetRow(3), vector3());
  s_multiplied.clear();
  EngineGlowManager::drawGlow(m_mesh, engineGlowLook(s, {}, matrix3(), 0.0f, 1.0f, 0.0f, {150, 0, 0}), up, right);
  ASSERT_EQ(s_multiplied.size(), 4u);
  // At 150 units the blur is 3, and the copies sit half of that, 1.5, to either side along right
  // and up. The sign along right changes first.
  const vector3 offsets[4] = {{-1.5f, -1.5f, 0}, {1.5f, -1.5f, 0}, {-1.5f, 1.5f, 0}, {1.5f, 1.5f, 0}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s_multiplied[i].GetRow(3), offsets[i]) << i;
}

TEST_F(EngineGlowDrawings, TheClockRunsWhenNothingIsDrawnAndLowThrustDrawsNothing) {
  vr2test::LookingCamera camera({0, 0, 100}, {0, 0, -1});
  Selection none;
  // The selection is empty, yet each call must still advance the clock. The steps 0.25 and 0.5 are
  // exact in binary, so their sum can be compared with EXPECT_EQ.
  EngineGlowManager::i()->drawEngineGlows(&camera, 0.25f, none, 0);
  EngineGlowManager::i()->drawEngineGlows(&camera, 0.5f, none, 0);
  EXPECT_EQ(EngineGlowManager::i()->time, 0.75f);
  // Below 0.005 no glow is drawn; the owner is not even looked at.
  EngineGlowManager::i()->doDrawEngineGlows({0, 1, 0}, {1, 0, 0}, {}, 0.1f, nullptr, 0, 0.0049f);
  EXPECT_TRUE(s_multiplied.empty());
}

// ---- GLOW forms -------------------------------------------------------------------------------

VodGlow Glow(const char* joint, uint32_t lod, bool badMesh = false) {
  VodGlow glow;
  glow.joint = joint;
  glow.lod = lod;
  const float centre[3] = {0, 0, 0}, half[3] = {1, 1, 1};
  glow.mesh.groups.push_back(vodBox(centre, half, 0));
  // An index past the vertices fails the mesh's load.
  if (badMesh) glow.mesh.groups[0].primitives[0].indices[0] = 999;
  return glow;
}

// Reads the model file's GLOW forms into s.
void ReadGlows(const VodModel& model, EngineGlowStatic& s) {
  const std::vector<uint8_t> bytes = vodBytes(model);
  RamStream stream;
  ASSERT_TRUE(stream.Open(static_cast<unsigned long>(bytes.size())));
  stream.Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
  // Writing leaves the position at the end of the data, so the stream is rewound before the parser
  // reads it.
  stream.SetPos(0);
  IFF iff;
  iff.attach(&stream);
  // GLOW forms lie inside the DTRM form, so the outer handler registers the inner one and then
  // parses on into the form. The lambdas capture nothing; s reaches them through the context
  // pointer.
  iff.addHandler(
      IFFId("DTRM"), IFF_FORM,
      [](IFF* f, IFFChunk*, void* context, void*) {
        f->addHandler(
            IFFId("GLOW"), IFF_FORM,
            [](IFF* g, IFFChunk* chunk, void* c, void*) {
              return EngineGlowManager::handle_EngineGlow_Chunk(g, chunk, *static_cast<EngineGlowStatic*>(c), "m.vod");
            },
            context, nullptr, 0);
        return f->parse();
      },
      &s, nullptr, 0);
  // A dropped glow does not count as a parse error, so this holds for the broken glows too.
  EXPECT_EQ(iff.parse(), 0);
}

TEST(EngineGlowForms, GlowsJoinTheirLevelOfDetailOrAreDroppedWithATrace) {
  VodModel model;
  model.joints.push_back(VodJoint{});
  model.joints[0].name = "Root";
  // Levels 0 and 3 are kept. Level 4 lies past the last level, and the glow for level 1 has a mesh
  // that fails to load, so both are dropped and level 1 stays empty.
  model.glows = {Glow("EngineNozzle1", 0), Glow("EngineNozzle2", 3), Glow("EngineNozzle3", 4),
                 Glow("EngineNozzle4", 1, true)};
  vr2test::ReportCapture reports;
  MeshMakers makers;
  EngineGlowStatic s;
  ReadGlows(model, s);
  ASSERT_EQ(s.bindings[0].size(), 1u);
  EXPECT_EQ(s.bindings[0][0]->jointName, "EngineNozzle1");
  ASSERT_NE(s.bindings[0][0]->mesh, nullptr);
  EXPECT_EQ(s.bindings[0][0]->mesh->getNumTriGroups(), 1);
  ASSERT_EQ(s.bindings[3].size(), 1u);
  EXPECT_EQ(s.bindings[3][0]->lod, 3);
  EXPECT_TRUE(s.bindings[1].empty());
  EXPECT_TRUE(s.bindings[2].empty());
  // A line counts only if it has both the file name given to the handler and the word "dropped",
  // so other reports do not disturb the count.
  int dropped = 0;
  for (const std::string& line : reports.lines())
    if (line.find("m.vod") != std::string::npos && line.find("dropped") != std::string::npos) ++dropped;
  EXPECT_EQ(dropped, 2);
}

// ---- the definition function ----------------------------------------------------------------

class EngineGlowDefinitions : public defstest::DefsTest {
 protected:
  void SetUp() override {
    defstest::DefsTest::SetUp();
    DefsUpCalls defs = defsUpCalls();
    // Gives the ship an empty model without reading a file. The glow settings are later read back
    // through that model.
    defs.loadModel = [](SobStatic& s, const char*) {
      s.m_model = std::make_shared<SobStatic::Model>();
      return true;
    };
    defs.loadAnimationStates = [](SobStatic&, const char*, std::string&) { return true; };
    // setEngineGlow is registered beside the trail functions, so that ship scripts can call it by
    // name.
    defs.scriptingInit = [] {
      engineTrailScriptingInit();
      sctRegister("setEngineGlow", setEngineGlow);
    };
    setDefsUpCalls(defs);
  }
  void TearDown() override {
    setDefsUpCalls({});
    defstest::DefsTest::TearDown();
  }
};

TEST_F(EngineGlowDefinitions, TheScriptStoresTheSettingsOrFailsItsLoadWithTheirText) {
  // Both ranges are given reversed, flicker as 2, 1 and blur as 100, 400, so the checks at the end
  // also show that the script path sorts them.
  const std::string good = "setEngineGlow(s, 4, 2, 1, 20, 100, 400, 3, {0.5, 0.25, 1, 0.5})";
  const struct {
    const char* call;
    const char* message;
  } cases[] = {
      {"setEngineGlow(1, 4, 1, 2, 20, 300, 200, 3, {1, 1, 1, 1})", "setEngineGlow: Invalid type for first arguement"},
      {"setEngineGlow(s, 'a', 1, 2, 20, 300, 200, 3, {1, 1, 1, 1})", "Invalid type for second arguement - maxTranslation"},
      {"setEngineGlow(s, 4, {}, 2, 20, 300, 200, 3, {1, 1, 1, 1})", "Invalid type for third arguement - flickerMin"},
      {"setEngineGlow(s, 4, 1, nil, 20, 300, 200, 3, {1, 1, 1, 1})", "Invalid type for fourth arguement - flickerMax"},
      {"setEngineGlow(s, 4, 1, 2, 'f', 300, 200, 3, {1, 1, 1, 1})",
       "Invalid type for fourth arguement - flickerFrequency"},
      {"setEngineGlow(s, 4, 1, 2, 20, {}, 200, 3, {1, 1, 1, 1})", "Invalid type for fifth arguement - blurStartDistance"},
      {"setEngineGlow(s, 4, 1, 2, 20, 300, 'b', 3, {1, 1, 1, 1})",
       "Invalid type for sixth arguement - blurFullOnDistance"},
      {"setEngineGlow(s, 4, 1, 2, 20, 300, 200, nil, {1, 1, 1, 1})", "Invalid type for seventh arguement - maxBlur"},
      {"setEngineGlow(s, 4, 1, 2, 20, 300, 200, 3, 7)", "Invalid type for eighth arguement - glowColour"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case defines a ship under a new name, so no case meets the result of an earlier load.
    const std::string name = "Glow" + std::to_string(n++);
    // LoadModel comes first because the settings are kept with the model that it creates.
    DefineShip(name, std::string("LoadModel(s, 1)\n") + c.call);
    EXPECT_EQ(Ship(name), nullptr) << c.call;
    EXPECT_NE(solLoadFailure().find(c.message), std::string::npos) << c.call << ": " << solLoadFailure();
  }
  DefineShip("GoodGlow", "LoadModel(s, 1)\n" + good);
  ShipStaticBase* ship = Ship("GoodGlow");
  ASSERT_NE(ship, nullptr) << solLoadFailure();
  const EngineGlowStatic& s = engineTrailStaticOf(*ship->m_model).glows();
  EXPECT_EQ(s.flickerMin, 1.0f);
  EXPECT_EQ(s.flickerMax, 2.0f);
  EXPECT_EQ(s.blurStartDistance, 400.0f);
  EXPECT_EQ(s.blurFullOnDistance, 100.0f);
  EXPECT_EQ(s.glowColour, vector4(0.5f, 0.25f, 1.0f, 0.5f));
}

}  // namespace
