/*
 * Checks when the sensors view rebuilds its outlines of nebulae and dust clouds, and that drawing
 * them leaves the blend state as it was. The fixture sets up a world with one type of each, then
 * swaps the global graphics table for a recording one until TearDown. Clouds are spawned directly
 * into the universe, and Render both rebuilds what is stale and draws it. Outline set 0 belongs to
 * the nebulae and set 1 to the dust clouds.
 */
#include "game/view/sensorsoutlines.h"

#include <gtest/gtest.h>

#include "game/ships/dustcloud.h"
#include "game/ships/nebula.h"
#include "game/world/universe.h"
#include "render/rndtable.h"
#include "support/render/rndrecorder.h"
#include "tests/game/ships/ship_fixture.h"

namespace {

// A world with one nebula type and one dust-cloud type, drawn into a recording table.
class SensorsOutlinesTest : public shiptest::ShipSaveGame {
 protected:
  void SetUp() override {
    ShipSaveGame::SetUp();
    ASSERT_TRUE(environmentInstall());
    vr2test::setStaticCreate(SobType::Nebula, &NebulaStaticCreate);
    vr2test::setStaticCreate(SobType::DustCloud, &DustCloudStaticCreate);
    Define(SobType::Nebula, "Haze", "nebula", "n = StartNebulaConfig()\n");
    Define(SobType::DustCloud, "Ash", "dustcloud", "d = StartDustCloudConfig()\n");
    // The real table is kept, since TearDown has to put it back before the world is taken apart.
    saved = gl;
    gl = table;
  }
  void TearDown() override {
    gl = saved;
    NebulaGroupManager::shutdown();
    DustCloudGroupManager::shutdown();
    DeleteGame();
    environmentUninstall();
    vr2test::setStaticCreate(SobType::Nebula, nullptr);
    vr2test::setStaticCreate(SobType::DustCloud, nullptr);
    ShipSaveGame::TearDown();
  }
  static void Haze(const vector3& at) { ASSERT_NE(Nebula::Spawn("Veil", "Haze", at, vector4(1, 1, 1, 1), 0.0f, 1000.0f), nullptr); }
  static void Dust(const vector3& at) {
    ASSERT_NE(DustCloud::Spawn("Dust", "Ash", at, vector3::zero, vector4(1, 1, 1, 1), 0.0f, 1000.0f), nullptr);
  }
  // Each outline strip is drawn by one renderPrimitive call, so counting these gives the number of
  // strips.
  size_t Strips() const {
    size_t n = 0;
    for (const RndCall& call : recorder.calls)
      if (call.slot == "renderPrimitive") ++n;
    return n;
  }

  rndTable table;
  RndRecorder recorder{table};
  rndTable saved;
};

TEST_F(SensorsOutlinesTest, ANewDustCloudRebuildsOnlyTheDustOutlines) {
  Haze({0, 0, 0});
  Dust({5000, 0, 0});
  SensorsOutlines outlines;
  // Both sets start out stale, so the first Render builds them without any change being noticed.
  EXPECT_TRUE(outlines.needsRebuild(0));
  EXPECT_TRUE(outlines.needsRebuild(1));
  outlines.Render(gl, *universe);
  EXPECT_FALSE(outlines.needsRebuild(0));
  EXPECT_FALSE(outlines.needsRebuild(1));
  ASSERT_EQ(outlines.outlines(0).arcs().size(), 1u);
  ASSERT_EQ(outlines.outlines(1).arcs().size(), 1u);
  // A lone cloud gives a single arc, centred on the cloud itself.
  EXPECT_EQ(outlines.outlines(1).arcs()[0].centre.x, 5000.0f);
  EXPECT_EQ(Strips(), 2u);
  // The blend state is put back: the last calls restore what the recorder answered.
  ASSERT_GE(recorder.calls.size(), 3u);
  EXPECT_EQ(recorder.calls.back().slot, "setCap");
  // The recorder answered 0 for the earlier state, so 0 is what has to be written back.
  EXPECT_EQ(recorder.calls.back().args, (std::vector<double>{double(blendCap), 0.0}));

  // This cloud is 10000 away from the first, and the two get separate arcs.
  Dust({-5000, 0, 0});
  Haze({0, 0, 9000});  // nebulae are not watched
  EXPECT_TRUE(outlines.needsRebuild(1));
  EXPECT_FALSE(outlines.needsRebuild(0));
  outlines.Render(gl, *universe);
  EXPECT_EQ(outlines.outlines(1).arcs().size(), 2u);
  // The second nebula is in the world but set 0 was not rebuilt, so it still shows the one arc
  // from the first Render.
  EXPECT_EQ(outlines.outlines(0).arcs().size(), 1u);
}

}  // namespace
