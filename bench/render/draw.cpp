// Saving and restoring part of the render state, and drawing an immediate list through the
// index pool, against the plain OpenGL calls that do the same.
#include <benchmark/benchmark.h>

#include <vector>

#include "nullgl.h"
#include "render/partialrenderstate.h"
#include "render/rglcaps.h"
#include "render/rgldefaultstate.h"
#include "render/rglstate.h"
#include "render/rndtable.h"

namespace {

// Times four loops, each started by startDefaults, which puts counting stubs behind the GL entry
// points, turns every capability flag on and sets the default state. The stubs go in first, so GL
// calls made by the rest of the setup land in them and no real context is needed. Two loops save
// and restore state; the other two submit a triangle list of the same length, so their items per
// second can be compared directly.
void startDefaults() {
  installNullGL();
  for (bool& can : rglCan) can = true;
  rglState = glState{};
  setupFunctionTable(&gl);
  rglSetDefaultState();
  rglState.numTextureUnits = 4;
}

void BM_PartialRenderStateNothingChanged(benchmark::State& state) {
  startDefaults();
  PartialRenderState saved;
  // Zeroed after the setup and the construction of saved, so the average covers calls made by the
  // loop alone.
  g_nullGLCalls = 0;
  for (auto _ : state) {
    saved.getCurrentState();
    saved.restoreState();
  }
  state.counters["gl_calls_per_iteration"] =
      benchmark::Counter(g_nullGLCalls, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PartialRenderStateNothingChanged);

void BM_PushPopAttrib(benchmark::State& state) {
  startDefaults();
  for (auto _ : state) {
    ogl::PushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_TEXTURE_BIT);
    ogl::PopAttrib();
  }
}
BENCHMARK(BM_PushPopAttrib);

void BM_RenderPrimitiveThroughIndexPool(benchmark::State& state) {
  startDefaults();
  // The sizes are multiples of three: 96 vertices make 32 triangles and 1536 make 512.
  std::vector<FatVertex> vertices(static_cast<size_t>(state.range(0)));
  for (auto _ : state)
    rglRenderPrimitive(triangleList, static_cast<int>(vertices.size()), vertices.data(),
                       vcPosition3 | vcNormal | vcUV0);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RenderPrimitiveThroughIndexPool)->Arg(96)->Arg(1536);

void BM_DrawElementsDirect(benchmark::State& state) {
  startDefaults();
  // The indices stay zero, as the stub behind DrawElements does not read them.
  std::vector<unsigned int> indices(static_cast<size_t>(state.range(0)));
  for (auto _ : state)
    ogl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT,
                      indices.data());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawElementsDirect)->Arg(96)->Arg(1536);

}  // namespace
