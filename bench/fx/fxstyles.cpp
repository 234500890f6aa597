// The spray and ring styles in bulk: 10,000 ring squares queued and batched in one frame,
// against a memcpy of the same vertex bytes; and a spray emitting 10,000 particles a second
// for one second through the manager's frame update, against making the same objects in a
// plain vector. Both sides make the test particles, which list their handles.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fx/fxgl.h"
#include "fx/fxmanager.h"
#include "fx/fxmath.h"
#include "fx/fxring.h"
#include "fx/fxspray.h"
#include "render/rndtable.h"
#include "support/fx_particles.h"
#include "support/render/rndrecorder.h"

namespace {

constexpr int kSquares = 10000;
constexpr int kParticles = 10000;

// The table's draw: the vertices are read, not sent anywhere.
void SinkDraw(PrimitiveType, int count, const FatVertex* vertices, unsigned) {
  benchmark::DoNotOptimize(vertices[count - 1].position[0]);
}

// A rendering table whose slots answer zero and record nothing.
struct QuietTable {
  QuietTable() {
    { RndRecorder fill(table); }
    table.renderPrimitive = &SinkDraw;
    previous = FXGL::m_gl;
    FXGL::m_gl = &table;
  }
  ~QuietTable() { FXGL::m_gl = previous; }
  rndTable table{};
  rndTable* previous = nullptr;
};

struct Manager {
  Manager() {
    FXManager::Initialize();
    fx = FXManager::Instance();
  }
  ~Manager() { FXManager::Shutdown(); }
  FXManager* fx;
};

void BM_RingSquares(benchmark::State& state) {
  Manager manager;
  // After the manager, whose start points the effects at the program's table.
  QuietTable quiet;
  auto made = std::make_unique<FXRing::Type>("square");
  made->m_texture.clear();
  made->m_billboard = true;
  FXRing::Type* type = made.get();
  manager.fx->TypeAdd(std::move(made));
  std::vector<FXRing::Obj*> rings;
  for (int i = 0; i < kSquares; ++i) {
    const FXManager::Handle handle = manager.fx->ObjectCreate("square", nullptr, 0);
    matrix4 place;
    fxmath::SetTranslation(place, vector3(static_cast<float>(i % 100), static_cast<float>(i / 100), 50.0f));
    manager.fx->ObjectSetTransform(handle, place);
    auto* ring = static_cast<FXRing::Obj*>(manager.fx->ObjectForTests(handle));
    ring->Update(1.0f);
    rings.push_back(ring);
  }
  for (auto _ : state) {
    type->RenderBegin();
    for (FXRing::Obj* ring : rings) ring->Display(1.0f);
    type->RenderEnd();
  }
  state.SetItemsProcessed(state.iterations() * kSquares);
}
BENCHMARK(BM_RingSquares)->Unit(benchmark::kMicrosecond);

void BM_RingSquaresMemcpy(benchmark::State& state) {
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
  Manager manager;
  manager.fx->TypeAdd(std::make_unique<fxtest::ParticleType>("dot"));
  auto spray = std::make_unique<FXSpray::Type>("spray");
  spray->m_duration = 1.0f;
  spray->m_rate = {{0.0f, static_cast<float>(kParticles)}, {1.0f, static_cast<float>(kParticles)}};
  manager.fx->TypeAdd(std::move(spray));
  for (auto _ : state) {
    manager.fx->ObjectCreate("spray", nullptr, 0);
    manager.fx->Update(0, 1.0f);
    state.PauseTiming();
    manager.fx->ObjectDestroyAll(0);
    fxtest::Particles().clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_SprayEmission)->Unit(benchmark::kMicrosecond);

void BM_PlainVectorObjects(benchmark::State& state) {
  fxtest::ParticleType type("dot");
  std::vector<std::unique_ptr<fxtest::ParticleObject>> objects;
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

}  // namespace
