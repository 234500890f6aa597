// The cost of the back end's caching against calling straight through the dispatch, with
// entry points that do nothing, so only the back end's own work is measured.
#include <benchmark/benchmark.h>

#include "nullgl.h"
#include "render/rglcaps.h"
#include "render/rglstate.h"

namespace {

void startCaps() {
  installNullGL();
  for (bool& can : rglCan) can = true;
  rglState = glState{};
  rglState.numTextureUnits = 4;
  rglSetDefaultCaps();
}

void BM_SetCapCacheHit(benchmark::State& state) {
  startCaps();
  rglSetCap(blendCap, true);
  for (auto _ : state) benchmark::DoNotOptimize(rglSetCap(blendCap, true));
}
BENCHMARK(BM_SetCapCacheHit);

void BM_DepthWriteCacheHit(benchmark::State& state) {
  startCaps();
  rglSetDepthWrite(true);
  for (auto _ : state) rglSetDepthWrite(true);
}
BENCHMARK(BM_DepthWriteCacheHit);

void BM_EnableStraightThroughDispatch(benchmark::State& state) {
  startCaps();
  for (auto _ : state) ogl::Enable(GL_BLEND);
}
BENCHMARK(BM_EnableStraightThroughDispatch);

// A typical 3-D pass: depth test, lighting and blending on, then put back.
void BM_EnsureAndRestoreCaps(benchmark::State& state) {
  startCaps();
  const BooleanCap list[] = {depthbufferCap, lightingCap, blendCap, allCaps};
  CapChanges changes[kMaxCapChanges];
  for (auto _ : state) {
    rglEnsureCaps(list, changes);
    rglRestoreCaps(changes);
  }
}
BENCHMARK(BM_EnsureAndRestoreCaps);

void BM_MinimalEnableAndDisable(benchmark::State& state) {
  startCaps();
  for (auto _ : state) {
    for (GLenum target : {GL_DEPTH_TEST, GL_LIGHTING, GL_BLEND}) ogl::Enable(target);
    for (GLenum target : {GL_DEPTH_TEST, GL_LIGHTING, GL_BLEND}) ogl::Disable(target);
  }
}
BENCHMARK(BM_MinimalEnableAndDisable);

}  // namespace
