/*
 * Checks the fog manager from its setters to its consumers. Setters, script functions and timed
 * interpolators change one set of parameters; evalFog computes a colour and amount from them, and
 * applyFog passes them to a render table. Activation is separate from the kind of fog and needs
 * permission first. FogManager::i() is shared, so each test shuts it down before and after to
 * begin with defaults.
 */
#include "game/view/fog.h"

#include <gtest/gtest.h>

#include "lua/luaconfig.h"
#include "lua/lualibrary.h"
#include "support/render/rndrecorder.h"

namespace {

class FogTest : public ::testing::Test {
 protected:
  void SetUp() override { fogManagerShutdown(); }
  void TearDown() override { fogManagerShutdown(); }
  FogManager& fog() { return *FogManager::i(); }
};

TEST_F(FogTest, NewFogIsOffAndMayNotActivate) {
  EXPECT_EQ(fog().params().fogType, kNoFog);
  EXPECT_EQ(fog().params().fogStart, 0.0f);
  EXPECT_EQ(fog().params().fogEnd, 1.0f);
  EXPECT_EQ(fog().params().fogDensity, 1.0f);
  EXPECT_EQ(fog().params().fogColour, (vector4{1, 1, 1, 1}));
  // A kind is set first, so that the missing permission alone is what keeps the fog off.
  fog().setFogType(expFog);
  // The return value is the state before the call, not success, so this false says nothing of the
  // refusal; isFogActive below shows it.
  EXPECT_FALSE(fog().setFogActive(true));
  EXPECT_FALSE(fog().isFogActive());
  fog().setFogCanActivate(true);
  EXPECT_FALSE(fog().setFogActive(true));  // the previous value
  EXPECT_TRUE(fog().setFogActive(false));
  EXPECT_TRUE(fogManagerShutdown());
  EXPECT_EQ(FogManager::i()->params().fogType, kNoFog);
}

TEST_F(FogTest, InterpolatorMovesByWholeAndPartFrames) {
  fog().setFogEnd(1000.0f);
  // The step is (2000 - 1000) / 2 = 500 a second, so each half-second frame adds 250.
  fog().addInterpolator(FogEnd, 2.0f, 2000.0f);
  for (float expected : {1250.0f, 1500.0f, 1750.0f, 2000.0f}) {
    fog().updateFog(0.5f);
    EXPECT_FLOAT_EQ(fog().params().fogEnd, expected);
  }
  // Elapsed equals the duration: still listed; the fifth frame moves nothing and ends it.
  EXPECT_EQ(fog().interpolatorCount(), 1u);
  fog().updateFog(0.5f);
  EXPECT_FLOAT_EQ(fog().params().fogEnd, 2000.0f);
  EXPECT_EQ(fog().interpolatorCount(), 0u);

  // A last frame longer than what remains moves only the remainder and ends at once.
  fog().setFogEnd(1000.0f);
  fog().addInterpolator(FogEnd, 2.0f, 2000.0f);
  for (int i = 0; i < 3; ++i) fog().updateFog(0.5f);
  // After 1.5 seconds the value is 1750 and 0.5 seconds remain. Only that part of the 0.7 counts,
  // adding 250; the full frame would overshoot to 2100.
  fog().updateFog(0.7f);
  EXPECT_FLOAT_EQ(fog().params().fogEnd, 2000.0f);
  EXPECT_EQ(fog().interpolatorCount(), 0u);

  // Two on one parameter add up; each colour component is its own parameter.
  fog().setFogStart(0.0f);
  // Each one works out its change from the value at the time it is added, here 0, so after a
  // second the sum is 10 + 20 = 30.
  fog().addInterpolator(FogStart, 1.0f, 10.0f);
  fog().addInterpolator(FogStart, 1.0f, 20.0f);
  fog().addInterpolator(FogGreen, 1.0f, 0.0f);
  fog().updateFog(1.0f);
  EXPECT_FLOAT_EQ(fog().params().fogStart, 30.0f);
  EXPECT_FLOAT_EQ(fog().params().fogColour.y, 0.0f);
  EXPECT_FLOAT_EQ(fog().params().fogColour.x, 1.0f);
}

// A zero or negative duration gives no usable rate, so the target is written directly and nothing
// is listed.
TEST_F(FogTest, InterpolatorOverNoTimeSetsTheTargetAtOnce) {
  for (float duration : {0.0f, -1.0f}) {
    fog().setFogDensity(1.0f);
    fog().addInterpolator(FogDensity, duration, 0.25f);
    EXPECT_EQ(fog().params().fogDensity, 0.25f) << duration;
    EXPECT_EQ(fog().interpolatorCount(), 0u) << duration;
  }
}

TEST_F(FogTest, EvalGivesColourAndAmount) {
  vector4 out{9, 9, 9, 9};
  fog().evalFog(out, 50.0f);
  // With fog off, the colour is still written and the amount is 0.
  EXPECT_EQ(out, (vector4{1, 1, 1, 0}));  // fog off

  fog().setFogCanActivate(true);
  fog().setFogActive(true);
  fog().setFogType(expFog);
  out = {9, 9, 9, 9};
  fog().evalFog(out, 50.0f);
  EXPECT_EQ(out, (vector4{9, 9, 9, 9}));  // only linear fog is evaluated

  fog().setFogType(linearFog);
  fog().setFogStart(100.0f);
  fog().setFogEnd(200.0f);
  fog().setFogDensity(0.8f);
  fog().setFogColour({0.2f, 0.3f, 0.4f, 1.0f});
  fog().evalFog(out, 50.0f);
  EXPECT_EQ(out, (vector4{0.2f, 0.3f, 0.4f, 0.0f}));
  fog().evalFog(out, 150.0f);
  // (150 - 100) / (200 - 100) = 0.5. The density of 0.8 does not scale this; it is an upper limit,
  // which is why the far distance below gives 0.8.
  EXPECT_FLOAT_EQ(out.w, 0.5f);
  fog().evalFog(out, 500.0f);
  EXPECT_EQ(out, (vector4{0.2f, 0.3f, 0.4f, 0.8f}));
}

TEST_F(FogTest, ApplyHandsTheFogToTheBackEndOnlyWhenOnWithAKind) {
  rndTable table{};
  RndRecorder recorder(table);
  const auto capCall = [](bool on) { return RndCall{"setCap", {23, on ? 1.0 : 0.0}}; };
  fog().applyFog(&table);  // off, no kind
  fog().setFogCanActivate(true);
  fog().setFogActive(true);
  fog().applyFog(&table);  // on, but no kind
  fog().setFogType(linearFog);
  fog().applyFog(&table);
  fog().setFogActive(false);
  fog().applyFog(&table);
  // Each applyFog makes the same two calls, first the switch and then setFog. Only the third, with
  // fog on and a kind set, turns the switch on.
  const std::vector<RndCall> expected = {capCall(false), {"setFog", {}}, capCall(false), {"setFog", {}},
                                         capCall(true),  {"setFog", {}}, capCall(false), {"setFog", {}}};
  EXPECT_EQ(recorder.calls, expected);
}

// The least a library needs for binding: registering does nothing, and deregistering clears the
// bound functions from the config.
class KeepLibrary : public LuaLibrary {
 public:
  bool Register(LuaConfig&) override { return true; }
  bool DeRegister(LuaConfig& config) override {
    ClearLuaBindingObj(config);
    return true;
  }
};

TEST_F(FogTest, ScriptFunctions) {
  LuaConfig config("");
  KeepLibrary library;
  fogBindToLua(library, config);
  ASSERT_TRUE(config.RunString("fogSetType('exp2') fogSetStart(10) fogSetEnd(90) fogSetDensity(0.5) "
                               "fogSetColour(2, 0.5, -1, 3)",
                               false));
  EXPECT_EQ(fog().params().fogType, exp2Fog);
  EXPECT_EQ(fog().params().fogStart, 10.0f);
  EXPECT_EQ(fog().params().fogEnd, 90.0f);
  EXPECT_EQ(fog().params().fogDensity, 0.5f);
  // Components above 1 are cut to 1, as with 2 and 3 here, but there is no lower limit: -1 stays.
  EXPECT_EQ(fog().params().fogColour, (vector4{1, 0.5f, -1, 1}));
  ASSERT_TRUE(config.RunString("fogSetType('Linear')", false));
  // A name that is not recognised sets no fog; it does not leave the earlier exp2 in place.
  EXPECT_EQ(fog().params().fogType, kNoFog);
  EXPECT_FALSE(fog().setFogActive(true));
  // Gives the permission that new fog lacks, so the setFogActive call below takes effect.
  ASSERT_TRUE(config.RunString("fogSetActive(1)", false));
  fog().setFogActive(true);
  EXPECT_TRUE(fog().isFogActive());
  // Names are exact: "fogr" drives the start, "fogR" the red component.
  ASSERT_TRUE(config.RunString("fogAddInterpolator('fogr', 1, 20) fogAddInterpolator('fogR', 1, 0)", false));
  fog().updateFog(1.0f);
  EXPECT_FLOAT_EQ(fog().params().fogStart, 20.0f);
  EXPECT_FLOAT_EQ(fog().params().fogColour.x, 0.0f);
  // Done while config still exists, because clearing the bindings needs it.
  library.DeRegister(config);
}

}  // namespace
