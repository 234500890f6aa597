// The world step with 200, 1,000 and 3,000 moving ships (plus an asteroid for every ten), to
// hold against the step's 100 ms; a radius request against a plain scan of the same list; and
// requests between moves (every ship moves, then 64 requests around ships), against the scan
// of the list for each request.

#include "game/world/universe.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/support/bench_world.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/upcalls.h"

namespace {

SobStatic* BoxStatic(const std::string& name, SobStatic* reuse) {
  SobStatic* s = reuse ? reuse : new SobStatic(name, SobType::Ship);
  s->m_localBox = Collision::OBB(vector3(-10, -10, -10), vector3(10, 10, 10));
  s->m_bounds = Collision::Sphere(vector3(0, 0, 0), 10.0f);
  return s;
}
SobStatic* RockStatic(const std::string& name, SobStatic* reuse) {
  SobStatic* s = BoxStatic(name, reuse ? reuse : new SobStatic(name, SobType::Asteroid));
  return s;
}

struct World : vr2bench::BenchWorld {
  explicit World(int ships)
      : BenchWorld({.services = {{[] {
                                    WorldUpCalls calls = worldUpCalls();
                                    calls.stagePhysics = &vr2bench::MoveShips;
                                    setWorldUpCalls(calls);
                                  },
                                  [] { setWorldUpCalls({}); }}},
                    .types = {{SobType::Ship, &BoxStatic}, {SobType::Asteroid, &RockStatic}}}) {
    uint32_t seed = 7;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f - 0.5f;
    };
    const float side = 400.0f * static_cast<float>(ships) / 200.0f;
    for (int i = 0; i < ships + ships / 10; ++i) {
      const SobType type = i < ships ? SobType::Ship : SobType::Asteroid;
      const vector3 v = type == SobType::Ship ? vector3(next(), next(), next()) * 400.0f : vector3();
      universe->addAwakeSob(new vr2bench::MovingSob(type, vector3(next(), next(), next()) * side, v, 4e6f));
    }
    universe->simulate();
  }
};

void BM_UniverseSimulate(benchmark::State& state) {
  World world(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(universe->simulate());
  state.counters["budget_ms"] = 100.0;
}
BENCHMARK(BM_UniverseSimulate)->Arg(200)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_RequestSobsWithinRadius(benchmark::State& state) {
  World world(3000);
  Selection out;
  for (auto _ : state) {
    universe->requestSobsWithinRadius(out, 7, 1, vector3(0, 0, 0), 2000.0f, 0, false);
    benchmark::DoNotOptimize(out.size());
  }
}
BENCHMARK(BM_RequestSobsWithinRadius)->Unit(benchmark::kMicrosecond);

void BM_LinearScanWithinRadius(benchmark::State& state) {
  World world(3000);
  std::vector<Sob*> out;
  const Selection& ships = universe->getAwakeSobsOfType(SobType::Ship);
  for (auto _ : state) {
    out.clear();
    for (Sob* sob : ships) {
      const vector3 d = sob->GetBoundingSphere().center;
      if (dot(d, d) < 2000.0f * 2000.0f) out.push_back(sob);
    }
    benchmark::DoNotOptimize(out.size());
  }
}
BENCHMARK(BM_LinearScanWithinRadius)->Unit(benchmark::kMicrosecond);

// Every ship moves once (untimed), then requests of radius 3,000 around 64 of them: through
// the world's request or (the yardstick) the scan of the awake ships for each. The ships are
// spread over a cube whose side grows with their number, so the larger rows are sparser.
void RequestsBetweenMoves(benchmark::State& state, bool scan) {
  World world(static_cast<int>(state.range(0)));
  const Selection& ships = universe->getAwakeSobsOfType(SobType::Ship);
  Selection out(UntrackedMask);
  std::size_t found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (Sob* sob : ships) sob->update(0.1f);
    state.ResumeTiming();
    for (uint32_t i = 0; i < 64 && i < ships.size(); ++i) {
      const vector3 centre = ships[i * (ships.size() / 64)]->GetBoundingSphere().center;
      if (scan) {
        out.clear();
        universe->filterSobsWithinRadius(ships, out, 7, centre, 3000.0f * 3000.0f, 0, false);
      } else {
        universe->requestSobsWithinRadius(out, 7, 1, centre, 3000.0f, 0, false);
      }
      found += out.size();
    }
  }
  state.counters["found_per_request"] =
      static_cast<double>(found) / static_cast<double>(64 * std::max<int64_t>(state.iterations(), 1));
}
void BM_RequestsBetweenMoves(benchmark::State& state) { RequestsBetweenMoves(state, false); }
void BM_ScansBetweenMoves(benchmark::State& state) { RequestsBetweenMoves(state, true); }
BENCHMARK(BM_RequestsBetweenMoves)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScansBetweenMoves)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
