/*
 * Checks the lighting code's three links to its surroundings: shader variable names turned into
 * state block keys, the view matrix kept as an inverse rotation, and the light option passed on
 * through hooks. The key table needs the state block manager started first.
 */
#include "game/view/lighting.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "game/view/upcalls.h"
#include "model/mesh/mesh.h"
#include "render/stateblockmanager.h"

namespace {

TEST(ShaderVariables, EveryNameGetsTheManagersKey) {
  EXPECT_FALSE(ShaderVariablesStartup());  // before the manager
  ASSERT_TRUE(StateBlockManager::startup());
  ASSERT_TRUE(ShaderVariablesStartup());
  std::set<uint32_t> keys;
  for (int i = 0; i < Internal::kNameKeyCount; ++i) {
    const Internal::NameKey& row = Internal::g_nameKeys[i];
    EXPECT_EQ(row.index, i);
    EXPECT_EQ(row.key, StateBlockManager::i()->getVariableKey(row.name)) << row.name;
    keys.insert(row.key);
  }
  // A set drops duplicates, so 45 entries mean that no two names share a key.
  EXPECT_EQ(keys.size(), 45u);
  EXPECT_STREQ(Internal::g_nameKeys[0].name, "engineshader");
  EXPECT_STREQ(Internal::g_nameKeys[44].name, "$normals");
  StateBlockManager::shutdown();
}

TEST(LightingHooks, RegisterNoNullModifierAndKeepTheViewRotationInverse) {
  lightBegin();
  EXPECT_FALSE(Material::remModifier(nullptr));
  lightEnd();
  EXPECT_FALSE(Material::remModifier(nullptr));

  // A quarter turn with a translation of (5, 6, 7). The inverse of a rotation is its transpose,
  // and the expected matrix has the translation dropped.
  matrix4 view{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  lightSetViewTransform(view);
  const matrix4 expected{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(lightGetViewInverse(), expected);
}

// Static storage, because the hooks are lambdas without captures.
struct LightOptionSeen {
  std::vector<bool> pointLights;
  std::vector<int> priorities;
  bool running = false;
} seen;

TEST(LightOption, LevelsSwitchPointLightsAndPriority) {
  ViewUpCalls calls;
  calls.enableNavPointLight = [](bool on) { seen.pointLights.push_back(on); };
  calls.setMaxLightPriority = [](int p) { seen.priorities.push_back(p); };
  setViewUpCalls(calls);
  AppCall::GameObjIsRunning.install([] { return seen.running; });

  seen.running = true;
  // Level 1 gives priority 0, levels 2 and 3 give 1, and only 3 turns the point lights on. Levels
  // outside 0 to 3 act like level 0.
  for (int level : {-3, 0, 1, 2, 3, 4, 9}) LightOption::SetLOD(level);
  EXPECT_EQ(seen.pointLights, (std::vector<bool>{false, false, false, false, true, false, false}));
  EXPECT_EQ(seen.priorities, (std::vector<int>{-1, -1, 0, 1, 1, -1, -1}));

  // Outside a game only the navigation lights hear of it.
  seen = {};
  LightOption::SetLOD(3);
  EXPECT_EQ(seen.pointLights, (std::vector<bool>{true}));
  EXPECT_TRUE(seen.priorities.empty());
  setViewUpCalls({});
  AppCall::GameObjIsRunning.uninstall();
  // Both hooks are gone by now; the call passes by simply returning.
  LightOption::SetLOD(3);
}

}  // namespace
