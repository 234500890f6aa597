// The effect script functions as a script calls them: background effects numbered from 1,
// stopped and destroyed by number, and the level-of-detail descriptions forgotten; outside a
// match each does nothing and a background effect's number is 0.

#include "game/script/fx/luafx.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fx/lodfx.h"
#include "game/view/background/backgroundfx.h"
#include "game/view/upcalls.h"
#include "lua/luaconfig.h"

namespace {

// The effects the view's calls made and what became of them.
struct Sky {
  static inline std::vector<std::string> log;
  static inline EffectHandle next = 1;
};

class EffectScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    Sky::log.clear();
    Sky::next = 1;
    EffectsUpCalls fx;
    fx.objectCreateFarMode = [](const char* type, int) {
      Sky::log.push_back(std::string("make ") + type);
      return Sky::next++;
    };
    fx.objectStop = [](EffectHandle e) { Sky::log.push_back("stop " + std::to_string(e)); };
    fx.objectDestroy = [](EffectHandle e) { Sky::log.push_back("destroy " + std::to_string(e)); };
    setEffectsUpCalls(fx);
    luaFXLibraryInstall();
    m_lua = std::make_unique<LuaConfig>("effect scripts");
    ASSERT_TRUE(m_lua->RegisterLibrary(LuaFXLib::kName));
  }
  void TearDown() override {
    m_lua.reset();
    BackgroundFX::Shutdown();
    LodFX::Shutdown();
    setEffectsUpCalls({});
  }
  void Script(const char* text) { ASSERT_TRUE(m_lua->RunString(text, false)) << text; }
  double Number(const char* global) {
    double value = -1;
    EXPECT_TRUE(m_lua->GetDouble(global, value)) << global;
    return value;
  }

  std::unique_ptr<LuaConfig> m_lua;
};

TEST_F(EffectScripts, BackgroundEffectsAreNumberedStoppedAndDestroyed) {
  ASSERT_TRUE(BackgroundFX::Startup());
  Script("a = FX_PlayEffectOnBackground('sun', {1, 0, 0}, 2) b = FX_PlayEffectOnBackground('moon', {0, 0, 0}, 1)");
  EXPECT_EQ(Number("a"), 1.0);
  EXPECT_EQ(Number("b"), 2.0);
  const std::vector<BackgroundFX::Entry>& entries = BackgroundFX::Instance()->entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].direction.z, 1.0f);  // no direction: straight along +z
  Script("FX_StopEffectOnBackground(1) FX_DestroyEffectOnBackground(2) FX_DestroyEffectOnBackground(0)");
  Script("FX_StopEffectOnBackground(7)");
  EXPECT_EQ(Sky::log, (std::vector<std::string>{"make sun", "make moon", "stop 1", "destroy 2"}));
}

TEST_F(EffectScripts, FlushLodForgetsTheDescriptions) {
  ASSERT_TRUE(LodFX::Startup());
  LodFX& lod = *LodFX::Instance();
  ASSERT_NE(lod.GetFX("spark", vector3::zero), nullptr);
  ASSERT_EQ(lod.CachedCount(), 1u);
  Script("FX_FlushLod()");
  EXPECT_EQ(lod.CachedCount(), 0u);
}

TEST_F(EffectScripts, OutsideAMatchNothingHappens) {
  Script("n = FX_PlayEffectOnBackground('sun', {1, 0, 0}, 1) FX_StopEffectOnBackground(1)");
  Script("FX_DestroyEffectOnBackground(1) FX_FlushLod()");
  EXPECT_EQ(Number("n"), 0.0);
  EXPECT_TRUE(Sky::log.empty());
}

}  // namespace
