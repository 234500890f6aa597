// The drawing switches of "luagamemisc" as a script calls them: automatic level of detail on
// or off, the frame rate it aims at and its goblins, effects at full detail, and the
// navigation lights; outside a match, with nothing to switch, each call does nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fx/lodfx.h"
#include "game/script/gameio/luagameio.h"
#include "game/ships/cloud.h"
#include "game/view/autolod.h"
#include "game/view/navlights/navlightmanager.h"
#include "lua/luaconfig.h"

namespace {

class DrawingSwitches : public ::testing::Test {
 protected:
  void SetUp() override {
    gameIOLibrariesInstall();
    m_lua = std::make_unique<LuaConfig>("drawing switches");
    ASSERT_TRUE(m_lua->RegisterLibrary(LuaGameMiscLib::kName));
  }
  void TearDown() override {
    m_lua.reset();
    AutoLOD::Shutdown();
    LodFX::Shutdown();
    navLightShutdown();
  }
  void Script(const char* text) { ASSERT_TRUE(m_lua->RunString(text, false)) << text; }

  std::unique_ptr<LuaConfig> m_lua;
};

TEST_F(DrawingSwitches, EachSwitchReachesItsObject) {
  ASSERT_TRUE(AutoLOD::Startup());
  ASSERT_TRUE(LodFX::Startup());
  AutoLOD& lod = *AutoLOD::Instance();
  NavLightManager& lights = *NavLightManager::i();

  Script("LOD_SetEnabled(0) LOD_SetAllowGoblins(0) LODFX_ForceFull(1) toggleNavLights(0)");
  EXPECT_FALSE(lod.IsEnabled());
  EXPECT_FALSE(lod.AllowsGoblins());
  EXPECT_TRUE(LodFX::Instance()->IsForceFull());
  EXPECT_FALSE(lights.isEnabled());
  Script("LOD_SetEnabled(1) LOD_SetAllowGoblins(1) LODFX_ForceFull(0) toggleNavLights(1)");
  EXPECT_TRUE(lod.IsEnabled());
  EXPECT_TRUE(lod.AllowsGoblins());
  EXPECT_FALSE(LodFX::Instance()->IsForceFull());
  EXPECT_TRUE(lights.isEnabled());

  // Aiming at 5 frames a second or less, no frame is slow enough to lower the detail; aiming
  // at 15, frames of a ninth of a second are.
  Script("LOD_SetDesiredFPS(5)");
  for (int frame = 0; frame < 600; ++frame) lod.Adjust(1.0f / 9.0f);
  EXPECT_EQ(lod.scale(), 1.0f);
  Script("LOD_SetDesiredFPS(15)");
  for (int frame = 0; frame < 600; ++frame) lod.Adjust(1.0f / 9.0f);
  EXPECT_GT(lod.scale(), 1.0f);
}

TEST_F(DrawingSwitches, WithoutAMatchNothingIsMadeToBeSwitched) {
  Script("LOD_SetEnabled(0) LOD_SetDesiredFPS(30) LOD_SetAllowGoblins(0) LODFX_ForceFull(1)");
  Script("toggleNavLights(0)");
  EXPECT_EQ(AutoLOD::Instance(), nullptr);
  EXPECT_EQ(LodFX::Instance(), nullptr);
  EXPECT_FALSE(NavLightManager::exists());
}

// The pebbles' layout is switched on only by its guard number, and laying it out without a world
// does nothing.
TEST_F(DrawingSwitches, ThePebbleLayoutTakesItsGuardNumber) {
  Script(("Enable_Pebble_Distribution(" + std::to_string(kPebbleLayoutGuard + 1) + ")").c_str());
  EXPECT_FALSE(PebbleDistributionEnabled());
  Script(("Enable_Pebble_Distribution(" + std::to_string(kPebbleLayoutGuard) + ")").c_str());
  EXPECT_TRUE(PebbleDistributionEnabled());
  Script("Pebble_Distribute()");
}

}  // namespace
