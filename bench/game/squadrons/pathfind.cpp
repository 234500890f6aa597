// Planning a route with findPath through fields of 8, 64 and 500 boxes, the obstacles built
// once and rebuilt for every query as the formation path finder does; against a plain test of
// the straight segment against every box, the least any planner must do. And the ships'
// avoidance query in a packed formation: each ship's neighbours as its obstacles, rebuilt every
// query as the controllers do, for neighbourhoods of 2, 6 and 16 ships.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/math/collision.h"
#include "game/squadrons/pathfind.h"

namespace {

const vector3 kStart(-100, 0, 0);
const vector3 kGoal(10100, 0, 0);

// Boxes of half size 20 to 60 scattered over a slab along the trip, from a fixed generator.
std::vector<Collision::OBB> Field(int count) {
  uint32_t state = 12345;
  auto next = [&state](float low, float high) {
    state = state * 1103515245u + 12345u;
    return low + (high - low) * static_cast<float>((state >> 8) & 0xffff) / 65535.0f;
  };
  std::vector<Collision::OBB> boxes;
  for (int i = 0; i < count; ++i) {
    const vector3 centre(next(0, 10000), next(-150, 150), next(-150, 150));
    const float h = next(20, 60);
    boxes.emplace_back(centre - vector3(h, h, h), centre + vector3(h, h, h));
  }
  return boxes;
}

void BM_FindPath(benchmark::State& state) {
  const std::vector<Collision::OBB> boxes = Field(static_cast<int>(state.range(0)));
  PathFinder finder(10.0f, true);
  for (const Collision::OBB& box : boxes) finder.addObject(box, vector3(30, 15, 30), vector3::zero, 0.0f);
  PathRoute route;
  for (auto _ : state) {
    benchmark::DoNotOptimize(finder.findPath(kStart, kGoal, route));
    benchmark::DoNotOptimize(route.data());
  }
  state.counters["points"] = static_cast<double>(route.size());
}
BENCHMARK(BM_FindPath)->Arg(8)->Arg(64)->Arg(500);

void BM_FindPathWithRebuild(benchmark::State& state) {
  const std::vector<Collision::OBB> boxes = Field(static_cast<int>(state.range(0)));
  PathFinder finder(10.0f, true);
  PathRoute route;
  for (auto _ : state) {
    for (const Collision::OBB& box : boxes) finder.addObject(box, vector3(30, 15, 30), vector3::zero, 0.0f);
    benchmark::DoNotOptimize(finder.findPath(kStart, kGoal, route));
    finder.clearObjects();
  }
}
BENCHMARK(BM_FindPathWithRebuild)->Arg(8)->Arg(64)->Arg(500);

void BM_SegmentTestAllBoxes(benchmark::State& state) {
  const std::vector<Collision::OBB> boxes = Field(static_cast<int>(state.range(0)));
  const Collision::Segment segment(kStart, kGoal - kStart);
  for (auto _ : state) {
    int hits = 0;
    for (const Collision::OBB& box : boxes) hits += Collision::Intersect(box, segment) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_SegmentTestAllBoxes)->Arg(8)->Arg(64)->Arg(500);

// A square block of ships 40 apart, turned a little, flying along z; each ship avoids the
// neighbours within reach and steers for a goal 150 ahead, a little to the side.
void BM_ShipAvoidance(benchmark::State& state) {
  const int side = 12;
  const float reach = state.range(0) <= 2 ? 45.0f : (state.range(0) <= 6 ? 60.0f : 90.0f);
  std::vector<Collision::OBB> ships;
  std::vector<vector3> velocities;
  for (int i = 0; i < side * side; ++i) {
    const float x = 40.0f * static_cast<float>(i % side) + 3.0f * static_cast<float>(i % 3);
    const float y = 40.0f * static_cast<float>(i / side) - 2.0f * static_cast<float>(i % 5);
    Collision::OBB box(vector3(x - 8, y - 4, -12), vector3(x + 8, y + 4, 12));
    const float c = 0.96f, s = 0.28f;  // turned about y
    box.axis[0] = vector3(c, 0, -s);
    box.axis[2] = vector3(s, 0, c);
    ships.push_back(box);
    velocities.emplace_back(0.0f, 0.0f, 30.0f + static_cast<float>(i % 7));
  }
  std::vector<std::vector<int>> neighbours(ships.size());
  std::size_t obstacles = 0;
  for (std::size_t i = 0; i < ships.size(); ++i) {
    for (std::size_t j = 0; j < ships.size(); ++j) {
      if (i != j && (ships[i].center - ships[j].center).length() < reach) neighbours[i].push_back(static_cast<int>(j));
    }
    obstacles += neighbours[i].size();
  }
  PathFinder finder(1.0f, true);
  int detours = 0;
  for (auto _ : state) {
    detours = 0;
    for (std::size_t i = 0; i < ships.size(); ++i) {
      for (int j : neighbours[i]) finder.addObject(ships[j], vector3(8, 4, 12), velocities[j], 20.0f);
      const vector3 from = ships[i].center;
      vector3 next = from + vector3(10.0f, 0.0f, 150.0f);
      detours += finder.findPathForShipAvoidance(from, next, next) ? 1 : 0;
      finder.clearObjects();
    }
    benchmark::DoNotOptimize(detours);
  }
  state.counters["obstacles"] = static_cast<double>(obstacles) / static_cast<double>(ships.size());
  state.counters["detours"] = detours;
}
BENCHMARK(BM_ShipAvoidance)->Arg(2)->Arg(6)->Arg(16);

}  // namespace
