#include "game/view/visuals/shipdrawing.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/squadrons/squadron.h"
#include "game/view/gamerender3d.h"
#include "model/hierarchy/meshrenderproxy.h"
#include "tests/game/view/visuals/ship_drawing_fixture.h"

namespace {

TEST(ShipDrawing, TheHighlightGrowsBetweenTheTypesDistances) {
  struct Case {
    float distance, minimum, maximum;
    float strength;  // of a maximum alpha of 0.3
  };
  const Case cases[] = {
      {50.0f, 100.0f, 300.0f, 0.0f},     // below the minimum: none
      {100.0f, 100.0f, 300.0f, 0.0f},    // at the minimum: none
      {200.0f, 100.0f, 300.0f, 0.15f},   // halfway
      {300.0f, 100.0f, 300.0f, 0.3f},    // at the maximum: full
      {900.0f, 100.0f, 300.0f, 0.3f},    // beyond: full
      {150.0f, 100.0f, 100.0f, 0.3f},    // an empty span: full from the minimum on
      {150.0f, 100.0f, 50.0f, 0.3f},     // a reversed span too
      {80.0f, 100.0f, 50.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " in " << c.minimum << ".." << c.maximum);
    EXPECT_FLOAT_EQ(shipHighlightStrength(c.distance, c.minimum, c.maximum, 0.3f), c.strength);
  }
}

}  // namespace

namespace {

using viewtest::ShipDrawingTest;

class NoProxy : public MeshRenderProxy {
 public:
  void Render(SubMesh*, const matrix4&, const MeshInstance*, unsigned int, float, const vector4&, bool) override {}
};

TEST_F(ShipDrawingTest, AShipBeyondMeshRangeIsADotOnlyInTheDotStyle) {
  DefineShip("Far", "s.meshRenderLimit = 1000\ns.dotRenderLimit = 5000");
  Player enemy(1, 0);
  struct Case {
    const char* name;
    bool owned;
    float distance, radius;
    Ship::RenderStyle style;
    std::vector<int> relations;  // dot colours asked for: 2 the enemy's
  };
  const Case cases[] = {
      {"an enemy beyond mesh range", true, 3000.0f, 0.01f, Ship::RenderDots, {2}},
      {"a ship without owner takes the enemy colour", false, 3000.0f, 0.01f, Ship::RenderDots, {2}},
      {"the mesh style draws no dot", true, 3000.0f, 0.01f, Ship::RenderMesh, {}},
      {"style 3 draws nothing", true, 3000.0f, 0.01f, Ship::RenderNothing, {}},
      {"beyond the dot range: nothing", true, 6000.0f, 0.01f, Ship::RenderDots, {}},
      {"within mesh range: no dot", true, 500.0f, 0.01f, Ship::RenderDots, {}},
      {"a target never computed keeps the mesh", true, 3000.0f, 0.0f, Ship::RenderDots, {}},
  };
  NoProxy proxy;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.relations.clear();
    Ship& ship = NewShip("Far", c.owned ? &enemy : nullptr);
    ship.setDistanceToCamera(c.distance);
    ship.setSelectionTargetRadius(c.radius);
    ship.renderSection(nullptr, c.style, proxy, false, 3);
    EXPECT_EQ(s.relations, c.relations);
    EXPECT_EQ(DotManager::i()->queued(), c.relations.size());
    DotManager::i()->flushPointBatch();
  }
}

TEST_F(ShipDrawingTest, ShadowsFollowTheLevelOfDetailTheAlphasTheTypeAndTheOptions) {
  DefineShip("Lit", "");
  DefineShip("Flat", "s.canHaveShadows = 0");
  struct Case {
    const char* type;
    unsigned lod;
    float second;
    int shadows;
    int expected;
  };
  const Case cases[] = {
      {"Lit", 0, 1.0f, 1, 1},      // single-pass shadows are not built: 1
      {"Lit", 1, 1.0f, 1, 0},      // a coarser level of detail
      {"Lit", 0, 0.0005f, 1, 0},   // faded out
      {"Lit", 0, 1.0f, 0, 0},      // the options allow no shadows
      {"Flat", 0, 1.0f, 1, 0},     // the type has none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " lod " << c.lod << " alpha " << c.second << " shadows " << c.shadows);
    s.lod = c.lod;
    s.second = c.second;
    s.shadows = c.shadows;
    Ship& ship = NewShip(c.type);
    EXPECT_EQ(ship.shouldDrawShadow(nullptr), c.expected);
  }
  // Beyond mesh range a dot casts no shadow.
  s = Fakes{};
  Ship& far = NewShip("Lit");
  far.setDistanceToCamera(5000.0f);
  far.setSelectionTargetRadius(0.01f);
  EXPECT_EQ(far.shouldDrawShadow(nullptr), 0);
}

TEST_F(ShipDrawingTest, AShipIsPartlyTransparentWhenItsSecondAlphaIsBelowItsFirst) {
  DefineShip("Glass", "");
  struct Case {
    float first, second;
    bool partly;
  };
  const Case cases[] = {{1.0f, 0.5f, true}, {1.0f, 1.0f, false}, {1.0f, 0.0f, false}, {0.5f, 1.0f, false}};
  Ship& ship = NewShip("Glass");
  for (const Case& c : cases) {
    s.first = c.first;
    s.second = c.second;
    EXPECT_EQ(ship.isPartiallyTransparent(), c.partly) << c.first << ", " << c.second;
  }
}

TEST_F(ShipDrawingTest, OnlyTheDotStyleLeavesTheRenderFrameStamp) {
  DefineShip("Stamp", "");
  Ship& ship = NewShip("Stamp");
  NoProxy proxy;
  const uint32_t earlier = gameRenderGetCounter() + 7;
  ship.setLastRenderFrame(earlier);
  ship.renderSection(nullptr, Ship::RenderMesh, proxy, false, 3);
  EXPECT_EQ(ship.getLastRenderFrame(), earlier);  // stamped while drawn, then put back
  ship.renderSection(nullptr, Ship::RenderDots, proxy, false, 3);
  EXPECT_EQ(ship.getLastRenderFrame(), gameRenderGetCounter());
}

TEST_F(ShipDrawingTest, NavigationLightsDimAtTheEdgesOfAHyperspaceJump) {
  DefineShip("Jumper", "");
  struct Case {
    const char* name;
    bool entering;
    float progress;
    float power;
  };
  const Case cases[] = {
      {"entering, just begun", true, 0.0f, 0.0f},
      {"entering, half the first tenth", true, 0.05f, 0.5f},
      {"entering, past the first tenth", true, 0.5f, 0.0f},
      {"exiting, mid-way", false, 0.5f, 0.0f},
      {"exiting, half the last tenth", false, 0.95f, 0.5f},
      {"exiting, done", false, 1.0f, 1.0f},
  };
  NoProxy proxy;
  Squadron squadron(Selection(), "jump");
  Ship& ship = NewShip("Jumper");
  ship.setSquadron(&squadron);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.powers.clear();
    squadron.setHyperspaceEntering(c.entering);
    squadron.setHyperspaceProgress(c.progress);
    ship.renderSection(nullptr, Ship::RenderDots, proxy, true, 3);
    ASSERT_EQ(s.powers.size(), 1u);
    EXPECT_NEAR(s.powers[0], c.power, 1e-5f);
    // Outside a jump the lights' power is left alone, and the mesh step never sets it.
    s.powers.clear();
    ship.renderSection(nullptr, Ship::RenderDots, proxy, false, 3);
    ship.renderSection(nullptr, Ship::RenderMesh, proxy, true, 3);
    EXPECT_TRUE(s.powers.empty());
  }
  ship.setSquadron(nullptr);
  // A ship of no squadron has nothing to dim by: its lights are off.
  ship.renderSection(nullptr, Ship::RenderDots, proxy, true, 3);
  EXPECT_EQ(s.powers, (std::vector<float>{0.0f}));
}

}  // namespace
