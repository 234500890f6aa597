/*
 * Checks the global switches of scene rendering, the replaceable background loader and the
 * start-up and shutdown of the render systems. The switches and managers are shared by the whole
 * process, so the tests put values back or shut down what they started. Calls to the graphics
 * table go to a recorder, and background work is noted by lambdas in a list, so that the order of
 * steps can be compared.
 */
#include "game/view/scenesetup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/appsystems.h"
#include "game/view/fog.h"
#include "game/view/lighting.h"
#include "model/mesh/light.h"
#include "model/mesh/mesh.h"
#include "model/mesh/meshfactory.h"
#include "render/rndtable.h"
#include "render/stateblockmanager.h"
#include "support/render/rndrecorder.h"

namespace {

TEST(SceneSwitches, SettersLimitAndStore) {
  struct Case {
    int mode;
    int stored;
  } lighting[] = {{5, 2}, {-1, 0}, {1, 1}, {2, 2}};
  // Modes are limited to 0 to 2: 5 is stored as 2 and -1 as 0.
  for (const Case& c : lighting) {
    setUseLighting(c.mode);
    EXPECT_EQ(g_grUseLighting, c.stored) << c.mode;
  }
  setGlareIntensity(1.5f);
  EXPECT_EQ(g_grGlareIntensity, 1.0f);
  setGlareIntensity(-0.5f);
  EXPECT_EQ(g_grGlareIntensity, 0.0f);
  // Leaves a value within the limits of 0 and 1 behind, since the global outlives this test.
  setGlareIntensity(0.35f);
  gameRenderShowAIPaths(2);
  EXPECT_TRUE(g_bRenderAIPaths);
  gameRenderShowAIPaths(0);
  EXPECT_FALSE(g_bRenderAIPaths);
  setUseLighting(1);

  RndRecorder recorder(gl);
  gameRenderSetWireframeMode(false);
  EXPECT_FALSE(g_bWireframeMode);
  gameRenderSetWireframeMode(true);
  EXPECT_TRUE(g_bWireframeMode);
  // One call for each switch, in the order off, then on.
  EXPECT_EQ(recorder.calls, (std::vector<RndCall>{{"setPolyFill", {2305}}, {"setPolyFill", {2304}}}));
}

std::vector<std::string> backgrounds;

TEST(SceneBackground, LoadingAgainDestroysTheFirstAndNoLoaderKeepsNone) {
  // No loader is set yet, so the name leads nowhere and the background stays null.
  gameRenderLoadBackground("first");
  EXPECT_EQ(gameRenderGetBackground(), nullptr);

  BackgroundLoader loader;
  loader.create = [](const char* name) {
    backgrounds.push_back(std::string("create ") + name);
    // The code under test only passes the pointer along, so a heap string can stand behind it;
    // destroy casts it back to the same type before deleting it.
    return reinterpret_cast<Background*>(new std::string(name));
  };
  loader.destroy = [](Background* b) {
    auto* name = reinterpret_cast<std::string*>(b);
    backgrounds.push_back("destroy " + *name);
    delete name;
  };
  gameRenderSetBackgroundLoader(loader);
  gameRenderLoadBackground("first");
  // The first background is destroyed before the second is created, so two never exist at once.
  gameRenderLoadBackground("second");
  ASSERT_NE(gameRenderGetBackground(), nullptr);
  EXPECT_TRUE(gameRenderShutdownGame());
  EXPECT_EQ(gameRenderGetBackground(), nullptr);
  EXPECT_EQ(backgrounds,
            (std::vector<std::string>{"create first", "destroy first", "create second", "destroy second"}));
  // An empty loader is put back, so that later loads do not reach these lambdas.
  gameRenderSetBackgroundLoader({});
  AppSystemUninstallAll();
}

TEST(SceneSetup, StartupRunsEveryStepAndAnswersForTheFailingOnes) {
  RndRecorder recorder(gl);
  meshRegisterMakers();
  ASSERT_TRUE(gameRenderStartupApp());
  EXPECT_NE(g_pInventory, nullptr);
  ASSERT_NE(g_pDefaultMaterial, nullptr);
  EXPECT_EQ(g_pDefaultMaterial->diffuse, (vector4{1, 1, 1, 1}));
  EXPECT_EQ(g_pDefaultMaterial->ambient, (vector4{0, 0, 0, 1}));
  EXPECT_FALSE(g_pDefaultMaterial->gouraud);
  EXPECT_NE(StateBlockManager::i(), nullptr);
  EXPECT_NE(LightManager::i(), nullptr);
  // Start-up also resolves the known variable names to keys, which has to agree with what the
  // state block manager answers for the same name.
  EXPECT_EQ(Internal::g_nameKeys[0].key, StateBlockManager::i()->getVariableKey("engineshader"));
  EXPECT_TRUE(gameRenderShutdownApp());
  EXPECT_EQ(g_pInventory, nullptr);
  EXPECT_EQ(StateBlockManager::i(), nullptr);
  EXPECT_EQ(LightManager::i(), nullptr);

  // The light manager already running: start-up answers false, yet the fog still started.
  ASSERT_TRUE(LightManager::startup());
  fogManagerShutdown();
  FogManager::i()->setFogStart(42.0f);
  EXPECT_FALSE(gameRenderStartupApp());
  EXPECT_EQ(FogManager::i()->params().fogStart, 42.0f);
  // A failing step does not cut start-up short, so false does not mean that nothing was started.
  EXPECT_NE(StateBlockManager::i(), nullptr);
  // Shutdown is still needed after a false answer, to take down the parts that did start.
  gameRenderShutdownApp();
}

}  // namespace
