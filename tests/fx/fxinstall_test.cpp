/*
 * Checks the connections fxInstall makes between the rest of the program and the two effect
 * managers. Tests reach the managers through start-up entries, installed calls and filled call
 * tables, then look at the managers directly to see what arrived. Several calls are also made
 * while no manager runs, where they must do nothing or give an empty answer. The managers are
 * single shared instances, so a test starts them itself and the fixture clears up after it.
 */
#include "fx/fxinstall.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/appcalls.h"
#include "app/appinit.h"
#include "app/appsystems.h"
#include "fx/fxdynamics.h"
#include "fx/fxlight.h"
#include "fx/fxmanager.h"
#include "fx/fxregistry.h"
#include "fx/lensflare.h"
#include "game/view/upcalls.h"
#include "render/rndtable.h"
#include "support/looking_camera.h"
#include "support/render/rndrecorder.h"
#include "support/report_capture.h"
#include "tests/fx/fx_fixture.h"
#include "tests/fx/fx_probe.h"

namespace {

// The entries are members because a fixture is constructed before its SetUp runs, so they are
// declared by the time fxInstall is called. They also serve as the means by which tests call what
// has been installed.
class FXInstallTest : public ::testing::Test {
 protected:
  // The game renderer declares this entry in the program; here the test does.
  AppSystem<void(int)> m_destroyAll{CallName::FXManager_ObjectDestroyAll};
  AppSystem<bool()> m_lensFlareStartup{CallName::LensFlareManager_Startup};
  AppSystem<bool()> m_lensFlareShutdown{CallName::LensFlareManager_Shutdown};
  // The start-up list and the game renderer declare these.
  AppSystem<bool()> m_lodStartup{CallName::LodFX_Startup};
  AppSystem<bool()> m_lodShutdown{CallName::LodFX_Shutdown};
  AppSystem<bool()> m_cullStartup{CallName::CullFX_Startup};
  AppSystem<bool()> m_cullShutdown{CallName::CullFX_Shutdown};

  void SetUp() override { ASSERT_TRUE(fxInstall()); }
  // Runs after a failed assertion too, when a manager may still be up, and after tests that have
  // already shut it down. Removing the installed systems lets the next SetUp install them afresh.
  void TearDown() override {
    FXManager::Shutdown();
    AppSystemUninstallAll();
  }
};

TEST_F(FXInstallTest, TheStartUpRowStartsTheManagerWithTheTuningItIsGiven) {
  // Stands in for the tuning table: it answers two names, and those only when a single value is
  // asked for. For any other request it returns false and leaves the values untouched.
  AppCall::TweakGetValue.install([](const char* name, float* values, int count) {
    if (count == 1 && std::strcmp(name, "FadePointDistance") == 0) values[0] = 4000.0f;
    else if (count == 1 && std::strcmp(name, "MaxPointDistance") == 0) values[0] = 8000.0f;
    else return false;
    return true;
  });
  // Installing alone makes no manager; that is left to the start-up row.
  ASSERT_EQ(FXManager::Instance(), nullptr);
  ASSERT_TRUE(AppInitNS::FXStartup());
  FXManager* fx = FXManager::Instance();
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->GetFadePointDistance(), 4000.0f);
  EXPECT_EQ(fx->GetMaxPointDistance(), 8000.0f);
  ASSERT_TRUE(AppInitNS::FXShutdown());
  EXPECT_EQ(FXManager::Instance(), nullptr);
}

TEST_F(FXInstallTest, WithoutTuningTheDistancesKeepTheirStartAndTheGameEndDestroysEveryEffect) {
  ASSERT_TRUE(AppInitNS::FXStartup());
  FXManager* fx = FXManager::Instance();
  // The largest finite float, so without tuning no ordinary distance reaches the point where
  // fading would begin.
  EXPECT_EQ(fx->GetFadePointDistance(), 3.4028235e38f);
  fx->TypeAdd(std::make_unique<fxtest::TimedType>("spark"));
  const FXManager::Handle handle = fx->ObjectCreate("spark", nullptr, 0);
  ASSERT_FALSE(fx->ObjectIsDead(handle));
  m_destroyAll(0);
  // The manager is still running here, so the handle is dead because its effect was destroyed and
  // not because the manager has gone.
  EXPECT_TRUE(fx->ObjectIsDead(handle));
  ASSERT_TRUE(AppInitNS::FXShutdown());
  m_destroyAll(0);  // no manager: nothing to do
  // Also called with no manager running; the check is simply that it returns.
  AppCall::FXSetAlternateFOV(40.0f);
}

TEST_F(FXInstallTest, TheStartUpRowSetsTheWindOfTheTuning) {
  AppCall::TweakGetValue.install([](const char* name, float* values, int count) {
    // The wind is asked for as one request of three values, so a request of another size is turned
    // down even under the right name.
    if (count != 3 || std::strcmp(name, "Wind") != 0) return false;
    values[0] = 1.0f, values[1] = -2.0f, values[2] = 3.0f;
    return true;
  });
  ASSERT_TRUE(AppInitNS::FXStartup());
  EXPECT_EQ(FXDynamicsNewton::GetWind(), vector3(1.0f, -2.0f, 3.0f));
  // The wind is set on the class and not on a manager, so it would outlast this test. Zero is put
  // back for the tests that follow.
  FXDynamicsNewton::SetWind(vector3(0.0f, 0.0f, 0.0f));
}

TEST_F(FXInstallTest, TheSceneFramesPassesAdvanceAndDrawTheEffectsAndReportTheirCounts) {
  SceneFrameUpCalls scene;
  fxFillSceneUpCalls(scene);
  const vr2test::LookingCamera camera(vector3(0.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, -1.0f));
  // Without a manager both passes do nothing, and the line counts nothing.
  scene.fxUpdate(0.1f);
  scene.fxDisplay(&camera, false);
  // The two cull figures are passed in and printed as given, while the other four are counts of
  // the effects' own, all 0 without a manager.
  EXPECT_EQ(grdInfo_FX(3.0f, 0.5f),
            "  cullPass(3), cullFail(0.5), objectCount(0), renderCount(0), distCull(0), shaderApply(0)");

  RndRecorder recorder(gl);
  ASSERT_TRUE(AppInitNS::FXStartup());
  FXManager* fx = FXManager::Instance();
  fx->TypeAdd(std::make_unique<fxtest::ProbeType>("probe"));
  fx->TypeAdd(std::make_unique<fxtest::ProbeType>("far"));
  matrix4 ahead;
  // Row 3 of a matrix holds the translation. The camera sits at the origin and looks along -Z, so
  // a probe at -100 is straight ahead and passes culling.
  ahead.PutVector3InRow(3, vector3(0.0f, 0.0f, -100.0f));
  // Makes the normal probe first and the far one second. The update log checked below lists them
  // in that order.
  for (const bool farMode : {false, true}) {
    const FXManager::Handle handle = farMode ? fx->ObjectCreateFarMode("far", nullptr, 0) : fx->ObjectCreate("probe", nullptr, 0);
    fxtest::Probe(handle)->SetCullingRadius(1.0f);
    fx->ObjectSetTransform(handle, ahead);
  }
  // Drops whatever making and placing the probes may have logged, so the next check sees the
  // update alone.
  fxtest::Log().clear();
  scene.fxUpdate(0.05f);
  EXPECT_EQ(fxtest::Log(), (std::vector<std::string>{"update probe 0.05", "update far 0.05"}));
  fxtest::Log().clear();
  // The second argument picks the far-mode pass, which draws the far probe alone: 2 objects exist
  // but 1 is rendered.
  scene.fxDisplay(&camera, true);
  EXPECT_EQ(fxtest::Log(), (std::vector<std::string>{"begin far", "display far 1", "end far"})) << "far mode";
  EXPECT_EQ(grdInfo_FX(0.0f, 0.0f),
            "  cullPass(0), cullFail(0), objectCount(2), renderCount(1), distCull(0), shaderApply(0)");
  fxtest::Log().clear();
  scene.fxDisplay(&camera, false);
  // A begin, a display and an end line for each of the two probes: the pass that is not far mode
  // draws far-mode effects as well.
  EXPECT_EQ(fxtest::Log().size(), 6u) << "both drawn";
  ASSERT_TRUE(AppInitNS::FXShutdown());
}

TEST_F(FXInstallTest, TheViewsEffectCallsNameTheManagersObjectsByWordsThatGoStaleWithThem) {
  EffectsUpCalls effects;
  fxFillEffectsUpCalls(effects);
  // Without a manager nothing is made and every handle reads as dead.
  EXPECT_FALSE(effects.managerRunning());
  EXPECT_EQ(effects.objectCreate("spark", 0), kInvalidEffect);
  // A word with a serial that is not 0, so it is the lack of a manager, not the form of the word,
  // that makes it dead.
  EXPECT_TRUE(effects.objectIsDead(0x00010001u));

  ASSERT_TRUE(AppInitNS::FXStartup());
  FXManager* fx = FXManager::Instance();
  fx->TypeAdd(std::make_unique<fxtest::TimedType>("spark"));
  EXPECT_TRUE(effects.managerRunning());
  const EffectHandle first = effects.objectCreate("spark", 0);
  const EffectHandle second = effects.objectCreateFarMode("spark", 0);
  ASSERT_NE(first, kInvalidEffect);
  ASSERT_NE(second, first);
  EXPECT_EQ(FXManager::HandleToWord(fx->HandleFromWord(second)), second) << "a word survives the round trip";

  matrix4 moved;
  moved.PutVector3InRow(3, vector3(1.0f, 2.0f, 3.0f));
  effects.objectSetTransform(first, moved);
  effects.objectSetScale(first, 4.0f);
  matrix4 read;
  // Reads back through the same table the transform was set by, while the scale is checked on the
  // object itself.
  ASSERT_TRUE(effects.objectGetTransform(first, read));
  EXPECT_EQ(read.GetRow(3), vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(fx->ObjectForTests(fx->HandleFromWord(first))->GetScale(), 4.0f);

  effects.objectDestroy(first);
  EXPECT_TRUE(effects.objectIsDead(first));
  // A dead handle is reported by the return value, so callers have to look at that before they use
  // the matrix.
  EXPECT_FALSE(effects.objectGetTransform(first, read));
  // The block is reused under a new serial: the old word still names nothing.
  const EffectHandle third = effects.objectCreate("spark", 0);
  EXPECT_NE(third, first);
  EXPECT_TRUE(effects.objectIsDead(first));
  EXPECT_FALSE(effects.objectIsDead(third));
  // Words of blocks never taken, of another generation or with serial 0 name nothing.
  for (const uint32_t word : {0u, 0x3FFF0001u, third ^ 0xC0000000u, third & 0xFFFF0000u}) {
    EXPECT_EQ(fx->HandleFromWord(word), FXManager::InvalidHandle) << std::hex << word;
  }
  std::vector<std::pair<std::string, uint32_t>> made;
  fx->TypeMadeCounts(made);
  // Counts effects made, not effects alive: the destroyed first one is still among the 3, and the
  // far-mode one counts like the others.
  EXPECT_EQ(made, (std::vector<std::pair<std::string, uint32_t>>{{"spark", 3}}));
  ASSERT_TRUE(AppInitNS::FXShutdown());
  EXPECT_TRUE(effects.objectIsDead(third));
}

TEST_F(FXInstallTest, AGamesSceneBracketsTheLensFlaresAndTheLightOptionAndBackgroundReachTheirManagers) {
  // Compares the maker functions themselves, which shows that the registry holds these two styles
  // without making a type.
  EXPECT_EQ(FXStyleMaker(FXManager::STYLE_LIGHT), &FXLight::Make);
  EXPECT_EQ(FXStyleMaker(FXManager::STYLE_LENSFLARE), &FXLensFlare::Make);
  EffectsUpCalls effects;
  fxFillEffectsUpCalls(effects);
  ViewUpCalls view;
  fxFillViewUpCalls(view);
  // Neither manager runs: nothing happens.
  effects.lensFlareCreate("sun", vector3(0.0f, 0.0f, 1.0f), true);
  view.setMaxLightPriority(1);
  fxLensFlareSetColourMultiplier(0.5f);
  fxLensFlareRender(nullptr, 1.0f);

  ASSERT_TRUE(m_lensFlareStartup());
  LensFlareManager* flares = LensFlareManager::Instance();
  ASSERT_NE(flares, nullptr);
  // The flare must be defined under its name before an instance of "sun" is asked for.
  flares->DefinitionSet("sun", std::make_unique<LensFlare>());
  effects.lensFlareCreate("sun", vector3(0.0f, 0.0f, 1.0f), true);
  // Exactly one: the call made earlier, with no manager running, was dropped and not kept for
  // later.
  EXPECT_EQ(flares->InstanceCount(), 1u);
  ASSERT_TRUE(AppInitNS::FXStartup());
  view.setMaxLightPriority(1);
  EXPECT_EQ(FXManager::Instance()->GetMaxLightPriority(), 1);
  ASSERT_TRUE(AppInitNS::FXShutdown());
  ASSERT_TRUE(m_lensFlareShutdown());
  EXPECT_EQ(LensFlareManager::Instance(), nullptr);
}

}  // namespace
