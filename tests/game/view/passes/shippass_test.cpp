#include "game/view/passes/shippass.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/world/sob/selection.h"
#include "support/allocation_counters.h"
#include "tests/game/view/visuals/ship_drawing_fixture.h"

namespace {

using viewtest::ShipDrawingTest;

class ShipPassTest : public ShipDrawingTest {
 protected:
  void SetUp() override {
    ShipDrawingTest::SetUp();
    DefineShip("Hull", "");
  }
  // Ships at the given camera distances, in that order.
  Selection Ships(const std::vector<float>& distances) {
    Selection list;
    for (float d : distances) {
      Ship& ship = NewShip("Hull");
      ship.setDistanceToCamera(d);
      list.push_back(&ship);
    }
    return list;
  }
  static std::vector<float> Distances(const std::vector<Ship*>& ships) {
    std::vector<float> out;
    for (const Ship* ship : ships) out.push_back(ship->getDistanceToCamera());
    return out;
  }
};

TEST_F(ShipPassTest, ShipsWithoutAMatteMeshAreDrawnFarthestFirstAndShipsOutsideTheViewNotAtAll) {
  Selection list = Ships({300.0f, 900.0f, 100.0f, 600.0f, 50.0f});
  // The viewer marked the one at 600 outside the view.
  list[3]->setLocalFlag(Sob::LocalOutsideView, true);
  std::vector<Ship*> opaque{nullptr}, transparent{nullptr};
  GetSortedShipList(list, opaque, transparent);
  // No ship here has a mesh with the matte alpha shader, so none is batched as opaque.
  EXPECT_TRUE(opaque.empty());
  EXPECT_EQ(Distances(transparent), (std::vector<float>{900.0f, 300.0f, 100.0f, 50.0f}));
}

TEST_F(ShipPassTest, SortingAgainAllocatesNothingOnceTheListsHaveGrown) {
  Selection list = Ships({300.0f, 900.0f, 100.0f, 600.0f});
  std::vector<Ship*> opaque, transparent;
  GetSortedShipList(list, opaque, transparent);
  vr2test::g_allocations = 0;
  vr2test::g_countAllocations = true;
  for (int frame = 0; frame < 3; ++frame) GetSortedShipList(list, opaque, transparent);
  vr2test::g_countAllocations = false;
  EXPECT_EQ(vr2test::g_allocations, 0);
  EXPECT_EQ(transparent.size(), 4u);
}

TEST_F(ShipPassTest, WithoutAViewerOrCameraThePassDoesNothing) {
  g_numShipsProcessedBatch = g_numShipsProcessedDirect = 5;
  renderShips(nullptr);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(g_numShipsProcessedBatch, 5);  // not even the statistics are reset
}

}  // namespace
