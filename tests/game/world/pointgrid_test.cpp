#include "game/world/pointgrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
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

}  // namespace
