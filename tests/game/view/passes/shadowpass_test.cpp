#include "game/view/passes/shadowpass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/view/gamerender.h"
#include "game/view/scenesetup.h"
#include "model/mesh/gfxoptions.h"
#include "tests/game/view/passes/pass_fixture.h"

namespace {

using passtest::PassTest;

// Records whose tiles are chosen one after another in a side × side texture for ships of
// screen radius on a 1024-pixel window, kept while they fit.
struct Tiles {
  float side;
  std::vector<ShadowedShipBatched> batch;
  bool Fit(float radius, ShadowedShipBatched& record, bool noBatch = false) {
    const bool fits = fitInShadowMap(side, side, radius, 1024.0f, noBatch, batch, record);
    if (fits) batch.push_back(record);
    return fits;
  }
};

TEST(ShadowTiles, SmallShipsFillRowsLeftToRightLeavingARowBetweenRows) {
  // e = 1.5 × 0.05 × 1024 = 76.8 pixels, so 26 tiles of 2048 / 26 texels to a row.
  Tiles tiles{2048.0f, {}};
  const float t = 2048.0f / 26.0f;
  ShadowedShipBatched record;
  for (int i = 0; i < 26; ++i) {
    ASSERT_TRUE(tiles.Fit(0.05f, record)) << i;
    EXPECT_FLOAT_EQ(record.size, 1.0f / 26.0f);
    EXPECT_NEAR(record.x, i * t, 1e-2f) << i;
    EXPECT_EQ(record.y, 0.0f) << i;
  }
  // The row below is within one tile of the first row's tiles: the next row starts after it.
  ASSERT_TRUE(tiles.Fit(0.05f, record));
  EXPECT_EQ(record.x, 0.0f);
  EXPECT_NEAR(record.y, 2.0f * t, 1e-2f);
  ASSERT_TRUE(tiles.Fit(0.05f, record));
  EXPECT_NEAR(record.x, t, 1e-2f);
  EXPECT_NEAR(record.y, 2.0f * t, 1e-2f);
}

TEST(ShadowTiles, AFullTextureTakesNoMoreAndTheRecordKeepsItsSideAtTheOrigin) {
  // Four 64-texel tiles to a 256-texel row; rows 0 and 2 take four each, rows 1 and 3 none.
  Tiles tiles{256.0f, {}};
  const float radius = 64.0f / (1.5f * 1024.0f);
  ShadowedShipBatched record;
  int fitted = 0;
  while (fitted < 20 && tiles.Fit(radius, record)) ++fitted;
  EXPECT_EQ(fitted, 8);
  EXPECT_FLOAT_EQ(record.size, 0.25f);
  EXPECT_EQ(record.x, 0.0f);
  EXPECT_EQ(record.y, 0.0f);
}

TEST(ShadowTiles, ShipsWithoutATileTakeTheWholeTextureAndFitOnlyAnEmptyBatch) {
  struct Case {
    const char* name;
    float radius;
    bool noBatch;
  };
  // Above 2048 / (1.5 × 1024) = 1.333 the tile would be the whole texture or more.
  const Case cases[] = {
      {"no selection target", -1.0f, false}, {"zero radius", 0.0f, false}, {"larger than the texture", 1.34f, false},
      {"k exactly 1", 1.3f, false},          {"noShadowBatch", 0.05f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tiles tiles{2048.0f, {}};
    ShadowedShipBatched record;
    EXPECT_TRUE(tiles.Fit(c.radius, record, c.noBatch));
    EXPECT_EQ(record.size, 1.0f);
    record.x = record.y = 7.0f;
    EXPECT_FALSE(tiles.Fit(c.radius, record, c.noBatch));
    EXPECT_EQ(record.size, 1.0f);
    EXPECT_EQ(record.x, 0.0f);
    EXPECT_EQ(record.y, 0.0f);
  }
  // A small ship after a whole-texture one does not fit either.
  Tiles tiles{2048.0f, {}};
  ShadowedShipBatched record;
  ASSERT_TRUE(tiles.Fit(-1.0f, record));
  EXPECT_FALSE(tiles.Fit(0.05f, record));
}

TEST_F(PassTest, ShadowedShipsGoLargestOnScreenFirstThenFarthestFirstTargetedBeforeNot) {
  Ship& small = Shadowed(100.0f, 0.1f);
  Ship& near = Shadowed(100.0f);
  Ship& large = Shadowed(50.0f, 0.3f);
  Ship& far = Shadowed(500.0f);
  std::vector<Ship*> ships{&near, &small, &far, &large};
  sortShadowedShips(ships);
  EXPECT_EQ(ships, (std::vector<Ship*>{&large, &small, &far, &near}));
}

TEST_F(PassTest, TwoShadowsGiveTwoRecordsPerShipKeyLightFirstInOneTexturePass) {
  Textures();
  s.shadows = 2;
  Ship& a = Shadowed(100.0f, 0.05f);
  Ship& b = Shadowed(200.0f, 0.02f);
  g_numShipShadows = 0;
  drawShadowedShips(&camera, {&b}, {&a});
  EXPECT_EQ(g_numShipShadows, 4);
  EXPECT_EQ(Count("applyContext"), 1);
  EXPECT_EQ(Count("unapplyContext"), 1);
  // The lit pass: each record under its own light alone, the larger ship first.
  EXPECT_EQ(n.lightMasks, (std::vector<uint32_t>{1, 2, 1, 2}));
  // Eight sample offsets per record, scaled to the first record's tile (k tiles to a row on
  // the game window's width).
  std::vector<RndCall> offsets;
  for (const RndCall& call : recorder.calls)
    if (call.slot == "setProgramLocalVar") offsets.push_back(call);
  ASSERT_EQ(offsets.size(), 32u);
  const double k = std::trunc(2048.0f / (1.5f * 0.05f * static_cast<float>(gameRendererGetWidth())));
  const double scale = 1.0 / k * 102.4 / 2048.0;
  EXPECT_EQ(offsets[0].args[1], 7.0);
  EXPECT_NEAR(offsets[0].args[2], -0.708608 * scale, 1e-7);
  EXPECT_EQ(offsets[7].args[1], 14.0);
  EXPECT_NEAR(offsets[7].args[5], 2.423808 * scale, 1e-7);
  // Without fragment programs the offsets are not given.
  n.fragmentPrograms = false;
  recorder.calls.clear();
  drawShadowedShips(&camera, {&a}, {});
  EXPECT_EQ(Count("setProgramLocalVar"), 0);
  EXPECT_EQ(Count("unapplyContext"), 1);
}

TEST_F(PassTest, ShipsThatOverflowTheTextureFlushTheBatchBeforeThem) {
  Textures();
  struct Case {
    const char* name;
    std::vector<float> radii;
    bool noBatch;
    int passes;
  };
  const Case cases[] = {
      {"small ships share one texture", {0.05f, 0.04f, 0.03f}, false, 1},
      // The whole-texture ship comes first (largest on screen); the next one flushes it.
      {"a ship larger than the texture allows", {0.05f, 2.0f, 0.03f}, false, 2},
      {"noShadowBatch", {0.05f, 0.04f, 0.03f}, true, 3},
      {"ships without selection targets", {-1.0f, -1.0f}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Ship*> group;
    for (float radius : c.radii) group.push_back(&Shadowed(100.0f, radius));
    const char* argv[] = {"test", "-noShadowBatch"};
    CmdLine::Setup(c.noBatch ? 2 : 1, argv);
    recorder.calls.clear();
    drawShadowedShips(&camera, group, {});
    CmdLine::Setup(0, nullptr);
    EXPECT_EQ(Count("applyContext"), c.passes);
    EXPECT_EQ(Count("unapplyContext"), c.passes);
    // Each pass clears the texture's depth and stencil once.
    int clears = 0;
    for (const RndCall& call : recorder.calls) clears += call.slot == "clearBuffers" && call.args == std::vector<double>{6};
    EXPECT_EQ(clears, c.passes);
  }
}

TEST_F(PassTest, WithoutShadowsOrWithoutAShadowTextureNothingIsDrawn) {
  Ship& ship = Shadowed(100.0f, 0.05f);
  s.shadows = 0;
  Textures();
  drawShadowedShips(&camera, {&ship}, {});
  EXPECT_TRUE(recorder.calls.empty());
  // The options' count reaches the ships only while the card gave a shadow texture and the
  // shadow depth state is loaded (only whether it is counts here).
  ASSERT_TRUE(gfxOptionsManager::startup(&gl));
  ASSERT_TRUE(gfxOptionsManager::instance()->setNumShadows(1));
  EXPECT_EQ(shadowPassShadowCount(), 0);
  static char s_depthState;
  g_shadowSelfShaderDepth = reinterpret_cast<CompoundStateBlock*>(&s_depthState);
  EXPECT_EQ(shadowPassShadowCount(), 1);
  RenderTextureManager::shutdown();
  n.makeTextures = false;
  Textures();
  EXPECT_EQ(shadowPassShadowCount(), 0);
  s.shadows = 1;
  drawShadowedShips(&camera, {&ship}, {});
  EXPECT_EQ(Count("applyContext"), 0);
  g_shadowSelfShaderDepth = nullptr;
  gfxOptionsManager::shutdown();
}

}  // namespace

namespace {

// The back end gives a render target the buffer's viewport when it becomes the target; the
// window must have its own back once the target is released.
TEST_F(PassTest, TheWindowGetsItsViewportBackAfterTheShadowTexture) {
  static int s_viewport[4];
  const int window[4] = {0, 0, 640, 480};
  std::copy(window, window + 4, s_viewport);
  gl.getViewport = [](int* x, int* y, int* w, int* h) {
    *x = s_viewport[0], *y = s_viewport[1], *w = s_viewport[2], *h = s_viewport[3];
  };
  gl.setViewport = [](int x, int y, int w, int h) {
    s_viewport[0] = x, s_viewport[1] = y, s_viewport[2] = w, s_viewport[3] = h;
  };
  gl.applyContext = [](PBuffer**) {
    s_viewport[0] = s_viewport[1] = 0;
    s_viewport[2] = s_viewport[3] = 2048;
    return true;
  };
  Textures();
  Ship& a = Shadowed(100.0f, 0.05f);
  Ship& b = Shadowed(100.0f, 2.0f);  // takes the whole texture: two target passes
  drawShadowedShips(&camera, {&a, &b}, {});
  EXPECT_EQ(std::vector<int>(s_viewport, s_viewport + 4), std::vector<int>(window, window + 4));
}

}  // namespace
