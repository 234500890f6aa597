// The computer player's economy: the flood fill that chains a map's asteroids into resource
// blobs, over 500 and 2000 asteroids, against a fill that looks for neighbours in a grid of
// cells as wide as the reach (it must find the same blobs, which each run checks first); and the
// demand search over 300 entries against one pass that keeps the highest.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "core/math/vector.h"
#include "game/ai/cpucommon.h"
#include "game/ai/cpuhelper.h"
#include "game/ai/demandsys.h"
#include "game/ai/resourceblob.h"
#include "game/players/gamerandom.h"

namespace {

using Groups = std::vector<std::vector<uint32_t>>;

// Asteroid fields: clusters of about 25 rocks a few hundred apart, scattered through a cube.
std::vector<vector3> Field(int count) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
  };
  std::vector<vector3> points;
  vector3 centre;
  for (int i = 0; i < count; ++i) {
    if (i % 25 == 0) centre = vector3(next() * 200000.0f, next() * 20000.0f, next() * 200000.0f);
    points.emplace_back(centre.x + next() * 3000.0f, centre.y + next() * 1000.0f, centre.z + next() * 3000.0f);
  }
  return points;
}

// The same flood fill, its neighbours found through a grid of cells as wide as the reach.
void GridClusters(const std::vector<vector3>& points, float reach, Groups& groups) {
  using Cell = std::tuple<int64_t, int64_t, int64_t>;
  auto cellOf = [reach](const vector3& p) {
    return Cell(static_cast<int64_t>(std::floor(p.x / reach)), static_cast<int64_t>(std::floor(p.y / reach)),
                static_cast<int64_t>(std::floor(p.z / reach)));
  };
  std::map<Cell, std::vector<uint32_t>> grid;
  for (uint32_t i = 0; i < points.size(); ++i) grid[cellOf(points[i])].push_back(i);
  const float reachSqr = reach * reach;
  std::vector<bool> claimed(points.size(), false);
  std::vector<uint32_t> near;
  for (uint32_t seed = 0; seed < points.size(); ++seed) {
    if (claimed[seed]) continue;
    claimed[seed] = true;
    std::vector<uint32_t> group{seed};
    for (size_t next = 0; next < group.size(); ++next) {
      const vector3& from = points[group[next]];
      const auto [cx, cy, cz] = cellOf(from);
      near.clear();
      for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy)
          for (int64_t dz = -1; dz <= 1; ++dz) {
            const auto it = grid.find(Cell(cx + dx, cy + dy, cz + dz));
            if (it == grid.end()) continue;
            for (uint32_t i : it->second)
              if (!claimed[i] && CpuDistanceSqr(from, points[i]) < reachSqr) near.push_back(i);
          }
      std::sort(near.begin(), near.end());
      for (uint32_t i : near) {
        claimed[i] = true;
        group.push_back(i);
      }
    }
    groups.push_back(std::move(group));
  }
}

template <void (*Fill)(const std::vector<vector3>&, float, Groups&)>
void BM_ResourceFill(benchmark::State& state) {
  const std::vector<vector3> points = Field(static_cast<int>(state.range(0)));
  Groups chained;
  Groups gridded;
  CpuChainClusters(points, kResourceBlobReach, chained);
  GridClusters(points, kResourceBlobReach, gridded);
  if (chained != gridded) {
    state.SkipWithError("the grid fill finds other blobs");
    return;
  }
  for (auto _ : state) {
    Groups groups;
    Fill(points, kResourceBlobReach, groups);
    benchmark::DoNotOptimize(groups.data());
  }
  state.counters["blobs"] = static_cast<double>(chained.size());
}
BENCHMARK_TEMPLATE(BM_ResourceFill, CpuChainClusters)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_ResourceFill, GridClusters)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

DemandSys Demands() {
  DemandSys table;
  for (uint32_t id = 1; id <= 300; ++id) table.set(id * 7919u, static_cast<float>((id * 37) % 101) - 10.0f);
  return table;
}

void BM_DemandFindHighest(benchmark::State& state) {
  const DemandSys table = Demands();
  RandomStream stream(false);
  CpuCommon common;
  common.m_random = &stream;
  for (auto _ : state) {
    float highest = DemandSys::kAbsent;
    benchmark::DoNotOptimize(table.findhighest([](uint32_t) { return true; }, common, highest));
  }
}
BENCHMARK(BM_DemandFindHighest);

// The yardstick: one pass keeping the first highest accepted demand.
void BM_DemandSinglePassMax(benchmark::State& state) {
  const DemandSys table = Demands();
  for (auto _ : state) {
    uint32_t best = 0;
    float highest = DemandSys::kAbsent;
    for (const auto& [id, demand] : table.demands())
      if (demand >= 0.0f && demand > highest) {
        highest = demand;
        best = id;
      }
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_DemandSinglePassMax);

}  // namespace
