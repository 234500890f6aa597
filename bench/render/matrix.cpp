// Building projection and look-at matrices against GLM's forms, and the cached texture
// filter on a hit against the direct call through the dispatch.
#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include "core/math/matrix.h"
#include "nullgl.h"
#include "render/rglcaps.h"
#include "render/rglstate.h"
#include "render/rgltexture.h"
#include "render/rndtable.h"

namespace {

// Rebuilds one matrix per iteration from fixed inputs, or sets the filters of one bound texture,
// and pairs each engine call with its plain counterpart. The matrix loops pass both the result and
// an input through DoNotOptimize: the first keeps the work from being dropped, the second keeps
// the compiler from computing the matrix once and reusing it. The texture loops share
// startTextures, which must run before any filter is set.
void BM_GenLookAt(benchmark::State& state) {
  matrix4 m;
  vector3 eye(1, 2, 5);
  for (auto _ : state) {
    rglGenLookAt(m, eye, vector3(0, 0, 0), vector3(0, 1, 0));
    benchmark::DoNotOptimize(m);
    benchmark::DoNotOptimize(eye);
  }
}
BENCHMARK(BM_GenLookAt);

void BM_GlmLookAt(benchmark::State& state) {
  glm::vec3 eye(1, 2, 5);
  for (auto _ : state) {
    glm::mat4 m = glm::lookAt(eye, glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
    benchmark::DoNotOptimize(m);
    benchmark::DoNotOptimize(eye);
  }
}
BENCHMARK(BM_GlmLookAt);

void BM_GenPerspective(benchmark::State& state) {
  matrix4 m;
  float fov = 70;
  for (auto _ : state) {
    rglGenPerspective(m, fov, 1.33f, 3, 900000);
    benchmark::DoNotOptimize(m);
    benchmark::DoNotOptimize(fov);
  }
}
BENCHMARK(BM_GenPerspective);

void BM_GlmPerspective(benchmark::State& state) {
  float fov = 70;
  for (auto _ : state) {
    // GLM takes the angle in radians, so 70 degrees becomes about 1.222 here, and the conversion
    // is part of the measured time.
    glm::mat4 m = glm::perspective(glm::radians(fov), 1.33f, 3.0f, 900000.0f);
    benchmark::DoNotOptimize(m);
    benchmark::DoNotOptimize(fov);
  }
}
BENCHMARK(BM_GlmPerspective);

// The stubs and the cleared state come before the texture startup, and a texture is bound last so
// that the filter calls have one to act on.
void startTextures() {
  installNullGL();
  rglState = glState{};
  rglStartupTexture();
  unsigned long name = 0;
  rglGenTextures(1, &name);
  rglBindTexture(name);
}

void BM_TextureFilterCacheHit(benchmark::State& state) {
  startTextures();
  // This first call sets the filters outside the timing, so each timed call asks for values that
  // are already in place.
  rglSetTextureFilter(linearFilter, linearFilter);
  for (auto _ : state) rglSetTextureFilter(linearFilter, linearFilter);
}
BENCHMARK(BM_TextureFilterCacheHit);

void BM_TextureFilterStraightThroughDispatch(benchmark::State& state) {
  startTextures();
  for (auto _ : state) {
    ogl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    ogl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
}
BENCHMARK(BM_TextureFilterStraightThroughDispatch);

}  // namespace
