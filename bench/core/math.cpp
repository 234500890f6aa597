// The math value types against GLM on the operations the simulation and renderer use most.

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "core/math/vmath.h"

namespace {

// Times operations of the engine's math types next to their GLM counterparts on equal numbers. One
// shared table is filled on first use, and each of its transforms is stored twice, once per
// library, copied element by element so that rounding cannot make the two sides differ. The
// benchmarks do one operation per iteration, step an index round the table, and pass the result to
// DoNotOptimize so that the compiler cannot drop the work.
constexpr int kCount = 64;  // distinct inputs, so nothing folds into a constant

struct Inputs {
  matrix4 affine[kCount];
  matrix4 projective[kCount];
  matrix3 rotation[kCount];
  quat q0[kCount];
  quat q1[kCount];
  glm::mat4 gAffine[kCount];
  glm::mat4 gProjective[kCount];
  glm::mat3 gRotation[kCount];
  glm::quat g0[kCount];
  glm::quat g1[kCount];

  Inputs() {
    for (int i = 0; i < kCount; ++i) {
      const float a = 0.1f * static_cast<float>(i);
      matrix3 r;
      r.MakeRotateXYZ(a, 0.7f - a, 1.3f * a);
      rotation[i] = r;
      affine[i] = matrix4(r, vector3(a, -2.0f * a, 3.0f));
      const float f = 1.0f + a;
      // The -1 in the fourth column makes w depend on z, so this matrix is not affine. It can
      // still be inverted: f is at least 1, and the determinant is -0.2002 * 1.3 * f * f, which is
      // never zero.
      projective[i] = matrix4(f, 0, 0, 0, 0, f * 1.3f, 0, 0, 0.1f * a, 0, -1.002f, -1, 0, 0,
                              -0.2002f, 0);
      q0[i] = quat().FromMatrix(r);
      q1[i] = quat(a + 0.4f, vector3(0.6f, 0.0f, 0.8f));
      // glm's constructors take columns; the row-vector layout is their column-vector form.
      for (int k = 0; k < 16; ++k) {
        // Element k keeps its place in memory: k = 13 is row 3, column 1 here and goes to column
        // 3, row 1 in GLM.
        gAffine[i][k / 4][k % 4] = affine[i].m[k];
        gProjective[i][k / 4][k % 4] = projective[i].m[k];
      }
      for (int k = 0; k < 9; ++k) gRotation[i][k / 3][k % 3] = r.m[k];
      // GLM's constructor takes w first.
      g0[i] = glm::quat(q0[i].w, q0[i].x, q0[i].y, q0[i].z);
      g1[i] = glm::quat(q1[i].w, q1[i].x, q1[i].y, q1[i].z);
    }
  }
};

const Inputs& inputs() {
  // Built on the first call and shared from then on. The benchmarks call this before their timed
  // loop, which keeps the construction out of the measurement.
  static const Inputs in;
  return in;
}

void BM_Matrix4Multiply(benchmark::State& state) {
  const Inputs& in = inputs();
  int i = 0;
  for (auto _ : state) {
    // Entry i is paired with the next one, and entry 63 with entry 0.
    matrix4 c = in.affine[i] * in.projective[(i + 1) % kCount];
    benchmark::DoNotOptimize(c);
    i = (i + 1) % kCount;
  }
}
BENCHMARK(BM_Matrix4Multiply);

void BM_GlmMat4Multiply(benchmark::State& state) {
  const Inputs& in = inputs();
  int i = 0;
  for (auto _ : state) {
    glm::mat4 c = in.gAffine[i] * in.gProjective[(i + 1) % kCount];
    benchmark::DoNotOptimize(c);
    i = (i + 1) % kCount;
  }
}
BENCHMARK(BM_GlmMat4Multiply);

void BM_Matrix4InvertAffine(benchmark::State& state) {
  const Inputs& in = inputs();
  int i = 0;
  for (auto _ : state) {
    // Invert works in place and the table is const, so each iteration inverts a fresh copy; the
    // copying is timed too.
    matrix4 m = in.affine[i];
    m.Invert();
    benchmark::DoNotOptimize(m);
    i = (i + 1) % kCount;
  }
}
BENCHMARK(BM_Matrix4InvertAffine);

void BM_GlmAffineInverse(benchmark::State& state) {
  const Inputs& in = inputs();
  int i = 0;
  for (auto _ : state) {
    // affineInverse is valid only for matrices without a projective part, which holds for this
    // set; the projective set goes through the general inverse.
    glm::mat4 m = glm::affineInverse(in.gAffine[i]);
    benchmark::DoNotOptimize(m);
    i = (i + 1) % kCount;
  }
}
BENCHMARK(BM_GlmAffineInverse);

void BM_Matrix4InvertGeneral(benchmark::State& state) {
  const Inputs& in = inputs();
  int i = 0;
  for (auto _ : state) {
    matrix4 m = in.projective[i];
    m.Invert();
    benchmark::DoNotOptimize(m);
    i = (i + 1) % kCount;
  }
}
BENCHMARK(BM_Matrix4InvertGeneral);

void BM_GlmInverse(benchmark::State& state) {
  const Inputs& in = inputs();
  int i = 0;
  for (auto _ : state) {
    glm::mat4 m = glm::inverse(in.gProjective[i]);
    benchmark::DoNotOptimize(m);
    i = (i + 1) % kCount;
  }
}
BENCHMARK(BM_GlmInverse);

void BM_QuatSlerp(benchmark::State& state) {
  const Inputs& in = inputs();
  int i = 0;
  float t = 0.0f;
  for (auto _ : state) {
    quat q(in.q0[i], in.q1[i], t);
    benchmark::DoNotOptimize(q);
    i = (i + 1) % kCount;
    // The fraction climbs from 0 to about 0.9 in steps of 0.01 and starts over. That takes some
    // ninety steps against 64 table entries, so a pair meets different fractions on later rounds.
    t = t < 0.9f ? t + 0.01f : 0.0f;
  }
}
BENCHMARK(BM_QuatSlerp);

void BM_GlmSlerp(benchmark::State& state) {
  const Inputs& in = inputs();
  int i = 0;
  float t = 0.0f;
  for (auto _ : state) {
    glm::quat q = glm::slerp(in.g0[i], in.g1[i], t);
    benchmark::DoNotOptimize(q);
    i = (i + 1) % kCount;
    // The same schedule as in BM_QuatSlerp, so both sides interpolate by the same fractions.
    t = t < 0.9f ? t + 0.01f : 0.0f;
  }
}
BENCHMARK(BM_GlmSlerp);

void BM_QuatFromMatrix(benchmark::State& state) {
  const Inputs& in = inputs();
  int i = 0;
  for (auto _ : state) {
    quat q;
    q.FromMatrix(in.rotation[i]);
    benchmark::DoNotOptimize(q);
    i = (i + 1) % kCount;
  }
}
BENCHMARK(BM_QuatFromMatrix);

void BM_GlmQuatCast(benchmark::State& state) {
  const Inputs& in = inputs();
  int i = 0;
  for (auto _ : state) {
    glm::quat q = glm::quat_cast(in.gRotation[i]);
    benchmark::DoNotOptimize(q);
    i = (i + 1) % kCount;
  }
}
BENCHMARK(BM_GlmQuatCast);

}  // namespace
