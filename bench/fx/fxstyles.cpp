// The spray and ring styles in bulk: 10,000 ring squares queued and batched in one frame,
// against a memcpy of the same vertex bytes; and a spray emitting 10,000 particles a second
// for one second through the manager's frame update, against making the same objects in a
// plain vector. Both sides make the test particles, which list their handles. And 1,000
// ten-segment beams a frame by BeamCoords' midpoint subdivision, against building the same
// vertices (chord point, jitter, bow, fade, texture coordinate) in one loop; and 500 trails
// moved, sampled and drawn for one frame, against the same trails kept as a sample every frame
// (no 0.1 s step) and drawn the same way.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "fx/fxgl.h"
#include "fx/fxmanager.h"
#include "fx/fxmath.h"
#include "fx/fxbeam.h"
#include "fx/fxrandom.h"
#include "fx/fxring.h"
#include "fx/fxspray.h"
#include "fx/fxtrail.h"
#include "render/fatvertex.h"
#include "render/rndtable.h"
#include "support/fx_particles.h"
#include "support/render/rndrecorder.h"

namespace {

constexpr int kSquares = 10000;
constexpr int kParticles = 10000;

// The table's draw: the vertices are read, not sent anywhere.
void SinkDraw(PrimitiveType, int count, const FatVertex* vertices, unsigned) {
  // Needs a count of at least 1, since it reads the last vertex. The read makes that vertex's
  // position count as used by the benchmark.
  benchmark::DoNotOptimize(vertices[count - 1].position[0]);
}

// A rendering table whose slots answer zero and record nothing.
struct StylesQuietTable {
  StylesQuietTable() {
    { RndRecorder fill(table); }
    // Set after the recorder has come and gone, so that nothing it does to the table can replace
    // SinkDraw.
    table.renderPrimitive = &SinkDraw;
    previous = FXGL::m_gl;
    FXGL::m_gl = &table;
  }
  // Puts back the table that was current at construction. Where a StylesManager is declared first,
  // this runs before its shutdown, because locals are destroyed in reverse order.
  ~StylesQuietTable() { FXGL::m_gl = previous; }
  rndTable table{};
  rndTable* previous = nullptr;
};

// Brings the effects manager up for one benchmark and down again when the benchmark returns. The
// fx pointer is borrowed and must not be used after that.
struct StylesManager {
  StylesManager() {
    FXManager::Initialize();
    fx = FXManager::Instance();
  }
  ~StylesManager() { FXManager::Shutdown(); }
  FXManager* fx;
};

void BM_RingSquares(benchmark::State& state) {
  StylesManager manager;
  // After the manager, whose start points the effects at the program's table.
  StylesQuietTable quiet;
  auto made = std::make_unique<FXRing::Type>("square");
  made->m_texture.clear();
  made->m_billboard = true;
  // TypeAdd takes the ownership, so a plain pointer is kept for the RenderBegin and RenderEnd
  // calls. It must not outlive the manager.
  FXRing::Type* type = made.get();
  manager.fx->TypeAdd(std::move(made));
  std::vector<FXRing::Obj*> rings;
  for (int i = 0; i < kSquares; ++i) {
    const FXManager::Handle handle = manager.fx->ObjectCreate("square", nullptr, 0);
    matrix4 place;
    // A grid 100 wide and 100 high at depth 50: square 1234 stands at x = 34, y = 12.
    fxmath::SetTranslation(place, vector3(static_cast<float>(i % 100), static_cast<float>(i / 100), 50.0f));
    manager.fx->ObjectSetTransform(handle, place);
    auto* ring = static_cast<FXRing::Obj*>(manager.fx->ObjectForTests(handle));
    // The rings are updated once, before timing. The loop only displays them, so every iteration
    // draws the same squares.
    ring->Update(1.0f);
    rings.push_back(ring);
  }
  for (auto _ : state) {
    // The type is driven directly instead of through the manager's Display, so the time covers the
    // squares' own drawing. Every Display has to fall between RenderBegin and RenderEnd.
    type->RenderBegin();
    for (FXRing::Obj* ring : rings) ring->Display(1.0f);
    type->RenderEnd();
  }
  state.SetItemsProcessed(state.iterations() * kSquares);
}
BENCHMARK(BM_RingSquares)->Unit(benchmark::kMicrosecond);

void BM_RingSquaresMemcpy(benchmark::State& state) {
  // Six vertices a square, as for two separate triangles, makes 60,000 vertices to copy.
  std::vector<FatVertex> from(static_cast<std::size_t>(kSquares) * 6);
  std::vector<FatVertex> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(FatVertex));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSquares);
}
BENCHMARK(BM_RingSquaresMemcpy)->Unit(benchmark::kMicrosecond);

void BM_SprayEmission(benchmark::State& state) {
  StylesManager manager;
  manager.fx->TypeAdd(std::make_unique<fxtest::ParticleType>("dot"));
  auto spray = std::make_unique<FXSpray::Type>("spray");
  spray->m_duration = 1.0f;
  // Both keys hold the same rate, so emission is level: 10,000 a second over the single one-second
  // update below gives about 10,000 particles.
  spray->m_rate = {{0.0f, static_cast<float>(kParticles)}, {1.0f, static_cast<float>(kParticles)}};
  manager.fx->TypeAdd(std::move(spray));
  for (auto _ : state) {
    manager.fx->ObjectCreate("spray", nullptr, 0);
    manager.fx->Update(0, 1.0f);
    // Clearing up is not timed. The objects go first, then the list in which the test particles
    // record themselves, which would otherwise keep growing from one iteration to the next.
    state.PauseTiming();
    manager.fx->ObjectDestroyAll(0);
    fxtest::Particles().clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_SprayEmission)->Unit(benchmark::kMicrosecond);

void BM_PlainVectorObjects(benchmark::State& state) {
  // Declared before the objects because they are built with its address, and so it is destroyed
  // after them.
  fxtest::ParticleType type("dot");
  std::vector<std::unique_ptr<fxtest::ParticleObject>> objects;
  // Room for a whole iteration is taken before timing. The clear() further down keeps that
  // capacity, so push_back does not reallocate in later iterations either.
  objects.reserve(kParticles);
  for (auto _ : state) {
    for (int i = 0; i < kParticles; ++i) {
      objects.push_back(std::make_unique<fxtest::ParticleObject>(&type, FXManager::InvalidHandle, FXManager::InvalidHandle, 0));
      matrix4 place;
      fxmath::SetTranslation(place, vector3(static_cast<float>(i), 0.0f, 0.0f));
      objects.back()->SetTransform(place);
    }
    state.PauseTiming();
    objects.clear();
    fxtest::Particles().clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PlainVectorObjects)->Unit(benchmark::kMicrosecond);


constexpr int kBeams = 1000;
constexpr int kBeamSegments = 10;
constexpr int kTrails = 500;
constexpr float kStylesFrame = 1.0f / 30.0f;

// One beam's span: jitter, bow and a fade over the last half.
FXBeam::BeamSpan BeamSpanOf() {
  FXBeam::BeamSpan span;
  span.side = vector3(0.0f, 0.5f, 0.0f);
  span.colour = vector4(1.0f, 0.5f, 0.2f, 1.0f);
  span.uRepeat = 4.0f;
  span.arc = vector3(0.0f, 3.0f, 0.0f);
  span.fadeT = 0.5f;
  return span;
}

void BM_BeamCoords(benchmark::State& state) {
  // One span serves all the beams and is the same in both beam benchmarks, so they differ in how
  // the vertices are made and not in what is asked for.
  const FXBeam::BeamSpan span = BeamSpanOf();
  FatVertex vertices[FXBeam::Renderer::kMaxVertices];
  for (auto _ : state) {
    for (int b = 0; b < kBeams; ++b) {
      const vector3 a(0.0f, 0.0f, static_cast<float>(b));
      const vector3 z = a + vector3(100.0f, 0.0f, 0.0f);
      FXBeam::BeamCoords(vertices, 0, kBeamSegments, a, z, span, 2.0f, 0.5f, 0.5f);
      benchmark::DoNotOptimize(vertices[2].position[0]);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBeams);
}
BENCHMARK(BM_BeamCoords)->Unit(benchmark::kMicrosecond);

void BM_BeamIterative(benchmark::State& state) {
  const FXBeam::BeamSpan span = BeamSpanOf();
  FatVertex vertices[FXBeam::Renderer::kMaxVertices];
  for (auto _ : state) {
    for (int b = 0; b < kBeams; ++b) {
      const vector3 a(0.0f, 0.0f, static_cast<float>(b));
      const vector3 z = a + vector3(100.0f, 0.0f, 0.0f);
      // Only the inner points 1 to 9 are built, two vertices each, filling slots 2 to 19. The
      // slots of the two end points are left alone.
      for (int k = 1; k < kBeamSegments; ++k) {
        const float f = static_cast<float>(k) / static_cast<float>(kBeamSegments);
        vector3 m = a + (z - a) * f;
        // Each axis gets its own random draw. The offset runs from -2 to 2 as the draw goes from 0
        // to 1.
        m.x += 2.0f * 2.0f * (FXRandUnit() - 0.5f);
        m.y += 2.0f * 2.0f * (FXRandUnit() - 0.5f);
        m.z += 2.0f * 2.0f * (FXRandUnit() - 0.5f);
        // The bow is a parabola, nothing at the ends and the full arc in the middle. With an arc
        // of 3, f = 0.5 lifts the point by 3 and f = 0.1 by 0.36 * 3 = 1.08.
        const vector3 q = m + span.arc * (1.0f - (2.0f * f - 1.0f) * (2.0f * f - 1.0f));
        vector4 colour = span.colour;
        // Alpha stays whole up to fadeT and then falls in a straight line to zero at the far end:
        // with fadeT at 0.5, f = 0.8 leaves 1 - 0.3 / 0.5 = 0.4 of it.
        if (f > span.fadeT) colour.w *= 1.0f - (f - span.fadeT) / (1.0f - span.fadeT);
        const float u = span.u0 - span.uOffset + span.uSpan * f * span.uRepeat;
        vertices[2 * k] = fatVertex(q + span.side, colour, u, span.vPlus);
        vertices[2 * k + 1] = fatVertex(q - span.side, colour, u, span.vMinus);
      }
      benchmark::DoNotOptimize(vertices[2].position[0]);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBeams);
}
BENCHMARK(BM_BeamIterative)->Unit(benchmark::kMicrosecond);

// Where trail t is at time s: round a circle of its own.
vector3 TrailPath(int t, float s) {
  // The radius runs from 20 to 26, and seven trails in a row share a height: trail 15 has radius
  // 21 and height 2.
  const float r = 20.0f + static_cast<float>(t % 7);
  return vector3(r * std::cos(s + static_cast<float>(t)), static_cast<float>(t / 7), 100.0f + r * std::sin(s));
}

void BM_TrailStrips(benchmark::State& state) {
  StylesManager manager;
  StylesQuietTable quiet;
  auto made = std::make_unique<FXTrail::Type>("wake");
  made->m_texture.clear();
  FXTrail::Type* type = made.get();
  manager.fx->TypeAdd(std::move(made));
  std::vector<FXTrail::Object*> trails;
  // The cast holds because the objects were just created from the "wake" type, which is an
  // FXTrail::Type.
  for (int t = 0; t < kTrails; ++t)
    trails.push_back(static_cast<FXTrail::Object*>(manager.fx->ObjectForTests(manager.fx->ObjectCreate("wake", nullptr, 0))));
  // Carried on from the warm-up into the timed loop, so the trails move without a jump when timing
  // starts.
  float s = 0.0f;
  matrix4 place;
  // A second of history first, so every strip is full.
  for (; s < 1.0f; s += kStylesFrame) {
    for (int t = 0; t < kTrails; ++t) {
      fxmath::SetTranslation(place, TrailPath(t, s));
      trails[t]->SetTransform(place);
      trails[t]->Update(kStylesFrame);
    }
  }
  for (auto _ : state) {
    s += kStylesFrame;
    // One begin and end pair encloses all 500 trails. Each trail is moved, then updated, then
    // displayed, so what it draws includes this frame's position.
    type->RenderBegin();
    for (int t = 0; t < kTrails; ++t) {
      fxmath::SetTranslation(place, TrailPath(t, s));
      trails[t]->SetTransform(place);
      trails[t]->Update(kStylesFrame);
      trails[t]->Display(1.0f);
    }
    type->RenderEnd();
  }
  state.SetItemsProcessed(state.iterations() * kTrails);
}
BENCHMARK(BM_TrailStrips)->Unit(benchmark::kMicrosecond);

void BM_TrailSampledEveryFrame(benchmark::State& state) {
  StylesQuietTable quiet;
  std::vector<std::deque<vector3>> paths(kTrails);
  std::vector<FatVertex> strip;
  float s = 0.0f;
  auto step = [&](int t) {
    std::deque<vector3>& path = paths[static_cast<std::size_t>(t)];
    path.push_back(TrailPath(t, s));
    // 31 points bound 30 gaps of 1/30 s, so a path covers one second and its cost per frame stops
    // growing.
    if (path.size() > 31) path.pop_front();
  };
  // Without this second of movement the first timed frames would draw short strips. The division
  // by path.size() - 1 below also relies on a path having at least two points.
  for (; s < 1.0f; s += kStylesFrame) {
    for (int t = 0; t < kTrails; ++t) step(t);
  }
  const vector3 view(0.0f, 0.0f, 1.0f);
  for (auto _ : state) {
    s += kStylesFrame;
    for (int t = 0; t < kTrails; ++t) {
      step(t);
      const std::deque<vector3>& path = paths[static_cast<std::size_t>(t)];
      strip.clear();
      // Walks from the newest point to the oldest. With 31 points i goes from 30 down to 1, so
      // path[i - 1] is always valid. The oldest point only gives a direction and gets no vertices,
      // which leaves 60 in the strip.
      for (std::size_t i = path.size(); i-- > 1;) {
        vector3 side = cross(view, path[i - 1] - path[i]);
        // Scales the side to about half a unit, so the strip is roughly one unit wide however far
        // the trail moved between samples.
        side = side * (0.5f * fxmath::ApproxRsqrt(side.lengthSquared()));
        // Texture u starts at 0 on the newest point and reaches 29/30 on the last one drawn.
        const float u = static_cast<float>(path.size() - 1 - i) / static_cast<float>(path.size() - 1);
        strip.push_back(fatVertex(path[i] + side, vector4(1.0f, 1.0f, 1.0f, 1.0f), u, 0.0f));
        strip.push_back(fatVertex(path[i] - side, vector4(1.0f, 1.0f, 1.0f, 1.0f), u, 1.0f));
      }
      // One draw call a trail, 500 a frame, with nothing gathered across trails.
      FXGL::m_gl->renderPrimitive(triangleStrip, static_cast<int>(strip.size()), strip.data(), 0x1 | 0x4 | 0x8);
    }
  }
  state.SetItemsProcessed(state.iterations() * kTrails);
}
BENCHMARK(BM_TrailSampledEveryFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
