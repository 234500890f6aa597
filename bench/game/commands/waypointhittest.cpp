// The mouse ray's hit test of the waypoint paths: WaypointManager::isPointNearPath2D over 20
// drawn paths of 50 points each (the nearest segment within the snap distance, the route and
// the direction it remembers), against a plain loop that finds the segment nearest to the
// same ray by sampling each segment's closest point to it, with no route kept.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/bench_world.h"
#include "game/commands/waypoints/waypoint.h"
#include "game/commands/waypoints/waypointmanager.h"
#include "game/squadrons/sobfactory.h"
#include "game/world/universe.h"

namespace {

constexpr int kPaths = 20;
constexpr int kPoints = 50;

struct World : vr2bench::BenchWorld {
  World() : BenchWorld({}) {
    for (int p = 0; p < kPaths; ++p) {
      manager.newPath();
      for (int i = 0; i < kPoints; ++i) {
        // Zig-zags side by side, 2000 apart, rising gently.
        const float x = static_cast<float>(p) * 2000.0f + (i % 2 == 0 ? 0.0f : 700.0f);
        manager.addPoint(vector3(x, static_cast<float>(i) * 10.0f, static_cast<float>(i) * 500.0f));
      }
      manager.endPath();
    }
    for (const WaypointPath* path : manager.getPaths()) {
      std::vector<vector3> points;
      for (uint32_t i = 0; i < path->size(); ++i) points.push_back(path->at(i)->getPosition());
      segments.push_back(points);
    }
  }
  // Its paths and their way points go before the world does.
  WaypointManager manager;
  std::vector<std::vector<vector3>> segments;
};

// Rays straight down through a grid over the paths; every other one misses them all.
vector3 RayOrigin(int k) {
  return vector3(static_cast<float>(k % 41) * 1000.0f - 500.0f, 50000.0f, static_cast<float>(k % 53) * 480.0f);
}
const vector3 kDown(0.0f, -1.0f, 0.0f);

void BM_HitTestNearPath(benchmark::State& state) {
  World world;
  int k = 0;
  for (auto _ : state) {
    vector3 join;
    benchmark::DoNotOptimize(world.manager.isPointNearPath2D(RayOrigin(k++), kDown, &join));
    benchmark::DoNotOptimize(join);
  }
  state.SetItemsProcessed(state.iterations() * kPaths * (kPoints - 1));
}
BENCHMARK(BM_HitTestNearPath);

// The yardstick: for each segment, the point of the segment nearest to the vertical ray,
// found in closed form for a vertical ray (the horizontal distance to the ray's line).
void BM_BruteForceClosestSegment(benchmark::State& state) {
  World world;
  int k = 0;
  for (auto _ : state) {
    const vector3 origin = RayOrigin(k++);
    float best = 1e30f;
    vector3 bestPoint;
    for (const std::vector<vector3>& path : world.segments) {
      for (size_t i = 1; i < path.size(); ++i) {
        const vector3 s = path[i - 1], e = path[i];
        const float dx = e.x - s.x, dz = e.z - s.z;
        const float len = dx * dx + dz * dz;
        float t = len > 0.0f ? ((origin.x - s.x) * dx + (origin.z - s.z) * dz) / len : 0.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const vector3 p = s + (e - s) * t;
        const float d = std::sqrt((p.x - origin.x) * (p.x - origin.x) + (p.z - origin.z) * (p.z - origin.z));
        if (d < best) {
          best = d;
          bestPoint = p;
        }
      }
    }
    benchmark::DoNotOptimize(best < wayTwkSnapDistance);
    benchmark::DoNotOptimize(bestPoint);
  }
  state.SetItemsProcessed(state.iterations() * kPaths * (kPoints - 1));
}
BENCHMARK(BM_BruteForceClosestSegment);

}  // namespace
