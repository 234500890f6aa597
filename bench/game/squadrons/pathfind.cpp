// Planning a route with findPath through fields of 8, 64 and 500 boxes, the obstacles built
// once and rebuilt for every query as the formation path finder does; against a plain test of
// the straight segment against every box, the least any planner must do.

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

}  // namespace
