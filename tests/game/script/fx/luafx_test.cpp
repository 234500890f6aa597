// The effect script functions as a script calls them: background effects numbered from 1,
// played towards a map volume, stopped and destroyed by number, and the level-of-detail
// descriptions forgotten; outside a match each does nothing and a background effect's number
// is 0.

#include "game/script/fx/luafx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fx/lodfx.h"
#include "game/view/background/backgroundfx.h"
#include "game/view/upcalls.h"
#include "game/world/sob/volume.h"
#include "lua/luaconfig.h"
#include "support/report_capture.h"
#include "tests/game/world/universe_test.h"

namespace {

// The effects the view's calls made and what became of them.
struct Sky {
  // The replaced view calls capture nothing, so what they record has to be static. It therefore
  // outlives a test, and SetUp must clear it.
  static inline std::vector<std::string> log;
  // The handle the next made effect gets. It starts again at 1 for each test, so effects made in
  // order get handles equal to their script numbers, and "stop 1" in the log is the effect the
  // script calls 1.
  static inline EffectHandle next = 1;
};

class EffectScripts : public vr2test::UniverseGame {
 protected:
  void SetUp() override {
    UniverseGame::SetUp();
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
    // The library is installed before RegisterLibrary asks for it by name.
    luaFXLibraryInstall();
    m_lua = std::make_unique<LuaConfig>("effect scripts");
    ASSERT_TRUE(m_lua->RegisterLibrary(LuaFXLib::kName));
  }
  // The script state goes first, then the two effect services while the logging calls are still in
  // place, and only then are the calls emptied. No test starts both services, so each Shutdown
  // also runs with nothing started.
  void TearDown() override {
    m_lua.reset();
    BackgroundFX::Shutdown();
    LodFX::Shutdown();
    setEffectsUpCalls({});
    UniverseGame::TearDown();
  }
  // A failed ASSERT leaves only this helper, so the test goes on with its next line after a script
  // that did not run.
  void Script(const char* text) { ASSERT_TRUE(m_lua->RunString(text, false)) << text; }
  // A global that cannot be read fails the test and gives -1, which no test expects; an expected 0
  // was really set by the script.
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
  // Effect 1 is only stopped and effect 2 destroyed. The number 0, which a failed play returns,
  // and 7, which was never given out, reach no view call, so the log below has just one stop and
  // one destroy.
  Script("FX_StopEffectOnBackground(1) FX_DestroyEffectOnBackground(2) FX_DestroyEffectOnBackground(0)");
  Script("FX_StopEffectOnBackground(7)");
  EXPECT_EQ(Sky::log, (std::vector<std::string>{"make sun", "make moon", "stop 1", "destroy 2"}));
}

TEST_F(EffectScripts, ABackgroundEffectOnAVolumeLooksFromTheOriginTowardsIt) {
  ASSERT_TRUE(BackgroundFX::Startup());
  // The point lies 500 from the origin (300 and 400 are the sides of a 3-4-5 triangle), so the
  // unit direction expected below is (0, 300/500, 400/500) = (0, 0.6, 0.8).
  auto* far = new PointNamespace::Point("Beacon", vector3(0.0f, 300.0f, 400.0f), false);
  const quat turned(1.5707964f, vector3(0.0f, 1.0f, 0.0f));
  far->setCoordSys(turned);
  universe->addAwakeSob(far);
  universe->addAwakeSob(new PointNamespace::Point("Centre", vector3(), false));
  // This point exists but sleeps, and playing on it fails just as for a name that is nowhere: the
  // number is 0, a report names it and no effect is made.
  universe->addSleepingSob(new PointNamespace::Point("Asleep", vector3(1.0f, 0.0f, 0.0f), false));
  vr2test::ReportCapture reports;
  // 'BEACON' finds the point named "Beacon": the case of the letters does not matter.
  Script("a = FX_PlayEffectOnBackgroundVolume('sun', 'BEACON', 2)"
         " b = FX_PlayEffectOnBackgroundVolume('moon', 'Centre', 1)"
         " c = FX_PlayEffectOnBackgroundVolume('star', 'Asleep', 1)"
         " d = FX_PlayEffectOnBackgroundVolume('star', 'Nowhere', 1)");
  EXPECT_EQ(Number("a"), 1.0);
  EXPECT_EQ(Number("b"), 2.0);
  EXPECT_EQ(Number("c"), 0.0);
  EXPECT_EQ(Number("d"), 0.0);
  EXPECT_TRUE(reports.contains("FX_PlayEffectOnBackgroundVolume: could not find object to spawn effect from (Asleep)"));
  EXPECT_TRUE(reports.contains("FX_PlayEffectOnBackgroundVolume: could not find object to spawn effect from (Nowhere)"));
  EXPECT_EQ(Sky::log, (std::vector<std::string>{"make sun", "make moon"}));
  const std::vector<BackgroundFX::Entry>& entries = BackgroundFX::Instance()->entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_NEAR(entries[0].direction.x, 0.0f, 1e-6f);
  EXPECT_NEAR(entries[0].direction.y, 0.6f, 1e-6f);
  EXPECT_NEAR(entries[0].direction.z, 0.8f, 1e-6f);
  // The effect takes over the volume's own turn. Comparing with the matrix row by row keeps the
  // test independent of the sign convention of the quaternion.
  const matrix3& volumeTurn = far->getCoordSys();
  for (int row = 0; row < 3; ++row) {
    const vector3 want = volumeTurn.GetRow(row), got = entries[0].orientation.GetRow(row);
    EXPECT_NEAR(got.x, want.x, 1e-6f) << row;
    EXPECT_NEAR(got.y, want.y, 1e-6f) << row;
    EXPECT_NEAR(got.z, want.z, 1e-6f) << row;
  }
  EXPECT_GT(std::fabs(entries[0].orientation.GetRow(0).z), 0.99f);  // really turned
  EXPECT_EQ(entries[1].direction, vector3(0.0f, 0.0f, 1.0f));     // at the origin: straight along +z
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
  // The volume is awake and can be found, so the 0 expected for v comes from the background
  // effects not being started, not from a failed search.
  universe->addAwakeSob(new PointNamespace::Point("Beacon", vector3(1.0f, 0.0f, 0.0f), false));
  Script("FX_DestroyEffectOnBackground(1) FX_FlushLod() v = FX_PlayEffectOnBackgroundVolume('sun', 'Beacon', 1)");
  EXPECT_EQ(Number("n"), 0.0);
  EXPECT_EQ(Number("v"), 0.0);
  EXPECT_TRUE(Sky::log.empty());
}

}  // namespace
