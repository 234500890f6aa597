// Sensor outlines of 200 overlapping circles: ArcArray::computeIntersections (sort, pairwise
// cuts) and render of what remains, against the yardstick of drawing the same 200 circles
// whole, one strip each, with no merging: what the outlines cost over plain circles.

#include <benchmark/benchmark.h>

#include <cmath>

#include "game/view/arcarray.h"
#include "render/rndheadless.h"
#include "render/rndtable.h"

namespace {

constexpr int kCircles = 200;
constexpr float kTwoPi = 6.28318530717959f;
int s_vertices = 0;

void countVertices(PrimitiveType, int count, const FatVertex*, unsigned) { s_vertices += count; }

// A table that draws nothing but counts vertices, in force for the benchmark's lifetime.
struct CountingTable {
  CountingTable() {
    saved = gl;
    setupHeadlessTable(gl);
    gl.renderPrimitive = countVertices;
  }
  ~CountingTable() { gl = saved; }
  rndTable saved;
};

// Circles on a jittered grid, each overlapping its neighbours.
void addCircles(ArcArray& arcs) {
  for (int i = 0; i < kCircles; ++i) {
    const float x = static_cast<float>(i % 20) * 150.0f + static_cast<float>((i * 37) % 11) * 7.0f;
    const float z = static_cast<float>(i / 20) * 150.0f + static_cast<float>((i * 53) % 13) * 5.0f;
    arcs.addCircle({x, 0.0f, z}, 100.0f + static_cast<float>(i % 7) * 5.0f, {1, 1, 1, 1});
  }
}

void BM_ArcArrayIntersectAndRender(benchmark::State& state) {
  CountingTable table;
  ArcArray arcs;
  for (auto _ : state) {
    arcs.clear();
    addCircles(arcs);
    arcs.computeIntersections();
    arcs.render();
  }
  benchmark::DoNotOptimize(s_vertices);
}
BENCHMARK(BM_ArcArrayIntersectAndRender);

void BM_WholeCirclesRender(benchmark::State& state) {
  CountingTable table;
  ArcArray arcs;
  for (auto _ : state) {
    arcs.clear();
    addCircles(arcs);
    for (const ArcArray::Arc& arc : arcs.arcs()) arcs.renderArcSegment(arc.centre, arc.radius, arc.colour, 0.0f, kTwoPi);
  }
  benchmark::DoNotOptimize(s_vertices);
}
BENCHMARK(BM_WholeCirclesRender);

}  // namespace
