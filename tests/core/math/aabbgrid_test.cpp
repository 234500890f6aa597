#include "core/math/aabbgrid.h"

#include <gtest/gtest.h>

#include <array>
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

TEST(AABBGrid, GetAnswersTheCellsOwnListBeforeAndTheScratchListAfterOptimize) {
  AABBGrid<uint16_t> grid;
  grid.setAABB({0, 0, 0}, {2, 2, 2});
  ASSERT_TRUE(grid.setGrid(2, 1, 2));
  grid.set(1, 0, 1, {5, 6});
  grid.set(0, 0, 1, {4});
  EXPECT_EQ(grid.get(1, 0, 1), (std::vector<uint16_t>{5, 6}));
  ASSERT_TRUE(grid.optimize());
  EXPECT_EQ(grid.get(1, 0, 1), (std::vector<uint16_t>{5, 6}));
  EXPECT_EQ(grid.get(0, 0, 1), (std::vector<uint16_t>{4}));
  EXPECT_TRUE(grid.get(0, 0, 0).empty());
  // Cell index order: (0,0,1) is cell 2, (1,0,1) cell 3.
  EXPECT_EQ(grid.cellInfo()[2].start, 0);
  EXPECT_EQ(grid.cellInfo()[3].start, 1);
  EXPECT_EQ(grid.cellInfo()[3].count, 2);
}

TEST(AABBGrid, CountsAndSizesItCannotHoldAreRefused) {
  AABBGrid<uint16_t> grid;
  grid.setAABB({0, 0, 0}, {1, 1, 1});
  for (const auto& counts : std::vector<std::array<uint32_t, 3>>{{0, 1, 1}, {1, 0, 1}, {1, 1, 0}})
    EXPECT_FALSE(grid.setGrid(counts[0], counts[1], counts[2]));
  EXPECT_EQ(grid.countX(), 0u);
  // 65,535 items fit the 16-bit starts and counts, 65,536 would wrap them.
  ASSERT_TRUE(grid.setGrid(2, 1, 1));
  grid.set(0, 0, 0, std::vector<uint16_t>(32768, 1));
  grid.set(1, 0, 0, std::vector<uint16_t>(32767, 2));
  EXPECT_TRUE(grid.optimize());
  ASSERT_TRUE(grid.setGrid(2, 1, 1));
  grid.set(0, 0, 0, std::vector<uint16_t>(32768, 1));
  grid.set(1, 0, 0, std::vector<uint16_t>(32768, 2));
  EXPECT_FALSE(grid.optimize());
  EXPECT_FALSE(grid.isOptimized());
}

TEST(AABBGrid, OneCellAndFlatBoxesAnswerEveryCubeMeetingTheBox) {
  AABBGrid<uint16_t> one;
  one.setAABB({-1, -1, -1}, {1, 1, 1});
  ASSERT_TRUE(one.setGrid(1, 1, 1));
  one.set(0, 0, 0, {3, 8});
  ASSERT_TRUE(one.optimize());
  // A box with no extent along y puts every point in cell 0 of that axis.
  AABBGrid<uint16_t> flat;
  flat.setAABB({0, 0, 0}, {2, 0, 2});
  ASSERT_TRUE(flat.setGrid(2, 3, 2));
  flat.set(1, 0, 1, {4});
  ASSERT_TRUE(flat.optimize());
  const struct {
    const AABBGrid<uint16_t>* grid;
    vector3 centre;
    float radius;
    std::vector<uint16_t> items;
  } cases[] = {
      {&one, {0, 0, 0}, 0.0f, {3, 8}},
      {&one, {1.5f, 0, 0}, 0.5f, {3, 8}},
      {&one, {-5, 5, 5}, 100.0f, {3, 8}},
      {&one, {1.6f, 0, 0}, 0.5f, {}},
      {&flat, {1.5f, 0, 1.5f}, 0.1f, {4}},
      {&flat, {1.5f, 0.2f, 1.5f}, 0.1f, {}},
  };
  for (const auto& c : cases) {
    std::vector<uint16_t> out;
    EXPECT_EQ(c.grid->intersect(c.centre, c.radius, out), c.items.size());
    EXPECT_EQ(out, c.items) << c.centre.x << " " << c.centre.y << " " << c.radius;
  }
}

TEST(AABBGrid, GridsOfOneItemTypeShareTheirMarksAndLeaveThemClear) {
  // A small grid optimized after a large one must not shrink the shared marks.
  AABBGrid<uint16_t> large, small;
  large.setAABB({0, 0, 0}, {1, 1, 1});
  ASSERT_TRUE(large.setGrid(1, 1, 1));
  large.set(0, 0, 0, {9000, 12});
  ASSERT_TRUE(large.optimize());
  small.setAABB({0, 0, 0}, {1, 1, 1});
  ASSERT_TRUE(small.setGrid(1, 1, 1));
  small.set(0, 0, 0, {1});
  ASSERT_TRUE(small.optimize());
  std::vector<uint16_t> out{12, 40000};
  EXPECT_EQ(large.intersect({0.5f, 0.5f, 0.5f}, 0.1f, out), 4u);
  EXPECT_EQ(out, (std::vector<uint16_t>{12, 40000, 9000, 12}));
  // Every mark the query met, and those of the items that were there, are clear again.
  std::vector<uint16_t> again;
  EXPECT_EQ(large.intersect({0.5f, 0.5f, 0.5f}, 0.1f, again), 2u);
  AABBGrid<uint16_t>::setBegin();
  for (uint16_t item : {12, 40000, 1}) AABBGrid<uint16_t>::setInsert(again, item);
  AABBGrid<uint16_t>::setInsert(again, 40000);
  AABBGrid<uint16_t>::setEnd(again);
  // Marks are set only by inserts: the 12 already there does not stop a second one.
  EXPECT_EQ(again, (std::vector<uint16_t>{9000, 12, 12, 40000, 1}));
}

}  // namespace
