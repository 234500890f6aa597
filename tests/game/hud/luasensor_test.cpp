// The sensors view's script functions in a Lua state of their own, with and without the
// command interface.

#include "game/hud/luasensor.h"

#include <gtest/gtest.h>

#include <string>

#include "game/hud/mainui.h"
#include "game/sensors/sensorsview/sensorsmanager.h"
#include "lua/luaconfig.h"

namespace {

class LuaSensorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    luaSensorLibraryInstall();
    state.RegisterDefaultLibs(LuaConfig::kLibBase);
    ASSERT_TRUE(state.RegisterLibrary(LuaSensorLib::kName));
  }
  void TearDown() override {
    state.DeRegisterLibrary(LuaSensorLib::kName);
    // The interface and the sensors tuning outlive the fixture. Without these two resets, the
    // camera limits set by one test would still hold in the next.
    MainUI::release();
    smTuning() = SensorsTuning();
  }
  bool Run(const std::string& script) { return state.RunString(script.c_str(), false); }
  // Evaluates a Lua expression by assigning it to the global `result` and reading that back as a
  // float.
  float Number(const std::string& expression) {
    EXPECT_TRUE(Run("result = " + expression)) << expression;
    float value = -1.0f;
    state.GetFloat("result", value);
    return value;
  }

  LuaConfig state{"sensors"};
};

// The calls must succeed and do nothing when there is no interface, and none of them may create
// one.
TEST_F(LuaSensorTest, WithoutTheInterfaceNothingHappensAndTheViewIsNotUp) {
  EXPECT_TRUE(Run("Sensors_Switch(1) Sensors_Toggle(0) Sensors_EnableToggle(0) Sensors_SetZoomOutDistance(5)"
                  " Sensors_EnableCameraZoom(0) Sensors_FlashWorldPlane(1)"));
  EXPECT_NE(Number("Sensors_ManagerIsUp()"), 1.0f);
  EXPECT_FALSE(MainUI::isCreated());
}

TEST_F(LuaSensorTest, TheFunctionsReachTheInterfacesSensorsView) {
  // The first call of MainUI::i() creates the interface whose view the scripts then act on.
  SensorsManager& view = MainUI::i()->sensorsManager();
  EXPECT_NE(Number("Sensors_ManagerIsUp()"), 1.0f);
  view.setSwitchingOn(true);
  EXPECT_EQ(Number("Sensors_ManagerIsUp()"), 1.0f);
  // The limits from a script, then a starting distance clamped between them.
  ASSERT_TRUE(Run("Sensors_SetCameraMinMax(30000, 90000)"));
  EXPECT_EQ(smTuning().minZoomOutDistance, 30000.0f);
  EXPECT_EQ(smTuning().maxZoomOutDistance, 90000.0f);
  // With limits of 30000 and 90000, a distance of 120000 is cut to 90000, while 40000 lies between
  // them and is kept as it is.
  ASSERT_TRUE(Run("Sensors_SetZoomOutDistance(120000)"));
  EXPECT_EQ(view.zoomOutDistance(), 90000.0f);
  ASSERT_TRUE(Run("Sensors_SetZoomOutDistance(40000)"));
  EXPECT_EQ(view.zoomOutDistance(), 40000.0f);
}

}  // namespace
