/*
 * Tests navigation lights from the model file to the draw call: reading the light chunk in its
 * versions, turning style files into blink timings, working out a light's brightness, loading the
 * configuration and batching the quads. The fixture tests write models, style files or a
 * configuration to a scratch directory, then read them back through the loader or the shared
 * NavLightManager. That manager lives across calls until navLightShutdown, so a changed
 * configuration is seen only after a shutdown. The batching test stands apart from the fixture and
 * checks recorded render calls instead.
 */
#include "game/view/navlights/navlights.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/view/navlights/navlightmanager.h"
#include "render/rndtable.h"
#include "support/render/rndrecorder.h"
#include "support/report_capture.h"
#include "tests/game/world/sob/staticmodel_fixture.h"

namespace {

// Models with navigation lights written by the model writer, and style files beside them.
class NavLightTest : public StaticModelTest {
 protected:
  void SetUp() override {
    StaticModelTest::SetUp();
    // Starts from a fresh table rather than the current one, so after setWorldUpCalls only the
    // slots filled by navLightsFillWorldUpCalls differ from the defaults.
    WorldUpCalls world;
    navLightsFillWorldUpCalls(world);
    setWorldUpCalls(world);
    // A failed assertion in SetUp makes gtest skip the test body, so no test runs without the
    // light system.
    ASSERT_TRUE(navLightStartup());
  }
  void TearDown() override {
    // Taken down in reverse order: the lights go before the base fixture they were started on.
    navLightShutdown();
    StaticModelTest::TearDown();
  }

  void Style(const std::string& name, const std::string& body) { dir.write("scripts/NavLightStyles/" + name + ".navs", body); }

  // The last three fields are set to differ from what an older chunk defaults them to (0, true and
  // false), so a test can tell a value that was read from one that was filled in.
  static VodNavLight Light(const std::string& joint, const std::string& style) {
    VodNavLight light;
    light.joint = joint;
    light.style = style;
    light.firstValue = 7.0f;
    light.size = 2.5f;
    light.phase = 0.25f;
    light.frequency = 2.0f;
    light.colour = {0.1f, 0.2f, 0.3f, 0.4f};
    light.attenuation = 0.75f;
    light.visible = false;
    light.extraLight = true;
    return light;
  }
  // A model of one hull with the lights in one chunk of the version; the joints "Port" and
  // "Tail" exist.
  static VodModel Lit(uint32_t version, std::vector<VodNavLight> lights) {
    VodModel model = Hull(1);
    model.joints = {{"Root", "", {}, {}, {}}, {"Port", "Root", {-2, 0, 0}, {}, {}}, {"Tail", "Root", {0, 0, -2}, {}, {}}};
    model.navLights = std::move(lights);
    model.navLightVersion = version;
    return model;
  }
  // The lights of a loaded model; null when it did not load.
  const NavLightStatic* Load(const std::string& name, const VodModel& model) {
    Write("Ship", name, model);
    // The static stays owned by the fixture, because the returned list belongs to its model and
    // would dangle if the static were a local.
    statics.push_back(std::make_unique<SobStatic>(name, SobType::Ship));
    if (!statics.back()->LoadModel(nullptr)) return nullptr;
    // Stands in for a model that loaded without a light list, which keeps null free to mean only
    // that the load failed.
    static const NavLightStatic kNone;
    const auto* lights = static_cast<const NavLightStatic*>(statics.back()->m_model->navLights.get());
    return lights != nullptr ? lights : &kNone;
  }

  std::vector<std::unique_ptr<SobStatic>> statics;
};

TEST_F(NavLightTest, EachChunkVersionReadsItsFieldsAndDefaultsTheRest) {
  Style("pulse", "climbTime = 0.1 topWaitTime = 0.2 decayTime = 0.3 bottomWaitTime = 0.4");
  // Each version adds one field to the one before: 1 the attenuation, 2 the visibility, 3 the
  // extra light. The fields before these are read in every version.
  struct Case {
    uint32_t version;
    float attenuation;
    bool visible, extra;
  } const cases[] = {{0, 0.0f, true, false}, {1, 0.75f, true, false}, {2, 0.75f, false, false}, {3, 0.75f, false, true}};
  for (const Case& c : cases) {
    const NavLightStatic* list = Load("Lit" + std::to_string(c.version), Lit(c.version, {Light("Port", "pulse")}));
    ASSERT_NE(list, nullptr) << c.version;
    ASSERT_EQ(list->lights.size(), 1u) << c.version;
    const NavLightStatic::NavLight& light = list->lights[0];
    EXPECT_EQ(light.name, "Port");
    EXPECT_EQ(light.styleName, "pulse");
    ASSERT_NE(light.style, nullptr);
    EXPECT_FLOAT_EQ(light.style->decayEnd, 0.6f);
    EXPECT_EQ(light.firstValue, 7.0f);
    EXPECT_EQ(light.size, 2.5f);
    EXPECT_EQ(light.phase, 0.25f);
    EXPECT_EQ(light.frequency, 2.0f);
    EXPECT_EQ(light.colour, vector4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(light.attenuation, c.attenuation) << c.version;
    EXPECT_EQ(light.visible, c.visible) << c.version;
    EXPECT_EQ(light.extraLight, c.extra) << c.version;
  }
}

TEST_F(NavLightTest, AnUnknownVersionAddsNothingAndEndsTheFormWithoutFailingTheModel) {
  // Version 4 is one above the highest version the reader is shown to accept.
  VodModel model = Lit(4, {Light("Port", "pulse")});
  model.bounds = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}};
  const NavLightStatic* list = Load("Future", model);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->lights.empty());
}

TEST_F(NavLightTest, ACountTheChunkCannotHoldFailsTheLoadWithoutReadingPastIt) {
  VodModel model = Lit(3, {Light("Port", "pulse")});
  // Written directly instead of through Load, since the bytes must be altered before the model is
  // first read.
  Write("Ship", "Liar", model);
  // The count is the first word of the NAVL payload: claim a million lights.
  std::string bytes = dir.read("Ship/Liar/Liar.vod");
  const size_t at = bytes.find("NAVL");
  ASSERT_NE(at, std::string::npos);
  const size_t count = at + 4 + 4;  // id, version
  // Confirms both the offset and the byte order: the one light written shows up in the lowest byte
  // of the count.
  ASSERT_EQ(bytes[count], 1);
  // Sets the third byte of a little-endian count, giving 0x000F0001, or 983041 lights, in a chunk
  // that holds one.
  bytes[count + 2] = 0x0F;
  WriteBytes("Ship", "Liar", std::vector<uint8_t>(bytes.begin(), bytes.end()));
  vr2test::ReportCapture reports;
  SobStatic liar("Liar", SobType::Ship);
  EXPECT_FALSE(liar.LoadModel(nullptr));
  EXPECT_TRUE(reports.contains("NAVL")) << ::testing::PrintToString(reports.lines());
  EXPECT_TRUE(reports.contains("more lights than the chunk holds")) << ::testing::PrintToString(reports.lines());
}

TEST_F(NavLightTest, StylesCumulateNormaliseAndShareOneState) {
  Style("even", "climbTime = 0.1 topWaitTime = 0.2 decayTime = 0.3 bottomWaitTime = 0.4");
  Style("long", "climbTime = 0.2 topWaitTime = 0.4 decayTime = 0.6 bottomWaitTime = 0.8");
  Style("partial", "climbTime = 0.5");  // the rest from the last file run
  Style("dark", "climbTime = 0 topWaitTime = 0 decayTime = 0 bottomWaitTime = 0");
  NavLightStyleManager& styles = *NavLightManager::i()->getStyleManager();
  struct Case {
    const char* name;
    // Expected values are running sums of the four times divided by their total. For "long" the
    // sums 0.2, 0.6, 1.2 and 2.0 are halved, which gives the same ends as "even". For "dark" the
    // total is 0 and all the ends stay 0.
    float climb, top, decay, cycle;
  } const cases[] = {{"even", 0.1f, 0.3f, 0.6f, 1.0f}, {"long", 0.1f, 0.3f, 0.6f, 1.0f},
                     {"partial", 0.5f / 2.3f, 0.9f / 2.3f, 1.5f / 2.3f, 1.0f}, {"dark", 0, 0, 0, 0}};
  // The order of the cases matters: "partial" sets only the climb and takes 0.4, 0.6 and 0.8 from
  // "long", run just before it, for a total of 2.3. After "even" the total would be 1.4.
  for (const Case& c : cases) {
    const NavLightStyle* style = styles.findStyle(c.name);
    ASSERT_NE(style, nullptr) << c.name;
    EXPECT_FLOAT_EQ(style->climbEnd, c.climb) << c.name;
    EXPECT_FLOAT_EQ(style->topEnd, c.top) << c.name;
    EXPECT_FLOAT_EQ(style->decayEnd, c.decay) << c.name;
    EXPECT_FLOAT_EQ(style->cycleEnd, c.cycle) << c.name;
    EXPECT_EQ(styles.findStyle(c.name), style);  // cached
  }
  // A missing file: no style, reported once, looked for again later.
  vr2test::ReportCapture reports;
  EXPECT_EQ(styles.findStyle("absent"), nullptr);
  EXPECT_EQ(styles.findStyle("absent"), nullptr);
  size_t mentions = 0;
  // Counts lines with the quoted name, so two failed lookups must leave a single report.
  for (const std::string& line : reports.lines()) mentions += line.find("'absent'") != std::string::npos ? 1 : 0;
  EXPECT_EQ(mentions, 1u);
  // The earlier failure must not stick: once the file exists, the same name is found.
  Style("absent", "climbTime = 1 topWaitTime = 0 decayTime = 0 bottomWaitTime = 0");
  EXPECT_NE(styles.findStyle("absent"), nullptr);
}

TEST_F(NavLightTest, TheStatusFollowsTheStyleThePhaseAndThePower) {
  Style("even", "climbTime = 0.1 topWaitTime = 0.2 decayTime = 0.3 bottomWaitTime = 0.4");
  Style("dark", "climbTime = 0 topWaitTime = 0 decayTime = 0 bottomWaitTime = 0");
  NavLightStyleManager& styles = *NavLightManager::i()->getStyleManager();
  const NavLightStyle* even = styles.findStyle("even");
  ASSERT_NE(even, nullptr);
  NavLights lights(nullptr);
  struct Case {
    // The position in the cycle is (clock + phase) * frequency, wrapped to the cycle: (0.1 +
    // 0.125) * 2 = 0.45, and 3.45 also lands on 0.45. The climb is linear, 0.05 / 0.1 = 0.5, but
    // the decay is squared: at 0.45 half of it is left, and 0.5 * 0.5 = 0.25.
    float clock, phase, frequency, status;
  } const cases[] = {{0.05f, 0, 1, 0.5f}, {0.2f, 0, 1, 1.0f}, {0.45f, 0, 1, 0.25f}, {0.8f, 0, 1, 0.0f},
                     {0.0f, 0.2f, 1, 1.0f}, {3.45f, 0, 1, 0.25f}, {0.1f, 0.125f, 2, 0.25f}};
  for (const Case& c : cases) {
    lights.setClock(c.clock);
    EXPECT_NEAR(lights.getLightStatus(even, c.phase, c.frequency), c.status, 1e-5f) << c.clock << " " << c.phase;
  }
  // At 0.2 "even" is at its full 1.0, so the results below show the effect of the power alone.
  lights.setClock(0.2f);
  EXPECT_EQ(lights.getLightStatus(styles.findStyle("dark"), 0, 1), 0.0f);
  EXPECT_EQ(lights.getLightStatus(nullptr, 0, 1), 0.0f);  // no style file: dark
  lights.setPower(0.5f);
  EXPECT_FLOAT_EQ(lights.getLightStatus(even, 0, 1), 0.5f);
  lights.setPower(0.0f);
  EXPECT_EQ(lights.getLightStatus(even, 0, 1), 0.0f);
  // Power is clamped to the range 0 to 1 when set.
  lights.setPower(1.5f);
  EXPECT_EQ(lights.power(), 1.0f);
  lights.setPower(-1.0f);
  EXPECT_EQ(lights.power(), 0.0f);
}

TEST_F(NavLightTest, TheConfigurationSetsTheLookAndRefusesALongTextureName) {
  // SetUp has already started the lights; shutting down makes the next i() build a manager that
  // reads the file written here.
  navLightShutdown();
  dir.write("scripts/navlights.lua",
            "lightTextureName = 'art/glow.tga' lightPointSize = 3 lightNormalSnapSize = 4 lightUFOSnapSize = 5");
  NavLightManager* manager = NavLightManager::i();
  EXPECT_EQ(manager->textureName(), "data:art/glow.tga");
  EXPECT_EQ(manager->lightPointSize(), 3.0f);
  EXPECT_EQ(manager->normalSnapSize(), 4.0f);
  EXPECT_EQ(manager->ufoSnapSize(), 5.0f);
  navLightShutdown();
  // 255 characters is the shortest refused name and 254, tried below, the longest accepted. A
  // refusal leaves the name empty without the "data:" prefix, while the other settings still
  // apply.
  dir.write("scripts/navlights.lua", "lightTextureName = '" + std::string(255, 'x') + "' lightPointSize = 3");
  vr2test::ReportCapture reports;
  manager = NavLightManager::i();
  EXPECT_EQ(manager->textureName(), "");
  EXPECT_EQ(manager->lightPointSize(), 3.0f);
  EXPECT_TRUE(reports.contains("lightTextureName"));
  navLightShutdown();
  dir.write("scripts/navlights.lua", "lightTextureName = '" + std::string(254, 'x') + "'");
  EXPECT_EQ(NavLightManager::i()->textureName(), "data:" + std::string(254, 'x'));
}

TEST(NavLightBatchTest, ADrawHoldsAtMost191QuadsOfCameraFacingSprites) {
  RndRecorder recorder{gl};
  NavLightManager* manager = NavLightManager::i();
  for (int i = 0; i < 200; ++i) manager->batchLight(vector4(10, 20, -30, 1), vector4(1, 0.5f, 0.25f, 0.75f), 4.0f);
  // pending() counts vertices, four to a light: 200 lights less the 191 already drawn leave 9, or
  // 36 vertices.
  EXPECT_EQ(manager->pending(), 36u);
  manager->flush();
  std::vector<double> draws;
  for (const RndCall& call : recorder.calls)
    if (call.slot == "renderPrimitive") draws.push_back(call.args[1]);
  // The first draw went out by itself while batching, with 191 * 4 = 764 vertices; flush() sent
  // the remaining 36.
  EXPECT_EQ(draws, (std::vector<double>{764, 36}));
  EXPECT_EQ(manager->pending(), 0u);
  // Without the fixture no TearDown does this, and the manager would live on into later tests.
  navLightShutdown();
}

}  // namespace
