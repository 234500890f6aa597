// Evaluating keyframed curves: 1,000 curves of 20 keys, each evaluated once per iteration at
// increasing frame times (the segment cache answers most of them) and at random times (each
// a halving search). The comparison is a plain binary search over the key times followed by
// the Hermite evaluation of the found segment, with no cache.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "model/anim/animcurve.h"

namespace {

constexpr int kCurves = 1000;
constexpr int kKeys = 20;

struct Curves {
  std::vector<AnimCurve> curves;
  std::vector<std::vector<AnimKey>> keys;  // the same keys for the plain evaluation
  std::vector<float> randomTimes;

  Curves() : curves(kCurves), keys(kCurves) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    std::uniform_real_distribution<float> slope(-2.0f, 2.0f);
    for (int c = 0; c < kCurves; ++c) {
      for (int k = 0; k < kKeys; ++k) {
        const AnimKey key{static_cast<float>(k), value(random), 1.0f, slope(random), 1.0f, slope(random)};
        curves[static_cast<size_t>(c)].addKey(key.time, key.value, key.inTanX, key.inTanY, key.outTanX, key.outTanY);
        keys[static_cast<size_t>(c)].push_back(key);
      }
    }
    std::uniform_real_distribution<float> time(0.0f, static_cast<float>(kKeys - 1));
    for (int i = 0; i < 4096; ++i) randomTimes.push_back(time(random));
  }
};

Curves& shared() {
  static Curves curves;
  return curves;
}

// The Hermite segment between two keys at t, computed from scratch.
float plainEvaluate(const std::vector<AnimKey>& keys, float t) {
  const auto end = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const AnimKey& k) { return v < k.time; });
  if (end == keys.begin()) return keys.front().value;
  if (end == keys.end()) return keys.back().value;
  const AnimKey& k0 = *(end - 1);
  const AnimKey& k1 = *end;
  const float third = 0.33333334f;
  const float dx = k1.time - k0.time;
  const float dy = k1.value - k0.value;
  const float m1 = (k0.outTanY * third) / (k0.outTanX * third);
  const float m2 = (k1.inTanY * third) / (k1.inTanX * third);
  const float a = (dx * m1 + dx * m2 - 2.0f * dy) / (dx * dx * dx);
  const float b = (3.0f * dy - 2.0f * dx * m1 - dx * m2) / (dx * dx);
  const float u = t - k0.time;
  return ((a * u + b) * u + m1) * u + k0.value;
}

// Evaluates every curve once per iteration, at a time that advances by a frame or jumps.
template <class Evaluate>
void run(benchmark::State& state, bool frameTimes, Evaluate evaluate) {
  Curves& curves = shared();
  float t = 0.0f;
  size_t next = 0;
  for (auto _ : state) {
    if (frameTimes) {
      t += 1.0f / 30.0f;
      if (t > static_cast<float>(kKeys - 1)) t = 0.0f;
    } else {
      t = curves.randomTimes[next++ % curves.randomTimes.size()];
    }
    for (int c = 0; c < kCurves; ++c) benchmark::DoNotOptimize(evaluate(curves, c, t));
  }
  state.SetItemsProcessed(state.iterations() * kCurves);
}

float cached(Curves& curves, int c, float t) { return curves.curves[static_cast<size_t>(c)].evaluate(t); }
float plain(Curves& curves, int c, float t) { return plainEvaluate(curves.keys[static_cast<size_t>(c)], t); }

void BM_AnimCurveFrameTimes(benchmark::State& state) { run(state, true, cached); }
void BM_AnimCurveRandomTimes(benchmark::State& state) { run(state, false, cached); }
void BM_PlainSearchFrameTimes(benchmark::State& state) { run(state, true, plain); }
void BM_PlainSearchRandomTimes(benchmark::State& state) { run(state, false, plain); }
BENCHMARK(BM_AnimCurveFrameTimes);
BENCHMARK(BM_AnimCurveRandomTimes);
BENCHMARK(BM_PlainSearchFrameTimes);
BENCHMARK(BM_PlainSearchRandomTimes);

}  // namespace
