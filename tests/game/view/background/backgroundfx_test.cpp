/*
 * Checks the table of far-away effects that BackgroundFX keeps: how entries are numbered and
 * reused, what happens when an effect ends by itself, and where effects are placed around the
 * camera. The fixture starts the singleton for each test over a fake effect manager that hands out
 * handles, records stops and destroys, and stores the last transform per handle. A camera step
 * then makes BackgroundFX notice dead effects and send new transforms.
 */
#include "game/view/background/backgroundfx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/view/camera.h"

namespace {

// A fake effect manager: numbered instances, their last transform and what was done to them.
struct Sky {
  static inline std::vector<std::string> log;
  static inline std::vector<EffectHandle> dead;
  // Indexed directly by handle without a bounds check. Handles start at 1 in each test, so 16
  // slots serve at most 15 effects per test.
  static inline std::vector<matrix4> transforms = std::vector<matrix4>(16);
  static inline EffectHandle next = 1;
};

class BackgroundEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    Sky::log.clear();
    Sky::dead.clear();
    Sky::next = 1;
    EffectsUpCalls fx;
    // The type "none" stands for an effect that cannot be made: it yields no handle and does not
    // advance the count.
    fx.objectCreateFarMode = [](const char* type, int) { return std::string(type) == "none" ? kInvalidEffect : Sky::next++; };
    fx.objectStop = [](EffectHandle e) { Sky::log.push_back("stop " + std::to_string(e)); };
    fx.objectDestroy = [](EffectHandle e) { Sky::log.push_back("destroy " + std::to_string(e)); };
    fx.objectSetTransform = [](EffectHandle e, const matrix4& m) { Sky::transforms[e] = m; };
    fx.objectIsDead = [](EffectHandle e) {
      for (EffectHandle d : Sky::dead)
        if (d == e) return true;
      return false;
    };
    setEffectsUpCalls(fx);
    ASSERT_TRUE(BackgroundFX::Startup());
    EXPECT_FALSE(BackgroundFX::Startup());  // one instance
  }
  void TearDown() override {
    EXPECT_TRUE(BackgroundFX::Shutdown());
    EXPECT_EQ(BackgroundFX::Instance(), nullptr);
    setEffectsUpCalls({});
  }
  static BackgroundFX& Fx() { return *BackgroundFX::Instance(); }
  static unsigned Add(const char* name, const vector3& direction = vector3(1, 0, 0)) {
    return Fx().AddFX(name, direction, matrix3(), 1.0f);
  }
};

TEST_F(BackgroundEffects, NumbersCountFromOneAndFreedEntriesAreReused) {
  EXPECT_EQ(Add("a"), 1u);
  EXPECT_EQ(Add("b"), 2u);
  EXPECT_EQ(Add("c"), 3u);
  EXPECT_EQ(Add("none"), 0u);
  Fx().DestroyFX(2);
  EXPECT_EQ(Sky::log, (std::vector<std::string>{"destroy 2"}));
  // Entry numbers and effect handles part ways here: "d" takes the freed entry 2 but carries
  // handle 4. The table stays at 3 entries, so neither the failed add nor the reuse made it grow.
  EXPECT_EQ(Add("d"), 2u);
  EXPECT_EQ(Fx().entries().size(), 3u);
}

TEST_F(BackgroundEffects, AnEffectThatEndsFreesItsEntryAtTheNextCameraStep) {
  Add("a");
  Sky::dead.push_back(1);
  Camera camera;
  Fx().GetUpdater()->Update(camera);
  EXPECT_FALSE(Fx().entries()[0].alive);
  // Covers 0, which AddFX returns on failure, the entry just freed, and two numbers past the end.
  // The empty log also shows that the ended effect was neither stopped nor destroyed by the
  // update.
  for (unsigned index : {0u, 1u, 2u, 99u}) {
    Fx().StopFX(index);
    Fx().DestroyFX(index);
  }
  EXPECT_TRUE(Sky::log.empty());
}

TEST_F(BackgroundEffects, EffectsSitAtThreeQuartersOfTheFarClipInTheirDirection) {
  struct Case {
    vector3 direction;
    vector3 place;
  };
  // The far clip is 900000, so the distance is 0.75 × 900000 = 675000 whatever the length of the
  // direction. (-3, 0, 4) has length 5 and gives -0.6 × 675000 = -405000 and 0.8 × 675000 =
  // 540000. A zero direction falls back to +z.
  const Case cases[] = {
      {vector3(0, 0, 0), vector3(0, 0, 675000)},
      {vector3(0, 2, 0), vector3(0, 675000, 0)},
      {vector3(-3, 0, 4), vector3(-405000, 0, 540000)},
  };
  Camera camera;
  ASSERT_EQ(camera.getFarClip(), 900000.0f);
  for (const Case& c : cases) {
    const unsigned index = Add("a", c.direction);
    const EffectHandle effect = Fx().entries()[index - 1].effect;
    Fx().Update(camera);
    const matrix4& m = Sky::transforms[effect];
    // Elements 12 to 14 hold the translation. Near 675000 neighbouring floats are 0.0625 apart, so
    // the tolerance of 0.1 leaves room for a single rounding step.
    EXPECT_NEAR(m.m[12], c.place.x, 0.1f);
    EXPECT_NEAR(m.m[13], c.place.y, 0.1f);
    EXPECT_NEAR(m.m[14], c.place.z, 0.1f);
    Fx().StopFX(index);
  }
}

}  // namespace
