/*
 * Checks the light and lens-flare effects against the managers that own the real lights and
 * flares. An effect asks its manager for a light or a flare when it is made, writes curve values,
 * placement and scale into it as it is updated, and gives it back when destroyed. Tests hold a
 * pointer to that light or flare and watch it change. An effect that gets none must still age and
 * end on time.
 */
#include "fx/fxlight.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fx/lensflare.h"
#include "model/mesh/light.h"
#include "tests/fx/fx_fixture.h"

namespace {

// A manager with the light and lens-flare styles made in code, the scene's light manager and a
// lens-flare manager with a flare "sun" defined in code.
class FXLightTest : public fxtest::FXTest {
 protected:
  // Both managers have to run before a test makes an effect, since that is when the light or flare
  // is taken.
  void SetUp() override {
    fxtest::FXTest::SetUp();
    ASSERT_TRUE(LightManager::startup());
    ASSERT_TRUE(LensFlareManager::Startup());
    m_flares = LensFlareManager::Instance();
    m_flares->DefinitionSet("sun", std::make_unique<LensFlare>());
  }
  // The effects go first, while the managers that own their lights and flares still exist. One
  // test has shut the lens-flare manager down by itself, so Shutdown is also reached with none
  // running.
  void TearDown() override {
    fxtest::FXTest::TearDown();
    LensFlareManager::Shutdown();
    LightManager::shutdown();
  }

  // T decides which kind of value is stored, so callers pass exactly the property's type, such as
  // std::string and not a literal. A failed assertion leaves this helper but not the test that
  // called it.
  template <class T>
  void Set(FXManager::Type* type, const char* name, const T& value) {
    ASSERT_TRUE(type->PropertySet(name, VarMultiFill(value))) << name;
  }
  FXManager::Type* AddLight(const char* name, int32_t priority, float duration = 1.0f, bool loop = false) {
    FXManager::Type* type = m_fx->TypeAdd(std::make_unique<FXLight::Type>(name));
    Set(type, "Priority", priority);
    Set(type, "Duration", duration);
    Set(type, "Loop", loop);
    return type;
  }
  FXManager::Type* AddFlare(const char* name, bool infinite) {
    FXManager::Type* type = m_fx->TypeAdd(std::make_unique<FXLensFlare::Type>(name));
    Set(type, "LensFlare", std::string("sun"));
    Set(type, "Infinite", infinite);
    Set(type, "Duration", 2.0f);
    return type;
  }
  // The cast is unchecked: the caller has to name the object class that belongs to the style of
  // the handle.
  template <class Obj>
  Obj* Object(FXManager::Handle handle) {
    return static_cast<Obj*>(m_fx->ObjectForTests(handle));
  }
  static matrix4 At(const vector3& position) {
    matrix4 m;
    m.PutVector3InRow(3, position);
    return m;
  }

  LensFlareManager* m_flares = nullptr;
};

// A lower number is a more important light. With a maximum of 0 the effect of priority 0 is lit
// and the one of priority 1 exists without a light; with 1 both are lit. At -1 ObjectCreate
// refuses them both.
TEST_F(FXLightTest, APriorityAboveTheMaximumGetsNoLightAndANegativeMaximumNoEffect) {
  AddLight("high", 0);
  AddLight("low", 1);
  struct Case {
    int maximum;
    bool high, low;  // whether each gets a light; a negative maximum makes no effect at all
  };
  for (const Case& c : {Case{0, true, false}, Case{1, true, true}, Case{-1, false, false}}) {
    m_fx->SetMaxLightPriority(c.maximum);
    for (const char* name : {"high", "low"}) {
      SCOPED_TRACE(std::string(name) + " at maximum " + std::to_string(c.maximum));
      const FXManager::Handle handle = m_fx->ObjectCreate(name, nullptr, 0);
      if (c.maximum < 0) {
        EXPECT_EQ(handle, FXManager::InvalidHandle);
        continue;
      }
      const Light* light = Object<FXLight::Obj>(handle)->GetLight().getLightPtr();
      const bool expected = std::string(name) == "high" ? c.high : c.low;
      ASSERT_EQ(light != nullptr, expected);
      if (light != nullptr) {
        EXPECT_EQ(light->name, "FXLight");
        // A new light is black until its effect's first update, so nothing shines before the
        // curves have been read.
        EXPECT_EQ(light->diffuse, vector4(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(light->quadratic, 1.0f);
      }
      m_fx->ObjectDestroy(handle);
      EXPECT_EQ(LightManager::i()->getNumLights(), 0u) << "the light goes with its effect";
    }
  }
}

// Both keys of a curve are equal, so the results do not depend on the age. Radius 10 times scale 2
// gives a range of 20, and the culling and collision radii are twice that. The offset is not
// scaled: x is 5 + 1 = 6, where a scaled offset would give 7.
TEST_F(FXLightTest, TheLightFollowsTheCurvesAndItsReachIsTheRadiusTimesTheScale) {
  m_fx->SetMaxLightPriority(1);
  FXManager::Type* type = AddLight("glow", 0);
  Set(type, "Radius", std::vector<FXTimeFloat>{{0.0f, 10.0f}, {1.0f, 10.0f}});
  Set(type, "Offset", std::vector<FXTimeVector3>{{0.0f, vector3(1.0f, 0.0f, 0.0f)}, {1.0f, vector3(1.0f, 0.0f, 0.0f)}});
  const FXManager::Handle handle = m_fx->ObjectCreate("glow", nullptr, 0);
  m_fx->ObjectSetScale(handle, 2.0f);
  m_fx->ObjectSetTransform(handle, At(vector3(5.0f, 6.0f, 7.0f)));
  FXLight::Obj* obj = Object<FXLight::Obj>(handle);
  ASSERT_FALSE(obj->Update(0.1f));
  // The pointer is kept over the next update, which changes this same light in place.
  const Light* light = obj->GetLight().getLightPtr();
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->range, 20.0f);
  EXPECT_EQ(light->quadratic, 0.25f);
  EXPECT_EQ(light->constant, 1.0f);
  EXPECT_EQ(light->position, vector3(6.0f, 6.0f, 7.0f));
  EXPECT_EQ(light->diffuse, vector4(1.0f, 1.0f, 1.0f, 1.0f));
  EXPECT_EQ(obj->GetCullingRadius(), 40.0f);
  EXPECT_EQ(obj->GetCollisionRadius(), 40.0f);

  // A radius of 0 switches the light off instead of dividing by it.
  Set(type, "Radius", std::vector<FXTimeFloat>{{0.0f, 0.0f}, {1.0f, 0.0f}});
  // The curve was changed on the type after the effect was made, and the living effect picks it up
  // at its next update. The effect itself goes on with its light off.
  ASSERT_FALSE(obj->Update(0.1f));
  EXPECT_EQ(light->range, 0.0f);
  EXPECT_EQ(light->diffuse.x + light->diffuse.y + light->diffuse.z, 0.0f);
}

TEST_F(FXLightTest, LightsEndOnTimeWithOrWithoutTheirLightAndLoopsEndWhenStopped) {
  // With a maximum of 0 the effect "unlit", of priority 1, gets no light while the other two do.
  m_fx->SetMaxLightPriority(0);
  AddLight("unlit", 1, 0.5f);
  AddLight("loop", 0, 0.5f, true);
  AddLight("once", 0, 0.5f);
  FXLight::Obj* unlit = Object<FXLight::Obj>(m_fx->ObjectCreate("unlit", nullptr, 0));
  EXPECT_EQ(unlit->GetLight(), LightManager::InvalidHandle);
  EXPECT_FALSE(unlit->Update(0.4f));
  EXPECT_EQ(unlit->GetRadius(), 1.0f) << "the curves run without a light";
  // 0.4 + 0.1 reaches the duration of 0.5 even though there is no light to put out.
  EXPECT_TRUE(unlit->Update(0.1f));

  FXLight::Obj* loop = Object<FXLight::Obj>(m_fx->ObjectCreate("loop", nullptr, 0));
  // A step longer than the duration wraps more than once: 1.2 less two rounds of 0.5 leaves 0.2.
  EXPECT_FALSE(loop->Update(1.2f));
  EXPECT_NEAR(loop->GetAge(), 0.2f, 1e-5f) << "the age wraps";
  loop->SetStop();
  // At an age of about 0.21 the round is unfinished, so it is the stop that ends it.
  EXPECT_TRUE(loop->Update(0.01f));

  FXLight::Obj* once = Object<FXLight::Obj>(m_fx->ObjectCreate("once", nullptr, 0));
  once->SetStop();
  EXPECT_FALSE(once->Update(0.4f)) << "stopping a light that does not loop changes nothing";
  EXPECT_TRUE(once->Update(0.1f));
}

TEST_F(FXLightTest, AFlareEffectFeedsItsFlarePositionFadeSizeAndVisibility) {
  FXManager::Type* point = AddFlare("spot", false);
  // The two keys differ in red, green and blue but share an alpha of 0.5, so a fade taken from
  // anything but alpha would show.
  Set(point, "Colour", std::vector<FXTimeColour>{{0.0f, vector4(0.2f, 0.4f, 0.6f, 0.5f)}, {1.0f, vector4(0.9f, 0.1f, 0.1f, 0.5f)}});
  Set(point, "Radius", std::vector<FXTimeFloat>{{0.0f, 3.0f}, {1.0f, 3.0f}});
  AddFlare("sunflare", true);

  const FXManager::Handle sunHandle = m_fx->ObjectCreate("sunflare", nullptr, 0);
  FXLensFlare::Obj* sun = Object<FXLensFlare::Obj>(sunHandle);
  ASSERT_NE(sun->GetFlare(), 0u);
  // The first placement of an infinite flare is turned into a direction of length 1: (0, 0, 500)
  // becomes (0, 0, 1).
  m_fx->ObjectSetTransform(sunHandle, At(vector3(0.0f, 0.0f, 500.0f)));
  EXPECT_EQ(m_flares->Find(sun->GetFlare())->position, vector3(0.0f, 0.0f, 1.0f));
  m_fx->ObjectSetTransform(sunHandle, At(vector3(100.0f, 0.0f, 0.0f)));
  sun->Update(0.1f);
  EXPECT_EQ(m_flares->Find(sun->GetFlare())->position, vector3(0.0f, 0.0f, 1.0f)) << "later placements do not move it";

  const FXManager::Handle spotHandle = m_fx->ObjectCreate("spot", nullptr, 0);
  FXLensFlare::Obj* spot = Object<FXLensFlare::Obj>(spotHandle);
  const FlarePos* flare = m_flares->Find(spot->GetFlare());
  ASSERT_NE(flare, nullptr);
  EXPECT_EQ(flare->position, vector3()) << "at the origin until its first update";
  m_fx->ObjectSetScale(spotHandle, 2.0f);
  // Two places one after the other show that a flare which is not infinite follows its effect at
  // each update, unlike the sun above.
  for (const vector3& at : {vector3(1.0f, 2.0f, 3.0f), vector3(-4.0f, 0.0f, 9.0f)}) {
    m_fx->ObjectSetTransform(spotHandle, At(at));
    EXPECT_FALSE(spot->Update(0.1f));
    EXPECT_EQ(flare->position, at);
  }
  EXPECT_EQ(flare->fade, 0.5f) << "only the colour's alpha";
  // Radius 3 times scale 2.
  EXPECT_EQ(flare->scale, 6.0f);
  m_fx->ObjectSetVisible(spotHandle, false);
  // No update lies between hiding the effect and this check.
  EXPECT_FALSE(flare->visible) << "hidden at once";

  spot->SetStop();
  // The two updates above brought the age to 0.2, so this one reaches 1.2 of 2 seconds and the
  // next 2.2.
  EXPECT_FALSE(spot->Update(1.0f)) << "stopping does not end a flare before its duration";
  EXPECT_TRUE(spot->Update(1.0f));
  // The id is copied out first, because neither the object nor the flare pointer may be used after
  // the destroy.
  const uint32_t id = spot->GetFlare();
  m_fx->ObjectDestroy(spotHandle);
  EXPECT_EQ(m_flares->Find(id), nullptr);
}

TEST_F(FXLightTest, AFlareEffectMadeWithoutAManagerRunsWithoutAFlare) {
  AddFlare("spot", false);
  // Shut down after the type was added but before the effect is made, so the effect finds no
  // manager to ask and keeps the id 0, which stands for no flare.
  LensFlareManager::Shutdown();
  const FXManager::Handle handle = m_fx->ObjectCreate("spot", nullptr, 0);
  FXLensFlare::Obj* spot = Object<FXLensFlare::Obj>(handle);
  EXPECT_EQ(spot->GetFlare(), 0u);
  EXPECT_FALSE(spot->Update(1.0f));
  // Hiding must also work with no flare to hide. The age then still reaches 1 + 1 = 2 and ends the
  // effect.
  m_fx->ObjectSetVisible(handle, false);
  EXPECT_TRUE(spot->Update(1.0f));
}

}  // namespace
