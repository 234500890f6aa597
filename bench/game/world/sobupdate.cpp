// The per-object part of a world step for moving, turning mesh-carrying ships: each one's own
// update (bounds, proxies in both spans, avoidance capsule, latches, joint tree). The ships lie
// apart in memory as in a match, and the caches are cold before every pass, as after the rest
// of a match's step; the bodies' step and the cache flush run outside the timing.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/support/bench_world.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/sobwithmesh.h"
#include "tests/game/world/sob/box_spans.h"

namespace {

class Flier : public SobWithMesh {
 public:
  Flier() : SobWithMesh(SobType::Ship, "Flier", nullptr) {}
};

void BM_SobWithMeshUpdate(benchmark::State& state) {
  vr2bench::WorldParts parts;
  parts.dataFolder = vr2bench::BundledData();  // the tuning: latch step, capsule look-ahead
  parts.physics = true;
  parts.types = {{SobType::Ship, &vr2test::BoxStatic}};
  vr2bench::BenchWorld world(parts);
  const auto count = static_cast<uint32_t>(state.range(0));
  std::vector<std::unique_ptr<Flier>> fliers;
  // Blocks of other sizes between the ships, as the rest of a match allocates between them.
  std::vector<std::unique_ptr<char[]>> between;
  uint32_t scatter = 12345u;
  for (uint32_t i = 0; i < count; ++i) {
    fliers.push_back(std::make_unique<Flier>());
    Flier& f = *fliers.back();
    f.setPosition(vr2bench::ScatterIn(scatter, vector3(20000.0f, 2000.0f, 20000.0f)));
    f.setVelocity(vr2bench::ScatterIn(scatter, vector3(200.0f, 20.0f, 200.0f)));
    f.setAngularVelocity(vr2bench::ScatterIn(scatter, vector3(0.2f, 0.2f, 0.2f)));
    between.push_back(std::make_unique<char[]>(256 + (i * 7919u) % 2048u));
  }
  std::vector<char> flush(32u << 20);
  char mark = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PhysicsEngine::i().solve(0.1f);
    std::memset(flush.data(), ++mark, flush.size());
    benchmark::ClobberMemory();
    state.ResumeTiming();
    for (const auto& f : fliers) f->update(0.1f);
  }
  state.counters["ships"] = count;
  fliers.clear();
}
BENCHMARK(BM_SobWithMeshUpdate)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace
