// Automatic level of detail, once per drawn frame: AutoLOD::Adjust over a full ring of 512 frame
// times (the new time enters, the average of the ring is taken again, the state machine steps
// and the scale moves). The comparison keeps the same ring's average by a running sum (the new
// time added, the one it replaces taken away) and nothing else: the least any frame-time
// average of that window costs.

#include <benchmark/benchmark.h>

#include <array>

#include "game/view/autolod.h"

namespace {

// Frame times around a 15-frame target, some slow and some fast, so that the state machine
// moves and the scale changes.
float frameTime(unsigned frame) {
  static constexpr float kTimes[8] = {0.05f, 0.06f, 0.11f, 0.12f, 0.07f, 0.04f, 0.09f, 0.10f};
  return kTimes[frame % 8] + static_cast<float>((frame / 8) % 32) * 0.001f;
}

void BM_AutoLODAdjust(benchmark::State& state) {
  AutoLOD lod;
  lod.SetDesiredFPS(15.0f);
  unsigned frame = 0;
  for (; frame < AutoLOD::kSamples; ++frame) lod.Adjust(frameTime(frame));
  for (auto _ : state) {
    lod.Adjust(frameTime(frame++));
    benchmark::DoNotOptimize(lod.scale());
  }
}
BENCHMARK(BM_AutoLODAdjust);

void BM_RunningRingAverage(benchmark::State& state) {
  std::array<float, AutoLOD::kSamples> ring{};
  float sum = 0.0f;
  unsigned write = 0, frame = 0;
  for (; frame < AutoLOD::kSamples; ++frame) {
    ring[write] = frameTime(frame);
    sum += ring[write];
    write = (write + 1) % AutoLOD::kSamples;
  }
  for (auto _ : state) {
    const float t = frameTime(frame++);
    sum += t - ring[write];
    ring[write] = t;
    write = (write + 1) % AutoLOD::kSamples;
    benchmark::DoNotOptimize(sum / static_cast<float>(AutoLOD::kSamples));
  }
}
BENCHMARK(BM_RunningRingAverage);

}  // namespace
