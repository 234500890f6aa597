#include "core/math/aabbgrid.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 4 × 2 × 1 grid over (0, 0, 0) … (4, 2, 1): cell (i, j, 0) holds i + 10 j, and item 99 lies
// in every cell of the first row.
AABBGrid<uint16_t> Grid() {
  AABBGrid<uint16_t> grid;
  grid.setAABB({0, 0, 0}, {4, 2, 1});
  grid.setGrid(4, 2, 1);
  for (uint32_t j = 0; j < 2; ++j)
    for (uint32_t i = 0; i < 4; ++i) {
      std::vector<uint16_t> items{static_cast<uint16_t>(i + 10 * j)};
      if (j == 0) items.push_back(99);
      grid.set(i, j, 0, items);
    }
  grid.optimize();
  return grid;
}

TEST(AABBGrid, SpheresGetTheItemsOfTheCellsTheirCubeTouchesOnce) {
  const AABBGrid<uint16_t> grid = Grid();
  const struct {
    vector3 centre;
    float radius;
    std::vector<uint16_t> items;
  } cases[] = {
      {{0.5f, 0.5f, 0.5f}, 0.1f, {0, 99}},
      {{1.5f, 0.4f, 0.5f}, 0.55f, {0, 99, 1, 2}},    // three cells of a row, 99 once
      {{2.0f, 1.0f, 0.5f}, 0.5f, {1, 99, 2, 11, 12}},  // four cells, first appearance order
      {{4.0f, 2.0f, 0.5f}, 0.0f, {13}},              // the maximum corner is in the last cell
      {{5.0f, 1.5f, 0.5f}, 1.0f, {3, 99, 13}},       // touching the face from outside
      {{2.0f, 1.0f, 0.5f}, 100.0f, {0, 99, 1, 2, 3, 10, 11, 12, 13}},
  };
  for (const auto& c : cases) {
    std::vector<uint16_t> out;
    EXPECT_EQ(grid.intersect(c.centre, c.radius, out), c.items.size());
    EXPECT_EQ(out, c.items) << c.centre.x << " " << c.radius;
  }
  // Items already in the list stay; a miss leaves the list as it is.
  std::vector<uint16_t> out{99, 7};
  EXPECT_EQ(grid.intersect({0.5f, 0.5f, 0.5f}, 0.1f, out), 4u);
  EXPECT_EQ(out, (std::vector<uint16_t>{99, 7, 0, 99}));
  EXPECT_EQ(grid.intersect({10, 10, 10}, 1.0f, out), 0u);
  EXPECT_EQ(out.size(), 4u);
  // The marks are clear after each query.
  std::vector<uint16_t> again;
  EXPECT_EQ(grid.intersect({0.5f, 0.5f, 0.5f}, 0.1f, again), 2u);
}

// A box far thinner than the distances asked about scales a point to infinity; the cell is the
// last one, not an undefined conversion.
TEST(AABBGrid, AThinBoxLimitsPointsScaledPastEveryCount) {
  AABBGrid<uint16_t> grid;
  grid.setAABB({0, 0, 0}, {1e-44f, 2, 3e38f});
  grid.setGrid(3, 2, 2);
  uint32_t i = 9, j = 9, k = 9;
  grid.getCell({3e38f, 1.0f, 3e38f}, i, j, k);
  EXPECT_EQ(i, 2u);
  EXPECT_EQ(j, 1u);
  EXPECT_EQ(k, 1u);
  grid.getCell({-3e38f, -1.0f, -3e38f}, i, j, k);
  EXPECT_EQ(i, 0u);
  EXPECT_EQ(j, 0u);
  EXPECT_EQ(k, 0u);
}

}  // namespace
