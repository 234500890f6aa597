/*
 * Puts lights into the light manager and checks which of them reach a point, in what order they go
 * to the renderer and how many it is given. The recorded renderer calls show what was sent, while
 * handles show which light was chosen and whether it still exists.
 */
#include <gtest/gtest.h>

#include "model/mesh/light.h"
#include "model/model_fixture.h"

namespace {

class Lights : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ASSERT_TRUE(LightManager::startup());
    manager = LightManager::i();
  }

  LightHandle Add(const char* name, int32_t type, vector4 diffuse, bool attenuated = false, float range = 0.0f,
                  vector3 position = {}) {
    auto light = std::make_unique<Light>();
    LightHandle handle;
    // The handle is tied to the light before ownership moves to the manager, after which the local
    // pointer is empty.
    handle.assignNewHandle(light.get());
    light->name = name;
    light->type = type;
    light->diffuse = diffuse;
    light->ambient = vector4(0.1f, 0.2f, 0.3f, 1.0f);
    light->attenuated = attenuated;
    light->range = range;
    light->position = position;
    manager->addLight(std::move(light));
    return handle;
  }

  LightManager* manager = nullptr;
};

TEST_F(Lights, AttenuatedPointLightsReachTheirRangeAndNoFurther) {
  Add("near", Light::Point, vector4(1, 1, 1, 1), true, 10.0f);
  Add("none", Light::Point, vector4(1, 1, 1, 1), true, 0.0f);
  Add("far", Light::Point, vector4(1, 1, 1, 1), false);
  // At distance 10 a range of 10 still counts, so near and far are found; none, with range 0, is
  // not.
  EXPECT_EQ(manager->findActiveLights(vector3(10.0f, 0, 0), 0).size(), 2u);
  const auto& at = manager->findActiveLights(vector3(10.01f, 0, 0), 0);
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0].getLightPtr()->name, "far");
}

TEST_F(Lights, KeyAndFillGoFirstAndTheAmbientColourCounts) {
  const vector3 here;
  Add("fill", Light::Directional, vector4(0.2f, 0.2f, 0.2f, 1));
  Add("ambient", Light::Ambient, vector4());
  Add("key", Light::Directional, vector4(0.9f, 0.9f, 0.9f, 1));
  recorder.calls.clear();
  // Three lights count, but only two take a renderer light: the ambient one goes into the scene's
  // ambient colour through its ambient field, as its diffuse is zero.
  EXPECT_EQ(manager->executeLights(&table, 0x7, 9, 0, here), 3u);
  const std::vector<RndCall> positions = Calls("setLightPosition");
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions[0].args[0], 0.0);
  // The key light was added last but is the brighter, 0.9 against 0.2.
  EXPECT_EQ(manager->getCurrentLights()[0].getLightPtr()->name, "key");
  EXPECT_EQ(manager->getCurrentLights()[1].getLightPtr()->name, "fill");
  EXPECT_EQ(manager->getCurrentCount(), 2u);
  const std::vector<RndCall> ambient = Calls("setSceneAmbient");
  ASSERT_EQ(ambient.size(), 2u);
  EXPECT_EQ(ambient[1].args, (std::vector<double>{0.1f, 0.2f, 0.3f, 1.0f}));

  LightHandle handles[4];
  EXPECT_EQ(manager->getLights(0x7, handles, 4, here), 3u);
  EXPECT_EQ(handles[2].getLightPtr()->name, "ambient");
  EXPECT_EQ(handles[3].id(), 0u);
}

TEST_F(Lights, NeverMoreThanEightRendererLights) {
  Add("ambient", Light::Ambient, vector4());
  for (int i = 0; i < 12; ++i) Add("point", Light::Point, vector4(0.1f * static_cast<float>(i), 0, 0, 1));
  recorder.calls.clear();
  // Thirteen lights are in the scene; the renderer takes eight, in slots 0 to 7.
  EXPECT_EQ(manager->executeLights(&table, 0xF, 9, 20, vector3()), 8u);
  for (const RndCall& call : Calls("setLight"))
    if (call.args[1] == 1.0) {
      EXPECT_LT(call.args[0], 8.0);
    }
  EXPECT_EQ(manager->executeLights(&table, 0x8, 9, 0, vector3()), 0u);
}

TEST_F(Lights, HandlesOfRemovedLightsResolveToNothing) {
  const LightHandle first = manager->createPointLight("engine");
  const LightHandle second = manager->createPointLight("nav");
  EXPECT_EQ(first.id() + 1, second.id());
  LightHandle found;
  // The light created as "nav" is found under "navLightRed".
  EXPECT_TRUE(manager->findNamedLight("navLightRed", found));
  EXPECT_EQ(found, second);
  // Removal makes the handle resolve to null instead of a deleted light, and the remaining light
  // is then found at index 0.
  EXPECT_TRUE(manager->removeLight(first));
  EXPECT_EQ(first.getLightPtr(), nullptr);
  EXPECT_FALSE(manager->removeLight(first));
  EXPECT_TRUE(manager->findIndexedLight(0, found));
  EXPECT_EQ(found, second);
  manager->resetLights();
  EXPECT_EQ(second.getLightPtr(), nullptr);
}

}  // namespace
