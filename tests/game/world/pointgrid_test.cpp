#include "game/world/pointgrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

bool Inside(const vector3& p, const vector3& lo, const vector3& hi) {
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// Every point in the box is a candidate, the candidates ascend without repeats, and every
// candidate is a point that was added.
void ExpectCovers(const PointGrid& grid, const std::vector<vector3>& points, const vector3& lo, const vector3& hi) {
  std::vector<uint32_t> found;
  if (!grid.query(lo, hi, found)) {
    EXPECT_TRUE(found.empty());
    return;
  }
  for (std::size_t i = 1; i < found.size(); ++i) ASSERT_LT(found[i - 1], found[i]);
  for (uint32_t index : found) ASSERT_LT(index, points.size());
  std::size_t next = 0;
  for (uint32_t i = 0; i < points.size(); ++i) {
    if (!Inside(points[i], lo, hi)) continue;
    while (next < found.size() && found[next] < i) ++next;
    ASSERT_TRUE(next < found.size() && found[next] == i) << "point " << i << " missed";
  }
}

TEST(PointGridTest, BoxesFindEveryPointInside) {
  std::mt19937 random(66);
  std::uniform_real_distribution<float> spread(-20000.0f, 20000.0f);
  std::uniform_real_distribution<float> tight(-3.0f, 3.0f);
  std::uniform_real_distribution<float> size(0.0f, 5000.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float cell;
    int count;
    bool clustered;
  } cases[] = {{"spread", 1024.0f, 2000, false},
               {"clustered on cell borders", 1024.0f, 500, true},
               {"tiny cells", 0.5f, 300, true},
               {"no cell size", 0.0f, 300, false},
               {"empty", 1024.0f, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<vector3> points;
    for (int i = 0; i < c.count; ++i) {
      if (c.clustered) {
        // Near-equal coordinates around multiples of the cell, and exact repeats.
        const float base = static_cast<float>(i % 7) * 1024.0f;
        points.push_back(i % 5 == 0 ? vector3(1024.0f, 0.0f, -1024.0f)
                                    : vector3(base + tight(random), base - tight(random), tight(random)));
      } else {
        points.push_back(vector3(spread(random), spread(random), spread(random)));
      }
    }
    if (c.count > 0) {
      points.push_back(vector3(nan, 0.0f, 0.0f));
      points.push_back(vector3(inf, -inf, 1e30f));
      points.push_back(vector3(-3e38f, 0.0f, 3e38f));
    }
    PointGrid grid;
    grid.reset(c.cell);
    for (const vector3& p : points) grid.add(p);
    grid.finish();
    EXPECT_EQ(grid.size(), points.size());
    for (int q = 0; q < 200; ++q) {
      const vector3 centre = c.clustered ? vector3(static_cast<float>(q % 7) * 1024.0f, 0.0f, 0.0f)
                                         : vector3(spread(random), spread(random), spread(random));
      const float s = q % 10 == 0 ? 0.0f : size(random);
      const vector3 half(s, s * 0.5f, s * 2.0f);
      ExpectCovers(grid, points, centre - half, centre + half);
    }
    ExpectCovers(grid, points, vector3(-inf, -inf, -inf), vector3(inf, inf, inf));
    ExpectCovers(grid, points, vector3(1e30f, 1e30f, 1e30f), vector3(inf, inf, inf));
    std::vector<uint32_t> found;
    EXPECT_FALSE(grid.query(vector3(nan, 0, 0), vector3(1, 1, 1), found));
    EXPECT_FALSE(grid.queryRadius(vector3(0, 0, 0), nan, found));
    EXPECT_FALSE(grid.queryRadius(vector3(0, 0, 0), inf, found));
  }
}

// The candidates of a box as the cells give them, in ascending order: the points whose cell
// coordinates (clamped as the grid clamps them) lie between the corners' and the points that
// are not numbers.
std::vector<uint32_t> CellCandidates(const std::vector<vector3>& points, float cell, const vector3& lo,
                                     const vector3& hi) {
  const float inverse = 1.0f / cell;
  const auto at = [inverse](float c) {
    const float limit = static_cast<float>((1 << 20) - 1);
    return static_cast<int32_t>(std::clamp(std::floor(c * inverse), -limit, limit));
  };
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < points.size(); ++i) {
    const vector3& p = points[i];
    if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z) ||
        (at(p.x) >= at(lo.x) && at(p.x) <= at(hi.x) && at(p.y) >= at(lo.y) && at(p.y) <= at(hi.y) &&
         at(p.z) >= at(lo.z) && at(p.z) <= at(hi.z)))
      out.push_back(i);
  }
  return out;
}

// A query answers exactly the cells' candidates in ascending order, whether it has few or many
// of them and whatever the query before it answered, and without the points removed between
// queries (which keep the others' indices); the counts straddle 64-point words.
TEST(PointGridTest, AnswersAreTheCellsCandidatesInOrder) {
  std::mt19937 random(12);
  std::uniform_real_distribution<float> spread(-6000.0f, 6000.0f);
  std::uniform_real_distribution<float> size(0.0f, 9000.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float kCell = 1024.0f;
  for (const int count : {1, 63, 64, 65, 127, 128, 129, 700, 4000}) {
    SCOPED_TRACE(count);
    std::vector<vector3> points;
    for (int i = 0; i < count; ++i) {
      // A few repeats and a few points that are not numbers, at the ends of words too.
      if (i % 64 == 63) {
        points.push_back(vector3(nan, 1.0f, 1.0f));
      } else if (i % 9 == 0 && i > 0) {
        points.push_back(points[static_cast<std::size_t>(i - 1)]);
      } else {
        points.push_back(vector3(spread(random), spread(random) * 0.1f, spread(random)));
      }
    }
    PointGrid grid;
    grid.reset(kCell);
    for (const vector3& p : points) grid.add(p);
    grid.finish();
    std::vector<uint32_t> found;
    std::vector<bool> removed(points.size(), false);
    uint32_t held = grid.held();
    EXPECT_EQ(held, points.size());
    for (int q = 0; q < 120; ++q) {
      if (q % 30 == 29) {
        // A third of what is left goes, the points that are not numbers among them.
        std::vector<bool> drop(points.size(), false);
        for (uint32_t i = 0; i < points.size(); ++i) {
          if (!removed[i] && random() % 3 == 0) drop[i] = true;
        }
        grid.removeIf([&drop](uint32_t index) { return drop[index]; });
        for (uint32_t i = 0; i < points.size(); ++i) {
          if (drop[i]) {
            removed[i] = true;
            --held;
          }
        }
        EXPECT_EQ(grid.held(), held);
        EXPECT_EQ(grid.size(), points.size());
      }
      // Whole-space boxes between the small ones: many candidates after few, and few after many.
      const bool whole = q % 3 == 0;
      const vector3 centre(spread(random), 0.0f, spread(random));
      const float s = size(random);
      const vector3 lo = whole ? vector3(-inf, -inf, -inf) : centre - vector3(s, s, s * 0.3f);
      const vector3 hi = whole ? vector3(inf, inf, inf) : centre + vector3(s * 0.3f, s, s);
      if (!grid.query(lo, hi, found)) continue;
      std::vector<uint32_t> expected = CellCandidates(points, kCell, lo, hi);
      expected.erase(std::remove_if(expected.begin(), expected.end(), [&removed](uint32_t i) { return removed[i]; }),
                     expected.end());
      ASSERT_EQ(found, expected) << "query " << q;
    }
  }
}

// queryRadius holds every point whose float distance test against the radius passes, at the
// edge of the radius and far from the origin.
TEST(PointGridTest, RadiusCoversTheDistanceTest) {
  std::mt19937 random(6);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  struct Case {
    vector3 centre;
    float radius;
    float cell;
  } cases[] = {{{0, 0, 0}, 1000.0f, 1024.0f},
               {{1e6f, -1e6f, 3e5f}, 1500.0f, 1024.0f},
               {{4e7f, 0, -4e7f}, 30.0f, 1024.0f},
               {{10, 10, 10}, 0.0f, 1024.0f},
               {{0.5f, 0, 0}, 1e-3f, 1.0f}};
  for (const Case& c : cases) {
    std::vector<vector3> points;
    for (int i = 0; i < 3000; ++i) {
      vector3 d(unit(random), unit(random), unit(random));
      if (d.lengthSquared() > 0.0f) d.NormalizeToLength(c.radius * (0.999f + 0.002f * (unit(random) + 1.0f) / 2.0f));
      points.push_back(c.centre + d);
    }
    PointGrid grid;
    grid.reset(c.cell);
    for (const vector3& p : points) grid.add(p);
    grid.finish();
    std::vector<uint32_t> found;
    ASSERT_TRUE(grid.queryRadius(c.centre, c.radius, found));
    std::vector<bool> candidate(points.size(), false);
    for (uint32_t index : found) candidate[index] = true;
    const float radiusSqr = c.radius * c.radius;
    for (uint32_t i = 0; i < points.size(); ++i) {
      const vector3 d = points[i] - c.centre;
      if (dot(d, d) < radiusSqr) {
        EXPECT_TRUE(candidate[i]) << "point " << i << " at the edge missed";
      }
    }
  }
}

// The moving grid, against the items' own points: after every round of placing, moving,
// re-placing in the same cell and removing (many cells made and dropped, so the cell table
// refills its slots), a box's answer holds every item whose point lies in the box, each with
// its latest point, no item twice and no item that left, and is refused only when it would
// exceed the limit; boxes wider than the cells in use and not-number corners are asked too.
TEST(MovingPointGridTest, BoxesFindEveryItemInsideWhileItemsMove) {
  struct Item {
    vector3 point;
    GridPlace place;
    bool in = false;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float cell;
    float spread;
  } cases[] = {{"cells of 2048", 2048.0f, 20000.0f}, {"unit cells, thousands in use", 1.0f, 60.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(66);
    std::uniform_real_distribution<float> spread(-c.spread, c.spread);
    std::uniform_real_distribution<float> size(0.0f, c.spread / 4.0f);
    MovingPointGrid<Item> grid(c.cell);
    std::vector<Item> items(1500);
    auto put = [&](Item& item) {
      const uint32_t kind = random() % 20;
      if (kind == 0) {
        item.point = vector3(nan, 0.0f, 0.0f);
      } else if (kind == 1) {
        item.point = vector3(inf, 0.0f, -1e30f);
      } else if (kind == 2) {
        item.point = vector3(3e38f, -3e38f, 0.0f);
      } else if (kind < 6 && item.in) {
        item.point = item.point + vector3(1e-3f, 0.0f, 0.0f);  // most likely the same cell
      } else {
        item.point = vector3(spread(random), spread(random), spread(random));
      }
      grid.place(&item, item.place, item.point);
      item.in = true;
    };
    auto finite = [](const vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE(round);
      for (int i = 0; i < 400; ++i) {
        Item& item = items[random() % items.size()];
        if (random() % 4 == 0) {
          grid.remove(item.place);
          grid.remove(item.place);  // a second removal does nothing
          item.in = false;
        } else {
          put(item);
        }
      }
      uint32_t inCells = 0;
      for (const Item& item : items) inCells += item.in && finite(item.point) ? 1 : 0;
      ASSERT_EQ(grid.size(), inCells);
      for (int q = 0; q < 30; ++q) {
        const vector3 centre(spread(random), spread(random), spread(random));
        const float s = q % 10 == 0 ? 0.0f : size(random);
        vector3 lo = centre - vector3(s, s * 0.5f, s * 2.0f);
        vector3 hi = centre + vector3(s, s * 0.5f, s * 2.0f);
        if (q == 7) {
          // Wider than the cells in use.
          lo = vector3(-inf, -inf, -inf);
          hi = vector3(inf, inf, inf);
        }
        std::vector<Item*> found;
        bool pointsRight = true;
        auto collect = [&found, &pointsRight](Item* item, const vector3& point) {
          found.push_back(item);
          pointsRight = pointsRight && point == item->point;
        };
        if (q == 8) {
          EXPECT_FALSE(grid.query(vector3(nan, 0, 0), hi, 1u << 30, collect));
          EXPECT_TRUE(found.empty());
          continue;
        }
        ASSERT_TRUE(grid.query(lo, hi, 1u << 30, collect));
        ASSERT_TRUE(pointsRight) << "a point as it was before its item moved";
        std::set<const Item*> seen(found.begin(), found.end());
        ASSERT_EQ(seen.size(), found.size()) << "an item twice";
        for (const Item* item : found) ASSERT_TRUE(item->in) << "an item that left";
        for (const Item& item : items) {
          if (!item.in || !finite(item.point)) continue;
          const vector3& p = item.point;
          const bool inside = p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
          if (inside) {
            ASSERT_TRUE(seen.count(&item)) << "an item inside missed";
          }
        }
        if (!found.empty()) {
          uint32_t visits = 0;
          auto tally = [&visits](Item*, const vector3&) { ++visits; };
          EXPECT_FALSE(grid.query(lo, hi, static_cast<uint32_t>(found.size()) - 1, tally));
          EXPECT_EQ(visits, 0u);
          EXPECT_TRUE(grid.query(lo, hi, static_cast<uint32_t>(found.size()), tally));
          EXPECT_EQ(visits, found.size());
        }
      }
    }
    for (Item& item : items) grid.remove(item.place);
    EXPECT_EQ(grid.size(), 0u);
  }
}

}  // namespace
