// The avoidance pass's capsule test over a crowd's candidate pairs: one pair at a time, four side
// by side, and eight side by side (eight lanes where the processor has AVX2, else two fours), on
// the same table.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "core/math/collision.h"

namespace {

using Collision::Capsule;
using Collision::Sphere;

// Capsules of a fleet in a clash, and the pairs whose boxes overlap, as the sweep hands them over:
// most of them miss.
struct Crowd {
  std::vector<Capsule> capsules;
  std::vector<std::pair<const Capsule*, const Capsule*>> pairs;

  Crowd() {
    std::mt19937 random(66);
    auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(random() % 100001) / 100000.0f; };
    capsules.reserve(2048);
    for (int k = 0; k < 2048; ++k) {
      const vector3 at(uniform(-1500, 1500), uniform(-300, 300), uniform(-1500, 1500));
      const vector3 motion(uniform(-240, 240), uniform(-60, 60), uniform(-240, 240));
      capsules.emplace_back(Sphere(at, uniform(10, 30)), motion);
    }
    for (const Capsule& a : capsules) {
      Collision::AABB boxA;
      a.ComputeAABB(boxA);
      for (const Capsule& b : capsules) {
        if (&b <= &a) continue;
        Collision::AABB boxB;
        b.ComputeAABB(boxB);
        if (boxA.max.x < boxB.min.x || boxB.max.x < boxA.min.x || boxA.max.y < boxB.min.y || boxB.max.y < boxA.min.y ||
            boxA.max.z < boxB.min.z || boxB.max.z < boxA.min.z)
          continue;
        pairs.emplace_back(&b, &a);
      }
    }
  }
};

const Crowd& TheCrowd() {
  static const Crowd crowd;
  return crowd;
}

void BM_CapsulePairsOneAtATime(benchmark::State& state) {
  const Crowd& crowd = TheCrowd();
  for (auto _ : state) {
    uint32_t met = 0;
    for (const auto& [a, b] : crowd.pairs) met += Collision::Intersect(*a, *b) ? 1u : 0u;
    benchmark::DoNotOptimize(met);
    state.counters["met"] = static_cast<double>(met);
  }
  state.counters["pairs"] = static_cast<double>(crowd.pairs.size());
}
BENCHMARK(BM_CapsulePairsOneAtATime);

// Width pairs at a time through test, the last few one at a time.
template <std::size_t Width, typename Test>
void PairsSideBySide(benchmark::State& state, Test test) {
  const Crowd& crowd = TheCrowd();
  const std::size_t whole = crowd.pairs.size() / Width * Width;
  for (auto _ : state) {
    uint32_t met = 0;
    for (std::size_t k = 0; k < whole; k += Width) {
      const Capsule* a[Width];
      const Capsule* b[Width];
      for (std::size_t q = 0; q < Width; ++q) {
        a[q] = crowd.pairs[k + q].first;
        b[q] = crowd.pairs[k + q].second;
      }
      met += static_cast<uint32_t>(__builtin_popcount(test(a, b)));
    }
    for (std::size_t k = whole; k < crowd.pairs.size(); ++k)
      met += Collision::Intersect(*crowd.pairs[k].first, *crowd.pairs[k].second) ? 1u : 0u;
    benchmark::DoNotOptimize(met);
  }
  state.counters["pairs"] = static_cast<double>(crowd.pairs.size());
}

void BM_CapsulePairsFourAtOnce(benchmark::State& state) {
  PairsSideBySide<4>(state, [](const Capsule* const* a, const Capsule* const* b) { return Collision::Intersect4(a, b); });
}
BENCHMARK(BM_CapsulePairsFourAtOnce);

void BM_CapsulePairsEightAtOnce(benchmark::State& state) {
  PairsSideBySide<8>(state, [](const Capsule* const* a, const Capsule* const* b) { return Collision::Intersect8(a, b); });
}
BENCHMARK(BM_CapsulePairsEightAtOnce);

}  // namespace
