// VR2Box's 4 x 4 product against matrix4's own operator and GLM's.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include "core/math/matrix.h"
#include "render/vr2box.h"

namespace {

// Multiplies the same two matrices in three ways, with elements rising in steps of 0.25 from 1 for
// a and from 2 for b. DoNotOptimize and ClobberMemory make the compiler produce and store each
// product, although nothing reads it.
matrix4 sample(float seed) {
  matrix4 m;
  for (int k = 0; k < 16; ++k) m.m[k] = seed + 0.25f * static_cast<float>(k);
  return m;
}

void BM_VR2BoxMultiply(benchmark::State& state) {
  // s_pVR2Box is used only between Initialize and Shutdown.
  VR2Box::Initialize(true, 2);
  const matrix4 a = sample(1), b = sample(2);
  matrix4 r;
  for (auto _ : state) {
    VR2Box::s_pVR2Box->Matrix4FastMultiply(r, a, b);
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  VR2Box::Shutdown();
}
BENCHMARK(BM_VR2BoxMultiply);

void BM_Matrix4Operator(benchmark::State& state) {
  const matrix4 a = sample(1), b = sample(2);
  for (auto _ : state) {
    // The operands stand the other way round from the other two benchmarks.
    matrix4 r = b * a;
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Matrix4Operator);

void BM_GlmMultiply(benchmark::State& state) {
  glm::mat4 a, b;
  for (int k = 0; k < 16; ++k) {
    // GLM's first index is the column: k = 6 sets column 1, row 2 to 2.5, the value sample(1) puts
    // in m[6].
    a[k / 4][k % 4] = 1 + 0.25f * static_cast<float>(k);
    b[k / 4][k % 4] = 2 + 0.25f * static_cast<float>(k);
  }
  for (auto _ : state) {
    glm::mat4 r = a * b;
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GlmMultiply);

}  // namespace
